#pragma once
// A reader of plain JSON text, several times faster than the library's, for the large documents read
// straight into records or values: it takes the forms the DMS and our tools write and declines everything
// else (\u escapes, numbers beyond 64 bits or double range, any syntax error), which the caller then gives
// to the library's reader, so that what is accepted and how it is read stay the library's. It feeds the
// library's SAX events to the handler.
#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "common/json_plain_run.hpp"
#include "common/utf8.hpp"

namespace kodrun::json_fields {

template <typename Handler>
class PlainScanner {
  public:
    PlainScanner(std::string_view text, Handler& reader)
        : at_(text.data()), end_(text.data() + text.size()), reader_(reader) {}

    bool Run() {
        // Containers open: true for an object.
        std::vector<bool> open;
        SkipSpace();
        if (!Value(open)) return false;
        while (!open.empty()) {
            SkipSpace();
            if (first_) {
                first_ = false;
                if (open.back() && !Key()) return false;
                if (!Value(open)) return false;
                continue;
            }
            if (at_ == end_) return false;
            const char c = *at_;
            if (c == ',') {
                ++at_;
                SkipSpace();
                if (open.back() && !Key()) return false;
                if (!Value(open)) return false;
                continue;
            }
            if (c != (open.back() ? '}' : ']')) return false;
            ++at_;
            const bool was_object = open.back();
            open.pop_back();
            if (!(was_object ? reader_.end_object() : reader_.end_array())) return false;
        }
        SkipSpace();
        return at_ == end_;
    }

  private:
    void SkipSpace() {
        while (at_ != end_ && (*at_ == ' ' || *at_ == '\n' || *at_ == '\r' || *at_ == '\t')) ++at_;
    }

    // A key and its colon, the cursor on the value after.
    bool Key() {
        if (at_ == end_ || *at_ != '"' || !Text()) return false;
        if (!PassKey()) return false;
        SkipSpace();
        if (at_ == end_ || *at_ != ':') return false;
        ++at_;
        SkipSpace();
        return true;
    }

    // One value; an opened container is pushed, its elements left to Run (nesting is the sender's choice,
    // so nothing here recurses), or closed at once when empty.
    bool Value(std::vector<bool>& open) {
        if (at_ == end_) return false;
        switch (*at_) {
            case '{':
            case '[': {
                const bool object = *at_ == '{';
                ++at_;
                if (!(object ? reader_.start_object(std::string::npos)
                             : reader_.start_array(std::string::npos)))
                    return false;
                SkipSpace();
                if (at_ != end_ && *at_ == (object ? '}' : ']')) {
                    ++at_;
                    return object ? reader_.end_object() : reader_.end_array();
                }
                open.push_back(object);
                first_ = true;
                return true;
            }
            case '"':
                return Text() && PassText();
            case 't':
                return Word("true") && reader_.boolean(true);
            case 'f':
                return Word("false") && reader_.boolean(false);
            case 'n':
                return Word("null") && reader_.null();
            default:
                return Number();
        }
    }

    bool Word(std::string_view word) {
        if (static_cast<size_t>(end_ - at_) < word.size() || std::string_view(at_, word.size()) != word)
            return false;
        at_ += word.size();
        return true;
    }

    // A handler that takes texts as views is given them where they stand in the document when they
    // hold no escape; others get them as a string.
    static constexpr bool kTakesViews = requires(Handler & handler, std::string_view view) {
        handler.text(view);
        handler.key_text(view);
    };

    bool PassText() {
        if constexpr (kTakesViews) {
            return reader_.text(view_);
        } else {
            if (view_.data() != text_.data()) text_.assign(view_);
            return reader_.string(text_);
        }
    }

    bool PassKey() {
        if constexpr (kTakesViews) {
            return reader_.key_text(view_);
        } else {
            if (view_.data() != text_.data()) text_.assign(view_);
            return reader_.key(text_);
        }
    }

    // The string at the cursor into view_: a view of the document, or of text_ once it holds an escape.
    bool Text() {
        ++at_;
        const char* begin = at_;
        bool ascii = true;
        bool escaped = false;
        while (true) {
            const char* plain = at_;
            while (true) {
                at_ += PlainAsciiRun(at_, static_cast<size_t>(end_ - at_));
                if (at_ == end_) break;
                const auto c = static_cast<unsigned char>(*at_);
                if (c == '"' || c == '\\' || c < 0x20) break;
                if (c >= 0x80) ascii = false;
                ++at_;
            }
            if (escaped) text_.append(plain, at_);
            if (at_ == end_ || static_cast<unsigned char>(*at_) < 0x20) return false;
            if (*at_ == '"') {
                view_ = escaped ? std::string_view(text_)
                                : std::string_view(begin, static_cast<size_t>(at_ - begin));
                ++at_;
                return ascii || IsValidUtf8(view_);
            }
            if (!escaped) {
                escaped = true;
                text_.assign(begin, at_);
            }
            if (++at_ == end_) return false;
            switch (*at_++) {
                case '"':
                    text_ += '"';
                    break;
                case '\\':
                    text_ += '\\';
                    break;
                case '/':
                    text_ += '/';
                    break;
                case 'b':
                    text_ += '\b';
                    break;
                case 'f':
                    text_ += '\f';
                    break;
                case 'n':
                    text_ += '\n';
                    break;
                case 'r':
                    text_ += '\r';
                    break;
                case 't':
                    text_ += '\t';
                    break;
                default:
                    return false;  // \u and anything else
            }
        }
    }

    static bool IsDigit(char c) { return c >= '0' && c <= '9'; }

    bool Number() {
        const char* start = at_;
        if (at_ != end_ && *at_ == '-') ++at_;
        if (at_ == end_ || !IsDigit(*at_)) return false;
        if (*at_ == '0') {
            ++at_;
        } else {
            while (at_ != end_ && IsDigit(*at_)) ++at_;
        }
        bool integral = true;
        if (at_ != end_ && *at_ == '.') {
            integral = false;
            if (++at_ == end_ || !IsDigit(*at_)) return false;
            while (at_ != end_ && IsDigit(*at_)) ++at_;
        }
        if (at_ != end_ && (*at_ == 'e' || *at_ == 'E')) {
            integral = false;
            ++at_;
            if (at_ != end_ && (*at_ == '+' || *at_ == '-')) ++at_;
            if (at_ == end_ || !IsDigit(*at_)) return false;
            while (at_ != end_ && IsDigit(*at_)) ++at_;
        }
        // Integers beyond 64 bits become doubles there, and tiny or huge doubles are its to judge.
        if (integral && *start == '-') {
            int64_t value = 0;
            const auto read = std::from_chars(start, at_, value);
            return read.ec == std::errc() && read.ptr == at_ && reader_.number_integer(value);
        }
        if (integral) {
            uint64_t value = 0;
            const auto read = std::from_chars(start, at_, value);
            return read.ec == std::errc() && read.ptr == at_ && reader_.number_unsigned(value);
        }
        double value = 0;
        const auto read = std::from_chars(start, at_, value);
        return read.ec == std::errc() && read.ptr == at_ && reader_.number_float(value, no_text_);
    }

    const char* at_;
    const char* end_;
    Handler& reader_;
    std::string text_;
    std::string_view view_;
    std::string no_text_;
    // An opened container's first element is next.
    bool first_ = false;
};

// Feeds the events of the text to the handler; false when it declined or the handler refused an event
// (the handler is then left part filled).
template <typename Handler>
bool ScanPlainJson(std::string_view text, Handler& handler) {
    return PlainScanner<Handler>(text, handler).Run();
}

}  // namespace kodrun::json_fields
