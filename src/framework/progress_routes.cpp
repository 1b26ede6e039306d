// The progress reporter's part of the HTTP interface and of start-up.
#include <cstdint>

#include <nlohmann/json.hpp>

#include "common/clock.hpp"
#include "common/text_case.hpp"
#include "framework/progress_reporter.hpp"

namespace kodrun::framework {
namespace {

// A state is a line of a status table, not a document: its texts are kept short.
constexpr size_t kMaxStateTextBytes = 64 * 1024;

// Keys match without regard to letter case; a key of the wrong kind is an error.
Result<void> ReadStateBody(const nlohmann::json& body, StateStruct& state) {
    if (!body.is_object()) return fail(ErrorKind::InvalidInput, "the body is not a JSON object");
    for (const auto& [key, value] : body.items()) {
        std::string lower = AsciiLower(key);
        if (value.is_null()) continue;
        if (lower == "timestamp") {
            if (!value.is_number_integer())
                return fail(ErrorKind::InvalidInput, "the value of '{}' is not an integer", key);
            // Milliseconds since 1970 fit a signed 64-bit number; a larger one would turn negative.
            if (value.is_number_unsigned() && value.get<uint64_t>() > uint64_t(INT64_MAX)) {
                return fail(ErrorKind::InvalidInput, "the value of '{}' is out of range", key);
            }
            state.Timestamp = value.get<int64_t>();
        } else if (lower == "message" || lower == "error") {
            if (!value.is_string())
                return fail(ErrorKind::InvalidInput, "the value of '{}' is not a text", key);
            const auto& text = value.get_ref<const std::string&>();
            if (text.size() > kMaxStateTextBytes) {
                return fail(ErrorKind::InvalidInput, "the value of '{}' is longer than {} bytes", key,
                            kMaxStateTextBytes);
            }
            (lower == "message" ? state.Message : state.Error) = text;
        }
    }
    return {};
}

}  // namespace

void Server::PostState(Context& ctx) {
    StateStruct state;
    state.Timestamp = UnixMillis(Now());
    auto body = ctx.BindJSON();
    Result<void> read = body ? ReadStateBody(*body, state) : Result<void>(fail(body.error()));
    if (!read) {
        ctx.JSON(400, Res{{"error", read.error().text}});
        return;
    }
    // 507: the request is fine, the server has no room to keep it (until the next generation).
    if (auto added = AddExternalState(std::move(state)); !added) {
        ctx.JSON(507, Res{{"error", added.error().text}});
        return;
    }
    ctx.JSON(200, Res{{"result", "state recieved"}});
}

void Server::GetState(Context& ctx) {
    ctx.Data(200, "application/json; charset=utf-8", StatesJson());
}

EventServer Server::NewRouteGroup(std::string_view prefix) {
    return status_server_->Server().Group(prefix);
}

Result<void> Server::Run() {
    if (!status_server_) return fail(ErrorKind::Internal, "no status server to run");
    return status_server_->Run();
}

}  // namespace kodrun::framework
