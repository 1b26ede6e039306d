// WebSocket framing and the opening handshake, without a network.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "framework/ws_frame.hpp"
#include "framework/ws_handshake.hpp"

namespace kodrun::framework::ws {
namespace {

using Kind = FrameReader::Event::Kind;

// A frame as a client sends it, with a fixed mask.
std::string ClientFrame(uint8_t opcode, std::string_view payload, bool fin = true, uint8_t first_extra = 0) {
    // The encoder writes an unmasked header, so the length form is the one it picks; the steps
    // below turn that frame into a client's.
    std::string frame = EncodeFrame(static_cast<Opcode>(opcode), payload, fin);
    // Extra bits join the byte that holds FIN and the opcode: 0x40 on a final text frame turns
    // 0x81 into 0xc1.
    frame[0] = static_cast<char>(frame[0] | first_extra);
    // Found by subtraction, so it fits each length form: 2 bytes for a payload of 3, 4 bytes for
    // one of 300.
    const size_t header = frame.size() - payload.size();
    // The top bit announces a mask and the low seven bits keep the length: 0x03 for "Hel" becomes
    // 0x83.
    frame[1] = static_cast<char>(frame[1] | 0x80);
    const char mask[4] = {0x37, static_cast<char>(0xfa), 0x21, 0x3d};
    // The mask key belongs after the complete length field and before the payload, so it adds four
    // bytes to the header.
    std::string masked = frame.substr(0, header) + std::string(mask, 4);
    // The key index starts at 0 in each frame, so fragments are masked independently of one
    // another.
    for (size_t i = 0; i < payload.size(); ++i) masked.push_back(static_cast<char>(payload[i] ^ mask[i % 4]));
    return masked;
}

// Feeds the bytes in pieces of `step` and collects the events.
std::vector<FrameReader::Event> FeedAll(FrameReader& reader, std::string_view bytes, size_t step) {
    std::vector<FrameReader::Event> events;
    size_t at = 0;
    // `step` must be at least 1: with 0 each piece is empty and `at` stays put. Empty input gives
    // no events.
    while (at < bytes.size()) {
        const auto piece = bytes.substr(at, std::min(step, bytes.size() - at));
        size_t used = 0;
        // A piece can hold the end of one frame and the start of the next, so it is offered again
        // from the first unconsumed byte. The loop relies on Feed consuming something or reporting
        // a failure.
        while (used < piece.size()) {
            size_t consumed = 0;
            auto event = reader.Feed(piece.substr(used), consumed);
            used += consumed;
            if (event.kind != Kind::NeedMore) events.push_back(std::move(event));
            // A failure is final: the remaining bytes stay unread, so it can only be the last
            // event in the result.
            if (!events.empty() && events.back().kind == Kind::Failure) return events;
        }
        at += piece.size();
    }
    return events;
}

TEST(WebSocketFrames, ServerFramesUseTheShortestLengthForm) {
    // Both sides of each switch are covered: 125 is the last size with a 2-byte header, 126 to
    // 65535 take 4 bytes, and 65536 needs 10.
    for (const size_t size : {size_t{0}, size_t{125}, size_t{126}, size_t{65535}, size_t{65536}}) {
        SCOPED_TRACE(size);
        const auto frame = EncodeFrame(Opcode::Text, std::string(size, 'x'));
        const size_t header = size < 126 ? 2 : size <= 65535 ? 4 : 10;
        ASSERT_EQ(frame.size(), header + size);
        // 0x81 is the FIN bit 0x80 plus the text opcode 0x1, so the payload goes out as one
        // complete frame.
        EXPECT_EQ(static_cast<uint8_t>(frame[0]), 0x81);
        EXPECT_EQ(static_cast<uint8_t>(frame[1]) & 0x80, 0) << "server frames are not masked";
    }
    EXPECT_EQ(DecodeClosePayload(EncodeClosePayload({1009, "too big"})).code, 1009);
    EXPECT_EQ(DecodeClosePayload(EncodeClosePayload({1009, "too big"})).text, "too big");
    // An empty close payload and the no-status code stand for each other in both directions; no
    // code bytes are written for it.
    EXPECT_EQ(DecodeClosePayload("").code, close_code::kNoStatus);
    EXPECT_EQ(EncodeClosePayload({close_code::kNoStatus, ""}), "");
}

// Six frames go in and four events come out: three text fragments join into one message, while the
// ping, binary and close frames give one event each.
TEST(WebSocketFrames, FragmentsJoinAndControlFramesPassBetweenThem) {
    // The 300-byte fragment brings in the 16-bit length field. The explicit size 2 keeps the
    // leading zero byte, which would otherwise end the literal.
    const std::string stream = ClientFrame(0x1, "Hel", false) + ClientFrame(0x9, "are you there") +
                               ClientFrame(0x0, "lo ", false) + ClientFrame(0x0, std::string(300, 'w')) +
                               ClientFrame(0x2, std::string("\0\1", 2)) + ClientFrame(0x8, "\x03\xe8");
    // Step 1 cuts inside headers, mask keys and payloads, and the full size puts all frames in one
    // piece; the events must not depend on it.
    for (const size_t step : {size_t{1}, size_t{7}, stream.size()}) {
        SCOPED_TRACE(step);
        FrameReader reader(1024);
        const auto events = FeedAll(reader, stream, step);
        ASSERT_EQ(events.size(), 4u);
        // The ping completes while the text is still open, so it comes first and must leave the
        // collected fragments untouched.
        EXPECT_EQ(events[0].kind, Kind::Control);
        EXPECT_EQ(events[0].opcode, Opcode::Ping);
        EXPECT_EQ(events[0].payload, "are you there");
        EXPECT_EQ(events[1].kind, Kind::Message);
        // Continuation frames carry opcode 0, so the message takes its type from the first
        // fragment.
        EXPECT_EQ(events[1].opcode, Opcode::Text);
        EXPECT_EQ(events[1].payload, "Hello " + std::string(300, 'w'));
        EXPECT_EQ(events[2].opcode, Opcode::Binary);
        EXPECT_EQ(events[2].payload, std::string("\0\1", 2));
        EXPECT_EQ(events[3].opcode, Opcode::Close);
        // The two bytes are read high byte first: 0x03 * 256 + 0xe8 = 768 + 232 = 1000.
        EXPECT_EQ(DecodeClosePayload(events[3].payload).code, 1000);
    }
}

TEST(WebSocketFrames, MessagesOverTheLimitFailBeforeTheirPayload) {
    constexpr size_t kLimit = 1000;
    struct Case {
        std::string name;
        std::string bytes;
        bool fails;
    };
    // Starts as six bytes, two of header and four of mask key; the inserted length makes it 14,
    // with no payload behind it.
    std::string huge_header = ClientFrame(0x1, "");
    huge_header[1] = static_cast<char>(0x80 | 127);  // 64-bit length follows: 1 GiB
    huge_header.insert(2, std::string("\0\0\0\0\x40\0\0\0", 8));
    const std::vector<Case> cases = {
        {"exactly the limit", ClientFrame(0x1, std::string(kLimit, 'a')), false},
        {"one byte over", ClientFrame(0x1, std::string(kLimit + 1, 'a')), true},
        {"fragments over",
         ClientFrame(0x1, std::string(600, 'a'), false) + ClientFrame(0x0, std::string(600, 'a')), true},
        {"announced 1 GiB", huge_header, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FrameReader reader(kLimit);
        // An oversized message is refused at the header that passes the limit; what follows is never read.
        const size_t header_end = c.name == "fragments over" ? 600 + 2 * 8 : 14;
        // The fragments case is cut at 616 bytes: 608 for the first frame and 8 for the second
        // header, whose 600 would raise the total to 1200. A cut at 14 keeps the huge header whole
        // and leaves 6 payload bytes of the case one byte over.
        const auto events = FeedAll(reader, c.fails ? c.bytes.substr(0, header_end) : c.bytes, 64);
        ASSERT_EQ(events.size(), 1u);
        if (c.fails) {
            EXPECT_EQ(events[0].kind, Kind::Failure);
            EXPECT_EQ(events[0].failure.code, close_code::kMessageTooBig);
        } else {
            EXPECT_EQ(events[0].kind, Kind::Message);
            // The limit is inclusive: 1000 bytes pass and 1001 do not.
            EXPECT_EQ(events[0].payload.size(), kLimit);
        }
    }
}

TEST(WebSocketFrames, ProtocolViolationsFailWith1002) {
    std::string unmasked = EncodeFrame(Opcode::Text, "hi");
    // Each entry breaks one rule. The long ping is one byte over the 125 a control frame may hold.
    // In the last entry the first frame is valid, and the failure comes from a new text frame
    // where a continuation is due.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"unmasked", unmasked},
        {"reserved bit", ClientFrame(0x1, "hi", true, 0x40)},
        {"unknown opcode", ClientFrame(0x3, "hi")},
        {"fragmented ping", ClientFrame(0x9, "hi", false)},
        {"long ping", ClientFrame(0x9, std::string(126, 'p'))},
        {"continuation first", ClientFrame(0x0, "hi")},
        {"text inside fragments", ClientFrame(0x1, "a", false) + ClientFrame(0x1, "b")},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        FrameReader reader(1024);
        const auto events = FeedAll(reader, bytes, bytes.size());
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].kind, Kind::Failure);
        EXPECT_EQ(events[0].failure.code, close_code::kProtocolError);
    }
}

