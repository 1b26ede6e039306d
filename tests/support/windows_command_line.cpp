/*
 * Turns each argument into a word the C runtime reads back unchanged, holding back backslashes
 * until the next character shows whether they must be doubled, and joins the words into one line.
 */
#include "windows_command_line.hpp"

namespace kodrun::test_support {

std::string QuoteWindowsArgument(std::string_view argument) {
    if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string_view::npos) {
        return std::string(argument);
    }
    std::string quoted = "\"";
    size_t backslashes = 0;
    for (const char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Backslashes are literal unless a quote follows them.
        quoted.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
        quoted += c;
        backslashes = 0;
    }
    // The closing quote follows, so a run at the end is doubled: `C:\a b\` becomes `"C:\a b\\"`.
    quoted.append(2 * backslashes, '\\');
    quoted += '"';
    return quoted;
}

std::string WindowsCommandLine(const std::vector<std::string>& arguments) {
    std::string line;
    for (const auto& argument : arguments) {
        if (!line.empty()) line += ' ';
        line += QuoteWindowsArgument(argument);
    }
    return line;
}

}  // namespace kodrun::test_support
