/*
 * Writes JSON strings and integers straight into a text, and reads JSON by turning parser events
 * into writes to record members. While reading, Reader keeps a stack of frames, one per open
 * container, except that a skipped subtree shares a single frame. A key chooses the slot for the
 * next value, Value hands the event to that slot, and a slot taking a container pushes a frame,
 * which End removes. A false return anywhere stops the reading, and what was filled so far stays
 * in the record.
 */
#include "common/json_direct.hpp"

#include <charconv>

#include "common/json_depth.hpp"
#include "common/json_plain_run.hpp"
#include "common/utf8.hpp"

namespace kodrun::json_fields::direct {

namespace {

// The tree writer's escapes: the short forms where JSON has them, \u00xx for the other control
// characters, everything else (DEL and all non-ASCII included) as it is.
bool NeedsEscape(unsigned char c) {
    return c < 0x20 || c == '"' || c == '\\';
}

void PutEscaped(std::string& out, unsigned char c) {
    static constexpr char kHex[] = "0123456789abcdef";
    switch (c) {
        case '"':
            out += "\\\"";
            return;
        case '\\':
            out += "\\\\";
            return;
        case '\b':
            out += "\\b";
            return;
        case '\f':
            out += "\\f";
            return;
        case '\n':
            out += "\\n";
            return;
        case '\r':
            out += "\\r";
            return;
        case '\t':
            out += "\\t";
            return;
        default:
            out += "\\u00";
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
    }
}

}  // namespace

// Copies unescaped stretches in one piece, with `plain_from` marking the first byte not yet
// written. For a"b the quote at 1 writes out the a and its escape and moves the mark to 2, and the
// b follows after the loop. Validity is checked at the end and only if a non-ASCII byte was seen,
// so on false `out` already holds the text and the caller must discard it.
bool PutText(std::string& out, std::string_view text) {
    bool ascii = true;
    out += '"';
    size_t plain_from = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        i += PlainAsciiRun(text.data() + i, text.size() - i);
        // The run may reach the end of the text, where there is no byte left to look at.
        if (i == text.size()) break;
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            ascii = false;
        } else if (NeedsEscape(c)) {
            out.append(text.data() + plain_from, i - plain_from);
            PutEscaped(out, c);
            plain_from = i + 1;
        }
    }
    out.append(text.data() + plain_from, text.size() - plain_from);
    out += '"';
    return ascii || IsValidUtf8(text);
}

void PutInteger(std::string& out, int64_t value) {
    // The longest int64_t takes 20 characters with its sign, so the conversion cannot run out of
    // room.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end);
}

void PutUnsigned(std::string& out, uint64_t value) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end);
}

namespace {

Json PassedScalar(const Event& event) {
    switch (event.kind) {
        case Event::Kind::Boolean:
            return event.boolean;
        case Event::Kind::Integer:
            // Beyond 2^53 this rounds: 9007199254740993 becomes 9007199254740992.
            return static_cast<double>(event.integer);
        case Event::Kind::Unsigned:
            return static_cast<double>(event.unsigned_integer);
        case Event::Kind::Float:
            return event.floating;
        case Event::Kind::Text:
            return std::string(event.text);
        case Event::Kind::Object:
            return Json::object();
        case Event::Kind::Array:
            return Json::array();
        case Event::Kind::Null:
            break;
    }
    return nullptr;
}

// Keys are short: compared in place rather than by a library call per key.
bool SameKey(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i]) return false;
    }
    return true;
}

bool IsContainer(const Event& event) {
    return event.kind == Event::Kind::Object || event.kind == Event::Kind::Array;
}

}  // namespace

bool TakePassed(void* at, const Event& event, Reader& reader) {
    auto& out = *static_cast<Json*>(at);
    out = PassedScalar(event);
    // The value is an empty container so far; the frame makes the events that follow fill it in
    // place.
    if (IsContainer(event)) reader.Push(Frame{Frame::Type::Passed, &out});
    return true;
}

