/*
 * Measures bracket nesting in one pass over the text without parsing it, and turns too deep a text
 * into an error.
 */
#include "common/json_depth.hpp"

namespace kodrun {

bool NestsDeeperThan(std::string_view text, int limit) {
    int depth = 0;
    bool in_string = false;
    bool escaped = false;
    for (const char c : text) {
        if (in_string) {
            // The character after a backslash is passed over, so the quote in "a\"[" does not end
            // the string and the bracket is not counted.
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                in_string = false;
            }
            continue;
        }
        if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            // With a limit of 2, "[[" passes and the third open bracket returns true without
            // reading the rest.
            if (++depth > limit) return true;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

Result<void> CheckJsonNesting(std::string_view text, std::string_view what, ErrorKind kind) {
    if (NestsDeeperThan(text)) return fail(kind, "{} nests deeper than {} levels", what, kMaxJsonNesting);
    return {};
}

}  // namespace kodrun
