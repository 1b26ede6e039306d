// Library declaration files: the catalogue's view (versions, blocks, templates) and the code
// generator's view (declarations and Modbus sections) of the same text.
#include "catalogue/plc_lib.hpp"
#include "common/yaml_read.hpp"
#include "property.hpp"
#include "stcode/declaration_file.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kodrun;
    const std::string text(fuzz::Text(data, size));
    (void)yaml::Decode<catalogue::PLCLib>(text, "library.yaml", catalogue::DecodePLCLib);
    (void)yaml::Decode<stcode::Declaration>(text, "library.yaml", stcode::DecodeDeclaration);
    return 0;
}
