// DMS messages: an answer (or a request, as the stand-in reads them) decoded from arbitrary text keeps
// what it could read; written back, it decodes without error to the same message.
#include "dms/dms_messages.hpp"
#include "property.hpp"

namespace {

template <typename Message>
void RoundTrip(std::string_view text) {
    Message message;
    (void)message.Decode(text);
    auto written = message.Encode();
    if (!written) return;  // a text JSON cannot carry
    Message again;
    kodrun::fuzz::Require(again.Decode(*written).has_value(), "a written message decodes without error");
    auto rewritten = again.Encode();
    kodrun::fuzz::Require(rewritten && *rewritten == *written,
                          "decode, encode, decode gives the same message");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = kodrun::fuzz::Text(data, size);
    RoundTrip<kodrun::dms::Response>(text);
    RoundTrip<kodrun::dms::Request>(text);
    return 0;
}
