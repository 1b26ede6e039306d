/*
 * A character-by-character state machine that cuts one list out of streamed JSON and copies the
 * text around it. Feed walks each part, leaves string contents to PassString so that commas and
 * brackets in them carry no structure, and calls EndElement when an element is complete. Phase,
 * depth, string and key state persist between calls, so a part may end at any byte; parts must
 * come in order, with Finish last. With the key files, {"n":1,"files":[{"a":1}, 2]} sends {"a":1}
 * and 2 to the sink and leaves {"n":1,"files":[]}.
 */
#include "common/json_list_split.hpp"

#include "common/json_plain_run.hpp"

namespace kodrun::json_fields {
namespace {

constexpr size_t kNone = std::string_view::npos;

bool IsSpace(char c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

std::string_view TrimEnd(std::string_view text) {
    while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
    return text;
}

}  // namespace

size_t JsonListSplitter::PassString(std::string_view part, size_t i) {
    const size_t begin = i;
    bool closed = false;
    while (i < part.size()) {
        // The backslash may have been the last byte of the previous part, so the flag is a member.
        // The byte after it is passed over whatever it is, which keeps an escaped quote from
        // closing the string.
        if (escaped_) {
            escaped_ = false;
            key_matches_ = false;
            ++i;
            continue;
        }
        i += PlainAsciiRun(part.data() + i, part.size() - i);
        if (i == part.size()) break;
        const char c = part[i++];
        if (c == '\\') {
            escaped_ = true;
        } else if (c == '"') {
            closed = true;
            break;
        }
    }
    if (comparing_) {
        const std::string_view content = part.substr(begin, i - begin - (closed ? 1 : 0));
        // The key may arrive in pieces: for files, a part ending in fi leaves key_length_ at 2,
        // and the next part's les is compared from there. The length test must come first, since
        // substr throws for an offset beyond the key's end.
        key_matches_ = key_matches_ && key_length_ + content.size() <= key_.size() &&
                       std::string_view(key_).substr(key_length_, content.size()) == content;
        key_length_ += content.size();
    }
    if (Keeps()) rest_.append(part.substr(begin, i - begin));
    if (closed) {
        in_string_ = false;
        // The matching string may still be a value; Feed tells by the next character that is not
        // blank.
        if (comparing_ && key_matches_ && key_length_ == key_.size()) {
            if (phase_ == Phase::After) {
                again_ = true;
            } else {
                phase_ = Phase::AfterKey;
                colon_seen_ = false;
            }
        }
        comparing_ = false;
    }
    return i;
}

void JsonListSplitter::EndElement(std::string_view part, size_t begin, size_t end) {
    const std::string_view piece = part.substr(begin, end - begin);
    // An element within one part is handed over as a view into that part, without a copy.
    if (carry_.empty()) {
        sink_(TrimEnd(piece));
        return;
    }
    carry_.append(piece);
    // Trimmed only once joined, since blanks at the end of an earlier part may lie inside the
    // element. The sink must not keep this view: carry_ is cleared right after.
    sink_(TrimEnd(carry_));
    carry_.clear();
}

void JsonListSplitter::Feed(std::string_view part) {
    size_t element_begin = phase_ == Phase::InElement ? 0 : kNone;
    size_t i = 0;
    while (i < part.size()) {
        if (in_string_) {
            i = PassString(part, i);
            continue;
        }
        const char c = part[i];
        if (!broken_) {
            switch (phase_) {
                case Phase::AfterKey:
                    if (c == ':' && !colon_seen_) {
                        colon_seen_ = true;
                    } else if (c == '[' && colon_seen_) {
                        rest_ += '[';
                        if (++depth_ > max_depth_) max_depth_ = depth_;
                        phase_ = Phase::InList;
                        need_element_ = false;
                        ++i;
                        continue;
                    } else if (!IsSpace(c)) {
                        // The string was a value, or its member holds no list, as in "files": 3.
                        // The search goes on, so a later list under the key is still split.
                        phase_ = Phase::Before;
                    }
                    break;
                case Phase::InList:
                    if (IsSpace(c)) {
                        ++i;
                        continue;
                    }
                    // Catches [,1] and [1,,2] as well as [1,]; an empty list passes because
                    // need_element_ is still false.
                    if (c == ',' || (c == ']' && need_element_)) {
                        broken_ = true;
                        break;
                    }
                    if (c == ']') {
                        rest_ += ']';
                        --depth_;
                        phase_ = Phase::After;
                        ++i;
                        continue;
                    }
                    // The position stays: the same character goes on to the code below, where it
                    // may open a string or a container.
                    phase_ = Phase::InElement;
                    need_element_ = false;
                    element_begin = i;
                    break;
                case Phase::InElement:
                    // The list's own commas are met at depth 2; those in {"a":1,"b":2} as an
                    // element are met at depth 3 and stay in its text.
                    if (depth_ == 2 && (c == ',' || c == ']')) {
                        EndElement(part, element_begin, i);
                        element_begin = kNone;
                        ++i;
                        if (c == ',') {
                            phase_ = Phase::InList;
                            need_element_ = true;
                        } else {
                            rest_ += ']';
                            --depth_;
                            phase_ = Phase::After;
                        }
                        continue;
                    }
                    break;
                case Phase::After:
                    if (again_ && !IsSpace(c)) {
                        repeated_ = repeated_ || c == ':';
                        again_ = false;
                    }
                    break;
                case Phase::Before:
                    break;
            }
        }
        if (c == '"') {
            in_string_ = true;
            comparing_ = !broken_ && (phase_ == Phase::Before || phase_ == Phase::After) && depth_ == 1;
            key_matches_ = comparing_;
            key_length_ = 0;
        } else if (c == '{' || c == '[') {
            if (++depth_ > max_depth_) max_depth_ = depth_;
        } else if (c == '}' || c == ']') {
            // A bracket closing the list inside an element.
            if (--depth_ < 2 && phase_ == Phase::InElement) broken_ = true;
        }
        if (Keeps()) rest_ += c;
        ++i;
    }
    if (phase_ == Phase::InElement && !broken_ && element_begin != kNone)
        carry_.append(part.substr(element_begin));
}

void JsonListSplitter::Finish() {
    if (phase_ == Phase::InList || phase_ == Phase::InElement) broken_ = true;
    carry_ = std::string();
}

}  // namespace kodrun::json_fields
