// The project-tree object of each element that CODESYS shows as an object. An element's id is the
// first object id in its extension data.
#include <map>

#include "plcopen/plcopen_xml.hpp"

namespace kodrun::plcopen {
namespace {

// Compared with `pouType` letter for letter; a pou of any other type is filed in no folder.
constexpr std::string_view kProgram = "program";
constexpr std::string_view kFunction = "function";
constexpr std::string_view kFunctionBlock = "functionBlock";

// Gives an empty id instead of failing when there is no extension data, for elements that must
// appear in the tree anyway.
std::string IdOf(const std::optional<AddData>& add_data) {
    return add_data ? add_data->FirstObjectId() : "";
}

// Folders made on first use of a folder tag, in that order, below a fixed set of folders.
class TaggedFolders {
  public:
    explicit TaggedFolders(std::initializer_list<std::string_view> fixed) {
        for (std::string_view name : fixed) fixed_.push_back(MakeFolder(name));
    }

    // Found by a linear search over the names. A name missing from the constructor's list is not
    // an error: its folder is added behind the other fixed ones.
    Folder& Fixed(std::string_view name) {
        for (Folder& folder : fixed_) {
            if (folder.Name == name) return folder;
        }
        return fixed_.push_back(MakeFolder(name));
    }

    // The tag's folder when tagged, else the fixed folder.
    Folder& For(const std::optional<std::string>& tag, std::string_view fallback) {
        // Only a missing tag selects the fallback; a tag that is present but empty still counts as
        // a tag.
        if (!tag) return Fixed(fallback);
        // The tag is looked up among the tag folders only, not among the fixed ones.
        auto found = index_.find(*tag);
        if (found != index_.end()) return tagged_[found->second];
        // The position is recorded before the folder is appended, so the size is still the new
        // folder's index: the first tag gets 0, the second 1. Swapping the two lines would make
        // every entry point one too far.
        index_.emplace(*tag, tagged_.size());
        return tagged_.push_back(MakeFolder(*tag));
    }

    // Fixed folders first, then the tag folders.
    void MoveInto(List<Folder>& folders) {
        // Folders are moved out, not copied, so call this once, after the last object has been
        // filed. Fixed folders are handed over even when nothing was filed in them.
        for (Folder& folder : fixed_) folders.push_back(std::move(folder));
        for (Folder& folder : tagged_) folders.push_back(std::move(folder));
    }

