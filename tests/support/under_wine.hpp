#pragma once
// Whether the tests run under wine, which does not deliver console control events (Ctrl+C, Ctrl+Break) to
// another process: the tests that stop a program that way skip there, saying so.
#ifdef _WIN32
#include <windows.h>
#endif

namespace kodrun::test_support {

inline bool UnderWine() {
#ifdef _WIN32
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
#else
    return false;
#endif
}

inline constexpr const char* kNoConsoleEvents = "wine delivers no console control events to another process";

}  // namespace kodrun::test_support
