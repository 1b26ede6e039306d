#pragma once
// The escapers of the html, js and urlquery functions and of the HTML variant.
#include <string>
#include <string_view>

namespace kodrun::templating {

// & < > " ' as entities and NUL as U+FFFD; escape_plus also writes + as "&#43;" (the HTML variant).
void AppendHtmlEscaped(std::string& out, std::string_view text, bool escape_plus);

// Backslash escapes for a JavaScript string: quotes, backslash, < > & =, and control characters.
std::string JsEscape(std::string_view text);

// Escaped for a URL query component: blanks become '+', reserved bytes %XX.
std::string UrlQueryEscape(std::string_view text);

}  // namespace kodrun::templating
