#include "framework/ws_connection.hpp"

#include <algorithm>

#include <asio/bind_executor.hpp>
#include <asio/dispatch.hpp>
#include <asio/post.hpp>
#include <asio/write.hpp>

#include "framework/ws_send_budget.hpp"

namespace kodrun::framework::ws {

namespace {

// Below this a read buffer costs more in system calls than it saves in memory.
constexpr size_t kMinReadBuffer = 512;

// A frame we encode starts with FIN and its opcode in the first byte.
bool IsPongFrame(const std::string& frame) {
    return !frame.empty() && static_cast<uint8_t>(frame[0]) == (0x80 | static_cast<uint8_t>(Opcode::Pong));
}

// Built field by field: g++ 12 warns about an aggregate temporary with an empty CloseReason.
EndReason Failure(EndReason::Kind kind, std::string detail) {
    EndReason reason;
    reason.kind = kind;
    reason.detail = std::move(detail);
    return reason;
}

EndReason Closed(EndReason::Kind kind, CloseReason close) {
    EndReason reason;
    reason.kind = kind;
    reason.close = std::move(close);
    return reason;
}

}  // namespace

// The timers are built on strand_, so their handlers run there without bind_executor. A configured
// read buffer of 100 bytes is raised to 512, while the default of 4096 stays.
Connection::Connection(asio::ip::tcp::socket socket, ConnectionSettings settings, std::shared_ptr<void> slot)
    : socket_(std::move(socket)),
      strand_(asio::make_strand(socket_.get_executor())),
      settings_(settings),
      reader_(settings.max_message_bytes),
      buffer_(std::max(settings.read_buffer_bytes, kMinReadBuffer)),
      read_timer_(strand_),
      ping_timer_(strand_),
      write_timer_(strand_),
      linger_timer_(strand_),
      slot_(std::move(slot)) {}

Connection::~Connection() {
    // Covers a connection that is destroyed without having gone through StopAcceptingLocked or
    // End.
    if (settings_.send_budget) settings_.send_budget->Leave(this);
}

void Connection::Start(std::string handshake_answer, Callbacks callbacks) {
    if (settings_.send_budget) settings_.send_budget->Join(shared_from_this());
    {
        // Queued at once, so that nothing a sender queues meanwhile can go out before it.
        std::lock_guard lock(mutex_);
        // These are raw bytes, not a frame, but WriteNext sends queue entries as they are and
        // takes this queue first. Even a Close that comes right after Start goes out behind the
        // answer.
        control_queue_.push_back(std::move(handshake_answer));
    }
    asio::dispatch(strand_, [self = shared_from_this(), callbacks = std::move(callbacks)]() mutable {
        self->callbacks_ = std::move(callbacks);
        std::error_code ignored;
        self->socket_.set_option(asio::ip::tcp::no_delay(true), ignored);
        // A sender's posted WriteNext may have run before this lambda; the answer is then already
        // being written and this call returns at once.
        self->WriteNext();
        // Armed from the start, so a peer that never answers a ping is cut off. With the defaults
        // the first ping leaves at 42 s, and a prompt pong moves the deadline from 60 s to about
        // 102 s.
        self->ArmReadDeadline();
        self->SchedulePing();
        self->ReadMore();
    });
}

bool Connection::SendText(std::string message) {
    return SendFrame(EncodeSharedTextFrame(message));
}

bool Connection::SendFrame(std::shared_ptr<const SharedFrame> frame) {
    const size_t frame_bytes = frame->bytes.size();
    const auto& budget = settings_.send_budget;
    // Each round queues the frame or closes a connection that held bytes, whose share is then free.
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            if (phase_ != Phase::Open) return false;
            if (!data_queue_.empty() && queued_bytes_ + frame_bytes > settings_.max_send_queue_bytes) {
                const CloseReason reason{close_code::kPolicyViolation, "client does not keep up"};
                StopAcceptingLocked(reason);
                asio::post(strand_, [self = shared_from_this(), reason] {
                    self->EnterClosing(Closed(EndReason::Kind::LocalClose, reason));
                });
                return false;
            }
            if (!budget || budget->Take(this, frame_bytes)) {
                queued_bytes_ += frame_bytes;
                data_queue_.push_back(std::move(frame));
                break;
            }
        }
        // No connection lock is held here: closing another one takes its own.
        if (const auto furthest_behind = budget->Largest()) {
            furthest_behind->Close({close_code::kTryAgainLater, "server send queues full"});
        }
    }
    asio::post(strand_, [self = shared_from_this()] { self->WriteNext(); });
    return true;
}

