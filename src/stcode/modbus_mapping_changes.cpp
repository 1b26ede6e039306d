#include "stcode/modbus_mapping_changes.hpp"

#include <algorithm>

#include <nlohmann/json.hpp>

namespace kodrun::stcode {
namespace {

ElementParts PointParts(uint64_t address, const std::string& type, const std::string& ip) {
    return {{"address", std::to_string(address)}, {"type", type}, {"ip", ip}};
}

Result<ElementMap> EarlierPoints(const std::string& application, std::string_view text) {
    ElementMap points;
    if (text.empty()) return points;
    try {
        const nlohmann::json list = nlohmann::json::parse(text);
        if (!list.is_array()) return fail("the earlier modbus mapping file is no list of points");
        for (const nlohmann::json& point : list) {
            points[{application, point.value("aksName", "")}] = PointParts(
                point.value("mb_address", uint64_t{0}), point.value("mb_type", ""), point.value("mb_ip", ""));
        }
    } catch (const nlohmann::json::exception& error) {
        return fail("the earlier modbus mapping file cannot be read: {}", error.what());
    }
    return points;
}

}  // namespace

Result<std::vector<Change>> CompareModbusMapping(const std::string& application,
                                                 std::string_view earlier_file,
                                                 const std::vector<dms::ModBusPoint>& points) {
    auto before = EarlierPoints(application, earlier_file);
    if (!before) return fail(before.error());
    ElementMap after;
    for (const dms::ModBusPoint& point : points) {
        after[{application, point.AKSName}] = PointParts(point.MB_address, point.MB_type, point.MB_ip);
    }
    std::vector<Change> changes = CompareElements(ChangeKind::ModbusAddress, *before, after);
    for (Change& change : changes) {
        const bool moved = std::any_of(change.Details.begin(), change.Details.end(),
                                       [](const ChangeDetail& detail) { return detail.Item == "address"; });
        if (change.Action == ChangeAction::Changed && moved) change.Action = ChangeAction::Moved;
    }
    return changes;
}

}  // namespace kodrun::stcode
