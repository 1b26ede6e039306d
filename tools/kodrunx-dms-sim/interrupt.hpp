#pragma once
// SIGINT and SIGTERM (the console interrupt on Windows) end the stand-in cleanly rather than killing it.
#include <memory>

namespace kodrun::dmssim {

class Interrupt {
  public:
    // From now on the signals are caught; one that arrives before Wait is kept for it.
    Interrupt();
    ~Interrupt();
    Interrupt(const Interrupt&) = delete;
    Interrupt& operator=(const Interrupt&) = delete;

    // Blocks until a signal arrives; gives its number.
    int Wait();

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace kodrun::dmssim
