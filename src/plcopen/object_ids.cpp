#include "plcopen/object_ids.hpp"

#include "plcopen/vendor_data.hpp"

namespace kodrun::plcopen {
namespace {

// The namespace of every name-based id this service makes; a fixed value, never to be changed, or
// every element of every project gets a new id.
constexpr UUIDBytes kObjectIdRoot = {0x3c, 0x6e, 0x1b, 0x52, 0x8f, 0x0d, 0x4a, 0x91,
                                     0xb7, 0x25, 0x6e, 0xd4, 0x09, 0xa3, 0x5f, 0x17};

}  // namespace

Result<std::string> RandomObjectIds::NewId(std::string_view) {
    return NewObjectId();
}

ObjectIdSource& RandomIds() {
    static RandomObjectIds source;
    return source;
}

NameBasedObjectIds::NameBasedObjectIds(std::string_view project_name, std::string_view document_name) {
    std::string name(project_name);
    name += '/';
    name += document_name;
    namespace_ = NameBasedUUID(kObjectIdRoot, name);
}

Result<std::string> NameBasedObjectIds::NewId(std::string_view path) {
    auto [entry, first] = seen_.try_emplace(std::string(path), 0);
    std::string name(path);
    if (!first) name += "#" + std::to_string(++entry->second);
    return FormatUUID(NameBasedUUID(namespace_, name));
}

}  // namespace kodrun::plcopen
