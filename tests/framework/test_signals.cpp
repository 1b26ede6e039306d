#include <csignal>
#include <cstdlib>

#include <gtest/gtest.h>
#include <unistd.h>

#include "framework/signals.hpp"

namespace kodrun::framework {
namespace {

#ifndef _WIN32

// Run in a fresh process of its own: the signals stay blocked in the thread that took them on their own
// thread, and the default handling ends the process.
void InterruptWakesTheNotifiersThenEndsTheProcessOnceTheyAreGone() {
    alarm(30);  // bounds every wait below: SIGALRM ends the process with the wrong signal
    InterruptNotifier::TakeSignalsOnOwnThread();
    {
        auto first = InterruptNotifier::Install();
        auto second = InterruptNotifier::Install();
        if (!first || !second) std::_Exit(3);
        // Blocked in this thread, so the kernel leaves it to the signals' own thread.
        kill(getpid(), SIGINT);
        (*first)->Wait();
        (*second)->Wait();
        kill(getpid(), SIGTERM);
        (*first)->Wait();
    }
    kill(getpid(), SIGTERM);
    pause();  // only SIGALRM can end this
    std::_Exit(4);
}

TEST(InterruptSignalsOnOwnThread, EveryNotifierHearsTheInterruptAndWithoutOneTheSignalActsAsBefore) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(InterruptWakesTheNotifiersThenEndsTheProcessOnceTheyAreGone(),
                testing::KilledBySignal(SIGTERM), "");
}

#endif

}  // namespace
}  // namespace kodrun::framework
