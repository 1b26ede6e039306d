// Ctrl+C and Ctrl+Break, the console closing and a system shutdown through the console control handler,
// which runs on a thread of its own, so it may take a lock and wake the waiters directly.
#ifdef _WIN32

#include <condition_variable>
#include <mutex>
#include <vector>

#include <windows.h>

#include "framework/signals.hpp"

namespace kodrun::framework {

struct InterruptNotifier::Impl {
    std::mutex mutex;
    std::condition_variable woken;
    bool signalled = false;
};

namespace {

std::mutex g_notifiers_mutex;
std::vector<InterruptNotifier::Impl*> g_notifiers;

void Wake(InterruptNotifier::Impl& impl) {
    std::lock_guard lock(impl.mutex);
    impl.signalled = true;
    impl.woken.notify_all();
}

BOOL WINAPI OnConsoleEvent(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
        case CTRL_CLOSE_EVENT:
        case CTRL_SHUTDOWN_EVENT: {
            {
                std::lock_guard lock(g_notifiers_mutex);
                for (auto* impl : g_notifiers) Wake(*impl);
            }
            // The system ends the process as soon as this returns from a closed console or a shutdown;
            // holding on lets the service shut down first (until the process ends, or the system's own
            // limit of a few seconds passes).
            if (event == CTRL_CLOSE_EVENT || event == CTRL_SHUTDOWN_EVENT) Sleep(INFINITE);
            return TRUE;
        }
        default:
            return FALSE;
    }
}

}  // namespace

InterruptNotifier::InterruptNotifier(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

// The console control handler already runs on a thread of its own.
void InterruptNotifier::TakeSignalsOnOwnThread() {}

Result<std::unique_ptr<InterruptNotifier>> InterruptNotifier::Install() {
    auto impl = std::make_unique<Impl>();
    std::lock_guard lock(g_notifiers_mutex);
    if (g_notifiers.empty() && !SetConsoleCtrlHandler(OnConsoleEvent, TRUE)) {
        return fail(ErrorKind::Internal, "could not install the console control handler (error {})",
                    GetLastError());
    }
    g_notifiers.push_back(impl.get());
    return std::make_unique<InterruptNotifier>(std::move(impl));
}

InterruptNotifier::~InterruptNotifier() {
    std::lock_guard lock(g_notifiers_mutex);
    std::erase(g_notifiers, impl_.get());
    if (g_notifiers.empty()) SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
}

void InterruptNotifier::Wait() {
    std::unique_lock lock(impl_->mutex);
    impl_->woken.wait(lock, [this] { return impl_->signalled; });
}

void InterruptNotifier::Cancel() {
    Wake(*impl_);
}

}  // namespace kodrun::framework

#endif  // _WIN32
