// Object discovery: the "OBJECT" and "Vers_" points of every plant object, then the "Program" points.
#include <memory>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "dms/dms_data.hpp"
#include "dms/dms_path.hpp"
#include "dms/source_system.hpp"
#include "dms/value_text.hpp"

namespace kodrun::dms {
namespace {

constexpr std::string_view kTypePoint = "OBJECT";
constexpr std::string_view kVersionPoint = "Vers_";
// Evaluated by the DMS: the points of every object outside the "BMO" and "System" trees. "[\s\S]" and not
// ".", which stops at a line break: an object whose path holds one is read and refused by name instead
// of missing without a word.
constexpr const char* kObjectPointsPattern = R"(^(?!(BMO|System))[\s\S]*(:OBJECT|:{}))";
constexpr const char* kProgramPointsPattern = R"(^(?!(BMO|System))[\s\S]*:Program)";

std::string ObjectPathOf(const ResGet& point) {
    return std::string(dms_path::WithoutLastElements(point.Path, 1));
}

bool IsPointNamed(const ResGet& point, std::string_view name) {
    return dms_path::LastElement(point.Path) == name;
}

// The DMS's own type name when it gave one.
std::string TypeNameOf(const ResGet& point) {
    return point.Type.empty() ? AnyTypeName(point.Value) : point.Type;
}

std::string DisplayNameOf(const ResGet& type_point) {
    if (!type_point.ExtInfos.is_object()) return "";
    const auto name = type_point.ExtInfos.find("name");
    return name != type_point.ExtInfos.end() && name->is_string() ? name->get<std::string>() : "";
}

std::string WrongTypeText(const ResGet& point) {
    return fmt::format("wrong datatyp '{}' not in path '{}' must be string", TypeNameOf(point), point.Path);
}

std::string MissingPointText(std::string_view point_name, const std::string& object_path) {
    return fmt::format("datapoint '{}' not found in path '{}'", point_name, object_path);
}

}  // namespace

Result<DMSObjects> SourceSystemHandler::GetOBJECTs(const catalogue::PLCLibs& catalogue,
                                                   const std::string& value_pattern, int /*count*/,
                                                   const std::vector<catalogue::Application>& applications) {
    bool path_too_short = false;
    DMSObjects objects;
    for (const catalogue::Application& application : applications) {
        if (auto read =
                ReadApplicationObjects(catalogue, value_pattern, application, objects, path_too_short);
            !read) {
            return fail(read.error());
        }
    }
    // One program query covers every application: its path is the whole DMS tree.
    if (!applications.empty()) {
        if (auto programs = ReadPrograms(objects); !programs) {
            progress_.LogInfo(fmt::format("programs not read: {}", programs.error().text));
        }
    }
    if (path_too_short) return fail(ErrorKind::InvalidInput, "one or more paths are too short");
    return objects;
}

Result<void> SourceSystemHandler::ReadApplicationObjects(const catalogue::PLCLibs& catalogue,
                                                         const std::string& value_pattern,
                                                         const catalogue::Application& application,
                                                         DMSObjects& objects, bool& path_too_short) {
    const std::string base_path = application.Delimiter + application.Name;
    ReqGet read;
    read.Path = base_path;
    read.ShowExtInfos = Any::array({"name"});
    read.Query.emplace();
    read.Query->MaxDepth = 0;
    read.Query->RegExPath = fmt::format(kObjectPointsPattern, kVersionPoint);
    read.Query->RegExValue = value_pattern;
    auto response = DMSGetRequest(std::move(read), 0);
    if (!response) {
        return fail(response.error().kind, "dms datapoint:{} not found message:{}", base_path,
                    response.error().text);
    }

    // The pattern also lets through points that merely contain the names ("…:Vers_Old"); leaving them
    // out keeps each object's two points next to each other.
    std::vector<const ResGet*> points;
    points.reserve(response->Get.size());
    for (const ResGet& point : response->Get) {
        if (IsPointNamed(point, kTypePoint) || IsPointNamed(point, kVersionPoint)) points.push_back(&point);
    }

    // The DMS sorts by path, so an object's "OBJECT" point is directly followed by its "Vers_" point. A
    // point without its partner is reported and skipped alone, so that the objects after it still pair.
    std::set<std::string> undeclared_types;
    for (size_t i = 0; i < points.size();) {
        const ResGet& first = *points[i];
        const std::string object_path = ObjectPathOf(first);
        if (IsPointNamed(first, kVersionPoint)) {
            progress_.UpdateWarning(kGetObjectsStep, MissingPointText(kTypePoint, object_path));
            ++i;
            continue;
        }
        const bool paired = i + 1 < points.size() && IsPointNamed(*points[i + 1], kVersionPoint) &&
                            ObjectPathOf(*points[i + 1]) == object_path;
        if (!paired) {
            progress_.UpdateWarning(kGetObjectsStep, MissingPointText(kVersionPoint, object_path));
            ++i;
            continue;
        }
        auto added = AddDiscoveredObject(first, *points[i + 1], application, catalogue, objects,
                                         undeclared_types, path_too_short);
        if (!added) return fail(added.error());
        i += 2;
    }
    return {};
}

Result<void> SourceSystemHandler::AddDiscoveredObject(const ResGet& type_point, const ResGet& version_point,
                                                      const catalogue::Application& application,
                                                      const catalogue::PLCLibs& catalogue,
                                                      DMSObjects& objects,
                                                      std::set<std::string>& undeclared_types,
                                                      bool& path_too_short) {
    const std::string object_path = ObjectPathOf(type_point);
    if (!type_point.Value.is_string()) return fail(Error::Of(ErrorKind::Remote, WrongTypeText(type_point)));
    // Object names become PLC names made of the path below the application and one more element.
    if (dms_path::CountColons(object_path) < 2) {
        progress_.UpdateError(
            kGetObjectsStep, fmt::format("path '{}' is to short has to be in one more subpath", object_path));
        path_too_short = true;
    }
    if (!version_point.Value.is_string()) {
        progress_.UpdateWarning(kGetObjectsStep, WrongTypeText(version_point));
        return {};
    }
    const std::string& type = type_point.Value.get_ref<const std::string&>();
    const std::string& version = version_point.Value.get_ref<const std::string&>();
    if (!catalogue.HasVersion(version)) {
        progress_.UpdateWarning(
            kGetObjectsStep, fmt::format("library version '{}' not found path: '{}'", version, object_path));
        return {};
    }
    if (!catalogue.Find(version, type)) {
        if (undeclared_types.insert(type).second) {
            progress_.LogInfo(fmt::format("no config file found for OBJECT '{}'", type));
        }
        return {};
    }
    auto object = std::make_shared<DMSObject>();
    object->PLCName = application.Name;
    object->Delimiter = application.Delimiter;
    object->Name = type;
    object->Path = object_path;
    object->Description = DisplayNameOf(type_point);
    object->Version = version;
    objects.Append(std::move(object));
    return {};
}

Result<void> SourceSystemHandler::ReadPrograms(DMSObjects& objects) {
    ReqGet read;
    read.Query.emplace();
    read.Query->MaxDepth = 0;
    read.Query->RegExPath = kProgramPointsPattern;
    auto response = DMSGetRequest(std::move(read), 0);
    if (!response) return fail(response.error());
    for (ResGet& point : response->Get) {
        if (point.Value.is_null()) continue;
        DMSData answer;
        answer.Response = std::move(point);
        // Program points of objects this PLC does not use are expected; a bad one of an object it uses
        // would otherwise only show later as a missing program.
        if (auto added = objects.AddProgram(answer);
            !added && objects.GetObject(dms_path::WithoutLastElements(answer.GetPath(), 1))) {
            progress_.UpdateWarning(kGetObjectsStep, added.error().text);
        }
    }
    return {};
}

}  // namespace kodrun::dms
