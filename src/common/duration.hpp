#pragma once
#include <chrono>
#include <string>

namespace kodrun {

// Hours, minutes and seconds with unit letters, leading zero units left out ("1m2.5s", "3.25s", "1h0m0s");
// below one second in ms, µs or ns ("1.5ms"); zero is "0s".
std::string FormatDuration(std::chrono::nanoseconds duration);

}  // namespace kodrun
