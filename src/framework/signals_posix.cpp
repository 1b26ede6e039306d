// SIGINT and SIGTERM through a self-pipe per notifier: a byte written either by the thread that takes the
// blocked signals with sigwait or, in a process that did not block them, by the handler (writing is all a
// signal handler may safely do); Wait reads it on an ordinary thread.
#ifndef _WIN32

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include "framework/signals.hpp"

namespace kodrun::framework {

namespace {

constexpr size_t kMaxNotifiers = 16;

// Write ends of the installed notifiers' pipes, stored as fd + 1 so that zero means a free slot.
std::array<std::atomic<int>, kMaxNotifiers> g_wake_fds{};

std::mutex g_install_mutex;
int g_installed = 0;
struct sigaction g_former_int {};
struct sigaction g_former_term {};

void WakeNotifiers() {
    for (auto& slot : g_wake_fds) {
        const int stored = slot.load();
        const char byte = 'i';
        if (stored > 0 && write(stored - 1, &byte, 1) < 0) {
            // A full pipe already holds a wake-up.
        }
    }
}

extern "C" void OnInterrupt(int) {
    const int saved_errno = errno;
    WakeNotifiers();
    errno = saved_errno;
}

sigset_t InterruptSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    return signals;
}

// With no notifier installed, the signal taken by sigwait gets the handling it has now: raised again on
// this thread with it unblocked, the default one ends the process as if it had never been blocked.
void ActAsWithoutNotifier(int signal) {
    struct sigaction current {};
    sigaction(signal, nullptr, &current);
    if ((current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler == SIG_IGN) return;
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    raise(signal);
    pthread_sigmask(SIG_BLOCK, &only, nullptr);
}

void TakeSignals(sigset_t signals) {
    while (true) {
        int signal = 0;
        if (sigwait(&signals, &signal) != 0) continue;
        bool woken = false;
        {
            // Under the lock no notifier closes its pipe while it is written to.
            std::lock_guard lock(g_install_mutex);
            woken = g_installed > 0;
            if (woken) WakeNotifiers();
        }
        if (!woken) ActAsWithoutNotifier(signal);
    }
}

Error SystemError(const char* what) {
    return Error::Of(ErrorKind::Internal, std::string(what) + ": " + std::strerror(errno));
}

}  // namespace

struct InterruptNotifier::Impl {
    int read_fd = -1;
    int write_fd = -1;
    size_t slot = 0;
};

InterruptNotifier::InterruptNotifier(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

void InterruptNotifier::TakeSignalsOnOwnThread() {
    static std::once_flag once;
    std::call_once(once, [] {
        const sigset_t signals = InterruptSignals();
        if (pthread_sigmask(SIG_BLOCK, &signals, nullptr) != 0) return;
        try {
            std::thread(TakeSignals, signals).detach();
        } catch (const std::system_error&) {
            // Nobody would take them: left to the handler as before.
            pthread_sigmask(SIG_UNBLOCK, &signals, nullptr);
        }
    });
}

Result<std::unique_ptr<InterruptNotifier>> InterruptNotifier::Install() {
    std::lock_guard lock(g_install_mutex);
    size_t slot = 0;
    while (slot < kMaxNotifiers && g_wake_fds[slot].load() != 0) ++slot;
    if (slot == kMaxNotifiers) return fail(ErrorKind::Internal, "too many interrupt notifiers at once");

    int fds[2];
    if (pipe(fds) != 0) return fail(SystemError("could not create the interrupt pipe"));
    for (const int fd : fds) fcntl(fd, F_SETFD, FD_CLOEXEC);
    // The handler must never block on a full pipe.
    fcntl(fds[1], F_SETFL, fcntl(fds[1], F_GETFL) | O_NONBLOCK);

    auto impl = std::make_unique<Impl>();
    impl->read_fd = fds[0];
    impl->write_fd = fds[1];
    impl->slot = slot;
    g_wake_fds[slot].store(fds[1] + 1);

    if (g_installed++ == 0) {
        struct sigaction action {};
        action.sa_handler = OnInterrupt;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        sigaction(SIGINT, &action, &g_former_int);
        sigaction(SIGTERM, &action, &g_former_term);
    }
    return std::make_unique<InterruptNotifier>(std::move(impl));
}

InterruptNotifier::~InterruptNotifier() {
    std::lock_guard lock(g_install_mutex);
    g_wake_fds[impl_->slot].store(0);
    if (--g_installed == 0) {
        sigaction(SIGINT, &g_former_int, nullptr);
        sigaction(SIGTERM, &g_former_term, nullptr);
    }
    close(impl_->read_fd);
    close(impl_->write_fd);
}

void InterruptNotifier::Wait() {
    char byte = 0;
    while (true) {
        const auto got = read(impl_->read_fd, &byte, 1);
        if (got == 1 || (got < 0 && errno != EINTR) || got == 0) return;
    }
}

void InterruptNotifier::Cancel() {
    const char byte = 'c';
    if (write(impl_->write_fd, &byte, 1) < 0) {
        // A full pipe already holds a wake-up.
    }
}

}  // namespace kodrun::framework

#endif  // _WIN32