// Text must be UTF-8 and a close must carry a code the peer may send: anything else is answered with
// 1007 or 1002, never passed on or echoed.
TEST(WebSocketFrames, InvalidTextAndCloseCodesAreRefused) {
    // Puts the code in two bytes ahead of the reason and masks the result, so codes such as 999
    // reach the reader as a peer would send them.
    auto close_with = [](uint16_t code, std::string reason) {
        return ClientFrame(0x8, EncodeClosePayload({code, std::move(reason)}));
    };
    struct Case {
        std::string name;
        std::string bytes;
        std::optional<uint16_t> failure;  // none: passes as a message or a close
    };
    // The 1005 case spells out its bytes, 0x03ed, because the encoder writes an empty payload for
    // the no-status code, and an empty close is valid. In the cut sequence, 0xe2 0x9c still needs
    // a third byte, and the "x" of the next fragment cannot supply it. 999 and 5000 lie just
    // outside the range 1000 to 4999.
    const std::vector<Case> cases = {
        {"text in UTF-8", ClientFrame(0x1, "Lüftung ✓"), std::nullopt},
        {"binary with any bytes", ClientFrame(0x2, "\xff\xfe"), std::nullopt},
        {"stray continuation byte", ClientFrame(0x1, "a\x80"), close_code::kInvalidPayload},
        {"overlong slash", ClientFrame(0x1, "\xc0\xaf"), close_code::kInvalidPayload},
        {"surrogate", ClientFrame(0x1, "\xed\xa0\x80"), close_code::kInvalidPayload},
        {"cut sequence over fragments", ClientFrame(0x1, "\xe2\x9c", false) + ClientFrame(0x0, "x"),
         close_code::kInvalidPayload},
        {"empty close", ClientFrame(0x8, ""), std::nullopt},
        {"close 1000", close_with(1000, "bye"), std::nullopt},
        {"close 4000", close_with(4000, ""), std::nullopt},
        {"close 1013 (our own, echoed)", close_with(1013, ""), std::nullopt},
        {"close 1015", close_with(1015, ""), close_code::kProtocolError},
        {"close with one byte", ClientFrame(0x8, "\x03"), close_code::kProtocolError},
        {"close 1005", ClientFrame(0x8, "\x03\xed"), close_code::kProtocolError},
        {"close 999", close_with(999, ""), close_code::kProtocolError},
        {"close 5000", close_with(5000, ""), close_code::kProtocolError},
        {"close reason not UTF-8", close_with(1000, "\xff"), close_code::kInvalidPayload},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FrameReader reader(1024);
        // Pieces of three bytes split even the 6-byte header of these short frames.
        const auto events = FeedAll(reader, c.bytes, 3);
        ASSERT_EQ(events.size(), 1u);
        if (c.failure) {
            EXPECT_EQ(events[0].kind, Kind::Failure);
            EXPECT_EQ(events[0].failure.code, *c.failure);
        } else {
            EXPECT_NE(events[0].kind, Kind::Failure) << events[0].failure.text;
        }
    }
}

