#include "stcode/modbus_mapping_file.hpp"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <system_error>

#include <nlohmann/json.hpp>

#include "common/file_io.hpp"

namespace kodrun::stcode {

std::string ModbusMappingFileName(const std::string& delimiter, const std::string& application) {
    std::string name = delimiter + application;
    std::replace(name.begin(), name.end(), ':', '_');
    return name + "_Modbusmapping.json";
}

Result<void> WriteModbusMappingFile(const std::filesystem::path& path,
                                    const std::vector<ModBusPoint>& points) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const ModBusPoint& point : points) list.push_back(point);
    // Names come from the DMS: bytes that are no UTF-8 are replaced rather than failing the file.
    const std::string text =
        list.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
    errno = 0;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (out) out.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (out) out.close();
    if (out) return {};
    const int reason = errno;
    return fail(
        "write {}: {}", path.string(),
        reason != 0 ? SystemErrorText(std::error_code(reason, std::generic_category())) : "write failed");
}

}  // namespace kodrun::stcode
