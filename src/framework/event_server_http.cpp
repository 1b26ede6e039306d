// The HTTP server behind the event server. The HTTP library stays in this file: requests become our own
// HttpRequest, handlers run on the worker pool, and answers go back through the library's connection.
#include <cctype>
#include <chrono>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <restinio/http_server.hpp>
#include <restinio/router/express.hpp>
#include <restinio/uri_helpers.hpp>
#include <restinio/utils/percent_encoding.hpp>

#include <fmt/format.h>
#include <fmt/ostream.h>

#include "framework/event_server_core.hpp"
#include "framework/http_address.hpp"
#include "framework/http_request_state.hpp"
#include "framework/logger.hpp"
#include "framework/ws_connection.hpp"

namespace kodrun::framework {

namespace {

using Router = restinio::router::express_router_t<>;
using Traits = restinio::traits_t<restinio::asio_timer_manager_t, restinio::null_logger_t, Router>;
using HttpServer = restinio::http_server_t<Traits>;
using LibraryConnection = restinio::impl::connection_t<Traits>;
using Params = std::map<std::string, std::string, std::less<>>;

// The library drops a request that has no answer after this long. A generation answers when it ends,
// which may take many minutes, so the limit only catches answers that never come.
constexpr auto kAnswerTimeLimit = std::chrono::hours(24);

std::string Text(restinio::string_view_t view) {
    return std::string(view.data(), view.size());
}

// One request between the library and our handlers.
struct PendingRequest {
    std::shared_ptr<EventServerCore> core;  // declared first, dropped last: the connection lives on core->io
    restinio::request_handle_t request;
    std::shared_ptr<void> in_flight;  // dropped when the answer went out or the socket was taken
};

HttpRequest ToHttpRequest(const restinio::request_t& request) {
    HttpRequest converted;
    converted.Method = request.header().method().c_str();
    converted.Path = Text(request.header().path());
    const auto query = restinio::try_parse_query<restinio::parse_query_traits::javascript_compatible>(
        request.header().query());
    if (query) {
        for (const auto& [key, value] : *query) converted.Query.emplace_back(Text(key), Text(value));
    }
    request.header().for_each_field([&](const restinio::http_header_field_t& field) {
        converted.Headers.Add(field.name(), field.value());
    });
    converted.Body = request.body();
    converted.RemoteAddress = fmt::format("{}", fmt::streamed(request.remote_endpoint()));
    return converted;
}

std::string ReasonPhrase(int status) {
    static const std::map<int, std::string> phrases = {
        {200, "OK"},
        {201, "Created"},
        {202, "Accepted"},
        {204, "No Content"},
        {301, "Moved Permanently"},
        {302, "Found"},
        {304, "Not Modified"},
        {400, "Bad Request"},
        {401, "Unauthorized"},
        {403, "Forbidden"},
        {404, "Not Found"},
        {405, "Method Not Allowed"},
        {409, "Conflict"},
        {413, "Payload Too Large"},
        {415, "Unsupported Media Type"},
        {422, "Unprocessable Entity"},
        {426, "Upgrade Required"},
        {429, "Too Many Requests"},
        {500, "Internal Server Error"},
        {501, "Not Implemented"},
        {502, "Bad Gateway"},
        {503, "Service Unavailable"},
        {504, "Gateway Timeout"},
    };
    const auto found = phrases.find(status);
    return found == phrases.end() ? "Status " + std::to_string(status) : found->second;
}

void SendResponse(PendingRequest& pending, HttpResponse response) {
    // The request counts as running until its answer is on the wire, so that a shutdown waits for it.
    auto in_flight = std::move(pending.in_flight);
    auto& request = *pending.request;
    if (!restinio::impl::access_req_connection(request)) return;  // taken over by a WebSocket
    try {
        auto builder = request.create_response(
            restinio::http_status_line_t{restinio::http_status_code_t{static_cast<uint16_t>(response.Status)},
                                         ReasonPhrase(response.Status)});
        for (const auto& [name, value] : response.Headers.Fields()) builder.append_header(name, value);
        builder.set_body(std::move(response.Body));
        builder.done([in_flight](const asio::error_code&) {});
    } catch (const std::exception&) {
        // The client has gone; nobody is left to answer.
    }
}

// Safe while the library leaves the connection alone: for an upgrade request it neither reads nor times
// out after handing the request over.
std::shared_ptr<RawSocket> TakeSocket(PendingRequest& pending) {
    const auto in_flight = std::move(pending.in_flight);
    auto connection = std::move(restinio::impl::access_req_connection(*pending.request));
    auto* library_connection = dynamic_cast<LibraryConnection*>(connection.get());
    if (!library_connection) return nullptr;
    auto internals = library_connection->move_upgrade_internals();
    return std::make_shared<RawSocket>(RawSocket{std::move(internals.m_socket)});
}

void Serve(const std::shared_ptr<PendingRequest>& pending, Params params, const Route* route) {
    auto& core = *pending->core;
    auto state = std::make_shared<RequestState>(
        ToHttpRequest(*pending->request), std::move(params),
        route ? route->Chain : std::vector<HandlerFunc>{},
        [pending](HttpResponse response) { SendResponse(*pending, std::move(response)); });
    state->socket_taker = [pending] { return TakeSocket(*pending); };
    Context ctx(state);
    const auto started = std::chrono::steady_clock::now();
    if (core.cors) {
        auto decision = core.cors->Evaluate(state->request);
        using Verdict = CorsPolicy::Verdict;
        for (const auto& [name, value] : decision.headers.Fields()) ctx.Header(name, value);
        if (decision.verdict == Verdict::Forbidden) {
            ctx.AbortWithStatus(403);
        } else if (decision.verdict == Verdict::Preflight) {
            ctx.AbortWithStatus(204);
        }
    }
    if (!ctx.Written()) {
        if (route) {
            RecoverPanics(ctx, [](Context& c) { c.Next(); });
        } else {
            ctx.String(404, "404 page not found");
        }
    }
    if (core.config->IsDebug) {
        const auto took =
            std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);
        core.log->Debug(fmt::format("{} {} from {}: {} µs", ctx.Method(), ctx.Path(),
                                    state->request.RemoteAddress, took.count()));
    }
}

restinio::request_handling_status_t Dispatch(EventServerCore& core, restinio::request_handle_t request,
                                             Params params, std::shared_ptr<const Route> route) {
    auto pending = std::make_shared<PendingRequest>(
        PendingRequest{core.shared_from_this(), std::move(request), core.TrackRequest()});
    core.PostWork([pending, params = std::move(params), route = std::move(route)]() mutable {
        Serve(pending, std::move(params), route.get());
    });
    return restinio::request_accepted();
}

// ":platform" in "/v1/platforms/:platform/types" names the parameter "platform".
std::vector<std::string> ParameterNames(std::string_view path) {
    std::vector<std::string> names;
    for (size_t at = path.find(':'); at != std::string_view::npos; at = path.find(':', at + 1)) {
        size_t end = at + 1;
        while (end < path.size() && (std::isalnum(static_cast<unsigned char>(path[end])) || path[end] == '_'))
            ++end;
        if (end > at + 1) names.emplace_back(path.substr(at + 1, end - at - 1));
    }
    return names;
}

Params DecodeParameters(const restinio::router::route_params_t& params,
                        const std::vector<std::string>& names) {
    Params decoded;
    for (const auto& name : names) {
        const auto value = params.get_param(name);
        if (!value) continue;
        auto unescaped = restinio::utils::try_unescape_percent_encoding(*value);
        decoded.emplace(name, unescaped ? std::move(*unescaped) : Text(*value));
    }
    return decoded;
}

void AddRoute(Router& router, EventServerCore* core, Route route) {
    auto names = ParameterNames(route.Path);
    const std::string path = route.Path;
    const std::string method = route.Method;
    auto shared_route = std::make_shared<const Route>(std::move(route));
    auto handler = [core, shared_route, names](restinio::request_handle_t request,
                                               restinio::router::route_params_t params) {
        return Dispatch(*core, std::move(request), DecodeParameters(params, names), shared_route);
    };
    if (method.empty()) {
        router.add_handler(restinio::router::none_of_methods(), path, std::move(handler));
    } else if (method == "GET") {
        router.http_get(path, std::move(handler));
    } else if (method == "POST") {
        router.http_post(path, std::move(handler));
    } else if (method == "PUT") {
        router.http_put(path, std::move(handler));
    } else if (method == "DELETE") {
        router.http_delete(path, std::move(handler));
    }
}

// The core owns the listener, so the router's handlers refer to it by plain pointer.
std::unique_ptr<Router> BuildRouter(EventServerCore* core) {
    auto router = std::make_unique<Router>();
    for (auto& route : core->routes->Routes()) AddRoute(*router, core, std::move(route));
    router->non_matched_request_handler([core](restinio::request_handle_t request) {
        return Dispatch(*core, std::move(request), {}, nullptr);
    });
    return router;
}

class LibraryListener final : public HttpListener {
  public:
    LibraryListener(std::unique_ptr<HttpServer> server, asio::ip::tcp::endpoint bound)
        : server_(std::move(server)), bound_(std::move(bound)) {}

