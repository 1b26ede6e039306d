#pragma once
// One log line: {"level":...,"timestamp":...,"caller":...,"msg":...} and a line feed, keys in that order.
#include <memory>
#include <string>
#include <string_view>

#include <spdlog/formatter.h>

namespace kodrun::framework {

class JsonLineFormatter final : public spdlog::formatter {
  public:
    void format(const spdlog::details::log_msg& msg, spdlog::memory_buf_t& dest) override;
    std::unique_ptr<spdlog::formatter> clone() const override;
};

// The last folder and the file name of a source path, ":" and the line: "framework/logger.cpp:42".
std::string CallerText(std::string_view source_path, int line);

}  // namespace kodrun::framework
