#include "framework/short_id.hpp"

#include <algorithm>
#include <chrono>
#include <random>
#include <utility>

#include "common/clock.hpp"

namespace kodrun::framework {
namespace {

constexpr size_t kDigits = 64;
// Ticks per millisecond: room for that many ids within one millisecond before the tick runs ahead.
constexpr uint64_t kTicksPerMilli = 64;
constexpr int64_t kEpochMillis = 1704067200000;  // 2024-01-01T00:00:00Z keeps the numbers short

// Fisher-Yates on the standard engine, whose output is fixed by the standard (unlike std::shuffle's).
std::string Permuted(std::string_view alphabet, uint32_t seed) {
    std::string digits(alphabet);
    std::mt19937 engine(seed);
    for (size_t i = digits.size() - 1; i > 0; --i) std::swap(digits[i], digits[engine() % (i + 1)]);
    return digits;
}

}  // namespace

Result<ShortIdGenerator> ShortIdGenerator::Create(int worker, std::string_view alphabet, uint32_t seed) {
    std::string sorted(alphabet);
    std::sort(sorted.begin(), sorted.end());
    if (alphabet.size() != kDigits || std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) {
        return fail(ErrorKind::InvalidInput, "the id alphabet must hold {} distinct characters", kDigits);
    }
    if (worker < 0 || worker >= static_cast<int>(kDigits))
        return fail(ErrorKind::InvalidInput, "id worker {} is not within 0..63", worker);
    return ShortIdGenerator(alphabet[static_cast<size_t>(worker)], Permuted(alphabet, seed));
}

ShortIdGenerator::ShortIdGenerator(char worker_digit, std::string digits)
    : worker_digit_(worker_digit), digits_(std::move(digits)) {}

ShortIdGenerator::ShortIdGenerator(ShortIdGenerator&& other) noexcept
    : worker_digit_(other.worker_digit_), digits_(std::move(other.digits_)), last_tick_(other.last_tick_) {}

Result<std::string> ShortIdGenerator::Generate() {
    int64_t millis = std::max<int64_t>(UnixMillis(Now()) - kEpochMillis, 0);
    uint64_t tick;
    {
        std::lock_guard lock(mutex_);
        // Strictly increasing even when the clock stands still or steps back.
        tick = std::max(static_cast<uint64_t>(millis) * kTicksPerMilli, last_tick_ + 1);
        last_tick_ = tick;
    }
    std::string id;
    do {
        id += digits_[tick % kDigits];
        tick /= kDigits;
    } while (tick > 0);
    id += worker_digit_;
    return id;
}

}  // namespace kodrun::framework
