#pragma once
// The plant the stand-in serves: a flat, path-sorted map of data points. Inner nodes of the tree are
// implicit: a path exists when a point is stored under it or below it.
//
// File form: one JSON object, path -> point. A point is either a record
//   {"value": <any JSON>, "name": "display name", "type": "int", "accType": "int"}
// (every key optional) or, shorter, the bare value itself: "PLC1:Area:Pump:Vers_": "1.0.0". A value
// that is itself a JSON object must use the record form.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "common/result.hpp"
#include "dms/dms_messages.hpp"

namespace kodrun::dmssim {

using Json = dms::Any;

struct Point {
    Json Value;
    // Extra information "name": the display name (of an "OBJECT" point, the object's).
    std::string Name;
    // DMS type: "string", "int", "double", "bool", "json"; empty for a point without value.
    std::string Type;
    // Extra information "accType"; the type when empty.
    std::string AccType;

    const std::string& AccessType() const { return AccType.empty() ? Type : AccType; }
};

// The type a value gets when none is given.
std::string InferType(const Json& value);

// Stores the value under the type: an "int" point holds integral numbers as integers, so that the file
// shows 12 rather than 12.0 (values arriving in requests are doubles). Other values stay as they are.
Json ValueForType(Json value, std::string_view type);

class Plant {
  public:
    using Points = std::map<std::string, Point, std::less<>>;

    static Result<Plant> Parse(std::string_view text);
    static Result<Plant> Load(const std::filesystem::path& file);

    // The file form, one point per line, in path order.
    std::string Dump() const;
    // Replaces the file through a temporary beside it, so that a reader never sees half a plant.
    static Result<void> Write(const std::filesystem::path& file, const std::string& text);

    const Point* Find(std::string_view path) const;
    // Some point is stored below the path (not at it).
    bool HasChildren(std::string_view path) const;
    // The path is the root (empty), a stored point or an inner node.
    bool Exists(std::string_view path) const;
    // Calls visit for the points at and below the path, in path order; the empty path selects all.
    void VisitSubtree(std::string_view path,
                      const std::function<void(const std::string&, const Point&)>& visit) const;
    void Store(std::string path, Point point);

    size_t Size() const { return points_.size(); }

  private:
    Points points_;
};

}  // namespace kodrun::dmssim
