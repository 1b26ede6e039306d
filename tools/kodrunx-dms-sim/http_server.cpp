// The HTTP library stays in this file.
#include "kodrunx-dms-sim/http_server.hpp"

#include <chrono>
#include <future>
#include <thread>

#include <restinio/all.hpp>

namespace kodrun::dmssim {

namespace {

using Traits = restinio::default_single_thread_traits_t;
using LibraryServer = restinio::http_server_t<Traits>;

// A whole plant is read in one request: give big bodies time.
constexpr auto kTimeLimit = std::chrono::minutes(5);

// A status not listed here goes out as 500, so a handler that returns another code needs a case
// for it.
restinio::http_status_line_t StatusLine(int status) {
    switch (status) {
        case 200:
            return restinio::status_ok();
        case 400:
            return restinio::status_bad_request();
        case 404:
            return restinio::status_not_found();
        case 405:
            return restinio::status_method_not_allowed();
        default:
            return restinio::status_internal_server_error();
    }
}

void Reply(const restinio::request_handle_t& request, int status, std::string content_type,
           std::string body) {
    try {
        request->create_response(StatusLine(status))
            .append_header(restinio::http_field::content_type, std::move(content_type))
            .set_body(std::move(body))
            .done();
    } catch (const std::exception&) {
        // The client has gone.
    }
}

}  // namespace

// Lives on the heap at a fixed address: the request handler, the bind hook and the thread keep a
// raw pointer to it while ownership moves from Start to the HttpServer.
struct HttpServer::Impl {
    // Declared first, destroyed last: the library server lives on it.
    asio::io_context io;
    std::unique_ptr<LibraryServer> server;
    // Joinable from a successful Start until Stop has joined it; Stop uses this to tell whether
    // there is work to do.
    std::thread thread;
    uint16_t port = 0;
    std::string path;
    PostHandler handler;

    // The path is judged before the method, so a GET on another path gets 404, not 405. The
    // handler runs here on the io thread, and a slow one holds up all connections.
    restinio::request_handling_status_t Serve(const restinio::request_handle_t& request) {
        const auto target = request->header().path();
        if (std::string_view(target.data(), target.size()) != path) {
            Reply(request, 404, "text/plain", "404 page not found");
        } else if (request->header().method() != restinio::http_method_post()) {
            Reply(request, 405, "text/plain", "405 method not allowed");
        } else {
            auto answer = handler(request->body());
            Reply(request, answer.Status, "application/json", std::move(answer.Body));
        }
        return restinio::request_accepted();
    }
};

HttpServer::HttpServer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

HttpServer::~HttpServer() {
    Stop();
}

Result<std::unique_ptr<HttpServer>> HttpServer::Start(const std::string& host, uint16_t port,
                                                      std::string path, PostHandler handler) {
    auto impl = std::make_unique<Impl>();
    impl->path = std::move(path);
    impl->handler = std::move(handler);
    Impl* state = impl.get();
    restinio::server_settings_t<Traits> settings;
    settings.address(host);
    settings.port(port);
    settings.request_handler([state](restinio::request_handle_t request) { return state->Serve(request); });
    // With port 0 the number is known only once the socket is bound, so it is read back from the
    // acceptor.
    settings.acceptor_post_bind_hook(
        [state](asio::ip::tcp::acceptor& acceptor) { state->port = acceptor.local_endpoint().port(); });
    settings.read_next_http_message_timelimit(kTimeLimit);
    settings.write_http_response_timelimit(kTimeLimit);
    settings.handle_request_timeout(kTimeLimit);
    try {
        impl->server =
            std::make_unique<LibraryServer>(restinio::external_io_context(impl->io), std::move(settings));
        // Binds on the calling thread, so an address that cannot be used throws here and becomes
        // the returned error.
        impl->server->open_sync();
    } catch (const std::exception& e) {
        return fail(ErrorKind::IO, "cannot listen on {}:{}: {}", host, port, e.what());
    }
    // Started only after the port is open: run returns at once when the io context has no work,
    // and the open acceptor gives it some.
    impl->thread = std::thread([state] { state->io.run(); });
    return std::make_unique<HttpServer>(std::move(impl));
}

uint16_t HttpServer::Port() const {
    return impl_->port;
}

// Must be called from a thread other than the server's own, since it joins that one.
void HttpServer::Stop() {
    if (!impl_->thread.joinable()) return;
    std::promise<void> closed;
    auto done = closed.get_future();
    // The close is carried out on the io thread, so io must keep running until the callback comes,
    // or five seconds pass. The promise outlives the join below, so a late callback still finds
    // it.
    impl_->server->close_async([&closed] { closed.set_value(); },
                               [&closed](std::exception_ptr) { closed.set_value(); });
    done.wait_for(std::chrono::seconds(5));
    impl_->io.stop();
    impl_->thread.join();
    // Destroyed after the join, when the thread can no longer use it, and before the io context it
    // lives on.
    impl_->server.reset();
}

}  // namespace kodrun::dmssim
