// The WebSocket frame reader on a client's byte stream: the events do not depend on how the stream
// is cut into reads, and a peer's close payload reads back as it was written.
#include <vector>

#include "framework/ws_frame.hpp"
#include "property.hpp"

namespace {

using kodrun::framework::ws::FrameReader;
using Event = FrameReader::Event;

constexpr std::size_t kMaxMessage = 1 << 16;

// Feeds the stream in pieces of at most `step` bytes; stops at the first failure.
std::vector<Event> Read(std::string_view stream, std::size_t step) {
    FrameReader reader(kMaxMessage);
    std::vector<Event> events;
    std::size_t at = 0;
    while (at < stream.size()) {
        const std::string_view piece = stream.substr(at, step);
        std::size_t used = 0;
        while (used < piece.size()) {
            std::size_t consumed = 0;
            Event event = reader.Feed(piece.substr(used), consumed);
            kodrun::fuzz::Require(consumed <= piece.size() - used,
                                  "the reader uses no more than it is given");
            const bool progress = consumed > 0 || event.kind != Event::Kind::NeedMore;
            kodrun::fuzz::Require(progress, "every call uses bytes or completes an event");
            used += consumed;
            if (event.kind == Event::Kind::NeedMore) continue;
            events.push_back(std::move(event));
            if (events.back().kind == Event::Kind::Failure) return events;
        }
        at += piece.size();
    }
    return events;
}

bool Same(const Event& a, const Event& b) {
    return a.kind == b.kind && a.opcode == b.opcode && a.payload == b.payload &&
           a.failure.code == b.failure.code && a.failure.text == b.failure.text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kodrun::framework::ws;
    if (size == 0) return 0;
    // The first byte chooses how the rest is cut.
    const std::size_t step = 1 + data[0] % 16;
    const std::string_view stream = kodrun::fuzz::Text(data + 1, size - 1);

    const std::vector<Event> whole = Read(stream, stream.size() + 1);
    const std::vector<Event> pieces = Read(stream, step);
    kodrun::fuzz::Require(whole.size() == pieces.size(), "as many events whole as in pieces");
    for (std::size_t i = 0; i < whole.size(); ++i) {
        kodrun::fuzz::Require(Same(whole[i], pieces[i]), "the same events whole as in pieces");
        const Event& event = whole[i];
        if (event.kind == Event::Kind::Message) {
            kodrun::fuzz::Require(event.payload.size() <= kMaxMessage, "messages keep to the limit");
        }
        if (event.kind == Event::Kind::Control && event.opcode == Opcode::Close) {
            const CloseReason reason = DecodeClosePayload(event.payload);
            if (!IsSendableCloseCode(reason.code)) continue;
            const CloseReason again = DecodeClosePayload(EncodeClosePayload(reason));
            kodrun::fuzz::Require(again.code == reason.code && again.text == reason.text,
                                  "a close payload reads back as written");
        }
    }
    return 0;
}
