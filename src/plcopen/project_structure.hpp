#pragma once
// The tree of the CODESYS project as the importer shows it: objects (with their object ids) and
// folders. Elements that CODESYS shows as objects produce their object with GetObject(); a
// structure is created from such a source and merged with another structure by name.
#include <concepts>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.hpp"
#include "plcopen/owned_list.hpp"

namespace kodrun::plcopen {

// Fixed names in the project tree.
inline constexpr std::string_view kProductFolder = "Norvik";
inline constexpr std::string_view kProgramsFolder = "Programs";
inline constexpr std::string_view kFunctionsFolder = "Functions";
inline constexpr std::string_view kFunctionBlocksFolder = "Function_Blocks";
inline constexpr std::string_view kGlobalListsFolder = "BML";
inline constexpr std::string_view kLibraryManagerObject = "Bibliotheksverwalter";
inline constexpr std::string_view kProjectInformationObject = "Projektinformationen";
// Library projects only.
inline constexpr std::string_view kEnumsFolder = "Enums";
inline constexpr std::string_view kStructsFolder = "Structs";
inline constexpr std::string_view kGlobalsFolder = "Globals";

struct Folder;
struct Object;
class ObjectIdSource;

// Anything that can stand in the project tree.
template <typename T>
concept GetObjects = requires(const T& source) {
    { source.GetObject() } -> std::same_as<std::optional<Object>>;
};

// Library projects lay their tree out differently.
template <typename T>
concept GetLibraryObjects = requires(const T& source) {
    { source.GetObjectForLibrary() } -> std::same_as<std::optional<Object>>;
};

struct Object {
    std::string Name;
    std::string ObjectId;
    // An entry is absent where an element without extension data stands (written as nothing).
    List<std::optional<Object>> objects;
    List<Folder> folders;

    Result<void> AddUUID();
    Folder& AddNewFolder(std::string_view name);
    Object& AddNewObject(std::string_view name, std::string_view id);
    Folder& AddFolderToObject(const Folder& folder);
    Object& AddObjectToObject(const Object& object);
    template <GetObjects Source>
    void AddGetObject(const Source& source) {
        objects.push_back(source.GetObject());
    }

    // Depth first: child objects (each, then below it), then the folders.
    Object* GetObject(std::string_view name);
    const Object* GetObject(std::string_view name) const;
    // Depth first: folders (each, then below it), then below the child objects.
    Folder* GetFolder(std::string_view name);
    const Folder* GetFolder(std::string_view name) const;

    // Children of the other merged by name into this one's; names and ids here are kept.
    void AddNewInformation(const Object& other);
};

struct Folder {
    std::string Name;
    List<std::optional<Object>> objects;
    List<Folder> folders;

    Folder& AddNewFolder(std::string_view name);
    Object& AddNewObject(std::string_view name, std::string_view id);
    Folder& AddFolderToFolder(const Folder& folder);
    Object& AddObjectToFolder(const Object& object);
    template <GetObjects Source>
    void AddGetObject(const Source& source) {
        objects.push_back(source.GetObject());
    }

    Object* GetObject(std::string_view name);
    const Object* GetObject(std::string_view name) const;
    Folder* GetFolder(std::string_view name);
    const Folder* GetFolder(std::string_view name) const;

    void AddNewInformation(const Folder& other);
};

// A tree node with its name (and an object's id), nothing else set.
Object MakeObject(std::string_view name, std::string_view id);
Folder MakeFolder(std::string_view name);

struct ProjectStructure {
    List<std::optional<Object>> objects;
    List<Folder> folders;

    Folder& AddFolder(std::string_view name);
    Object& AddObject(std::string_view name, std::string_view id);
    template <GetObjects Source>
    void AddGetObject(const Source& source) {
        objects.push_back(source.GetObject());
    }

    // Adds the source's object (or, for a nameless one, its children and folders) and, on the first
    // round, the project information object with a new id.
    template <GetObjects Source>
    Result<void> Create(const Source& source, bool first) {
        return CreateFromObject(source.GetObject(), first);
    }
    template <GetLibraryObjects Source>
    Result<void> CreateLibrary(const Source& source, bool first) {
        return CreateFromObject(source.GetObjectForLibrary(), first);
    }
    Result<void> CreateFromObject(const std::optional<Object>& object, bool first);
    // The same with the project information's id from the source.
    Result<void> CreateFromObject(const std::optional<Object>& object, bool first, ObjectIdSource& ids);

    // Searches below the top-level objects only.
    Object* GetObject(std::string_view name);
    const Object* GetObject(std::string_view name) const;
    // Top-level folders and below them, then below the top-level objects.
    Folder* GetFolder(std::string_view name);
    const Folder* GetFolder(std::string_view name) const;

    // Each top-level object and folder of the other merges into the element of its name found
    // anywhere here, or is appended at the top level.
    void AddNewStructInfo(const ProjectStructure& other);
};

}  // namespace kodrun::plcopen
