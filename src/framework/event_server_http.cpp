// The HTTP server behind the event server. The HTTP library stays in this file: requests become our own
// HttpRequest, handlers run on the worker pool, and answers go back through the library's connection.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <restinio/http_server.hpp>
#include <restinio/uri_helpers.hpp>
#include <restinio/utils/percent_encoding.hpp>

#include <fmt/format.h>
#include <fmt/ostream.h>

#include "framework/event_server_core.hpp"
#include "framework/http_address.hpp"
#include "framework/http_request_state.hpp"
#include "framework/logger.hpp"
#include "framework/open_connections.hpp"
#include "framework/open_file_limit.hpp"
#include "framework/path_pattern.hpp"
#include "framework/ws_connection.hpp"

namespace kodrun::framework {

namespace {

// After a failed accept is retried.
constexpr auto kAcceptRetryPause = std::chrono::milliseconds(100);
// Once a request head is in, the rest of the request (its body) has this long: the time the library gave a
// whole request before the head got a limit of its own.
constexpr auto kRequestBodyTimeLimit = std::chrono::seconds(60);
// Descriptors left for everything else (log files, generations, child processes) below the cap.
constexpr size_t kDescriptorsKeptFree = 64;

struct Traits : restinio::traits_t<restinio::asio_timer_manager_t, restinio::null_logger_t> {
    using connection_state_listener_t = OpenConnections;
    using ip_blocker_t = OpenConnections;
};
using HttpServer = restinio::http_server_t<Traits>;
using LibraryConnection = restinio::impl::connection_t<Traits>;
using Params = std::map<std::string, std::string, std::less<>>;

// The whole answer to a request whose body is over the limit; the connection closes after it.
inline std::string BodyTooLargeAnswer(uint64_t limit) {
    const std::string body = fmt::format(R"({{"error":"request body over the limit of {} bytes"}})", limit);
    return "HTTP/1.1 413 Payload Too Large\r\nContent-Type: application/json; charset=utf-8\r\n"
           "Connection: close\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
}

}  // namespace
}  // namespace kodrun::framework

#include "framework/event_server_library_fixes.ipp"

namespace kodrun::framework {
namespace {

// A request target longer than this is refused before routing: no route is anywhere near it.
constexpr size_t kMaxRequestTargetBytes = 8 * 1024;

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
    std::shared_ptr<OpenConnections> connections;
    std::shared_ptr<const Route> route;  // null: no route matched
};

// The peer as "host:port", the text the endpoint gives itself; IPv4 peers, nearly all of them, without the
// C library's formatted printing, which showed in the profile of every request.
std::string PeerText(const asio::ip::tcp::endpoint& peer) {
    const auto address = peer.address();
    if (!address.is_v4()) return JoinHostPort(address.to_string(), peer.port());
    std::string text;
    text.reserve(sizeof "255.255.255.255:65535");
    char digits[8];
    for (const auto byte : address.to_v4().to_bytes()) {
        if (!text.empty()) text.push_back('.');
        text.append(digits, std::to_chars(digits, std::end(digits), byte).ptr);
    }
    text.push_back(':');
    text.append(digits, std::to_chars(digits, std::end(digits), peer.port()).ptr);
    return text;
}

HttpRequest ToHttpRequest(const restinio::request_t& request) {
    HttpRequest converted;
    converted.Method = request.header().method().c_str();
    converted.Path = Text(request.header().path());
    if (const auto query_text = request.header().query(); !query_text.empty()) {
        const auto query =
            restinio::try_parse_query<restinio::parse_query_traits::javascript_compatible>(query_text);
        if (query) {
            for (const auto& [key, value] : *query) converted.Query.emplace_back(Text(key), Text(value));
        }
    }
    request.header().for_each_field([&](const restinio::http_header_field_t& field) {
        converted.Headers.Add(field.name(), field.value());
    });
    converted.Body = request.body();
    converted.RemoteAddress = PeerText(request.remote_endpoint());
    return converted;
}

std::string_view ReasonPhrase(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 201:
            return "Created";
        case 202:
            return "Accepted";
        case 204:
            return "No Content";
        case 301:
            return "Moved Permanently";
        case 302:
            return "Found";
        case 304:
            return "Not Modified";
        case 400:
            return "Bad Request";
        case 401:
            return "Unauthorized";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 405:
            return "Method Not Allowed";
        case 409:
            return "Conflict";
        case 413:
            return "Payload Too Large";
        case 414:
            return "URI Too Long";
        case 415:
            return "Unsupported Media Type";
        case 422:
            return "Unprocessable Entity";
        case 426:
            return "Upgrade Required";
        case 429:
            return "Too Many Requests";
        case 500:
            return "Internal Server Error";
        case 501:
            return "Not Implemented";
        case 502:
            return "Bad Gateway";
        case 503:
            return "Service Unavailable";
        case 504:
            return "Gateway Timeout";
        case 507:
            return "Insufficient Storage";
        default:
            return {};
    }
}