void Connection::ResumeReading() {
    asio::post(strand_, [self = shared_from_this()] {
        // To be called once for each delivered message, after its handling: an earlier call would
        // let the next message overlap it. ProcessBuffer goes first because the last read may have
        // brought several messages.
        self->paused_ = false;
        self->ProcessBuffer();
    });
}

void Connection::Close(CloseReason reason) {
    {
        std::lock_guard lock(mutex_);
        // Only the first close counts; a later call leaves its code and text unused.
        if (!StopAcceptingLocked(reason)) return;
    }
    asio::post(strand_, [self = shared_from_this(), reason = std::move(reason)] {
        self->EnterClosing(Closed(EndReason::Kind::LocalClose, reason));
    });
}

bool Connection::Closing() const {
    std::lock_guard lock(mutex_);
    return phase_ != Phase::Open;
}

void Connection::ReadMore() {
    // Unread bytes stay in the buffer until the reader has taken them.
    if (reading_ || ended_ || buffer_begin_ < buffer_end_ || (paused_ && !draining_)) return;
    reading_ = true;
    socket_.async_read_some(
        asio::buffer(buffer_),
        asio::bind_executor(strand_, [self = shared_from_this()](const std::error_code& error, size_t size) {
            self->reading_ = false;
            if (error) {
                self->OnReadError(error);
                return;
            }
            self->buffer_begin_ = 0;
            self->buffer_end_ = size;
            self->ProcessBuffer();
        }));
}

void Connection::ProcessBuffer() {
    while (!ended_ && (draining_ || !paused_) && buffer_begin_ < buffer_end_) {
        if (reader_failed_) {
            buffer_begin_ = buffer_end_;  // nothing after a broken frame can be read
            break;
        }
        size_t consumed = 0;
        // Feed reports how much it took. It must take something whenever it answers NeedMore, or
        // this loop would not end.
        auto event = reader_.Feed(
            std::string_view(buffer_.data() + buffer_begin_, buffer_end_ - buffer_begin_), consumed);
        // Advanced before the switch, because a case that closes the connection enters
        // ProcessBuffer again through EnterClosing. The inner call must go on with the bytes after
        // this frame.
        buffer_begin_ += consumed;
        switch (event.kind) {
            case FrameReader::Event::Kind::NeedMore:
                break;
            case FrameReader::Event::Kind::Message:
                if (draining_) break;  // no more messages once closing
                // Without a callback the message is dropped and reading goes on, as nobody would
                // call ResumeReading.
                paused_ = static_cast<bool>(callbacks_.on_message);
                if (paused_) callbacks_.on_message(event.opcode, std::move(event.payload));
                break;
            case FrameReader::Event::Kind::Control:
                OnControl(event.opcode, std::move(event.payload));
                break;
            case FrameReader::Event::Kind::Failure:
                // Set before BeginClose, whose nested ProcessBuffer must discard the rest of the
                // buffer instead of feeding it to the reader.
                reader_failed_ = true;
                BeginClose(event.failure, Closed(EndReason::Kind::LocalClose, event.failure));
                break;
        }
    }
    ReadMore();
}

void Connection::OnControl(Opcode opcode, std::string payload) {
    if (draining_) {
        // After our close only the peer's close matters: with both sent, the connection is done.
        if (opcode != Opcode::Close) return;
        peer_closed_ = true;
        if (close_written_) End(end_reason_);
        return;
    }
    switch (opcode) {
        case Opcode::Ping: {
            // The pong echoes the ping's payload. A pong still waiting answers an earlier ping: answering
            // only the latest is allowed, and it keeps a ping flood from filling the queue.
            std::string pong = EncodeFrame(Opcode::Pong, payload);
            {
                std::lock_guard lock(mutex_);
                const auto waiting = std::find_if(control_queue_.begin(), control_queue_.end(), IsPongFrame);
                if (waiting != control_queue_.end()) {
                    *waiting = std::move(pong);
                    return;
                }
            }
            QueueControl(std::move(pong));
            break;
        }
        case Opcode::Pong:
            ArmReadDeadline();
            break;
        case Opcode::Close: {
            peer_closed_ = true;
            const auto peer = DecodeClosePayload(payload);
            // Echo the peer's code; an empty close is answered with an empty one.
            BeginClose(CloseReason{peer.code, {}}, Closed(EndReason::Kind::PeerClosed, peer));
            break;
        }
        default:
            break;
    }
}

