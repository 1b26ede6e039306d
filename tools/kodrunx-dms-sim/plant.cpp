/*
 * Reads a plant from its JSON form, answers path lookups on it and writes it back. Parse turns
 * each entry into a Point through ParsePoint, which settles its type and number form; Dump goes
 * the other way through EntryOf, leaving out what Parse would infer again. Points live in one map
 * sorted by path, so a subtree is a run of neighbouring keys that share the prefix "path:".
 * Nothing here locks, so callers sharing a plant between threads must do so.
 */
#include "kodrunx-dms-sim/plant.hpp"

#include <cmath>
#include <fstream>
#include <limits>
#include <system_error>

#include "common/file_io.hpp"
#include "common/json_depth.hpp"
#include "common/utf8_path.hpp"

namespace kodrun::dmssim {

namespace {

// A JSON object is taken as the record form, anything else as the bare value. Type and value are
// settled after the loop, so that the order of the keys does not matter: 12.0 alone becomes a
// "double", 12.0 with type "int" becomes the integer 12.
Result<Point> ParsePoint(const std::string& path, Json entry) {
    Point point;
    std::string type;
    if (entry.is_object()) {
        for (auto& [key, value] : entry.items()) {
            if (key == "value") {
                point.Value = std::move(value);
                continue;
            }
            std::string* text = key == "name"      ? &point.Name
                                : key == "type"    ? &type
                                : key == "accType" ? &point.AccType
                                                   : nullptr;
            if (!text) return fail(ErrorKind::InvalidInput, "point '{}': unknown key '{}'", path, key);
            if (!value.is_string())
                return fail(ErrorKind::InvalidInput, "point '{}': '{}' must be a text", path, key);
            *text = value.get<std::string>();
        }
    } else {
        point.Value = std::move(entry);
    }
    point.Type = type.empty() ? InferType(point.Value) : type;
    point.Value = ValueForType(std::move(point.Value), point.Type);
    return point;
}

// The bare value when nothing else needs saying, so that saved plants stay as short as written ones.
Json EntryOf(const Point& point) {
    const bool type_implied = point.Type == InferType(point.Value);
    // An object value needs the record form, since ParsePoint would take its keys for record keys.
    // A 12.5 held as "int" needs it too: the bare 12.5 would read back as "double".
    if (point.Name.empty() && point.AccType.empty() && type_implied && !point.Value.is_object())
        return point.Value;
    Json entry = Json::object();
    entry["value"] = point.Value;
    if (!point.Name.empty()) entry["name"] = point.Name;
    if (!type_implied) entry["type"] = point.Type;
    if (!point.AccType.empty()) entry["accType"] = point.AccType;
    return entry;
}

std::string JsonText(const Json& json) {
    // Invalid UTF-8 is replaced, where dump would otherwise throw.
    return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace

std::string InferType(const Json& value) {
    if (value.is_null()) return "";
    if (value.is_string()) return "string";
    if (value.is_boolean()) return "bool";
    // Must come before is_number, which holds for floats as well.
    if (value.is_number_float()) return "double";
    if (value.is_number()) return "int";
    return "json";
}

Json ValueForType(Json value, std::string_view type) {
    if (type != "int" || !value.is_number_float()) return value;
    const double number = value.get<double>();
    constexpr double kLimit = 9.2e18;  // inside the range of int64_t
    // 12.0 becomes 12, while 12.5 stays a double even in an "int" point. The limit comes before
    // the cast because casting a double outside the range of int64_t is undefined behaviour.
    if (std::isfinite(number) && std::trunc(number) == number && std::fabs(number) < kLimit)
        return static_cast<int64_t>(number);
    return value;
}

Result<Plant> Plant::Parse(std::string_view text) {
    // Parsed into sorted maps: the insertion-ordered kind looks keys up one by one, which is quadratic
    // in the number of points.
    if (NestsDeeperThan(text))
        return fail(ErrorKind::InvalidInput, "nests deeper than {} levels", kMaxJsonNesting);
    nlohmann::json json;
    try {
        json = nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception& e) {
        return fail(ErrorKind::InvalidInput, "not JSON: {}", e.what());
    }
    if (!json.is_object()) return fail(ErrorKind::InvalidInput, "not a JSON object of path -> point");
    Plant plant;
    for (auto& [path, entry] : json.items()) {
        auto point = ParsePoint(path, Json(std::move(entry)));
        if (!point) return fail(point.error());
        // The sorted JSON map yields its paths in ascending order, so the end is the right hint
        // and spares a search per point.
        plant.points_.emplace_hint(plant.points_.end(), path, std::move(*point));
    }
    return plant;
}

Result<Plant> Plant::Load(const std::filesystem::path& file) {
    auto text = ReadTextFile(file);
    if (!text) return fail(text.error());
    auto plant = Parse(*text);
    if (!plant)
        return fail(ErrorKind::InvalidInput, "plant file '{}': {}", kodrun::Utf8Of(file), plant.error().text);
    return plant;
}

std::string Plant::Dump() const {
    std::string text = "{";
    const char* separator = "\n";
    for (const auto& [path, point] : points_) {
        text += separator;
        text += "  " + JsonText(Json(path)) + ": " + JsonText(EntryOf(point));
        separator = ",\n";
    }
    text += "\n}\n";
    return text;
}

Result<void> Plant::Write(const std::filesystem::path& file, const std::string& text) {
    auto temporary = file;
    temporary += ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << text;
        // Closed by hand so that a failed last flush shows in the stream state; the function then
        // returns before the rename and the old file stays.
        out.close();
        if (!out) return fail(ErrorKind::IO, "cannot write '{}'", kodrun::Utf8Of(temporary));
    }
    std::error_code error;
    std::filesystem::rename(temporary, file, error);
    if (error)
        return fail(ErrorKind::InvalidInput, "cannot replace '{}': {}", kodrun::Utf8Of(file),
                    SystemErrorText(error));
    return {};
}

const Point* Plant::Find(std::string_view path) const {
    const auto found = points_.find(path);
    return found == points_.end() ? nullptr : &found->second;
}

bool Plant::HasChildren(std::string_view path) const {
    if (path.empty()) return !points_.empty();
    // The colon keeps siblings out: for "A:B" the prefix is "A:B:", which "A:BC" lacks. Keys with
    // the prefix are neighbours, so looking at the first key not before it is enough.
    const std::string prefix = std::string(path) + ":";
    const auto next = points_.lower_bound(prefix);
    return next != points_.end() && next->first.starts_with(prefix);
}

bool Plant::Exists(std::string_view path) const {
    return path.empty() || Find(path) || HasChildren(path);
}

void Plant::VisitSubtree(std::string_view path,
                         const std::function<void(const std::string&, const Point&)>& visit) const {
    if (path.empty()) {
        for (const auto& [key, point] : points_) visit(key, point);
        return;
    }
    // The point itself sorts before its children; paths such as "A!x" may sort between the two.
    if (const auto self = points_.find(path); self != points_.end()) visit(self->first, self->second);
    const std::string prefix = std::string(path) + ":";
    for (auto at = points_.lower_bound(prefix); at != points_.end() && at->first.starts_with(prefix); ++at)
        visit(at->first, at->second);
}

// Replaces an existing point whole, name and access type included. ValueForType is not applied
// here, so the caller passes the value in its final form.
void Plant::Store(std::string path, Point point) {
    points_.insert_or_assign(std::move(path), std::move(point));
}

}  // namespace kodrun::dmssim
