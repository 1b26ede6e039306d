#pragma once
// Names of the vendor extension data: every payload is announced by a URI made of the namespace base
// that CODESYS writes followed by the kind of payload.
#include <string>
#include <string_view>

namespace kodrun::plcopen {

inline constexpr std::string_view kCodesysNamespaceBase = "http://www.3s-software.com";

inline constexpr std::string_view kXhtmlNamespace = "http://www.w3.org/1999/xhtml";

// What an importer does with a payload it does not understand.
inline constexpr std::string_view kHandleDiscard = "discard";
inline constexpr std::string_view kHandleImplementation = "implementation";

// Payload kinds, each to be put behind the namespace base.
namespace payload_path {
inline constexpr std::string_view kObjectId = "/plcopenxml/objectid";
inline constexpr std::string_view kProjectInformation = "/plcopenxml/projectinformation";
inline constexpr std::string_view kProjectStructure = "/plcopenxml/projectstructure";
inline constexpr std::string_view kTaskSettings = "/plcopenxml/tasksettings";
inline constexpr std::string_view kAttributes = "/plcopenxml/attributes";
inline constexpr std::string_view kMixedAttrsVarList = "/plcopenxml/mixedattrsvarlist";
inline constexpr std::string_view kLibraries = "/plcopenxml/libraries";
inline constexpr std::string_view kGlobalVars = "/plcopenxml/globalvars";
inline constexpr std::string_view kPou = "/plcopenxml/pou";
inline constexpr std::string_view kApplication = "/plcopenxml/application";
}  // namespace payload_path

// Short names of payloads that carry no namespace base.
inline constexpr std::string_view kDeviceDataName = "Device";
inline constexpr std::string_view kConfigurationsDataName = "configurations";

// The full URI of a payload kind: base + "/plcopenxml/objectid".
inline std::string CodesysDataName(std::string_view path) {
    return std::string(kCodesysNamespaceBase) + std::string(path);
}

// The kind without base and leading slash ("plcopenxml/pou"), as the merges and the second platform
// write it.
inline std::string RelativeDataName(std::string_view path) {
    return std::string(path.substr(path.empty() || path.front() != '/' ? 0 : 1));
}

}  // namespace kodrun::plcopen
