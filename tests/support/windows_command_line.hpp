#pragma once
// A Windows command line from an argument vector. Windows hands a program one line, and the C runtime's
// start-up code splits it again: each argument is written so that it comes back unchanged. Pure text, so it
// is tested on every platform.
#include <string>
#include <string_view>
#include <vector>

namespace kodrun::test_support {

// One argument as the C runtime reads it back: as it is when it holds no blank, tab, line break or quote
// and is not empty; else in quotes, with a quote inside escaped by a backslash and each run of backslashes
// doubled where a quote (an inner one or the closing one) follows it.
std::string QuoteWindowsArgument(std::string_view argument);

// The arguments, each quoted, separated by one blank; the first is the program's own name.
std::string WindowsCommandLine(const std::vector<std::string>& arguments);

}  // namespace kodrun::test_support
