#include "framework/connection_refusal.hpp"

#include <array>

#include <fmt/format.h>
#include <asio/bind_executor.hpp>
#include <asio/dispatch.hpp>
#include <asio/steady_timer.hpp>
#include <asio/strand.hpp>
#include <asio/write.hpp>

namespace kodrun::framework {

namespace {

class Refusal : public std::enable_shared_from_this<Refusal> {
  public:
    Refusal(asio::ip::tcp::socket socket, std::string answer, std::shared_ptr<void> slot)
        : socket_(std::move(socket)),
          strand_(asio::make_strand(socket_.get_executor())),
          timer_(strand_),
          answer_(std::move(answer)),
          slot_(std::move(slot)) {}

    void Begin(std::chrono::milliseconds linger) {
        // On the strand from the first step: the timer's handler must not race it.
        asio::dispatch(strand_, [self = shared_from_this(), linger] { self->Start(linger); });
    }

  private:
    void Start(std::chrono::milliseconds linger) {
        timer_.expires_after(linger);
        timer_.async_wait(
            asio::bind_executor(strand_, [self = shared_from_this()](const std::error_code& error) {
                if (!error) self->Finish();
            }));
        asio::async_write(
            socket_, asio::buffer(answer_),
            asio::bind_executor(strand_, [self = shared_from_this()](const std::error_code& error, size_t) {
                if (error) {
                    self->Finish();
                    return;
                }
                std::error_code ignored;
                self->socket_.shutdown(asio::ip::tcp::socket::shutdown_send, ignored);
                self->Discard();
            }));
    }

    void Discard() {
        socket_.async_read_some(
            asio::buffer(inbox_),
            asio::bind_executor(strand_, [self = shared_from_this()](const std::error_code& error, size_t) {
                if (error) {
                    self->Finish();  // the peer has closed (or gone)
                    return;
                }
                self->Discard();
            }));
    }

    void Finish() {
        if (!socket_.is_open()) return;
        timer_.cancel();
        std::error_code ignored;
        socket_.close(ignored);
        slot_.reset();
    }

    asio::ip::tcp::socket socket_;
    asio::strand<asio::any_io_executor> strand_;
    asio::steady_timer timer_;
    std::string answer_;
    std::array<char, 1024> inbox_{};
    std::shared_ptr<void> slot_;
};

}  // namespace

void RefuseConnection(asio::ip::tcp::socket socket, std::string answer, std::chrono::milliseconds linger,
                      std::shared_ptr<void> slot) {
    std::make_shared<Refusal>(std::move(socket), std::move(answer), std::move(slot))->Begin(linger);
}

namespace {

std::string ServiceUnavailableAnswer(const std::string& body) {
    return "HTTP/1.1 503 Service Unavailable\r\nContent-Type: text/plain; charset=utf-8\r\n"
           "Connection: close\r\nRetry-After: 1\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
}

}  // namespace

std::string TooManyConnectionsAnswer(size_t cap) {
    return ServiceUnavailableAnswer(
        fmt::format("the server is at its limit of {} connections; try again later\n", cap));
}

std::string TooManyConnectionsFromAddressAnswer(size_t limit) {
    return ServiceUnavailableAnswer(fmt::format(
        "your address holds {} connections, as many as one client may; close some or try again later\n",
        limit));
}

}  // namespace kodrun::framework
