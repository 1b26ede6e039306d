#pragma once
// "Now" comes through this interface so tests can fix it.
#include <chrono>

namespace kodrun {

using TimePoint = std::chrono::system_clock::time_point;

class Clock {
  public:
    virtual ~Clock() = default;
    virtual TimePoint Now() const = 0;
};

class SystemClock final : public Clock {
  public:
    TimePoint Now() const override { return std::chrono::system_clock::now(); }
};

class FixedClock final : public Clock {
  public:
    explicit FixedClock(TimePoint at) : at_(at) {}
    TimePoint Now() const override { return at_; }
    void Set(TimePoint at) { at_ = at; }

  private:
    TimePoint at_;
};

// The process-wide clock; tests may swap it with SetClock and must restore it.
const Clock& GetClock();
void SetClock(const Clock* clock);

inline TimePoint Now() {
    return GetClock().Now();
}
int64_t UnixMillis(TimePoint at);

}  // namespace kodrun
