#include "dms/object_locator.hpp"

#include "dms/dms_path.hpp"

namespace kodrun::dms {

bool PathLiesIn(const DMSObject& object, std::string_view path) {
    std::string_view rest = path;
    if (dms_path::FirstElement(path).substr(0, object.PLCName.size()) == object.PLCName) {
        rest = dms_path::WithoutFirstElement(path);
    }
    const std::string_view object_rest = dms_path::WithoutFirstElement(object.Path);
    return rest.size() > object_rest.size() && rest.substr(0, object_rest.size()) == object_rest &&
           rest[object_rest.size()] == ':';
}

ObjectLocator::ObjectLocator(const DMSObjects& objects) {
    for (const auto& [key, list] : objects.Items) {
        for (const DMSObjectPtr& object : list.Objects) {
            by_rest_[std::string(dms_path::WithoutFirstElement(object->Path))].push_back(object.get());
        }
    }
}

const DMSObject* ObjectLocator::Find(std::string_view path) const {
    // An object's path below its application is a prefix of the path itself or of the path without its
    // application element, ending where an element ends. Longer prefixes are tried first so that the
    // innermost object wins.
    const DMSObject* best = nullptr;
    size_t best_length = 0;
    for (const std::string_view candidate : {path, dms_path::WithoutFirstElement(path)}) {
        for (size_t end = candidate.rfind(':'); end != std::string_view::npos && end > 0;
             end = candidate.rfind(':', end - 1)) {
            if (end <= best_length) break;
            const auto found = by_rest_.find(std::string(candidate.substr(0, end)));
            if (found == by_rest_.end()) continue;
            for (const DMSObject* object : found->second) {
                if (PathLiesIn(*object, path)) {
                    best = object;
                    best_length = end;
                    break;
                }
            }
            if (best_length == end) break;
        }
    }
    return best;
}

}  // namespace kodrun::dms
