/*
 * Rejects request fields that would not fit into the PLC project. The checks run in a fixed order
 * and the first failure is returned, so a request with several bad fields reports only one of
 * them.
 */
#include "catalogue/request_fields.hpp"

#include "catalogue/plc_lib_handler.hpp"
#include "common/iec_identifier.hpp"
#include "common/printable_text.hpp"

namespace kodrun::catalogue {
namespace {

constexpr int kHighestPort = 65535;

Result<void> CheckVendor(const std::string& vendor) {
    for (char c : vendor) {
        // Where char is signed, the bytes of non-ASCII UTF-8 letters are negative and would count
        // as below 0x20 without this cast.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f || c == ',' || c == '(' || c == ')') {
            return fail(ErrorKind::InvalidInput,
                        "libraryVendor '{}' must not contain control characters, ',', '(' or ')'",
                        PrintableText(vendor, kQuotedTextLength));
        }
    }
    return {};
}

}  // namespace

Result<void> CheckRequestFields(const PLCGeneral& general) {
    if (general.Port < 1 || general.Port > kHighestPort) {
        return fail(ErrorKind::InvalidInput, "port {} must be between 1 and {}", general.Port, kHighestPort);
    }
    if (!general.LibraryName.empty()) {
        if (auto checked = CheckIecIdentifier(general.LibraryName, "libraryName"); !checked) return checked;
    }
    // A valid name is not enough, because the version becomes part of the identifier: "1.0-beta"
    // would bring in a hyphen. With an empty name, "1.0.0" is checked as "_1_0_0".
    const std::string library_namespace =
        PLCLibsHandler::GetLibNamespace(general.LibraryName, general.LibraryVersion);
    if (auto checked =
            CheckIecIdentifier(library_namespace, "library namespace of libraryName and libraryVersion");
        !checked) {
        return checked;
    }
    return CheckVendor(general.LibraryVendor);
}

}  // namespace kodrun::catalogue