// The head and body of an answer in one buffer, in the library's own layout (status line, Connection,
// Content-Length, then the fields): one allocation and one write per answer.
std::string AnswerText(const HttpResponse& response, bool keep_alive, size_t& status_line_size) {
    const auto phrase = ReasonPhrase(response.Status);
    const std::string reason =
        phrase.empty() ? "Status " + std::to_string(response.Status) : std::string(phrase);
    size_t size = 64 + reason.size() + response.Body.size();
    for (const auto& [name, value] : response.Headers.Fields()) size += name.size() + value.size() + 4;
    std::string text;
    text.reserve(size);
    text.append("HTTP/1.1 ")
        .append(std::to_string(response.Status))
        .append(" ")
        .append(reason)
        .append("\r\n");
    status_line_size = text.size();
    text.append(keep_alive ? "Connection: keep-alive\r\n" : "Connection: close\r\n");
    text.append("Content-Length: ").append(std::to_string(response.Body.size())).append("\r\n");
    for (const auto& [name, value] : response.Headers.Fields())
        text.append(name).append(": ").append(value).append("\r\n");
    text.append("\r\n").append(response.Body);
    return text;
}

void SendResponse(PendingRequest& pending, HttpResponse response) {
    // The request counts as running until its answer is on the wire, so that a shutdown waits for it.
    auto in_flight = std::move(pending.in_flight);
    auto& request = *pending.request;
    // Taken as the library's own response builder takes it: the request answers once.
    auto connection = std::move(restinio::impl::access_req_connection(request));
    if (!connection) return;  // taken over by a WebSocket
    const bool keep_alive = request.header().should_keep_alive();
    size_t status_line_size = 0;
    restinio::writable_items_container_t items;
    items.emplace_back(AnswerText(response, keep_alive, status_line_size));
    restinio::write_group_t group{std::move(items)};
    group.status_line_size(status_line_size);
    group.after_write_notificator([in_flight = std::move(in_flight)](const asio::error_code&) {});
    try {
        connection->write_response_parts(
            request.request_id(),
            restinio::response_output_flags_t{restinio::response_parts_attr_t::final_parts,
                                              restinio::response_connection_attr(keep_alive)},
            std::move(group));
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
    auto slot = pending.connections->HandOver(pending.request->connection_id());
    return std::make_shared<RawSocket>(RawSocket{std::move(internals.m_socket), std::move(slot)});
}

void Serve(const std::shared_ptr<PendingRequest>& pending, Params params) {
    auto& core = *pending->core;
    const Route* route = pending->route.get();
    // The handlers' own shared pointer: the route outlives the request.
    RequestState::Chain chain;
    if (route) chain = RequestState::Chain(pending->route, &route->Chain);
    auto state = std::make_shared<RequestState>(
        ToHttpRequest(*pending->request), std::move(params), std::move(chain),
        [pending](HttpResponse response) { SendResponse(*pending, std::move(response)); });
    // Each callback holds only the pending request, which is small enough to need no allocation of its own.
    state->socket_taker = [pending] { return TakeSocket(*pending); };
    state->client_connected = [pending] {
        return pending->connections->IsOpen(pending->request->connection_id());
    };
    state->client_watch = [pending](std::function<void()> on_gone) {
        return pending->connections->WatchClose(pending->request->connection_id(), std::move(on_gone));
    };
    Context ctx(state);
    std::optional<std::chrono::steady_clock::time_point> started;
    if (core.config->IsDebug) started = std::chrono::steady_clock::now();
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
    if (!ctx.Written() && route && IsUnpreflightedPagePost(state->request)) {
        ctx.Abort();
        ctx.Data(415, "application/json; charset=utf-8",
                 R"({"error":"a POST from a web page must send its body as application/json"})");
    }
    if (!ctx.Written()) {
        if (route) {
            RecoverPanics(ctx, [](Context& c) { c.Next(); });
        } else {
            ctx.String(404, "404 page not found");
        }
    }
    if (started) {
        const auto took = std::chrono::duration_cast<std::chrono::microseconds>(
            std::chrono::steady_clock::now() - *started);
        core.log->Debug(fmt::format("{} {} from {}: {} µs", ctx.Method(), ctx.Path(),
                                    state->request.RemoteAddress, took.count()));
    }
}

restinio::request_handling_status_t Dispatch(EventServerCore& core,
                                             const std::shared_ptr<OpenConnections>& connections,
                                             restinio::request_handle_t request, Params params,
                                             std::shared_ptr<const Route> route) {
    const bool quick = route && route->Quick;
    auto pending = std::make_shared<PendingRequest>(PendingRequest{
        core.shared_from_this(), std::move(request), core.TrackRequest(), connections, std::move(route)});
    if (quick) {
        Serve(pending, std::move(params));
        return restinio::request_accepted();
    }
    core.PostWork([pending, params = std::move(params)]() mutable { Serve(pending, std::move(params)); });
    return restinio::request_accepted();
}

// Parameters arrive percent-encoded; one that does not decode is passed on as it came.
Params DecodeParameters(PathPattern::Params params) {
    Params decoded;
    for (auto& [name, value] : params) {
        auto unescaped = restinio::utils::try_unescape_percent_encoding(value);
        decoded.emplace(name, unescaped ? std::move(*unescaped) : std::move(value));
    }
    return decoded;
}

struct CompiledRoute {
    PathPattern pattern;
    std::shared_ptr<const Route> route;
};

restinio::request_handling_status_t RefuseLongTarget(restinio::request_handle_t request) {
    request
        ->create_response(
            restinio::http_status_line_t{restinio::http_status_code_t{414}, std::string(ReasonPhrase(414))})
        .append_header("Content-Type", "text/plain; charset=utf-8")
        .append_header("Connection", "close")
        .set_body("414 request target too long")
        .done();
    return restinio::request_accepted();
}

// The first route, in the order added, whose method and path match; the rest go to the 404 handling.
// The core owns the listener, so the handler refers to it by plain pointer.
auto BuildRouter(EventServerCore* core, std::shared_ptr<OpenConnections> connections) {
    auto routes = std::make_shared<std::vector<CompiledRoute>>();
    for (auto& route : core->routes->Routes()) {
        PathPattern pattern(route.Path);
        routes->push_back({std::move(pattern), std::make_shared<const Route>(std::move(route))});
    }
    return [core, routes, connections](restinio::request_handle_t request) {
        if (request->header().request_target().size() > kMaxRequestTargetBytes) {
            return RefuseLongTarget(std::move(request));
        }
        const std::string_view method = request->header().method().c_str();
        const auto path = request->header().path();
        for (const CompiledRoute& compiled : *routes) {
            if (!compiled.route->Method.empty() && compiled.route->Method != method) continue;
            auto params = compiled.pattern.Match(std::string_view(path.data(), path.size()));
            if (!params) continue;
            return Dispatch(*core, connections, std::move(request), DecodeParameters(std::move(*params)),
                            compiled.route);
        }
        return Dispatch(*core, connections, std::move(request), {}, nullptr);
    };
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
    if (error || found.empty())
        return fail(ErrorKind::IO, "cannot resolve host '{}': {}", host, error.message());
    return found.begin()->endpoint().address();
}

// The configured cap, lowered where the process may not open that many descriptors and more.
size_t ConnectionCap(EventServerCore& core) {
    const size_t configured = core.config->MaxConnections;
    const auto descriptors = OpenFileLimit();
    if (!descriptors) return configured;
    const size_t room = *descriptors > 2 * kDescriptorsKeptFree ? *descriptors - kDescriptorsKeptFree
                                                                : std::max<size_t>(1, *descriptors / 2);
    if (room >= configured) return configured;
    core.log->Debug(fmt::format("connection limit lowered from {} to {}: the process may open {} files",
                                configured, room, *descriptors));
    return room;
}

Result<std::unique_ptr<HttpListener>> Open(EventServerCore& core, const asio::ip::address& address,
                                           uint16_t port) {
    const bool v6 = address.is_v6();
    auto bound = std::make_shared<asio::ip::tcp::endpoint>();
    restinio::server_settings_t<Traits> settings;
    settings.port(port);
    settings.protocol(v6 ? asio::ip::tcp::v6() : asio::ip::tcp::v4());
    settings.address(address);
    auto connections = std::make_shared<OpenConnections>(
        ConnectionLimits{ConnectionCap(core), core.config->MaxConnectionsPerAddress}, core.log);
    settings.request_handler(BuildRouter(&core, connections));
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
    // Covers waiting for a request and reading its head; the body gets its own limit once the head is in
    // (event_server_library_fixes.ipp).
    settings.read_next_http_message_timelimit(core.config->RequestHeadTimeout);
    settings.max_pipelined_requests(2);
    settings.connection_state_listener(connections);
    settings.ip_blocker(std::move(connections));
    settings.incoming_http_msg_limits(
        restinio::incoming_http_msg_limits_t{}.max_body_size(core.config->MaxBodyBytes));
    try {
        auto server =
            std::make_unique<HttpServer>(restinio::external_io_context(core.io), std::move(settings));
        server->open_sync();
        return std::make_unique<LibraryListener>(std::move(server), *bound);
    } catch (const asio::system_error& e) {
        std::string text = e.what();
        // The system's message tables may lack the socket errors (wine's do): the common one is named here.
        if (e.code() == asio::error::address_in_use && text.find("in use") == std::string::npos)
            text = "bind: address already in use";
        return fail(ErrorKind::IO, "cannot listen on '{}': {}", core.config->URL, text);
    } catch (const std::exception& e) {
        return fail(ErrorKind::IO, "cannot listen on '{}': {}", core.config->URL, e.what());
    }
}

}  // namespace

Result<std::unique_ptr<HttpListener>> OpenHttpListener(const std::shared_ptr<EventServerCore>& core) {
    auto address = ParseListenAddress(core->config->URL);
    if (!address) return fail(address.error());
    if (!address->host.empty()) {
        auto resolved = ResolveHost(core->io, address->host);
        if (!resolved)
            return fail(ErrorKind::IO, "cannot listen on '{}': {}", core->config->URL, resolved.error().text);
        return Open(*core, *resolved, address->port);
    }
    // All interfaces: the dual-stack IPv6 socket, or IPv4 alone where IPv6 is switched off.
    auto dual_stack = Open(*core, asio::ip::address_v6::any(), address->port);
    if (dual_stack) return dual_stack;
    auto v4_only = Open(*core, asio::ip::address_v4::any(), address->port);
    return v4_only ? std::move(v4_only) : std::move(dual_stack);
}

}  // namespace kodrun::framework
