#include "kodrunx-dms-sim/interrupt.hpp"

#include <csignal>

#include <asio.hpp>

namespace kodrun::dmssim {

struct Interrupt::Impl {
    asio::io_context io;
    // Declared after io, which it registers with and must not outlive.
    asio::signal_set signals{io, SIGINT, SIGTERM};
};

Interrupt::Interrupt() : impl_(std::make_unique<Impl>()) {
#ifdef SIGBREAK
    // Ctrl+Break on Windows, the one console event a program started in a group of its own receives.
    impl_->signals.add(SIGBREAK);
#endif
}

Interrupt::~Interrupt() = default;

int Interrupt::Wait() {
    int received = 0;
    impl_->signals.async_wait([&received](const std::error_code&, int number) { received = number; });
    impl_->io.run();
    return received;
}

}  // namespace kodrun::dmssim
