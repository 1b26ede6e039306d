/*
 * Holds the process-wide clock behind an atomic pointer and converts time points to milliseconds.
 */
#include "common/clock.hpp"

#include <atomic>

namespace kodrun {
namespace {
const SystemClock system_clock_instance;
std::atomic<const Clock*> current_clock{&system_clock_instance};
}  // namespace

const Clock& GetClock() {
    return *current_clock.load();
}
void SetClock(const Clock* clock) {
    // Null brings back the system clock. The pointer is not owned, so a clock set here must
    // outlive its use.
    current_clock.store(clock ? clock : &system_clock_instance);
}

int64_t UnixMillis(TimePoint at) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count();
}

}  // namespace kodrun
