#pragma once
// One WebSocket connection on a socket taken over from the HTTP server: reading frames with the size limit,
// the read deadline that only pongs extend, answering pings, pinging, writing with a deadline, and the
// closing handshake. Everything runs on the connection's own strand; Send and Close may come from any
// thread and never wait for the network.
#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/steady_timer.hpp>
#include <asio/strand.hpp>

#include "framework/ws_frame.hpp"

namespace kodrun::framework {

struct RawSocket {
    asio::ip::tcp::socket socket;
    std::shared_ptr<void> slot;  // counts the socket among the server's connections until dropped
};

namespace ws {

class SendBudget;

struct ConnectionSettings {
    size_t max_message_bytes = 1024 * 1024;
    size_t read_buffer_bytes = 4096;
    size_t max_send_queue_bytes = 16 * 1024 * 1024;
    // Shared by all connections of a server; absent means no bound on them together.
    std::shared_ptr<SendBudget> send_budget;
    std::chrono::milliseconds read_deadline{60'000};
    std::chrono::milliseconds ping_period{42'000};
    std::chrono::milliseconds write_deadline{10'000};
};

struct EndReason {
    enum class Kind {
        PeerClosed,   // the peer sent a close frame: close holds its code and text
        LocalClose,   // we closed: close holds our code and text
        ReadFailed,   // connection lost or read deadline passed
        WriteFailed,  // a write failed or missed its deadline
    };
    Kind kind = Kind::ReadFailed;
    CloseReason close;
    std::string detail;
};

class Connection : public std::enable_shared_from_this<Connection> {
  public:
    struct Callbacks {
        // A whole message. Reading pauses until ResumeReading, so messages are handled one at a time.
        std::function<void(Opcode opcode, std::string payload)> on_message;
        // Called once, after everything else; the connection is closed by then.
        std::function<void(const EndReason&)> on_end;
    };

    // `slot` is held until the socket is closed.
    Connection(asio::ip::tcp::socket socket, ConnectionSettings settings, std::shared_ptr<void> slot = {});
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Writes the handshake answer, then serves. The callbacks run on the connection's strand.
    void Start(std::string handshake_answer, Callbacks callbacks);

    // Queues a text message. False when it was dropped: the connection is closing or has ended, or the
    // peer is so far behind that the queue limit was passed, which closes the connection (1008). When the
    // message would take all connections together past their budget, the connections furthest behind are
    // closed (1013) until it fits; that may be this one.
    bool SendText(std::string message);
    // The same for a message encoded once for many connections; the frame is shared, not copied.
    bool SendFrame(std::shared_ptr<const SharedFrame> frame);
    void ResumeReading();
    // Starts the closing handshake with this code and text.
    void Close(CloseReason reason);
    bool Closing() const;

  private:
    enum class Phase { Open, Closing, Ended };

    void ReadMore();
    void ProcessBuffer();
    void OnControl(Opcode opcode, std::string payload);
    void OnReadError(const std::error_code& error);
    void ArmReadDeadline();
    void WaitReadDeadline();
    void SchedulePing();

    void QueueControl(std::string frame);
    void WriteNext();
    void WaitWriteDeadline();
    void OnWritten(const std::error_code& error, bool was_close);

    // Closing starts in two steps: senders are turned away at once (under the lock), then the strand
    // sends the close frame and drains the input.
    bool StopAcceptingLocked(const CloseReason& reason);
    void BeginClose(const CloseReason& reason, EndReason end);
    void EnterClosing(EndReason end);
    void Drain();
    void End(EndReason reason);

    asio::ip::tcp::socket socket_;
    asio::strand<asio::any_io_executor> strand_;
    const ConnectionSettings settings_;
    Callbacks callbacks_;

    // On the strand only.
    FrameReader reader_;
    std::vector<char> buffer_;
    size_t buffer_begin_ = 0;
    size_t buffer_end_ = 0;
    bool reading_ = false;
    bool paused_ = false;
    bool draining_ = false;  // closing: messages are dropped, only the peer's close is awaited
    bool reader_failed_ = false;
    bool close_written_ = false;
    bool writing_ = false;
    bool peer_closed_ = false;
    bool ended_ = false;
    EndReason end_reason_;
    asio::steady_timer read_timer_;
    asio::steady_timer ping_timer_;
    asio::steady_timer write_timer_;
    bool write_timer_armed_ = false;
    std::chrono::steady_clock::time_point write_started_;
    asio::steady_timer linger_timer_;
    std::string writing_control_;
    std::shared_ptr<const SharedFrame> writing_data_;  // null while a control frame is written
    size_t writing_data_bytes_ = 0;  // the frame being written is a message of this size (0: control)
    std::shared_ptr<void> slot_;

    // Shared with senders on other threads.
    mutable std::mutex mutex_;
    Phase phase_ = Phase::Open;
    std::deque<std::string> control_queue_;
    std::deque<std::shared_ptr<const SharedFrame>> data_queue_;
    size_t queued_bytes_ = 0;
    std::string close_frame_;  // written after the pending control frames, before nothing else
    bool close_queued_ = false;
};

}  // namespace ws
}  // namespace kodrun::framework
