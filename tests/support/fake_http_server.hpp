/*
 * Runs a small asio server on a thread of its own while the test talks to it from outside. Accept
 * hands each socket to a Connection, which reads the head, then the body, and calls Handle to get
 * the answer from the current handler and to record the request. The mutex guards the handler and
 * the recorded requests, the state that the test and the server thread share. The constructor
 * returns with the port already listening, and the destructor stops the loop and joins the thread
 * before anything is torn down.
 */
#pragma once
// A loopback HTTP/1.1 stand-in for tests: answers each request through a handler and records it.
// One connection carries one request; the answer closes it. Header-only so any module's tests can use it.
#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <asio.hpp>

namespace kodrun::test_support {

// The target is kept as it stood in the request line, query included. The headers keep their order
// of arrival and their repetitions.
struct FakeRequest {
    std::string method;
    std::string target;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;

    // The first header of that name, compared without regard to case.
    std::optional<std::string> Header(std::string_view name) const {
        for (const auto& [key, value] : headers) {
            // The four-iterator form of std::equal also compares lengths, so a name that is merely
            // a prefix of another does not match.
            if (std::equal(key.begin(), key.end(), name.begin(), name.end(),
                           [](char a, char b) { return std::tolower(a) == std::tolower(b); })) {
                return value;
            }
        }
        return std::nullopt;
    }
};

struct FakeResponse {
    int status = 200;
    std::string body;
    // Never answer: the connection stays open until the server goes (for time-limit tests).
    bool hold = false;
};

class FakeHttpServer {
  public:
    using Handler = std::function<FakeResponse(const FakeRequest&)>;

