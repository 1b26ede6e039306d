#pragma once
// std::clog into the service log: the C++ counterpart of a platform's standard text logger.
#include <functional>
#include <memory>

namespace kodrun::framework {

class Logger;

// Every line written to std::clog becomes an info entry of `logger` (dropped once the logger is gone).
// Returns the undo operation, which restores the previous stream buffer; calling it twice is harmless.
std::function<void()> RedirectStdLog(std::weak_ptr<Logger> logger);

}  // namespace kodrun::framework
