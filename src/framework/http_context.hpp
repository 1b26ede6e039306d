#pragma once
// The request context every HTTP handler receives.
//
// Where handlers run: on the event server's worker pool, never on a network thread, so a handler may wait
// briefly (a lock, a bus publish). Work that takes long, such as a generation that runs for minutes, must
// not hold a worker either: copy the Context into the job, return, and answer from the job's own thread
// when it ends (ctx.JSON(...) is safe from any thread). All copies of a Context refer to the same request.
// When the last copy goes away without an answer, the request is answered with the status set so far and
// an empty body. The handlers of QuickGET routes are the exception: they run on the network thread and
// never wait.
#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "common/result.hpp"
#include "framework/http_message.hpp"

namespace kodrun::framework {

// Every JSON answer: an object whose keys are written in ascending order.
using Res = nlohmann::json;

class Context;
using HandlerFunc = std::function<void(Context&)>;

struct RequestState;

class Context {
  public:
    explicit Context(std::shared_ptr<RequestState> state);

    const HttpRequest& Request() const;
    const std::string& Method() const { return Request().Method; }
    const std::string& Path() const { return Request().Path; }
    const std::string& Body() const { return Request().Body; }
    // A path parameter (":platform" is "platform"); empty when the route has none of that name.
    std::string Param(std::string_view name) const;
    // The first value of a query parameter; empty, or nullopt from GetQuery, when absent.
    std::string Query(std::string_view name) const;
    std::optional<std::string> GetQuery(std::string_view name) const;
    std::optional<std::string> GetHeader(std::string_view name) const;
    // The body read as JSON; the error carries the reader's message.
    Result<nlohmann::json> BindJSON() const;

    // The per-request store, shared by the middleware and the handlers of one request.
    void Set(std::string key, std::any value);
    std::optional<std::any> Get(std::string_view key) const;
    template <typename T>
    std::optional<T> GetAs(std::string_view key) const {
        auto value = Get(key);
        if (!value) return std::nullopt;
        if (const T* typed = std::any_cast<T>(&*value)) return *typed;
        return std::nullopt;
    }
    // A missing key (or, for MustGetAs, a value of another type) is a programming fault: it throws, and
    // the panic recovery answers 500.
    std::any MustGet(std::string_view key) const;
    template <typename T>
    T MustGetAs(std::string_view key) const {
        return std::any_cast<T>(MustGet(key));
    }

    // Runs the rest of the chain now and comes back (for middleware that works after the handlers).
    void Next();
    // The handlers after the current one are not run.
    void Abort();
    bool IsAborted() const;

    // Answers. Only the first answer goes out; later ones are ignored.
    void Header(std::string name, std::string value);
    void Status(int status);
    void JSON(int status, const Res& body);
    void String(int status, std::string_view text);
    void Data(int status, std::string content_type, std::string body);
    void AbortWithStatus(int status);
    void AbortWithStatusJSON(int status, const Res& body);
    bool Written() const;
    // The client closed the connection of this request: an answer would reach nobody.
    bool ClientGone() const;
    // Calls `on_gone` once when the client closes the connection of this request: from a network thread,
    // so it must not wait; at once, on this thread, when the client has gone already. The watch lasts as
    // long as the returned handle (a call already under way still finishes).
    [[nodiscard]] std::shared_ptr<void> OnClientGone(std::function<void()> on_gone) const;

    const std::shared_ptr<RequestState>& State() const { return state_; }

  private:
    std::shared_ptr<RequestState> state_;
};

// Runs the handler; an exception it lets out is written to the error output and, when nothing was answered
// yet, answered with 500. Detached jobs use it too.
void RecoverPanics(Context& ctx, const HandlerFunc& handler);

}  // namespace kodrun::framework
