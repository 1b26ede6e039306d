#include "stcode/comment_text.hpp"

namespace kodrun::stcode {

std::string CommentText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        // Looking back at what was written, so "(*)" cannot end as "( *)".
        if (!out.empty() && ((out.back() == '(' && c == '*') || (out.back() == '*' && c == ')'))) out += ' ';
        out += c;
    }
    return out;
}

}  // namespace kodrun::stcode
