#pragma once
// The answers every HTTP controller shares.
#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "framework/http_context.hpp"

namespace kodrun::service {

inline constexpr const char* kJsonContentType = "application/json; charset=utf-8";

// Answers whose values are records: the answer's own keys ascend while each record keeps its key order,
// which a plain sorted JSON object would lose.
// Keys of the map are written in ascending order; each value keeps its own order.
void ReplyRecords(framework::Context& ctx, int status,
                  const std::map<std::string, nlohmann::ordered_json>& body);
// The text ReplyRecords sends.
std::string RecordsText(const std::map<std::string, nlohmann::ordered_json>& body);

// {"error": text} with status 400.
void ReplyError(framework::Context& ctx, const std::string& text);

}  // namespace kodrun::service
