#include "stcode/modbus_mapping_file.hpp"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "common/file_io.hpp"
#include "common/json_direct.hpp"

namespace kodrun::stcode {

std::string ModbusMappingFileName(const std::string& delimiter, const std::string& application) {
    std::string name = delimiter + application;
    std::replace(name.begin(), name.end(), ':', '_');
    return name + "_Modbusmapping.json";
}

std::string EncodeModbusMappingFile(const std::vector<ModBusPoint>& points) {
    // Written point by point; a name that is no UTF-8 sends the list through the tree writer instead.
    {
        std::string text;
        text.reserve(points.size() * 128);
        bool written = false;
        try {
            written = json_fields::direct::Put(text, points);
        } catch (const nlohmann::ordered_json::exception&) {
        }
        if (written) {
            text += '\n';
            return text;
        }
    }
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const ModBusPoint& point : points) list.push_back(point);
    // Names come from the DMS: bytes that are no UTF-8 are replaced rather than failing the file.
    return list.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

Result<void> WriteModbusMappingFile(const std::filesystem::path& path,
                                    const std::vector<ModBusPoint>& points) {
    return WriteFileAtomically(path, EncodeModbusMappingFile(points));
}

}  // namespace kodrun::stcode
