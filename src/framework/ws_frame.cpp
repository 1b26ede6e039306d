/*
 * Builds the unmasked frames the server sends and turns a client's masked byte stream back into
 * messages and control frames. Feed is a resumable state machine: FillHeader gathers a header,
 * StartFrame checks it, Feed unmasks the payload and FinishFrame decides whether an event is
 * complete. Progress is kept in the reader's fields, so a frame may be split between calls at any
 * byte. Control payloads are gathered apart from message data, since a ping or close may arrive
 * between two fragments of a message.
 */
#include "framework/ws_frame.hpp"

#include <algorithm>

#include "common/utf8.hpp"

namespace kodrun::framework::ws {

namespace {

// Bit 3 separates Close, Ping and Pong (0x8 to 0xA) from the data opcodes (0x0 to 0x2).
bool IsControl(Opcode opcode) {
    return (static_cast<uint8_t>(opcode) & 0x8) != 0;
}

bool IsKnown(uint8_t opcode) {
    return opcode <= 0x2 || (opcode >= 0x8 && opcode <= 0xA);
}

constexpr size_t kMaxControlPayload = 125;

}  // namespace

std::string EncodeFrame(Opcode opcode, std::string_view payload, bool fin) {
    std::string frame;
    // The longest unmasked header is 10 bytes: two fixed ones and an eight-byte length.
    frame.reserve(payload.size() + 10);
    frame.push_back(static_cast<char>((fin ? 0x80 : 0x00) | static_cast<uint8_t>(opcode)));
    const uint64_t size = payload.size();
    // Lengths go out in the shortest form, high byte first: 300 becomes 126, 0x01, 0x2C, while
    // 65536 needs the eight-byte form.
    if (size < 126) {
        frame.push_back(static_cast<char>(size));
    } else if (size <= 0xFFFF) {
        frame.push_back(static_cast<char>(126));
        frame.push_back(static_cast<char>(size >> 8));
        frame.push_back(static_cast<char>(size & 0xFF));
    } else {
        frame.push_back(static_cast<char>(127));
        for (int shift = 56; shift >= 0; shift -= 8)
            frame.push_back(static_cast<char>((size >> shift) & 0xFF));
    }
    frame.append(payload);
    return frame;
}

std::shared_ptr<const SharedFrame> EncodeSharedTextFrame(std::string_view text) {
    auto frame = std::make_shared<SharedFrame>();
    frame->bytes = EncodeFrame(Opcode::Text, text);
    // The header size varies with the text: 300 bytes of text make a 304-byte frame, so 4 here.
    frame->header_bytes = frame->bytes.size() - text.size();
    return frame;
}

std::string EncodeClosePayload(const CloseReason& reason) {
    if (reason.code == close_code::kNoStatus) return {};
    std::string payload;
    // The code is sent high byte first: 1000 becomes 0x03, 0xE8.
    payload.push_back(static_cast<char>(reason.code >> 8));
    payload.push_back(static_cast<char>(reason.code & 0xFF));
    // A control frame carries at most 125 bytes.
    payload.append(reason.text.substr(0, kMaxControlPayload - 2));
    return payload;
}

CloseReason DecodeClosePayload(std::string_view payload) {
    // Without a full two-byte code the result is the default reason, kNoStatus with no text.
    if (payload.size() < 2) return {};
    const auto code =
        static_cast<uint16_t>((static_cast<uint8_t>(payload[0]) << 8) | static_cast<uint8_t>(payload[1]));
    return {code, std::string(payload.substr(2))};
}

bool IsSendableCloseCode(uint16_t code) {
    // 1012-1014 were registered after the protocol's own list; a peer echoes our 1013.
    return (code >= 1000 && code <= 1003) || (code >= 1007 && code <= 1014) || (code >= 3000 && code <= 4999);
}

FrameReader::Event FrameReader::Fail(uint16_t code, std::string text) {
    failed_ = true;
    // Assigning a new string drops the partial message, which will never be delivered.
    message_ = std::string();
    Event event;
    event.kind = Event::Kind::Failure;
    event.failure = {code, std::move(text)};
    return event;
}

FrameReader::Event FrameReader::Feed(std::string_view data, size_t& consumed) {
    consumed = 0;
    // Nothing is consumed here, so a caller looping until its data is used up must stop on a
    // Failure itself.
    if (failed_) return Fail(close_code::kProtocolError, "read after failure");
    while (true) {
        if (!in_payload_) {
            if (!FillHeader(data, consumed)) return {};
            if (auto started = StartFrame(); started.kind == Event::Kind::Failure) return started;
            in_payload_ = true;
        }
        const auto available = static_cast<uint64_t>(data.size() - consumed);
        // With 10 bytes remaining and 4 available, 4 are taken and the next call resumes with 6.
        // An empty payload takes 0 and finishes at once.
        const auto take = static_cast<size_t>(std::min(remaining_, available));
        std::string& target = IsControl(opcode_) ? control_ : message_;
        const size_t start = target.size();
        target.append(data.substr(consumed, take));
        // Only the bytes just appended are unmasked. payload_pos_ counts through the whole frame,
        // so after a call that ended at byte 5 the next byte uses mask_[1].
        for (size_t i = start; i < target.size(); ++i) {
            target[i] = static_cast<char>(static_cast<uint8_t>(target[i]) ^ mask_[payload_pos_++ % 4]);
        }
        consumed += take;
        remaining_ -= take;
        if (remaining_ > 0) return {};
        in_payload_ = false;
        // NeedMore means a non-final fragment here, so the loop goes on to the next header.
        if (auto finished = FinishFrame(); finished.kind != Event::Kind::NeedMore) return finished;
    }
}

bool FrameReader::FillHeader(std::string_view data, size_t& consumed) {
    while (header_have_ < header_need_) {
        if (consumed == data.size()) return false;
        header_[header_have_++] = static_cast<uint8_t>(data[consumed++]);
        // The second byte reveals the full header size: 0xFE (masked, length 126) gives 2 + 2 + 4
        // = 8. The maximum, 2 + 8 + 4 = 14, is exactly what header_ holds.
        if (header_have_ == 2) {
            const uint8_t length7 = header_[1] & 0x7F;
            const size_t length_bytes = length7 == 126 ? 2 : length7 == 127 ? 8 : 0;
            const size_t mask_bytes = (header_[1] & 0x80) ? 4 : 0;
            header_need_ = 2 + length_bytes + mask_bytes;
        }
    }
    return true;
}

FrameReader::Event FrameReader::StartFrame() {
    const uint8_t first = header_[0];
    const uint8_t second = header_[1];
    // Only the counters are reset for the next frame; the header bytes stay readable below.
    header_have_ = 0;
    header_need_ = 2;

    fin_ = (first & 0x80) != 0;
    if ((first & 0x70) != 0) return Fail(close_code::kProtocolError, "reserved bits set");
    if (!IsKnown(first & 0x0F)) return Fail(close_code::kProtocolError, "unknown opcode");
    opcode_ = static_cast<Opcode>(first & 0x0F);
    if ((second & 0x80) == 0) return Fail(close_code::kProtocolError, "client frame not masked");

    const uint8_t length7 = second & 0x7F;
    size_t pos = 2;
    uint64_t length = length7;
    if (length7 >= 126) {
        const size_t bytes = length7 == 126 ? 2 : 8;
        length = 0;
        for (size_t i = 0; i < bytes; ++i) length = (length << 8) | header_[pos++];
        if (length >> 63) return Fail(close_code::kProtocolError, "frame length out of range");
    }
    // Unmasked frames were rejected above, so four mask bytes do follow the length.
    std::copy_n(header_.begin() + static_cast<std::ptrdiff_t>(pos), 4, mask_.begin());
    remaining_ = length;
    payload_pos_ = 0;

    // Control frames return before the message checks, leaving a fragmented message in progress
    // untouched.
    if (IsControl(opcode_)) {
        if (!fin_ || length > kMaxControlPayload)
            return Fail(close_code::kProtocolError, "bad control frame");
        control_.clear();
        return {};
    }
    if (opcode_ == Opcode::Continuation && !in_message_) {
        return Fail(close_code::kProtocolError, "continuation without a message");
    }
    if (opcode_ != Opcode::Continuation && in_message_) {
        return Fail(close_code::kProtocolError, "new message inside a fragmented one");
    }
    // Subtracting from the limit avoids the overflow that adding a huge length could cause. With a
    // limit of 1000 and 700 bytes held, 300 more pass and 301 fail.
    if (length > max_message_bytes_ - std::min(max_message_bytes_, message_.size())) {
        return Fail(close_code::kMessageTooBig, "message too big");
    }
    if (opcode_ != Opcode::Continuation) {
        in_message_ = true;
        message_opcode_ = opcode_;
    }
    return {};
}

FrameReader::Event FrameReader::FinishFrame() {
    Event event;
    if (IsControl(opcode_)) {
        if (opcode_ == Opcode::Close && !control_.empty()) {
            // A close says nothing, or a code the peer may send and a UTF-8 reason.
            const CloseReason peer = DecodeClosePayload(control_);
            if (control_.size() < 2 || !IsSendableCloseCode(peer.code)) {
                return Fail(close_code::kProtocolError, "invalid close code");
            }
            if (!IsValidUtf8(peer.text))
                return Fail(close_code::kInvalidPayload, "invalid UTF-8 in the close reason");
        }
        event.kind = Event::Kind::Control;
        event.opcode = opcode_;
        event.payload = std::move(control_);
        control_.clear();
        return event;
    }
    if (!fin_) return event;
    in_message_ = false;
    // Checked on the joined message, because a fragment may end in the middle of a character.
    if (message_opcode_ == Opcode::Text && !IsValidUtf8(message_)) {
        return Fail(close_code::kInvalidPayload, "invalid UTF-8 in a text message");
    }
    event.kind = Event::Kind::Message;
    event.opcode = message_opcode_;
    event.payload = std::move(message_);
    // A moved-from string has unspecified content; the next message must start empty, as its size
    // counts towards the limit.
    message_ = std::string();
    return event;
}

}  // namespace kodrun::framework::ws