    void StopAccepting() override {
        std::promise<void> closed;
        auto done = closed.get_future();
        server_->close_async([&closed] { closed.set_value(); },
                             [&closed](std::exception_ptr) { closed.set_value(); });
        done.wait_for(std::chrono::seconds(5));
    }
    std::string Address() const override { return JoinHostPort(bound_.address().to_string(), bound_.port()); }
    uint16_t Port() const override { return bound_.port(); }

  private:
    std::unique_ptr<HttpServer> server_;
    asio::ip::tcp::endpoint bound_;
};

Result<asio::ip::address> ResolveHost(asio::io_context& io, const std::string& host) {
    std::error_code error;
    auto address = asio::ip::make_address(host == "localhost" ? "127.0.0.1" : host, error);
    if (!error) return address;
    asio::ip::tcp::resolver resolver(io);
    const auto found = resolver.resolve(host, "", error);
    if (error || found.empty()) return fail("cannot resolve host '{}': {}", host, error.message());
    return found.begin()->endpoint().address();
}

Result<std::unique_ptr<HttpListener>> Open(EventServerCore& core, const asio::ip::address& address,
                                           uint16_t port) {
    const bool v6 = address.is_v6();
    auto bound = std::make_shared<asio::ip::tcp::endpoint>();
    restinio::server_settings_t<Traits> settings;
    settings.port(port);
    settings.protocol(v6 ? asio::ip::tcp::v6() : asio::ip::tcp::v4());
    settings.address(address);
    settings.request_handler(BuildRouter(&core));
    settings.acceptor_options_setter([v6](restinio::acceptor_options_t& options) {
#ifndef _WIN32
        // Only lets us rebind past TIME_WAIT here; on Windows it would let another process share the port.
        options.set_option(asio::ip::tcp::acceptor::reuse_address(true));
#endif
        if (v6) options.set_option(asio::ip::v6_only(false));  // "[::]" serves IPv4 too
    });
    settings.acceptor_post_bind_hook(
        [bound](asio::ip::tcp::acceptor& acceptor) { *bound = acceptor.local_endpoint(); });
    settings.handle_request_timeout(kAnswerTimeLimit);
    settings.incoming_http_msg_limits(
        restinio::incoming_http_msg_limits_t{}.max_body_size(core.config->MaxBodyBytes));
    try {
        auto server =
            std::make_unique<HttpServer>(restinio::external_io_context(core.io), std::move(settings));
        server->open_sync();
        return std::make_unique<LibraryListener>(std::move(server), *bound);
    } catch (const std::exception& e) {
        return fail("cannot listen on '{}': {}", core.config->URL, e.what());
    }
}

}  // namespace

Result<std::unique_ptr<HttpListener>> OpenHttpListener(const std::shared_ptr<EventServerCore>& core) {
    auto address = ParseListenAddress(core->config->URL);
    if (!address) return fail(address.error());
    if (!address->host.empty()) {
        auto resolved = ResolveHost(core->io, address->host);
        if (!resolved) return fail("cannot listen on '{}': {}", core->config->URL, resolved.error().text);
        return Open(*core, *resolved, address->port);
    }
    // All interfaces: the dual-stack IPv6 socket, or IPv4 alone where IPv6 is switched off.
    auto dual_stack = Open(*core, asio::ip::address_v6::any(), address->port);
    if (dual_stack) return dual_stack;
    auto v4_only = Open(*core, asio::ip::address_v4::any(), address->port);
    return v4_only ? std::move(v4_only) : std::move(dual_stack);
}

}  // namespace kodrun::framework
