/*
 * Compares a list of Modbus points with the text of an earlier mapping file and returns the
 * differences as changes. CompareModbusMapping first lets PlainPlaces collect the earlier points
 * while the JSON is scanned, and CompareChangedPoints then drops what is the same on both sides.
 * An empty text, or one the scan declines, goes through EarlierPoints, which parses the whole
 * document and is the one place an error comes from. Both ways end in CompareElements with maps
 * keyed by application and path, so they must agree on defaults and on duplicates. A last pass
 * turns changes that touch the address into moves.
 */
#include "stcode/modbus_mapping_changes.hpp"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string_view>
#include <unordered_map>
#include <utility>

#include <nlohmann/json.hpp>

#include "common/json_scan.hpp"

namespace kodrun::stcode {
namespace {

ElementParts PointParts(uint64_t address, const std::string& type, const std::string& ip) {
    return {{"address", std::to_string(address)}, {"type", type}, {"ip", ip}};
}

Result<ElementMap> EarlierPoints(const std::string& application, std::string_view text) {
    ElementMap points;
    // An empty text is no JSON and would throw in the parser; here it means there are no earlier
    // points.
    if (text.empty()) return points;
    try {
        const nlohmann::json list = nlohmann::json::parse(text);
        if (!list.is_array())
            return fail(ErrorKind::InvalidInput, "the earlier modbus mapping file is no list of points");
        for (const nlohmann::json& point : list) {
            // A missing key takes its default, while an entry that is no object or a key holding
            // the wrong type throws and ends in the catch below. When two entries share a path,
            // the later one overwrites the earlier.
            points[{application, point.value("aksName", "")}] = PointParts(
                point.value("mb_address", uint64_t{0}), point.value("mb_type", ""), point.value("mb_ip", ""));
        }
    } catch (const nlohmann::json::exception& error) {
        return fail(ErrorKind::InvalidInput, "the earlier modbus mapping file cannot be read: {}",
                    error.what());
    }
    return points;
}

// What the comparison sees of a point.
struct Place {
    uint64_t address = 0;
    std::string type;
    std::string ip;

    // Equality of all three members decides whether a point is left out of the comparison, so a
    // member added here also has to be added to PointParts to show up in a change.
    bool operator==(const Place&) const = default;
};

// Paths are looked up as they stand, without a string made for each.
struct PathHash {
    using is_transparent = void;
    // Together with std::equal_to<> this lets find take a string_view against std::string keys;
    // the lookup in CompareChangedPoints depends on it.
    size_t operator()(std::string_view path) const { return std::hash<std::string_view>{}(path); }
};
using PlacesByPath = std::unordered_map<std::string, Place, PathHash, std::equal_to<>>;

// Reads the earlier file's points by path with the plain reader, for the usual file: a list of objects
// whose "aksName", "mb_address", "mb_type" and "mb_ip" hold a text, an unsigned integer, a text and a
// text, each at most once. Anything else it declines, for EarlierPoints to read (or refuse) as it does.
class PlainPlaces {
  public:
    PlacesByPath places;

    bool null() { return Scalar(Kind::Other); }
    bool boolean(bool) { return Scalar(Kind::Other); }
    bool number_integer(int64_t) { return Scalar(Kind::Other); }
    bool number_unsigned(uint64_t value) {
        // Scalar takes the value from the member, so it has to be stored before the call.
        number_ = value;
        return Scalar(Kind::Unsigned);
    }
    bool number_float(double, const std::string&) { return Scalar(Kind::Other); }
    bool text(std::string_view value) {
        // The view is only needed until Scalar copies it with assign; nothing reads it after that.
        text_ = value;
        return Scalar(Kind::Text);
    }
    bool key_text(std::string_view key) {
        // Depth 1 is inside the list, depth 2 inside a point and anything deeper inside a nested
        // value, whose keys do not matter even if they are called "aksName".
        if (depth_ != 2) return true;
        field_ = Field::None;
        const std::string_view names[] = {"aksName", "mb_address", "mb_type", "mb_ip"};
        for (int i = 0; i < 4; ++i) {
            if (key != names[i]) continue;
            // Each of the four names has its bit in seen_: "mb_type" is index 2 and sets 4. A
            // second "mb_type" in the same point finds that bit set and declines the text.
            if (seen_ & (1u << i)) return false;
            seen_ |= 1u << i;
            field_ = static_cast<Field>(i);
        }
        return true;
    }
    bool start_object(size_t) { return Open(true); }
    bool start_array(size_t) { return Open(false); }
    bool end_object() { return Close(); }
    bool end_array() { return Close(); }

  private:
    enum class Kind { Text, Unsigned, Other };
    enum class Field { Name, Address, Type, Ip, None };

