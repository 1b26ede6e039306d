// Generation request bodies: binding arbitrary bytes, and a bound request written as JSON binds to
// the same request.
#include <nlohmann/json.hpp>

#include "catalogue/plc_general_binding.hpp"
#include "property.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kodrun;
    auto general = catalogue::BindPLCGeneral(fuzz::Text(data, size));
    if (!general) return 0;
    const std::string written = nlohmann::ordered_json(*general).dump();
    auto again = catalogue::BindPLCGeneral(written);
    fuzz::Require(again.has_value(), "a bound request written as JSON binds");
    fuzz::Require(nlohmann::ordered_json(*again).dump() == written,
                  "bind, write, bind gives the same request");
    return 0;
}