// Starts from a request that passes the check and lays the changes over it, so a refusal can be
// traced to the one thing a case alters.
HttpRequest UpgradeRequestWith(std::vector<std::pair<std::string, std::string>> changes) {
    HttpRequest request;
    request.Method = "GET";
    request.Path = "/v1/status";
    request.Headers.Set("Upgrade", "websocket");
    // Connection holds a list, so the check has to find the upgrade token behind "keep-alive"
    // instead of comparing the whole value.
    request.Headers.Set("Connection", "keep-alive, Upgrade");
    request.Headers.Set("Sec-WebSocket-Version", "13");
    request.Headers.Set("Sec-WebSocket-Key", "dGhlIHNhbXBsZSBub25jZQ==");
    for (auto& [name, value] : changes) {
        // The lower-case name "method" is reserved for the request method; other names are taken
        // as headers. An empty value leaves the header present but empty.
        if (name == "method") {
            request.Method = value;
        } else {
            request.Headers.Set(name, value);
        }
    }
    return request;
}

TEST(WebSocketHandshake, AcceptKeyAndSubProtocolEcho) {
    EXPECT_EQ(ComputeAcceptKey("dGhlIHNhbXBsZSBub25jZQ=="), "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=");

    auto request = UpgradeRequestWith({});
    // Without an offered sub-protocol the answer gets no extra header.
    EXPECT_TRUE(CreateHTTPResHeader(request).Fields().empty());
    // The two fields differ in letter case and in their spacing, yet their values are merged in
    // order and joined by bare commas: "a, b" and "c" give "a,b,c".
    request.Headers.Add("Sec-WebSocket-Protocol", "a, b");
    request.Headers.Add("sec-websocket-protocol", "c");
    EXPECT_EQ(CreateHTTPResHeader(request).Get("Sec-Websocket-Protocol"), "a,b,c");

    const auto answer = BuildUpgradeResponse(request);
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 101 Switching Protocols\r\n"));
    EXPECT_THAT(answer, ::testing::HasSubstr("Sec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\n"));
    EXPECT_THAT(answer, ::testing::HasSubstr("Sec-Websocket-Protocol: a,b,c\r\n"));
    // The blank line ends the header block; without it the client would keep waiting for more
    // headers.
    EXPECT_TRUE(answer.ends_with("\r\n\r\n"));
}