bool Reader::PassedValue(Frame& frame, const Event& event) {
    auto& container = *static_cast<Json*>(frame.at);
    Json* target = nullptr;
    if (container.is_array()) {
        // Growing the array may move its elements, but no frame points into them now: a nested
        // container's frame is gone before the next element arrives.
        container.push_back(nullptr);
        target = &container.back();
    } else {
        target = frame.pending_json;
        // Used up, so that a value without a key of its own finds no target and is refused.
        frame.pending_json = nullptr;
    }
    if (!target) return false;
    return TakePassed(target, event, *this);
}

bool Reader::Value(const Event& given) {
    Event converted;
    const bool doubles = !frames_.empty() && frames_.back().doubles;
    if (doubles) converted = AsDouble(given);
    const Event& event = doubles ? converted : given;
    // Counted for skipped containers too, and taken back in End. Scalars do not count.
    if (IsContainer(event) && ++nesting_ > kMaxJsonNesting) return false;
    if (frames_.empty()) {
        // The document itself must be an object; anything else is for json_fields to word.
        if (root_taken_ || event.kind != Event::Kind::Object) return false;
        root_taken_ = true;
        return root_.take(root_.at, event, *this);
    }
    Frame& top = frames_.back();
    // A copy, because taking a container pushes a frame, which may move the stack and leave `top`
    // dangling.
    Slot slot;
    switch (top.type) {
        case Frame::Type::Record:
            slot = top.pending;
            top.pending = Slot{};
            break;
        case Frame::Type::List:
            // This already appends the new element, so a null in a list still leaves a default one
            // behind.
            slot = top.element(top.at);
            break;
        case Frame::Type::Passed:
            return PassedValue(top, event);
        case Frame::Type::Skipped:
            if (IsContainer(event)) ++top.depth;
            return true;
    }
    // An unknown key leaves the slot empty. A scalar is then just dropped, while a container gets
    // one frame that counts its depth: for {"a":[1]} it goes 1, 2, 1, 0 and is removed at 0.
    if (!slot.take) {
        if (IsContainer(event)) {
            Frame skipped{Frame::Type::Skipped};
            skipped.depth = 1;
            frames_.push_back(skipped);
        }
        return true;
    }
    return slot.take(slot.at, event, *this);
}

bool Reader::key_text(std::string_view key) {
    if (frames_.empty()) return false;
    Frame& top = frames_.back();
    switch (top.type) {
        case Frame::Type::Record: {
            const auto& slots = *static_cast<const std::vector<FieldSlot>*>(top.info);
            top.pending = Slot{};
            // Starts after the last match and wraps round, trying each slot at most once. Keys in
            // table order match at the first try; after the last of three slots, `i` is 3 and
            // wraps to 0.
            for (size_t n = 0, i = top.next_key; n < slots.size(); ++n, ++i) {
                if (i == slots.size()) i = 0;
                if (!SameKey(slots[i].key, key)) continue;
                // json_fields sees only the last of a repeated key.
                if (top.seen.test(i)) return false;
                top.seen.set(i);
                top.pending = slots[i].slot(top.at);
                top.next_key = i + 1;
                break;
            }
            return true;
        }
        case Frame::Type::Passed:
            // Creates the member or finds the existing one, so for a repeated key in a
            // passed-through object the last value wins.
            top.pending_json = &(*static_cast<Json*>(top.at))[std::string(key)];
            return true;
        case Frame::Type::Skipped:
            return true;
        case Frame::Type::List:
            break;
    }
    return false;
}

bool Reader::End() {
    if (frames_.empty()) return false;
    --nesting_;
    Frame& top = frames_.back();
    // Closing a container inside a skipped one only lowers the count; the frame goes when the
    // outermost closes.
    if (top.type == Frame::Type::Skipped && --top.depth > 0) return true;
    frames_.pop_back();
    return true;
}

}  // namespace kodrun::json_fields::direct
