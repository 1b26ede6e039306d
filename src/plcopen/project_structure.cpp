// Building, searching and merging the project tree. Objects and folders share their shape (child
// objects, then folders), so the searches and merges are written once for both.
#include "plcopen/project_structure.hpp"

#include "plcopen/object_ids.hpp"
#include "plcopen/record_of.hpp"
#include "plcopen/vendor_data.hpp"

namespace kodrun::plcopen {

// Nodes of the project tree are made here, found by name and merged by name. Object and Folder
// forward their searches and merges to shared recursive templates, while ProjectStructure has its
// own top-level searches that then go down through the nodes' GetObject and GetFolder.
// CreateFromObject fills a structure from one source object, and AddNewStructInfo joins a second
// structure to it, using the structure-wide search at the top and level-by-level matching below.
// Names are the only key, so the first hit in search order decides where news lands.
Object MakeObject(std::string_view name, std::string_view id) {
    Object object;
    object.Name = std::string(name);
    object.ObjectId = std::string(id);
    return object;
}

Folder MakeFolder(std::string_view name) {
    Folder folder;
    folder.Name = std::string(name);
    return folder;
}

namespace {

// The searches answer const nodes below a const node.
template <typename Node>
ConstLike<Node, Object>* FindObjectBelow(Node& node, std::string_view name);
template <typename Node>
ConstLike<Node, Folder>* FindFolderBelow(Node& node, std::string_view name);

// Child objects in order, each matched and then searched below; then the folders likewise.
template <typename Node>
ConstLike<Node, Object>* FindObjectBelow(Node& node, std::string_view name) {
    for (auto& child : node.objects) {
        // An absent entry has no name and no children, so it is stepped over and the search goes
        // on with its siblings.
        if (!child) continue;
        // A match is returned before its children are visited. For children A (containing X) and
        // X, a search for X gives the one inside A, because A's subtree is finished before the
        // next sibling is tested.
        if (child->Name == name) return &*child;
        if (auto* found = FindObjectBelow(*child, name)) return found;
    }
    for (auto& folder : node.folders) {
        // Only the folder's contents are searched; its own name is not compared, as the result
        // must be an object.
        if (auto* found = FindObjectBelow(folder, name)) return found;
    }
    return nullptr;
}

// Folders in order, each matched and then searched below; then below the child objects.
template <typename Node>
ConstLike<Node, Folder>* FindFolderBelow(Node& node, std::string_view name) {
    // The order is the reverse of FindObjectBelow: a folder reachable through folders wins over
    // one of the same name inside a child object.
    for (auto& folder : node.folders) {
        if (folder.Name == name) return &folder;
        if (auto* found = FindFolderBelow(folder, name)) return found;
    }
    for (auto& child : node.objects) {
        if (!child) continue;
        // The child's own name does not matter here; it is only a way to deeper folders.
        if (auto* found = FindFolderBelow(*child, name)) return found;
    }
    return nullptr;
}

// The top level of a structure: its objects matched and searched below; folders are not searched.
template <Of<ProjectStructure> Structure>
ConstLike<Structure, Object>* FindObjectInStructure(Structure& structure, std::string_view name) {
    // An object that sits in a top-level folder is not found, though one in a folder inside a
    // top-level object is, since Object::GetObject searches its folders too.
    for (auto& object : structure.objects) {
        if (!object) continue;
        if (object->Name == name) return &*object;
        if (auto* found = object->GetObject(name)) return found;
    }
    return nullptr;
}

// Top-level folders matched and searched below, then below the top-level objects.
template <Of<ProjectStructure> Structure>
ConstLike<Structure, Folder>* FindFolderInStructure(Structure& structure, std::string_view name) {
    for (auto& folder : structure.folders) {
        if (folder.Name == name) return &folder;
        // Folder::GetFolder also looks into the objects of that folder, so the whole subtree is
        // covered before the next top-level folder.
        if (auto* found = folder.GetFolder(name)) return found;
    }
    for (auto& object : structure.objects) {
        if (!object) continue;
        if (auto* found = object->GetFolder(name)) return found;
    }
    return nullptr;
}

// The direct child object of the name; the scan ends at the first absent entry.
template <typename Node>
Object* DirectChildObject(Node& node, std::string_view name) {
    for (std::optional<Object>& child : node.objects) {
        if (!child) return nullptr;
        if (child->Name == name) return &*child;
    }
    return nullptr;
}

// Looks at one level only, so that a merge joins folders at the same place in both trees and not a
// namesake further down.
template <typename Node>
Folder* DirectChildFolder(Node& node, std::string_view name) {
    for (Folder& folder : node.folders) {
        if (folder.Name == name) return &folder;
    }
    return nullptr;
}

// The other's children merged by name into this node, recursively; new ones appended. The other's
// objects are taken until its first absent entry.
template <typename Node>
void MergeChildren(Node& node, const Node& other) {
    for (const std::optional<Object>& child : other.objects) {
        if (!child) break;
        if (Object* existing = DirectChildObject(node, child->Name)) {
            // Only the children are merged; the existing node keeps its name and object id.
            // Merging A(y) and B(z) into a node with A(x) gives A(x, y) and B(z).
            MergeChildren(*existing, *child);
        } else {
            // The copy brings its whole subtree, so no descent is needed. It is visible to the
            // next lookup, so a later child of the same name merges into it.
            node.objects.push_back(child);
        }
    }
    for (const Folder& folder : other.folders) {
        if (Folder* existing = DirectChildFolder(node, folder.Name)) {
            MergeChildren(*existing, folder);
        } else {
            node.folders.push_back(folder);
        }
    }
}

}  // namespace

// The id is random and replaces an earlier one. It is stored only once it has been made, so a
// failure leaves the old id in place.
Result<void> Object::AddUUID() {
    Result<std::string> id = NewObjectId();
    if (!id) return tl::unexpected(id.error());
    ObjectId = std::move(*id);
    return {};
}

Folder& Object::AddNewFolder(std::string_view name) {
    return folders.push_back(MakeFolder(name));
}
// The list entry is an optional that was just filled, so it can be dereferenced. List keeps each
// element on the heap, so the returned reference stays valid while more objects are appended.
Object& Object::AddNewObject(std::string_view name, std::string_view id) {
    return *objects.push_back(MakeObject(name, id));
}
// Takes a deep copy: later changes go through the returned reference, not through the argument.
Folder& Object::AddFolderToObject(const Folder& folder) {
    return folders.push_back(folder);
}
Object& Object::AddObjectToObject(const Object& object) {
    return *objects.push_back(object);
}
// Searches below this object only; the object itself is not a candidate, even if it has the name.
Object* Object::GetObject(std::string_view name) {
    return FindObjectBelow(*this, name);
}
const Object* Object::GetObject(std::string_view name) const {
    return FindObjectBelow(*this, name);
}
Folder* Object::GetFolder(std::string_view name) {
    return FindFolderBelow(*this, name);
}
const Folder* Object::GetFolder(std::string_view name) const {
    return FindFolderBelow(*this, name);
}
void Object::AddNewInformation(const Object& other) {
    MergeChildren(*this, other);
}

Folder& Folder::AddNewFolder(std::string_view name) {
    return folders.push_back(MakeFolder(name));
}
Object& Folder::AddNewObject(std::string_view name, std::string_view id) {
    return *objects.push_back(MakeObject(name, id));
}
Folder& Folder::AddFolderToFolder(const Folder& folder) {
    return folders.push_back(folder);
}
Object& Folder::AddObjectToFolder(const Object& object) {
    return *objects.push_back(object);
}
Object* Folder::GetObject(std::string_view name) {
    return FindObjectBelow(*this, name);
}
const Object* Folder::GetObject(std::string_view name) const {
    return FindObjectBelow(*this, name);
}
Folder* Folder::GetFolder(std::string_view name) {
    return FindFolderBelow(*this, name);
}
const Folder* Folder::GetFolder(std::string_view name) const {
    return FindFolderBelow(*this, name);
}
// The caller has already matched the two folders; their names are not compared here.
void Folder::AddNewInformation(const Folder& other) {
    MergeChildren(*this, other);
}

Folder& ProjectStructure::AddFolder(std::string_view name) {
    return folders.push_back(MakeFolder(name));
}

Object& ProjectStructure::AddObject(std::string_view name, std::string_view id) {
    return *objects.push_back(MakeObject(name, id));
}

// The project information object gets a random id this way, so it differs between runs; pass a
// name-based source for a repeatable one.
Result<void> ProjectStructure::CreateFromObject(const std::optional<Object>& object, bool first) {
    return CreateFromObject(object, first, RandomIds());
}

Result<void> ProjectStructure::CreateFromObject(const std::optional<Object>& object, bool first,
                                                ObjectIdSource& ids) {
    // A source that shows no object (a resource without extension data) adds nothing.
    if (object) {
        // A name or an id alone is enough for the object to become a node of its own; only one
        // with neither is treated as a mere container.
        if (!object->Name.empty() || !object->ObjectId.empty()) {
            objects.push_back(object);
        } else {
            // These assignments replace both lists, so entries from earlier calls are gone
            // afterwards.
            objects = object->objects;
            folders = object->folders;
        }
    }
    // This has to follow the step above, whose assignment would otherwise drop the project
    // information object. If no id can be made, the source's object has already been added and
    // stays.
    if (first) {
        Result<std::string> id = ids.NewId(kProjectInformationObject);
        if (!id) return tl::unexpected(id.error());
        AddObject(kProjectInformationObject, *id);
    }
    return {};
}

Object* ProjectStructure::GetObject(std::string_view name) {
    return FindObjectInStructure(*this, name);
}
const Object* ProjectStructure::GetObject(std::string_view name) const {
    return FindObjectInStructure(*this, name);
}

Folder* ProjectStructure::GetFolder(std::string_view name) {
    return FindFolderInStructure(*this, name);
}
const Folder* ProjectStructure::GetFolder(std::string_view name) const {
    return FindFolderInStructure(*this, name);
}

void ProjectStructure::AddNewStructInfo(const ProjectStructure& other) {
    for (const std::optional<Object>& object : other.objects) {
        if (!object) continue;
        // The match may lie deep in the tree: an incoming top-level object can merge into one
        // nested below another object here.
        if (Object* existing = GetObject(object->Name)) {
            existing->AddNewInformation(*object);
        } else {
            objects.push_back(object);
        }
    }
    for (const Folder& folder : other.folders) {
        // Folders come after the objects, so a folder can also match one that arrived inside an
        // object just appended. If Programs exists only below an object here, an incoming
        // top-level Programs merges into that one.
        if (Folder* existing = GetFolder(folder.Name)) {
            existing->AddNewInformation(folder);
        } else {
            folders.push_back(folder);
        }
    }
}

}  // namespace kodrun::plcopen