TEST(WebSocketHandshake, RefusesRequestsThatAreNotUpgrades) {
    struct Case {
        std::string name;
        std::vector<std::pair<std::string, std::string>> changes;
        int status;  // 0: accepted
    };
    const std::vector<Case> cases = {
        {"valid", {}, 0},
        {"POST", {{"method", "POST"}}, 405},
        {"no upgrade", {{"Upgrade", ""}}, 400},
        {"other protocol", {{"Upgrade", "h2c"}}, 400},
        {"no connection upgrade", {{"Connection", "keep-alive"}}, 400},
        {"old version", {{"Sec-WebSocket-Version", "8"}}, 400},
        {"short key", {{"Sec-WebSocket-Key", "c2hvcnQ="}}, 400},
        {"foreign origin", {{"Origin", "http://elsewhere.test"}}, 403},
    };
    const std::optional<std::function<bool(const UpgradeRequest&)>> only_panel =
        [](const UpgradeRequest& upgrade) {
            // An absent origin arrives here as an empty string and is accepted, so cases that set
            // none are decided by the other rules.
            return upgrade.origin.empty() || upgrade.origin == "http://panel.test";
        };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty result means accepted and is mapped to 0, which lets one comparison cover both
        // outcomes.
        const auto failure = CheckUpgradeRequest(UpgradeRequestWith(c.changes), only_panel);
        EXPECT_EQ(failure ? failure->status : 0, c.status);
    }
    EXPECT_FALSE(CheckUpgradeRequest(UpgradeRequestWith({{"Origin", "http://elsewhere.test"}}), std::nullopt))
        << "without a check every origin is accepted";
}

}  // namespace
}  // namespace kodrun::framework::ws
