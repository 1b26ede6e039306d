#pragma once
// Finds the object a DMS path lies in without scanning every object: objects are indexed by their path
// below the application element, and a path is looked up by its own prefixes.
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "dms/dms_object.hpp"

namespace kodrun::dms {

class ObjectLocator {
  public:
    // Indexes the objects as they are now; the map must outlive the locator.
    explicit ObjectLocator(const DMSObjects& objects);

    bool Empty() const { return by_rest_.empty(); }

    // The object the path lies in, by the rule of DMSObjectList::GetObjectByPath; among nested objects
    // the innermost one, among objects of the same path the first in map order. None when no object
    // holds the path.
    const DMSObject* Find(std::string_view path) const;

  private:
    // Object path without its application element → the objects of that path, in map order.
    std::unordered_map<std::string, std::vector<const DMSObject*>> by_rest_;
};

// The rule of GetObjectByPath for one object: its path below the application element, followed by ":",
// begins the given path, whose own application element is set aside when it begins with the object's
// application name.
bool PathLiesIn(const DMSObject& object, std::string_view path);

}  // namespace kodrun::dms
