#pragma once
// Short text ids unique within the process, such as "3kTmf9aB1": a strictly increasing tick (milliseconds
// since 2024 with a sub-millisecond counter) in base 64, then the worker's digit. The seed permutes the
// alphabet, so generators with other seeds speak other digit orders.
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "common/result.hpp"

namespace kodrun::framework {

inline constexpr std::string_view kShortIdAlphabet =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_-";

class ShortIdGenerator {
  public:
    // The alphabet must hold 64 distinct characters and the worker lie in 0..63.
    static Result<ShortIdGenerator> Create(int worker, std::string_view alphabet, uint32_t seed);

    // Thread-safe.
    Result<std::string> Generate();

    ShortIdGenerator(ShortIdGenerator&& other) noexcept;

  private:
    ShortIdGenerator(char worker_digit, std::string digits);

    std::mutex mutex_;
    char worker_digit_;
    std::string digits_;
    uint64_t last_tick_ = 0;
};

}  // namespace kodrun::framework