void Connection::OnReadError(const std::error_code& error) {
    // While draining, the peer hanging up is the expected end, so the reason stored when closing
    // began is reported instead of the read error.
    if (draining_) {
        End(end_reason_);
        return;
    }
    End(Failure(EndReason::Kind::ReadFailed, error.message()));
}

void Connection::ArmReadDeadline() {
    read_timer_.expires_after(settings_.read_deadline);
    WaitReadDeadline();
}

void Connection::WaitReadDeadline() {
    read_timer_.async_wait([self = shared_from_this()](const std::error_code& error) {
        if (error) return;  // re-armed or cancelled
        // A wait that had already finished when a pong re-armed the timer still arrives here
        // without an error. The later expiry shows that the deadline has moved.
        if (self->read_timer_.expiry() > std::chrono::steady_clock::now()) {
            self->WaitReadDeadline();
            return;
        }
        self->End(Failure(EndReason::Kind::ReadFailed, "read deadline passed"));
    });
}

void Connection::SchedulePing() {
    ping_timer_.expires_after(settings_.ping_period);
    ping_timer_.async_wait([self = shared_from_this()](const std::error_code& error) {
        // The flag is needed beside the error, since cancel cannot recall a handler that is
        // already queued.
        if (error || self->draining_) return;
        self->QueueControl(EncodeFrame(Opcode::Ping, ""));
        self->SchedulePing();
    });
}

void Connection::QueueControl(std::string frame) {
    {
        std::lock_guard lock(mutex_);
        // Control frames are still taken in the Closing phase and go out ahead of the close frame.
        if (phase_ == Phase::Ended) return;
        control_queue_.push_back(std::move(frame));
    }
    WriteNext();
}

void Connection::WriteNext() {
    if (writing_) return;
    bool is_close = false;
    {
        std::lock_guard lock(mutex_);
        if (phase_ == Phase::Ended) return;
        writing_data_bytes_ = 0;
        writing_data_.reset();
        if (!control_queue_.empty()) {
            writing_control_ = std::move(control_queue_.front());
            control_queue_.pop_front();
        } else if (close_queued_ && draining_) {  // draining_: the strand has taken up the close
            writing_control_ = std::move(close_frame_);
            close_queued_ = false;
            is_close = true;
        } else if (!data_queue_.empty()) {
            writing_data_ = std::move(data_queue_.front());
            data_queue_.pop_front();
            queued_bytes_ -= writing_data_->bytes.size();
            writing_data_bytes_ = writing_data_->bytes.size();  // still held in the budget until written
        } else {
            return;
        }
    }
    const std::string& frame = writing_data_ ? writing_data_->bytes : writing_control_;
    writing_ = true;
    write_started_ = std::chrono::steady_clock::now();
    if (!write_timer_armed_) {
        write_timer_armed_ = true;
        write_timer_.expires_at(write_started_ + settings_.write_deadline);
        WaitWriteDeadline();
    }
    asio::async_write(socket_, asio::buffer(frame),
                      asio::bind_executor(strand_, [self = shared_from_this(), is_close](
                                                       const std::error_code& error, size_t) {
                          self->OnWritten(error, is_close);
                      }));
}

// One timer follows all writes instead of one per write: arming and cancelling it for every message
// costs more than the write itself when a table goes out to many clients. It sleeps while nothing is being
// written.
void Connection::WaitWriteDeadline() {
    write_timer_.async_wait([self = shared_from_this()](const std::error_code& error) {
        if (error || !self->writing_) {
            self->write_timer_armed_ = false;
            return;
        }
        const auto due = self->write_started_ + self->settings_.write_deadline;
        if (due > std::chrono::steady_clock::now()) {
            self->write_timer_.expires_at(due);
            self->WaitWriteDeadline();
            return;
        }
        self->End(Failure(EndReason::Kind::WriteFailed, "write deadline passed"));
    });
}