    // Port 0 lets the system choose one.
    explicit FakeHttpServer(Handler handler, uint16_t port = 0)
        : acceptor_(io_), handler_(std::move(handler)) {
        asio::ip::tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), port);
        acceptor_.open(endpoint.protocol());
        // Lets a test bind a fixed port again soon after an earlier server on it has gone.
        acceptor_.set_option(asio::ip::tcp::acceptor::reuse_address(true));
        acceptor_.bind(endpoint);
        acceptor_.listen();
        // With port 0 the real number is known only after binding, so it is read back instead of
        // copied from the argument.
        port_ = acceptor_.local_endpoint().port();
        // Must come before the thread starts: run() returns as soon as there is no work, and the
        // pending accept is what keeps it going.
        Accept();
        thread_ = std::thread([this] { io_.run(); });
    }

    ~FakeHttpServer() {
        // The order matters. The loop is stopped so that run() returns, the thread is joined, and
        // only then is held_ touched, because no lock protects it.
        io_.stop();
        thread_.join();
        held_.clear();
    }

    FakeHttpServer(const FakeHttpServer&) = delete;
    FakeHttpServer& operator=(const FakeHttpServer&) = delete;

    uint16_t Port() const { return port_; }
    std::string BaseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }

    // Takes effect for requests handled from now on; one that has already copied the old handler
    // finishes with it.
    void SetHandler(Handler handler) {
        std::lock_guard lock(mutex_);
        handler_ = std::move(handler);
    }

    // Returns a copy, so the test can look through it while further requests arrive.
    std::vector<FakeRequest> Requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }

    // True once at least `count` requests have arrived; false when `limit` passed first.
    bool WaitForRequests(size_t count, std::chrono::milliseconds limit) const {
        std::unique_lock lock(mutex_);
        // The predicate covers requests that arrived before the call as well as spurious wake-ups.
        return arrived_.wait_for(lock, limit, [&] { return requests_.size() >= count; });
    }

  private:
    // Owned by its own pending operations: each completion handler captures self, and once none is
    // left the object and its socket go away. Start must therefore be called on an object that a
    // shared_ptr already owns.
    class Connection : public std::enable_shared_from_this<Connection> {
      public:
        Connection(asio::ip::tcp::socket socket, FakeHttpServer& server)
            : socket_(std::move(socket)), server_(server) {}

        void Start() {
            auto self = shared_from_this();
            asio::async_read_until(socket_, buffer_, "\r\n\r\n",
                                   [self](asio::error_code ec, size_t head_size) {
                                       if (!ec) self->ReadBody(head_size);
                                   });
        }

      private:
        void ReadBody(size_t head_size) {
            // The head size includes the closing blank line. The buffer may already hold the
            // beginning of the body, so only the head is copied and consumed.
            std::string head(asio::buffers_begin(buffer_.data()),
                             asio::buffers_begin(buffer_.data()) + static_cast<std::ptrdiff_t>(head_size));
            buffer_.consume(head_size);
            ParseHead(head);
            size_t length = 0;
            if (auto value = request_.Header("Content-Length")) length = std::stoul(*value);
            // Reads just what is still to come. With a length of 100 and 30 bytes already
            // buffered, 70 are missing; the comparison keeps the unsigned subtraction from
            // wrapping when everything is there.
            size_t missing = length > buffer_.size() ? length - buffer_.size() : 0;
            auto self = shared_from_this();
            asio::async_read(socket_, buffer_, asio::transfer_exactly(missing),
                             [self, length](asio::error_code ec, size_t) {
                                 if (ec) return;
                                 auto data = self->buffer_.data();
                                 self->request_.body.assign(
                                     asio::buffers_begin(data),
                                     asio::buffers_begin(data) + static_cast<std::ptrdiff_t>(length));
                                 self->Respond();
                             });
        }

        // For "GET /a HTTP/1.1" the spaces are at 3 and 6, so the method is the first 3 characters
        // and the target the 2 characters from position 4.
        void ParseHead(const std::string& head) {
            size_t line_end = head.find("\r\n");
            std::string request_line = head.substr(0, line_end);
            size_t first_space = request_line.find(' ');
            size_t second_space = request_line.find(' ', first_space + 1);
            request_.method = request_line.substr(0, first_space);
            request_.target = request_line.substr(first_space + 1, second_space - first_space - 1);
            size_t pos = line_end + 2;
            while (pos < head.size()) {
                size_t end = head.find("\r\n", pos);
                std::string line = head.substr(pos, end - pos);
                pos = end + 2;
                size_t colon = line.find(':');
                // The blank line that ends the head arrives here as an empty line and is skipped.
                if (line.empty() || colon == std::string::npos) continue;
                size_t value_begin = line.find_first_not_of(' ', colon + 1);
                request_.headers.emplace_back(
                    line.substr(0, colon), value_begin == std::string::npos ? "" : line.substr(value_begin));
            }
        }

        void Respond() {
            FakeResponse response = server_.Handle(request_);
            if (response.hold) {
                // Without this reference the connection would be destroyed when the read handler
                // returns, and its socket would close instead of staying silent.
                server_.held_.push_back(shared_from_this());
                return;
            }
            // asio does not copy the buffer it writes from, so the text is shared with the
            // completion handler and lives until the write has ended.
            auto text = std::make_shared<std::string>(
                "HTTP/1.1 " + std::to_string(response.status) + " Fake\r\nContent-Length: " +
                std::to_string(response.body.size()) + "\r\nConnection: close\r\n\r\n" + response.body);
            auto self = shared_from_this();
            asio::async_write(socket_, asio::buffer(*text), [self, text](asio::error_code, size_t) {
                asio::error_code ignored;
                self->socket_.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
                self->socket_.close(ignored);
            });
        }

        asio::ip::tcp::socket socket_;
        FakeHttpServer& server_;
        asio::streambuf buffer_;
        FakeRequest request_;
    };

    // Each accepted connection arms the next accept; an error ends the chain.
    void Accept() {
        acceptor_.async_accept([this](asio::error_code ec, asio::ip::tcp::socket socket) {
            if (ec) return;
            std::make_shared<Connection>(std::move(socket), *this)->Start();
            Accept();
        });
    }

    // The handler is copied under the lock but called outside it, so it may itself use SetHandler
    // or Requests without a deadlock. The request is recorded after the handler returns and before
    // the answer is written: a client that has its answer will find the request in the list, while
    // the handler does not yet see the current one.
    FakeResponse Handle(const FakeRequest& request) {
        Handler handler;
        {
            std::lock_guard lock(mutex_);
            handler = handler_;
        }
        FakeResponse response = handler ? handler(request) : FakeResponse{404, "", false};
        {
            std::lock_guard lock(mutex_);
            requests_.push_back(request);
        }
        arrived_.notify_all();
        return response;
    }

    // Declared first and so destroyed last, after the acceptor and the held sockets that depend on
    // it.
    asio::io_context io_;
    asio::ip::tcp::acceptor acceptor_;
    uint16_t port_ = 0;
    std::thread thread_;
    mutable std::mutex mutex_;
    mutable std::condition_variable arrived_;
    Handler handler_;
    std::vector<FakeRequest> requests_;
    std::vector<std::shared_ptr<Connection>>
        held_;  // touched by the server thread only, then by the destructor
};

}  // namespace kodrun::test_support
