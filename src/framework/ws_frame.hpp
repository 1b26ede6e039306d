#pragma once
// WebSocket framing for the server side: encoding the frames we send and reading the frames a client sends,
// with the message size bounded before anything is allocated.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace kodrun::framework::ws {

enum class Opcode : uint8_t {
    Continuation = 0x0,
    Text = 0x1,
    Binary = 0x2,
    Close = 0x8,
    Ping = 0x9,
    Pong = 0xA,
};

namespace close_code {
inline constexpr uint16_t kNormal = 1000;
inline constexpr uint16_t kGoingAway = 1001;
inline constexpr uint16_t kProtocolError = 1002;
inline constexpr uint16_t kNoStatus = 1005;  // never sent: an empty close payload means it
inline constexpr uint16_t kInvalidPayload = 1007;
inline constexpr uint16_t kPolicyViolation = 1008;
inline constexpr uint16_t kMessageTooBig = 1009;
inline constexpr uint16_t kInternalError = 1011;
inline constexpr uint16_t kTryAgainLater = 1013;
}  // namespace close_code

// A frame as the server sends it: unmasked.
std::string EncodeFrame(Opcode opcode, std::string_view payload, bool fin = true);

// A text message encoded once and sent as it is to any number of connections.
struct SharedFrame {
    std::string bytes;        // the whole frame
    size_t header_bytes = 0;  // the frame header before the message
    std::string_view Payload() const { return std::string_view(bytes).substr(header_bytes); }
};
std::shared_ptr<const SharedFrame> EncodeSharedTextFrame(std::string_view text);

struct CloseReason {
    uint16_t code = close_code::kNoStatus;
    std::string text;
};
std::string EncodeClosePayload(const CloseReason& reason);
CloseReason DecodeClosePayload(std::string_view payload);
// Whether a peer may send the code: the registered codes it may use (1000-1003, 1007-1014), and the
// ranges for libraries and applications (3000-4999).
bool IsSendableCloseCode(uint16_t code);

// Reads the frames of one client connection from its byte stream. Fragments are joined into one message;
// a message (all fragments together) longer than the limit fails with 1009 as soon as a frame header
// announces it, before its payload is read.
class FrameReader {
  public:
    explicit FrameReader(size_t max_message_bytes) : max_message_bytes_(max_message_bytes) {}

    struct Event {
        enum class Kind { NeedMore, Message, Control, Failure };
        Kind kind = Kind::NeedMore;
        Opcode opcode = Opcode::Continuation;  // Text or Binary for messages; Close, Ping or Pong
        std::string payload;
        CloseReason failure;  // the close code and text to answer a Failure with
    };

    // Reads from data until one event is complete or data runs out; consumed tells how much was used.
    // After a Failure the reader is spent.
    Event Feed(std::string_view data, size_t& consumed);

  private:
    bool FillHeader(std::string_view data, size_t& consumed);
    Event StartFrame();
    Event FinishFrame();
    Event Fail(uint16_t code, std::string text);

    const size_t max_message_bytes_;
    bool failed_ = false;
    bool in_payload_ = false;

    std::array<uint8_t, 14> header_{};
    size_t header_have_ = 0;
    size_t header_need_ = 2;

    bool fin_ = false;
    Opcode opcode_ = Opcode::Continuation;
    std::array<uint8_t, 4> mask_{};
    uint64_t remaining_ = 0;
    uint64_t payload_pos_ = 0;

    bool in_message_ = false;
    Opcode message_opcode_ = Opcode::Text;
    std::string message_;
    std::string control_;
};

}  // namespace kodrun::framework::ws