  private:
    List<Folder> fixed_;
    List<Folder> tagged_;
    std::map<std::string, size_t> index_;
};

// Functions and function blocks go to their tag folder; programs always to "Programs".
void FilePouPayload(const Pou& pou, TaggedFolders& folders) {
    if (pou.pouType == kFunction) {
        folders.For(pou.FolderTag, kFunctionsFolder).objects.push_back(pou.GetObject());
    } else if (pou.pouType == kFunctionBlock) {
        folders.For(pou.FolderTag, kFunctionBlocksFolder).objects.push_back(pou.GetObject());
    } else if (pou.pouType == kProgram) {
        folders.Fixed(kProgramsFolder).objects.push_back(pou.GetObject());
    }
}

}  // namespace

// The object is produced even without extension data, then with an empty id.
std::optional<Object> Libraries::GetObject() const {
    return MakeObject(kLibraryManagerObject, IdOf(addData));
}

// Without extension data there is no id to show, so the result is empty and the pou's methods are
// dropped with it. Methods are read from the extension data and become children of the pou's
// object.
std::optional<Object> Pou::GetObject() const {
    if (!addData) return std::nullopt;
    Object object = MakeObject(name, addData->FirstObjectId());
    for (const Method* method : addData->Payloads<Method>()) object.objects.push_back(method->GetObject());
    return object;
}

// Follows the same rule as a pou: no extension data, no object. The variables come from the list
// itself, and each one decides by its own extension data whether it yields an object.
std::optional<Object> GlobalVars::GetObject() const {
    if (!addData) return std::nullopt;
    Object object = MakeObject(name, addData->FirstObjectId());
    for (const Variable& variable : variables) object.objects.push_back(variable.GetObject());
    return object;
}

std::optional<Object> Variable::GetObject() const {
    if (!addData) return std::nullopt;
    return MakeObject(name, addData->FirstObjectId());
}

// The extension data of a task is not optional, so a task yields an object in every case.
std::optional<Object> Task::GetObject() const {
    return MakeObject(name, addData.FirstObjectId());
}

// Unlike a pou, a data type without extension data still yields an object, with an empty id.
std::optional<Object> DataType::GetObject() const {
    return MakeObject(name, IdOf(addData));
}

// The id is a field of the method itself, so no extension data is consulted.
std::optional<Object> Method::GetObject() const {
    return MakeObject(name, ObjectId);
}

std::optional<Object> TypeInterface::GetObject() const {
    return MakeObject(name, ObjectId);
}

std::optional<Object> Configuration::GetObject() const {
    Object object = MakeObject(name, addData.FirstObjectId());
    for (const Resource& resource : resources) object.objects.push_back(resource.GetObject());
    return object;
}

// Builds the tree of one application: libraries and tasks hang directly below the resource object,
// while pous and global lists are grouped in folders below the product folder. Folder tags are not
// consulted here.
std::optional<Object> Resource::GetObject() const {
    if (!addData) return std::nullopt;
    Object object = MakeObject(name, addData->FirstObjectId());
    Folder programs = MakeFolder(kProgramsFolder);
    Folder functions = MakeFolder(kFunctionsFolder);
    Folder function_blocks = MakeFolder(kFunctionBlocksFolder);
    // One pass over the entries sorts pous into three local folders, which keeps the folder order
    // independent of the order of the entries.
    for (const Data& entry : addData->data) {
        if (const auto* pou = entry.PayloadAs<Pou>()) {
            if (pou->pouType == kProgram) programs.objects.push_back(pou->GetObject());
            if (pou->pouType == kFunction) functions.objects.push_back(pou->GetObject());
            if (pou->pouType == kFunctionBlock) function_blocks.objects.push_back(pou->GetObject());
        }
        if (const auto* libraries = entry.PayloadAs<Libraries>())
            object.objects.push_back(libraries->GetObject());
    }
    Folder product = MakeFolder(kProductFolder);
    // Only folders that received an object are passed on. With two programs and one function
    // block, the product folder gets "Programs" and the function block folder, but none for
    // functions. The locals are moved from and must not be read afterwards.
    for (Folder* folder : {&programs, &functions, &function_blocks}) {
        if (!folder->objects.empty()) product.folders.push_back(std::move(*folder));
    }
    for (const Task& task : tasks) object.objects.push_back(task.GetObject());
    // The folder for global lists is likewise made only when there is a list to put into it.
    if (!globalVars.empty()) {
        Folder& lists = product.folders.push_back(MakeFolder(kGlobalListsFolder));
        for (const GlobalVars& list : globalVars) lists.objects.push_back(list.GetObject());
    }
    // Moved in last because the product folder must be complete by now; it is added even when it
    // has no content.
    object.folders.push_back(std::move(product));
    return object;
}

// The root object gets neither a name nor an id. Entries of the extension data are filed first and
// the pous of the types second, so within a shared folder the former come first.
std::optional<Object> PLCOpenXML::GetObject() const {
    Object root;
    // The order given here is the order of the fixed folders in the tree.
    TaggedFolders folders{kFunctionsFolder, kFunctionBlocksFolder, kProgramsFolder, kGlobalListsFolder};
    if (addData) {
        for (const Data& entry : addData->data) {
            if (const auto* pou = entry.PayloadAs<Pou>()) FilePouPayload(*pou, folders);
            if (const auto* list = entry.PayloadAs<GlobalVars>()) {
                folders.For(list->FolderTag, kGlobalListsFolder).objects.push_back(list->GetObject());
            }
            if (const auto* libraries = entry.PayloadAs<Libraries>())
                root.objects.push_back(libraries->GetObject());
        }
    }
    // Pous of the types are filed by type alone and their tag is ignored, unlike those from the
    // extension data and unlike the library tree.
    for (const Pou& pou : types.pous.pous) {
        if (pou.pouType == kFunction) folders.Fixed(kFunctionsFolder).objects.push_back(pou.GetObject());
        if (pou.pouType == kFunctionBlock)
            folders.Fixed(kFunctionBlocksFolder).objects.push_back(pou.GetObject());
        if (pou.pouType == kProgram) folders.Fixed(kProgramsFolder).objects.push_back(pou.GetObject());
    }
    // All filing is finished at this point, so the folders can be handed over to the product
    // folder.
    Folder& product = root.folders.push_back(MakeFolder(kProductFolder));
    folders.MoveInto(product.folders);
    return root;
}

// The library tree differs from the project tree in three ways: its folders sit directly below the
// root without a product folder, pous of the types follow their tags, and enums, structures and
// tagged interfaces are included.
std::optional<Object> PLCOpenXML::GetObjectForLibrary() const {
    Object root;
    TaggedFolders folders{kFunctionsFolder, kFunctionBlocksFolder, kProgramsFolder,
                          kEnumsFolder,     kStructsFolder,        kGlobalsFolder};
    if (addData) {
        for (const Data& entry : addData->data) {
            if (const auto* pou = entry.PayloadAs<Pou>()) FilePouPayload(*pou, folders);
            if (const auto* list = entry.PayloadAs<GlobalVars>()) {
                folders.For(list->FolderTag, kGlobalsFolder).objects.push_back(list->GetObject());
            }
            if (const auto* libraries = entry.PayloadAs<Libraries>())
                root.objects.push_back(libraries->GetObject());
            const auto* type_interface = entry.PayloadAs<TypeInterface>();
            // An interface without a tag has no fixed folder to go to and is left out. Since the
            // tag is checked here, the empty fallback name is never used.
            if (type_interface && type_interface->FolderTag) {
                folders.For(type_interface->FolderTag, {}).objects.push_back(type_interface->GetObject());
            }
        }
    }
    for (const Pou& pou : types.pous.pous) FilePouPayload(pou, folders);
    // Only enums and structures are filed; a data type with another base type gets no object.
    for (const DataType& type : types.dataTypes.dataTypes) {
        if (const auto* enum_base = std::get_if<BaseTypeEnum>(&type.baseType)) {
            // The tag may sit on the base type or on the enum itself.
            const auto& tag = enum_base->FolderTag ? enum_base->FolderTag : enum_base->enum_.FolderTag;
            folders.For(tag, kEnumsFolder).objects.push_back(type.GetObject());
        } else if (const auto* struct_base = std::get_if<BaseTypeStructure>(&type.baseType)) {
            folders.For(struct_base->struct_.FolderTag, kStructsFolder).objects.push_back(type.GetObject());
        }
    }
    // Must follow the last use of `folders`, whose contents are moved away here.
    folders.MoveInto(root.folders);
    return root;
}

}  // namespace kodrun::plcopen
