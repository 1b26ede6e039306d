/*
 * Loads the PLC types per platform and answers lookups by platform and by PLC name. Init fills
 * types_ and then derives plcs_json_ from it, so both maps hold the same platforms and must be
 * rebuilt together.
 */
#include "catalogue/plc_types_handler.hpp"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "catalogue/folder_scan.hpp"

namespace kodrun::catalogue {

PLCTypesHandler::PLCTypesHandler(std::filesystem::path type_dir, Progress& progress)
    : type_dir_(std::move(type_dir)), progress_(progress) {}

Result<void> PLCTypesHandler::Init() {
    static const FolderScanTexts texts{"try read types dir", "plc type found for"};
    auto scanned = ScanFolder<PLCType>(type_dir_, progress_, texts, DecodePLCType, types_);
    // What loaded before a bad file is served too.
    plcs_json_.clear();
    // Encodes only the PLC list, without the "plcs" key around it. The arguments ask for compact
    // text, and the replace handler matters because dump throws on invalid UTF-8 by default.
    for (const auto& [platform, type] : types_) {
        plcs_json_[platform] = nlohmann::ordered_json(type.PLCs).dump(
            -1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    }
    // The scan's error is reported only now, after the JSON has been brought in line with types_.
    return scanned;
}

Result<PLCType> PLCTypesHandler::GetTypesByPlatform(const std::string& platform) const {
    const auto found = types_.find(platform);
    if (found == types_.end()) return fail(ErrorKind::NotFound, "no types found for platform '{}'", platform);
    return found->second;
}

Result<std::string_view> PLCTypesHandler::GetPLCsJson(const std::string& platform) const {
    const auto found = plcs_json_.find(platform);
    if (found == plcs_json_.end())
        return fail(ErrorKind::NotFound, "no types found for platform '{}'", platform);
    // The view points into plcs_json_ and copies nothing, unlike the other lookups, which return
    // their own copy.
    return std::string_view(found->second);
}

Result<PLC> PLCTypesHandler::GetPLCType(const std::string& platform, const std::string& type_name) const {
    const auto found = types_.find(platform);
    if (found == types_.end()) return fail(ErrorKind::NotFound, "no types found for platform '{}'", platform);
    const auto& plcs = found->second.PLCs;
    const auto plc =
        std::find_if(plcs.begin(), plcs.end(), [&](const PLC& p) { return p.Name == type_name; });
    if (plc == plcs.end())
        return fail(ErrorKind::NotFound, "type '{}' not found for platform '{}'", type_name, platform);
    return *plc;
}

}  // namespace kodrun::catalogue
