// Lookups in a document: resources, POUs, global variable lists, tasks, libraries and templates.
// Names are compared exactly. A group that finds nothing answers std::nullopt, not an empty list.
// Each lookup is written once over its owner, const or not; the members of both kinds call it.
#include <algorithm>

#include <fmt/format.h>

#include "plcopen/plcopen_xml.hpp"
#include "plcopen/record_of.hpp"

namespace kodrun::plcopen {
namespace {

// What a lookup on that owner hands out: T const when the owner is.
template <typename Owner, typename T>
using Ptr = ConstLike<Owner, T>*;
// Raw pointers to the owner's own elements, not copies, so writing through one changes the
// document. They must not outlive the owner.
template <typename Owner, typename T>
using Group = std::optional<std::vector<Ptr<Owner, T>>>;

// Turns an empty result into std::nullopt, so a caller that receives a list from here may use
// front() without a second check. Taking the vector by value lets callers move their local one in.
template <typename T>
std::optional<std::vector<T>> NothingIfEmpty(std::vector<T> items) {
    if (items.empty()) return std::nullopt;
    return items;
}

// An absent group adds nothing, which lets nested lookups be chained without testing each answer.
// The items already in the target stay in front, so the order of the calls is the order of the
// result.
template <typename T>
void AppendAll(std::vector<T>& into, const std::optional<std::vector<T>>& items) {
    if (items) into.insert(into.end(), items->begin(), items->end());
}

// One body for both kinds of owner: over a const list the pointers come out as pointers to const.
// An empty list gives an empty vector, which callers wrap in NothingIfEmpty where that difference
// matters.
template <typename ListType>
auto PointersTo(ListType& list) {
    // decltype does not evaluate its operand, so begin() of an empty list is never dereferenced
    // here.
    std::vector<decltype(&*list.begin())> pointers;
    pointers.reserve(list.size());
    // The loop variable must be a reference. With a copy, each pointer would refer to a loop local
    // that is gone after its iteration.
    for (auto& item : list) pointers.push_back(&item);
    return pointers;
}

// The first element of the list with the name.
template <typename ListType>
auto FirstNamed(ListType& list, std::string_view name) -> decltype(&*list.begin()) {
    // Duplicate names are not reported: the earliest element in list order wins and later ones
    // cannot be reached through this lookup.
    for (auto& item : list) {
        if (item.name == name) return &item;
    }
    // The trailing return type is what allows this line, because plain auto would deduce two
    // different types from &item and nullptr.
    return nullptr;
}

// For payloads of which only the first one counts. T carries the const, so the same helper serves
// both overloads of a lookup.
template <typename T>
T* FirstOrNull(const std::vector<T*>& items) {
    return items.empty() ? nullptr : items.front();
}

// Extension data.

template <Of<AddData> Owner>
Group<Owner, Pou> AllPousIn(Owner& add_data) {
    std::vector<Ptr<Owner, Pou>> pous;
    // A single pass over the entries keeps document order across both sources. Entries holding pou
    // A, a resource with pou B, and pou C give A, B, C; collecting pous and resources separately
    // would give A, C, B.
    for (auto& entry : add_data.data) {
        if (auto* pou = entry.template PayloadAs<Pou>()) pous.push_back(pou);
        // The resource looks in its own extension data, which leads back to this function, so
        // resources nested in resources are followed to any depth.
        if (auto* resource = entry.template PayloadAs<Resource>()) AppendAll(pous, resource->GetAllPous());
    }
    return NothingIfEmpty(std::move(pous));
}

template <Of<AddData> Owner>
Group<Owner, Task> AllTasksIn(Owner& add_data) {
    std::vector<Ptr<Owner, Task>> tasks;
    // Tasks are reached only through resource payloads. A resource answers with its own task list
    // and does not look into its extension data, so unlike the pou lookup this does not recurse.
    for (auto* resource : add_data.template Payloads<Resource>()) AppendAll(tasks, resource->GetAllTasks());
    return NothingIfEmpty(std::move(tasks));
}

// Searches the direct pou payloads only. A pou inside a resource payload is listed by GetAllPous
// but is not found here.
template <Of<AddData> Owner>
Ptr<Owner, Pou> PouPayloadNamed(Owner& add_data, std::string_view name) {
    for (auto* pou : add_data.template Payloads<Pou>()) {
        if (pou->name == name) return pou;
    }
    return nullptr;
}

template <Of<AddData> Owner>
std::vector<Ptr<Owner, Library>> AllLibrariesIn(Owner& add_data) {
    // Flattens the libraries of every library-list payload, whereas LookForLibraries hands out the
    // first list alone. The result is a plain vector, empty when there is none.
    std::vector<Ptr<Owner, Library>> libraries;
    for (auto* payload : add_data.template Payloads<Libraries>()) {
        for (auto& library : payload->libraries) libraries.push_back(&library);
    }
    return libraries;
}

template <Of<AddData> Owner>
std::vector<Ptr<Owner, Data>> ObjectIdEntries(Owner& add_data) {
    std::vector<Ptr<Owner, Data>> ids;
    for (auto& entry : add_data.data) {
        // Collects the entry around the id rather than the id itself, so a caller can also reach
        // the other fields of the `data` element.
        if (entry.template PayloadAs<ObjectIdText>()) ids.push_back(&entry);
    }
    return ids;
}

// Libraries are told apart by `Name`.
template <Of<Libraries> Owner>
Ptr<Owner, Library> LibraryNamed(Owner& libraries, std::string_view name) {
    for (auto& existing : libraries.libraries) {
        if (existing.Name == name) return &existing;
    }
    return nullptr;
}

// Resources, configurations, instances.

template <Of<Resource> Owner>
Group<Owner, Pou> AllPousIn(Owner& resource) {
    // A resource holds its pous only in its extension data, so without that there is nothing to
    // search.
    if (!resource.addData) return std::nullopt;
    return resource.addData->GetAllPous();
}

template <Of<Resource> Owner>
Ptr<Owner, Libraries> LibrariesIn(Owner& resource) {
    // Null has two causes that the caller cannot tell apart: no extension data at all, or
    // extension data without a library list.
    return resource.addData ? resource.addData->LookForLibraries() : nullptr;
}

// Asks the resources only. The configuration's own extension data is not searched for pous,
// although it is for global variable lists.
template <Of<Configuration> Owner>
Group<Owner, Pou> AllPousIn(Owner& configuration) {
    std::vector<Ptr<Owner, Pou>> pous;
    for (auto& resource : configuration.resources) AppendAll(pous, resource.GetAllPous());
    return NothingIfEmpty(std::move(pous));
}

template <Of<Configuration> Owner>
Group<Owner, GlobalVars> AllGlobalVarsIn(Owner& configuration) {
    std::vector<Ptr<Owner, GlobalVars>> lists;
    for (auto& resource : configuration.resources) AppendAll(lists, resource.GetAllGlobalVars());
    // The lists of the configuration's extension data come after those of all its resources. This
    // extension data is a plain member, not an optional, so it needs no test.
    AppendAll(lists, configuration.addData.GetAllGlobalVars());
    return NothingIfEmpty(std::move(lists));
}

template <Of<Configuration> Owner>
Group<Owner, Task> AllTasksIn(Owner& configuration) {
    std::vector<Ptr<Owner, Task>> tasks;
    for (auto& resource : configuration.resources) AppendAll(tasks, resource.GetAllTasks());
    return NothingIfEmpty(std::move(tasks));
}

// Configurations are tried in order, so a resource name used in two of them resolves to the one in
// the earlier configuration.
template <Of<Configurations> Owner>
Ptr<Owner, Resource> ResourceNamed(Owner& configurations, std::string_view name) {
    for (auto& configuration : configurations.configurations) {
        if (auto* found = configuration.FindResource(name)) return found;
    }
    return nullptr;
}

template <Of<Configurations> Owner>
std::vector<Ptr<Owner, Resource>> AllResourcesIn(Owner& configurations) {
    std::vector<Ptr<Owner, Resource>> resources;
    for (auto& configuration : configurations.configurations) {
        for (auto* resource : configuration.GetAllResources()) resources.push_back(resource);
    }
    return resources;
}

template <Of<Configurations> Owner>
Group<Owner, Pou> AllPousIn(Owner& configurations) {
    std::vector<Ptr<Owner, Pou>> pous;
    for (auto& configuration : configurations.configurations) AppendAll(pous, configuration.GetAllPous());
    return NothingIfEmpty(std::move(pous));
}

// The resources of the configurations, or without configurations the resource payloads of the
// project extension data.
template <Of<PLCOpenXML> Owner>
Group<Owner, Resource> AllResourcesIn(Owner& doc) {
    // The choice depends on whether a configuration exists, not on whether it has resources. One
    // configuration without resources gives a present but empty list and the payloads are not
    // consulted, so callers must also be ready for an empty vector.
    if (!doc.instances.configurations.configurations.empty()) return doc.instances.GetAllResources();
    if (!doc.addData) return std::nullopt;
    return NothingIfEmpty(doc.addData->GetAllResources());
}

template <Of<Instances> Owner>
Ptr<Owner, Resource> ResourceNamedIn(Owner& instances, const PLCOpenXML& other) {
    const auto others = other.GetAllResources();
    if (!others) return nullptr;
    // The order of the other document decides, not the order here. If the other has resources B, A
    // and this one has A, B, the result is B.
    for (const Resource* wanted : *others) {
        if (auto* found = instances.configurations.FindResource(wanted->name)) return found;
    }
    return nullptr;
}

// The document.

template <Of<PLCOpenXML> Owner>
Ptr<Owner, Resource> ResourceNamedIn(Owner& doc, std::string_view name) {
    // Going through GetAllResources applies its either-or rule: resource payloads of the project
    // are searched only when the document has no configurations.
    const auto resources = doc.GetAllResources();
    if (!resources) return nullptr;
    for (auto* resource : *resources) {
        if (resource->name == name) return resource;
    }
    return nullptr;
}

template <Of<PLCOpenXML> Owner>
Ptr<Owner, ProjectStructure> ProjectStructureIn(Owner& doc) {
    return doc.addData ? doc.addData->GetProjectStructure() : nullptr;
}

template <Of<PLCOpenXML> Owner>
Group<Owner, Pou> AllPousIn(Owner& doc) {
    // Adds up all three places, in a fixed order: types, configurations, project extension data.
    // Nothing is deduplicated, so a pou name present in two places appears twice.
    std::vector<Ptr<Owner, Pou>> pous;
    AppendAll(pous, doc.types.GetAllPous());
    AppendAll(pous, doc.instances.GetAllPous());
    if (doc.addData) AppendAll(pous, doc.addData->GetAllPous());
    return NothingIfEmpty(std::move(pous));
}

template <Of<PLCOpenXML> Owner>
Group<Owner, GlobalVars> AllGlobalVarsIn(Owner& doc) {
    std::vector<Ptr<Owner, GlobalVars>> lists;
    // Configurations offers no combined lookup for global variable lists, so the loop over them is
    // written out here.
    for (auto& configuration : doc.instances.configurations.configurations) {
        AppendAll(lists, configuration.GetAllGlobalVars());
    }
    // Contributes only lists stored directly as payloads. Lists belonging to a resource payload
    // are not part of this result, while the tasks of such a resource are part of AllTasksIn.
    if (doc.addData) AppendAll(lists, doc.addData->GetAllGlobalVars());
    return NothingIfEmpty(std::move(lists));
}

template <Of<PLCOpenXML> Owner>
Group<Owner, Task> AllTasksIn(Owner& doc) {
    // The tasks of the configurations count also when the project has no extension data.
    std::vector<Ptr<Owner, Task>> tasks;
    for (auto& configuration : doc.instances.configurations.configurations) {
        AppendAll(tasks, configuration.GetAllTasks());
    }
    // These are the tasks of resource payloads. They are added even when configurations exist,
    // unlike in AllResourcesIn, where the payloads are only a fallback.
    if (doc.addData) AppendAll(tasks, doc.addData->GetAllTasks());
    return NothingIfEmpty(std::move(tasks));
}

}  // namespace

std::vector<Resource*> AddData::GetAllResources() {
    return Payloads<Resource>();
}
std::vector<const Resource*> AddData::GetAllResources() const {
    return Payloads<Resource>();
}

// The constness of *this selects the Owner type, and with it the pointer type of the result. The
// const and non-const pairs below all work this way.
std::optional<std::vector<Pou*>> AddData::GetAllPous() {
    return AllPousIn(*this);
}
std::optional<std::vector<const Pou*>> AddData::GetAllPous() const {
    return AllPousIn(*this);
}

std::optional<std::vector<GlobalVars*>> AddData::GetAllGlobalVars() {
    return NothingIfEmpty(Payloads<GlobalVars>());
}
std::optional<std::vector<const GlobalVars*>> AddData::GetAllGlobalVars() const {
    return NothingIfEmpty(Payloads<GlobalVars>());
}

std::optional<std::vector<Task*>> AddData::GetAllTasks() {
    return AllTasksIn(*this);
}
std::optional<std::vector<const Task*>> AddData::GetAllTasks() const {
    return AllTasksIn(*this);
}

// Only the name of the argument is used, so a pou from another document can serve as the key.
Pou* AddData::LookForPou(const Pou& pou) {
    return PouPayloadNamed(*this, pou.name);
}
const Pou* AddData::LookForPou(const Pou& pou) const {
    return PouPayloadNamed(*this, pou.name);
}

Libraries* AddData::LookForLibraries() {
    return FirstOrNull(Payloads<Libraries>());
}
const Libraries* AddData::LookForLibraries() const {
    return FirstOrNull(Payloads<Libraries>());
}

ProjectStructure* AddData::GetProjectStructure() {
    return FirstOrNull(Payloads<ProjectStructure>());
}
const ProjectStructure* AddData::GetProjectStructure() const {
    return FirstOrNull(Payloads<ProjectStructure>());
}

std::vector<Library*> AddData::GetAllLibraries() {
    return AllLibrariesIn(*this);
}
std::vector<const Library*> AddData::GetAllLibraries() const {
    return AllLibrariesIn(*this);
}

std::vector<Data*> AddData::GetObjectIDs() {
    return ObjectIdEntries(*this);
}
std::vector<const Data*> AddData::GetObjectIDs() const {
    return ObjectIdEntries(*this);
}

// Returns a copy of the text. An empty result can mean no entry or an entry whose text is empty;
// GetObjectIDs tells the two apart.
std::string AddData::FirstObjectId() const {
    const std::vector<const ObjectIdText*> ids = Payloads<ObjectIdText>();
    return ids.empty() ? std::string() : ids.front()->text;
}

// Covers the global variable lists stored directly as payloads and does not descend into resource
// payloads.
std::optional<std::vector<std::string>> AddData::GetTemplates(std::string_view fragment) const {
    std::vector<std::string> templates;
    for (const GlobalVars* list : Payloads<GlobalVars>()) AppendAll(templates, list->GetTemplates(fragment));
    return NothingIfEmpty(std::move(templates));
}

std::optional<std::string> Variable::TypeContains(std::string_view fragment) const {
    // get_if gives null for any other kind of type, so elementary types never match, whatever
    // their name.
    const auto* derived = std::get_if<Derived>(&type.element);
    // A case-sensitive substring test on the type name, answered with the variable's name.
    // Variable "pump1" of derived type "FB_Motor" matches "Motor" and yields "pump1". An empty
    // fragment matches every derived type.
    if (derived && derived->name.find(fragment) != std::string::npos) return name;
    return std::nullopt;
}

Variable* GlobalVars::LookForVariable(const Variable& variable) {
    return FirstNamed(variables, variable.name);
}
const Variable* GlobalVars::LookForVariable(const Variable& variable) const {
    return FirstNamed(variables, variable.name);
}

std::optional<std::vector<std::string>> GlobalVars::GetTemplates(std::string_view fragment) const {
    std::vector<std::string> templates;
    for (const Variable& variable : variables) {
        if (auto variable_name = variable.TypeContains(fragment)) {
            // The qualified form keeps equal variable names from different lists apart: list "GVL"
            // with a matching variable "pump1" yields "GVL.pump1".
            templates.push_back(fmt::format("{}.{}", name, *variable_name));
        }
    }
    return NothingIfEmpty(std::move(templates));
}

// Compares the instance name, not the type name, so two instances of one type count as different.
bool Task::LookForPouInstance(std::string_view instance) const {
    return std::any_of(pouInstances.begin(), pouInstances.end(),
                       [&](const PouInstance& existing) { return existing.name == instance; });
}

Library* Libraries::LookForLibrary(const Library& library) {
    return LibraryNamed(*this, library.Name);
}
const Library* Libraries::LookForLibrary(const Library& library) const {
    return LibraryNamed(*this, library.Name);
}

std::optional<std::vector<Pou*>> Resource::GetAllPous() {
    return AllPousIn(*this);
}
std::optional<std::vector<const Pou*>> Resource::GetAllPous() const {
    return AllPousIn(*this);
}

// Lists only the resource's own global variable lists; those in its extension data are left out.
std::optional<std::vector<GlobalVars*>> Resource::GetAllGlobalVars() {
    return NothingIfEmpty(PointersTo(globalVars));
}
std::optional<std::vector<const GlobalVars*>> Resource::GetAllGlobalVars() const {
    return NothingIfEmpty(PointersTo(globalVars));
}

std::optional<std::vector<Task*>> Resource::GetAllTasks() {
    return NothingIfEmpty(PointersTo(tasks));
}
std::optional<std::vector<const Task*>> Resource::GetAllTasks() const {
    return NothingIfEmpty(PointersTo(tasks));
}

Task* Resource::LookForTask(const Task& task) {
    return FirstNamed(tasks, task.name);
}
const Task* Resource::LookForTask(const Task& task) const {
    return FirstNamed(tasks, task.name);
}

GlobalVars* Resource::LookForGlobal(const GlobalVars& list) {
    return FirstNamed(globalVars, list.name);
}
const GlobalVars* Resource::LookForGlobal(const GlobalVars& list) const {
    return FirstNamed(globalVars, list.name);
}

Libraries* Resource::LookForLibraries() {
    return LibrariesIn(*this);
}
const Libraries* Resource::LookForLibraries() const {
    return LibrariesIn(*this);
}

std::optional<std::vector<std::string>> Resource::GetTemplates(std::string_view fragment) const {
    std::vector<std::string> templates;
    for (const GlobalVars& list : globalVars) AppendAll(templates, list.GetTemplates(fragment));
    return NothingIfEmpty(std::move(templates));
}

// The parameter is not called `name` because that would hide the configuration's own member of
// that name.
Resource* Configuration::FindResource(std::string_view resource_name) {
    return FirstNamed(resources, resource_name);
}
const Resource* Configuration::FindResource(std::string_view resource_name) const {
    return FirstNamed(resources, resource_name);
}

std::vector<Resource*> Configuration::GetAllResources() {
    return PointersTo(resources);
}
std::vector<const Resource*> Configuration::GetAllResources() const {
    return PointersTo(resources);
}

std::optional<std::vector<Pou*>> Configuration::GetAllPous() {
    return AllPousIn(*this);
}
std::optional<std::vector<const Pou*>> Configuration::GetAllPous() const {
    return AllPousIn(*this);
}

std::optional<std::vector<GlobalVars*>> Configuration::GetAllGlobalVars() {
    return AllGlobalVarsIn(*this);
}
std::optional<std::vector<const GlobalVars*>> Configuration::GetAllGlobalVars() const {
    return AllGlobalVarsIn(*this);
}

std::optional<std::vector<Task*>> Configuration::GetAllTasks() {
    return AllTasksIn(*this);
}
std::optional<std::vector<const Task*>> Configuration::GetAllTasks() const {
    return AllTasksIn(*this);
}

Resource* Configurations::FindResource(std::string_view name) {
    return ResourceNamed(*this, name);
}
const Resource* Configurations::FindResource(std::string_view name) const {
    return ResourceNamed(*this, name);
}

std::vector<Resource*> Configurations::GetAllResources() {
    return AllResourcesIn(*this);
}
std::vector<const Resource*> Configurations::GetAllResources() const {
    return AllResourcesIn(*this);
}

std::optional<std::vector<Pou*>> Configurations::GetAllPous() {
    return AllPousIn(*this);
}
std::optional<std::vector<const Pou*>> Configurations::GetAllPous() const {
    return AllPousIn(*this);
}

// Takes a whole document as the key: the result is the first resource here that shares a name with
// one of that document's resources, or null when it has none.
Resource* Instances::FindResource(const PLCOpenXML& other) {
    return ResourceNamedIn(*this, other);
}
const Resource* Instances::FindResource(const PLCOpenXML& other) const {
    return ResourceNamedIn(*this, other);
}

std::vector<Resource*> Instances::GetAllResources() {
    return configurations.GetAllResources();
}
std::vector<const Resource*> Instances::GetAllResources() const {
    return configurations.GetAllResources();
}

std::optional<std::vector<Pou*>> Instances::GetAllPous() {
    return configurations.GetAllPous();
}
std::optional<std::vector<const Pou*>> Instances::GetAllPous() const {
    return configurations.GetAllPous();
}

std::optional<std::vector<Pou*>> Pous::GetAllPous() {
    return NothingIfEmpty(PointersTo(pous));
}
std::optional<std::vector<const Pou*>> Pous::GetAllPous() const {
    return NothingIfEmpty(PointersTo(pous));
}

// Searches this list of pous alone; pous kept in extension data are not considered.
Pou* Pous::LookForPou(const Pou& pou) {
    return FirstNamed(pous, pou.name);
}
const Pou* Pous::LookForPou(const Pou& pou) const {
    return FirstNamed(pous, pou.name);
}

std::optional<std::vector<Pou*>> Types::GetAllPous() {
    return pous.GetAllPous();
}
std::optional<std::vector<const Pou*>> Types::GetAllPous() const {
    return pous.GetAllPous();
}

std::optional<std::vector<Resource*>> PLCOpenXML::GetAllResources() {
    return AllResourcesIn(*this);
}
std::optional<std::vector<const Resource*>> PLCOpenXML::GetAllResources() const {
    return AllResourcesIn(*this);
}

Resource* PLCOpenXML::FindResource(std::string_view name) {
    return ResourceNamedIn(*this, name);
}
const Resource* PLCOpenXML::FindResource(std::string_view name) const {
    return ResourceNamedIn(*this, name);
}

std::optional<std::vector<Pou*>> PLCOpenXML::GetAllPous() {
    return AllPousIn(*this);
}
std::optional<std::vector<const Pou*>> PLCOpenXML::GetAllPous() const {
    return AllPousIn(*this);
}

std::optional<std::vector<GlobalVars*>> PLCOpenXML::GetAllGlobalVars() {
    return AllGlobalVarsIn(*this);
}
std::optional<std::vector<const GlobalVars*>> PLCOpenXML::GetAllGlobalVars() const {
    return AllGlobalVarsIn(*this);
}

std::optional<std::vector<Task*>> PLCOpenXML::GetAllTasks() {
    return AllTasksIn(*this);
}
std::optional<std::vector<const Task*>> PLCOpenXML::GetAllTasks() const {
    return AllTasksIn(*this);
}

ProjectStructure* PLCOpenXML::GetProjectStructure() {
    return ProjectStructureIn(*this);
}
const ProjectStructure* PLCOpenXML::GetProjectStructure() const {
    return ProjectStructureIn(*this);
}

std::optional<std::vector<std::string>> PLCOpenXML::FindTemplates(std::string_view fragment) const {
    std::vector<std::string> templates;
    const auto resources = GetAllResources();
    // The emptiness test is needed because GetAllResources can answer with a present but empty
    // list. In that case the project's own lists are searched instead.
    if (resources && !resources->empty()) {
        // As soon as there is one resource, the lists of the project extension data are skipped,
        // even if no resource yields a match.
        for (const Resource* resource : *resources) AppendAll(templates, resource->GetTemplates(fragment));
    } else if (addData) {
        AppendAll(templates, addData->GetTemplates(fragment));
    }
    return NothingIfEmpty(std::move(templates));
}

}  // namespace kodrun::plcopen