    bool Open(bool object) {
        // The outermost value must be an array and its entries objects. A nested object or array
        // is passed over under an unknown key, but declined as the value of one of the four
        // fields.
        if (depth_ == 0 && object) return false;
        if (depth_ == 1) {
            if (!object) return false;
            // Start each point from the defaults EarlierPoints uses, address 0 and empty texts, so
            // that nothing of the previous point remains when a key is missing.
            point_ = Place{};
            name_.clear();
            seen_ = 0;
        }
        if (depth_ == 2 && field_ != Field::None) return false;
        ++depth_;
        field_ = Field::None;
        return true;
    }
    bool Close() {
        // Coming back to depth 1 means a point has ended, not a nested value or the list itself.
        // Assigning through the path lets the last duplicate win, and a point without "aksName" is
        // filed under the empty path, both as in EarlierPoints.
        if (--depth_ == 1) places[name_] = std::move(point_);
        field_ = Field::None;
        return true;
    }
    bool Scalar(Kind kind) {
        // A scalar as the whole document or directly in the list is declined; one inside a nested
        // value is ignored.
        if (depth_ < 2) return false;
        if (depth_ > 2) return true;
        const Field field = field_;
        field_ = Field::None;
        switch (field) {
            case Field::Name:
            case Field::Type:
            case Field::Ip:
                if (kind != Kind::Text) return false;
                (field == Field::Name ? name_ : field == Field::Type ? point_.type : point_.ip).assign(text_);
                return true;
            case Field::Address:
                if (kind != Kind::Unsigned) return false;
                point_.address = number_;
                return true;
            case Field::None:
                return true;
        }
        return true;
    }

    int depth_ = 0;
    Field field_ = Field::None;
    unsigned seen_ = 0;
    Place point_;
    std::string name_;
    std::string_view text_;
    uint64_t number_ = 0;
};

// Points found in both with the same place are left out of the comparison, which reports nothing for
// them: what remains of a regeneration is a few elements, not the whole mapping.
std::vector<Change> CompareChangedPoints(const std::string& application, PlacesByPath earlier,
                                         const std::vector<dms::ModBusPoint>& points) {
    // The last point of a path stands, as in a map filled in order.
    std::unordered_map<std::string_view, const dms::ModBusPoint*> now;
    now.reserve(points.size());
    // The keys are views into the names in points, so points must outlive this map. For a
    // duplicate path the key stays that of the first point while the pointer moves on to the last;
    // the texts are equal.
    for (const dms::ModBusPoint& point : points) now[point.AKSName] = &point;
    ElementMap before;
    ElementMap after;
    for (const auto& [name, point] : now) {
        auto found = earlier.find(name);
        if (found != earlier.end() &&
            found->second == Place{point->MB_address, point->MB_type, point->MB_ip}) {
            // Erasing the match leaves in earlier just the points that are gone or differ. With A
            // at 10 and B at 11 before, and A at 10, B at 12 and C at 13 now, after holds B and C,
            // and before holds B alone.
            earlier.erase(found);
            continue;
        }
        after[{application, point->AKSName}] = PointParts(point->MB_address, point->MB_type, point->MB_ip);
    }
    for (const auto& [name, place] : earlier)
        before[{application, name}] = PointParts(place.address, place.type, place.ip);
    return CompareElements(ChangeKind::ModbusAddress, before, after);
}

}  // namespace

Result<std::vector<Change>> CompareModbusMapping(const std::string& application,
                                                 std::string_view earlier_file,
                                                 const std::vector<dms::ModBusPoint>& points) {
    std::vector<Change> changes;
    PlainPlaces plain;
    // A scan that stops halfway may have filled part of plain.places; that part is not used, as
    // EarlierPoints starts again from the text.
    if (!earlier_file.empty() && json_fields::ScanPlainJson(earlier_file, plain)) {
        changes = CompareChangedPoints(application, std::move(plain.places), points);
    } else {
        auto before = EarlierPoints(application, earlier_file);
        if (!before) return fail(before.error());
        ElementMap after;
        for (const dms::ModBusPoint& point : points) {
            after[{application, point.AKSName}] = PointParts(point.MB_address, point.MB_type, point.MB_ip);
        }
        changes = CompareElements(ChangeKind::ModbusAddress, *before, after);
    }
    for (Change& change : changes) {
        const bool moved = std::any_of(change.Details.begin(), change.Details.end(),
                                       [](const ChangeDetail& detail) { return detail.Item == "address"; });
        // One "address" detail is enough: a point whose address and IP both differ counts as
        // moved, one whose type alone differs stays changed. Other actions are left alone,
        // whatever their details name.
        if (change.Action == ChangeAction::Changed && moved) change.Action = ChangeAction::Moved;
    }
    return changes;
}

}  // namespace kodrun::stcode
