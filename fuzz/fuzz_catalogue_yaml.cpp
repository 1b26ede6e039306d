// The catalogue's YAML records: the platform list, PLC definitions, PLC types and protocols. Every
// decoder reads the same text; any input either decodes or fails with a decode error.
#include "catalogue/platforms.hpp"
#include "catalogue/plc_definition.hpp"
#include "catalogue/plc_type.hpp"
#include "catalogue/protocols.hpp"
#include "common/yaml_read.hpp"
#include "property.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kodrun;
    const std::string text(fuzz::Text(data, size));
    (void)yaml::Decode<catalogue::Platforms>(text, "platforms.yaml", catalogue::DecodePlatforms);
    (void)yaml::Decode<catalogue::PLCDefinition>(text, "definition.yaml", catalogue::DecodePLCDefinition);
    (void)yaml::Decode<catalogue::PLCType>(text, "type.yaml", catalogue::DecodePLCType);
    (void)yaml::Decode<catalogue::PlatformProtocols>(text, "protocols.yaml",
                                                     catalogue::DecodePlatformProtocols);
    return 0;
}
