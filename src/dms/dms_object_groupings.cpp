// Groupings of the object map. Each grouping holds the very object records of its source.
#include <set>

#include "dms/dms_object.hpp"
#include "dms/dms_path.hpp"

namespace kodrun::dms {

Result<DMSObjects> DMSObjects::GetObjectsByPath() const {
    DMSObjects by_path;
    for (const auto& [key, list] : Items) {
        // Append puts objects of equal path into one list, so a second entry already means a
        // duplicate. The check runs before anything of this list is copied.
        if (list.Objects.size() > 1)
            return fail(ErrorKind::InvalidInput, "error path '{}'exists multiple times",
                        list.Objects.front()->Path);
        for (const DMSObjectPtr& object : list.Objects) {
            // Looking up with [] creates an empty list for a path not seen yet, so a list with
            // content can only come from an earlier key.
            DMSObjectList& target = by_path.Items[object->Path];
            // Two keys may hold objects of one path.
            if (!target.Objects.empty())
                return fail(ErrorKind::InvalidInput, "error path '{}'exists multiple times", object->Path);
            target.Objects.push_back(object);
        }
    }
    return by_path;
}

Result<DMSObjects> DMSObjects::GetObjectsByProgram() const {
    DMSObjects by_program;
    for (const auto& [key, list] : Items) {
        for (const DMSObjectPtr& object : list.Objects) {
            // A missing program and an empty one give different messages. The first such object
            // ends the grouping, and what was grouped so far is dropped.
            if (!object->Program)
                return fail(ErrorKind::InvalidInput, "object '{}' missing datapoint 'Program'", object->Path);
            if (object->Program->empty())
                return fail(ErrorKind::InvalidInput, "object '{}:Program' empty string", object->Path);
            by_program.Items[*object->Program].Objects.push_back(object);
        }
    }
    return by_program;
}

DMSObjects DMSObjects::GetObjectsByName() const {
    DMSObjects by_name;
    for (const auto& [key, list] : Items) {
        for (const DMSObjectPtr& object : list.Objects) {
            // Only the presence of a program counts here: an object with an empty program text is
            // kept, while GetObjectsByProgram fails on it.
            if (object->Program) by_name.Items[object->Name].Objects.push_back(object);
        }
    }
    return by_name;
}

DMSObjects DMSObjects::GetObjectsByPLCName(const std::string& name) const {
    DMSObjects of_application;
    for (const auto& [key, list] : Items) {
        for (const DMSObjectPtr& object : list.Objects) {
            // The key is created on the first match only, so an application without objects gives
            // an empty map, not a key with an empty list.
            if (object->PLCName == name) of_application.Items[name].Objects.push_back(object);
        }
    }
    return of_application;
}

DMSObjects DMSObjects::GetObjectsGlobalPrefix() const {
    DMSObjects by_prefix;
    for (const auto& [key, list] : Items) {
        for (const DMSObjectPtr& object : list.Objects) {
            const std::string below = object->PathBelowApplication();
            // Objects at "Area:Boiler" and "Area:Pump" below their application both go under
            // "Area".
            by_prefix.Items[std::string(dms_path::FirstElement(below))].Objects.push_back(object);
        }
    }
    return by_prefix;
}

std::vector<std::string> DMSObjects::GetSliceOfProgram() const {
    std::set<std::string> programs;
    for (const auto& [key, list] : Items) {
        for (const DMSObjectPtr& object : list.Objects) {
            if (object->Program && !object->Program->empty()) programs.insert(*object->Program);
        }
    }
    return {programs.begin(), programs.end()};
}

std::vector<std::string> DMSObjects::GetUsedLibVersions() const {
    std::vector<std::string> versions;
    std::set<std::string> seen;
    for (const auto& [key, list] : Items) {
        for (const DMSObjectPtr& object : list.Objects) {
            // The insert reports true only for a version not seen before. Versions met as 1.0.5,
            // 1.0.4, 1.0.5 give 1.0.5, 1.0.4, unsorted.
            if (object->Version && seen.insert(*object->Version).second) versions.push_back(*object->Version);
        }
    }
    return versions;
}

}  // namespace kodrun::dms
