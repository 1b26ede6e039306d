/*
 * Serialises the controllers' answers to JSON text and sends them through the request context.
 */
#include "service/controller_support.hpp"

namespace kodrun::service {

std::string RecordsText(const std::map<std::string, nlohmann::ordered_json>& body) {
    nlohmann::ordered_json answer = nlohmann::ordered_json::object();
    // The map iterates in ascending key order, and ordered_json keeps the order of insertion.
    for (const auto& [key, value] : body) answer[key] = value;
    // The default error handler would throw on text that is not valid UTF-8; this one substitutes
    // U+FFFD.
    return answer.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void ReplyRecords(framework::Context& ctx, int status,
                  const std::map<std::string, nlohmann::ordered_json>& body) {
    ctx.Data(status, kJsonContentType, RecordsText(body));
}

void ReplyError(framework::Context& ctx, const std::string& text) {
    ctx.JSON(400, framework::Res{{"error", text}});
}

}  // namespace kodrun::service
