#pragma once
// The request log: one JSON object per line and request, written as the request is answered, so that
// tests and users see exactly what a client sent. Keys: "seq" (1, 2, ...), "time" (RFC 3339, local time),
// "request" (the body as JSON; "body" with the raw text instead when it is not JSON), "results" (the
// number of get and set results and how many of them are not "ok") or "error".
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>

#include "common/result.hpp"
#include "dms/dms_messages.hpp"

namespace kodrun::dmssim {

class RequestLog {
  public:
    // Appends to the file, creating it when missing.
    static Result<std::unique_ptr<RequestLog>> Open(const std::filesystem::path& file);

    // `request` is the parsed body, or null with `body` the raw text; `error` is set when the request
    // could not be answered, else `response` counts.
    void Write(const dms::Any& request, const std::string& body, const dms::Response* response,
               const std::string& error);

  private:
    explicit RequestLog(std::ofstream out) : out_(std::move(out)) {}

    std::mutex mutex_;
    std::ofstream out_;
    uint64_t seq_ = 0;
};

}  // namespace kodrun::dmssim