void Connection::OnWritten(const std::error_code& error, bool was_close) {
    writing_ = false;
    writing_data_.reset();  // shared with other connections: not held longer than its write
    if (writing_data_bytes_ != 0 && settings_.send_budget) {
        settings_.send_budget->Give(this, writing_data_bytes_);
        writing_data_bytes_ = 0;
    }
    {
        std::lock_guard lock(mutex_);
        if (phase_ == Phase::Ended) return;
    }
    if (error) {
        End(Failure(EndReason::Kind::WriteFailed, error.message()));
        return;
    }
    if (was_close) {
        close_written_ = true;
        if (peer_closed_) {
            End(end_reason_);  // both sides have closed
            return;
        }
        // Tell the peer we are done, then wait (bounded) for it to close its side.
        std::error_code ignored;
        socket_.shutdown(asio::ip::tcp::socket::shutdown_send, ignored);
        Drain();
        return;
    }
    WriteNext();
}

bool Connection::StopAcceptingLocked(const CloseReason& reason) {
    // The caller holds mutex_. The result is true for the one caller that started the close, and
    // only that one goes on to EnterClosing. Waiting messages are thrown away, control frames are
    // kept.
    if (phase_ != Phase::Open) return false;
    phase_ = Phase::Closing;
    data_queue_.clear();
    queued_bytes_ = 0;
    // Nothing more is sent but the close: its share is free at once, the frame in flight included.
    if (settings_.send_budget) settings_.send_budget->Leave(this);
    close_frame_ = EncodeFrame(Opcode::Close, EncodeClosePayload(reason));
    close_queued_ = true;
    return true;
}

void Connection::BeginClose(const CloseReason& reason, EndReason end) {
    {
        std::lock_guard lock(mutex_);
        if (!StopAcceptingLocked(reason)) return;
    }
    // Already on the strand, so it is called directly where Close has to post it. The lock is
    // released first, because EnterClosing locks mutex_ again further down.
    EnterClosing(std::move(end));
}

void Connection::EnterClosing(EndReason end) {
    end_reason_ = std::move(end);
    // Set before ProcessBuffer, which then also works through bytes held back by a pause, dropping
    // messages and looking for the peer's close. If End came first, the two calls at the bottom do
    // nothing.
    draining_ = true;
    read_timer_.cancel();
    ping_timer_.cancel();
    ProcessBuffer();
    WriteNext();
}

void Connection::Drain() {
    // The wait for the peer reuses the write deadline: by default it has 10 s after our close
    // frame is out, then the connection ends with the stored reason.
    linger_timer_.expires_after(settings_.write_deadline);
    linger_timer_.async_wait([self = shared_from_this()](const std::error_code& error) {
        if (!error) self->End(self->end_reason_);
    });
    ProcessBuffer();
}

void Connection::End(EndReason reason) {
    {
        std::lock_guard lock(mutex_);
        // Several paths can get here, such as a timer and the read error caused by closing the
        // socket. The first one decides the reason, and on_end runs once.
        if (phase_ == Phase::Ended) return;
        phase_ = Phase::Ended;
        control_queue_.clear();
        data_queue_.clear();
        queued_bytes_ = 0;
        close_queued_ = false;
        if (settings_.send_budget) settings_.send_budget->Leave(this);
    }
    ended_ = true;
    read_timer_.cancel();
    ping_timer_.cancel();
    write_timer_.cancel();
    linger_timer_.cancel();
    // Freed before the peer can see the close, so that a peer that reconnects at once finds room.
    slot_.reset();
    std::error_code ignored;
    socket_.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
    // Pending reads and writes complete with an error after this; their handlers hold the
    // connection alive until then and find it ended.
    socket_.close(ignored);
    // Dropping the callbacks breaks the cycle between the connection and its owner.
    auto callbacks = std::move(callbacks_);
    // A moved-from std::function has an unspecified value, so the members are emptied explicitly.
    callbacks_ = {};
    if (callbacks.on_end) callbacks.on_end(reason);
}

}  // namespace kodrun::framework::ws
