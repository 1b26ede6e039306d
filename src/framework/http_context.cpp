/*
 * Carries one HTTP request through its handler chain and lets at most one answer out. Copies of a
 * Context share one RequestState; the answering methods end in Reply, where a flag lets the first
 * caller through and drops later ones. Next walks the chain by an index kept in that shared state,
 * and Abort stops the walk without answering. When the last reference to the state goes, its
 * destructor sends the status set so far, unless the request was answered before.
 */
#include "framework/http_context.hpp"

#include <cstdio>
#include <exception>
#include <stdexcept>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "common/json_depth.hpp"
#include "framework/http_request_state.hpp"

namespace kodrun::framework {

namespace {

constexpr const char* kJsonType = "application/json; charset=utf-8";
constexpr const char* kTextType = "text/plain; charset=utf-8";

}  // namespace

// A null chain is replaced by an empty one, because Next dereferences the chain without a check.
RequestState::RequestState(HttpRequest request_in, std::map<std::string, std::string, std::less<>> params_in,
                           Chain chain_in, Responder responder)
    : request(std::move(request_in)),
      params(std::move(params_in)),
      chain(chain_in ? std::move(chain_in) : std::make_shared<const std::vector<HandlerFunc>>()),
      responder_(std::move(responder)) {}

RequestState::~RequestState() {
    int last_status = 0;
    {
        std::lock_guard lock(mutex);
        last_status = status;
    }
    // The lock must be released by now, since Reply takes the same mutex. After an earlier answer
    // this call does nothing.
    Reply(last_status, "", "");
}

void RequestState::Reply(int reply_status, std::string content_type, std::string body) {
    // The exchange tests and sets the flag in one step, so of two threads answering at once
    // exactly one goes on.
    if (answered_.exchange(true)) return;
    HttpResponse response;
    response.Status = reply_status;
    {
        // Only one answer ever goes out, so the headers collected for it are taken, not copied.
        std::lock_guard lock(mutex);
        response.Headers = std::move(answer_headers);
    }
    if (!content_type.empty()) response.Headers.Set("Content-Type", std::move(content_type));
    response.Body = std::move(body);
    if (responder_) responder_(std::move(response));
}

std::shared_ptr<RawSocket> RequestState::TakeSocket() {
    // Taking the socket counts as the answer, so later replies, the destructor's included, are
    // dropped. Without a socket_taker the test ends before the flag is set, and an ordinary answer
    // stays possible.
    if (!socket_taker || answered_.exchange(true)) return nullptr;
    return socket_taker();
}

Context::Context(std::shared_ptr<RequestState> state) : state_(std::move(state)) {}

const HttpRequest& Context::Request() const {
    return state_->request;
}

std::string Context::Param(std::string_view name) const {
    const auto found = state_->params.find(name);
    return found == state_->params.end() ? std::string() : found->second;
}

std::optional<std::string> Context::GetQuery(std::string_view name) const {
    for (const auto& [key, value] : Request().Query) {
        if (key == name) return value;
    }
    return std::nullopt;
}

std::string Context::Query(std::string_view name) const {
    return GetQuery(name).value_or("");
}

std::optional<std::string> Context::GetHeader(std::string_view name) const {
    return Request().Headers.Get(name);
}

Result<nlohmann::json> Context::BindJSON() const {
    // Nesting is checked before parsing, so a body that is too deep is refused before a JSON tree
    // is built from it.
    if (auto shallow = CheckJsonNesting(Body(), "request body"); !shallow) return fail(shallow.error());
    try {
        return nlohmann::json::parse(Body());
    } catch (const nlohmann::json::exception& e) {
        return fail(ErrorKind::InvalidInput, "{}", e.what());
    }
}

void Context::Set(std::string key, std::any value) {
    std::lock_guard lock(state_->mutex);
    state_->store.insert_or_assign(std::move(key), std::move(value));
}

std::optional<std::any> Context::Get(std::string_view key) const {
    std::lock_guard lock(state_->mutex);
    const auto found = state_->store.find(key);
    if (found == state_->store.end()) return std::nullopt;
    // The copy is made while the lock is held, so the caller's value is unaffected when another
    // thread replaces the entry.
    return found->second;
}

std::any Context::MustGet(std::string_view key) const {
    auto value = Get(key);
    if (!value) throw std::runtime_error(fmt::format("Key \"{}\" does not exist", key));
    return std::move(*value);
}

void Context::Next() {
    auto& state = *state_;
    const auto& chain = *state.chain;
    // A handler that calls Next moves the same index the outer loop uses, so no handler runs
    // twice. With three handlers, a Next call in handler 0 runs 1 and 2 and leaves the index at 3;
    // the outer loop then raises it to 4 and stops.
    for (++state.index; !state.aborted && state.index < static_cast<std::ptrdiff_t>(chain.size());
         ++state.index) {
        chain[static_cast<size_t>(state.index)](*this);
    }
}

void Context::Abort() {
    state_->aborted = true;
}

bool Context::IsAborted() const {
    return state_->aborted;
}

// Headers are collected until the first answer takes them, so they must be set before answering.
void Context::Header(std::string name, std::string value) {
    std::lock_guard lock(state_->mutex);
    state_->answer_headers.Set(std::move(name), std::move(value));
}

void Context::Status(int status) {
    std::lock_guard lock(state_->mutex);
    // The destructor sends this status when nothing was answered; JSON, String, Data and
    // AbortWithStatus carry their own.
    state_->status = status;
}

void Context::JSON(int status, const Res& body) {
    // A text that is not valid UTF-8 must not turn an answer into an exception.
    state_->Reply(status, kJsonType, body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

void Context::String(int status, std::string_view text) {
    state_->Reply(status, kTextType, std::string(text));
}

void Context::Data(int status, std::string content_type, std::string body) {
    state_->Reply(status, std::move(content_type), std::move(body));
}

void Context::AbortWithStatus(int status) {
    Abort();
    state_->Reply(status, "", "");
}

void Context::AbortWithStatusJSON(int status, const Res& body) {
    Abort();
    JSON(status, body);
}

bool Context::Written() const {
    return state_->Answered();
}

bool Context::ClientGone() const {
    // Without a connection probe the client counts as still present.
    return state_->client_connected && !state_->client_connected();
}

std::shared_ptr<void> Context::OnClientGone(std::function<void()> on_gone) const {
    if (!state_->client_watch) return nullptr;  // not served over a connection
    return state_->client_watch(std::move(on_gone));
}

void RecoverPanics(Context& ctx, const HandlerFunc& handler) {
    std::string failure;
    try {
        handler(ctx);
        return;
    } catch (const std::exception& e) {
        failure = e.what();
    } catch (...) {
        failure = "unknown exception";
    }
    std::fputs(
        fmt::format("[recovery] panic recovered: {} {}: {}\n", ctx.Method(), ctx.Path(), failure).c_str(),
        stderr);
    // If the handler answered before it threw, the 500 is dropped, but the rest of the chain is
    // still stopped.
    ctx.AbortWithStatus(500);
}

}  // namespace kodrun::framework
