/*
 * Loads the protocol files of a folder into a map keyed by platform and answers lookups from that
 * map. Init must run first; until then each lookup ends in NotFound.
 */
#include "catalogue/plc_protocol_handler.hpp"

#include "catalogue/folder_scan.hpp"

namespace kodrun::catalogue {

PLCProtocolHandler::PLCProtocolHandler(std::filesystem::path protocols_dir, Progress& progress)
    : protocols_dir_(std::move(protocols_dir)), progress_(progress) {}

Result<void> PLCProtocolHandler::Init() {
    // The protocol files log with the type files' words.
    static const FolderScanTexts texts{"try read types dir", "plc type found for"};
    return ScanFolder<PlatformProtocols>(protocols_dir_, progress_, texts, DecodePlatformProtocols,
                                         protocols_);
}

Result<PlatformProtocols> PLCProtocolHandler::GetProtocolsByPlatform(const std::string& platform) const {
    const auto found = protocols_.find(platform);
    if (found == protocols_.end())
        return fail(ErrorKind::NotFound, "no protocols found for platform '{}'", platform);
    // Hands out a copy, so the caller may change it or keep it across a later Init.
    return found->second;
}

}  // namespace kodrun::catalogue
