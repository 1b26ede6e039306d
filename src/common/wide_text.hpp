#pragma once
// UTF-8 to and from the UTF-16 of the Windows API, which the service's texts cross wherever they reach
// the system (command lines, environment, console). Windows only.
#ifdef _WIN32
#include <string>
#include <string_view>

namespace kodrun {

// Invalid UTF-8 becomes U+FFFD, as the system's own conversion does.
std::wstring WideFromUtf8(std::string_view utf8);
std::string Utf8FromWide(std::wstring_view wide);

}  // namespace kodrun
#endif
