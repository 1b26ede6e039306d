// Lookups in a document: resources, POUs, global variable lists, tasks, libraries and templates.
// Names are compared exactly. A group that finds nothing answers std::nullopt, not an empty list.
#include <algorithm>
#include <type_traits>

#include <fmt/format.h>

#include "plcopen/plcopen_xml.hpp"

namespace kodrun::plcopen {
namespace {

template <typename T>
std::optional<std::vector<T>> NothingIfEmpty(std::vector<T> items) {
    if (items.empty()) return std::nullopt;
    return items;
}

template <typename T>
void AppendAll(std::vector<T>& into, const std::optional<std::vector<T>>& items) {
    if (items) into.insert(into.end(), items->begin(), items->end());
}

template <typename T>
std::vector<T*> PointersTo(List<T>& list) {
    std::vector<T*> pointers;
    pointers.reserve(list.size());
    for (T& item : list) pointers.push_back(&item);
    return pointers;
}

// The first element of the list with the name.
template <typename T>
T* FirstNamed(List<T>& list, std::string_view name) {
    for (T& item : list) {
        if (item.name == name) return &item;
    }
    return nullptr;
}

// The resources of the configurations, or without configurations the resource payloads of the
// project extension data; for a document being changed and for one only read.
template <typename Doc>
auto ResourcesOf(Doc& doc) {
    using ResourcePtr = std::conditional_t<std::is_const_v<Doc>, const Resource*, Resource*>;
    std::optional<std::vector<ResourcePtr>> resources;
    if (!doc.instances.configurations.configurations.empty()) {
        resources.emplace();
        for (auto& configuration : doc.instances.configurations.configurations) {
            for (auto& resource : configuration.resources) resources->push_back(&resource);
        }
    } else if (doc.addData) {
        std::vector<ResourcePtr> payloads;
        for (auto& entry : doc.addData->data) {
            if (entry.resource) payloads.push_back(&*entry.resource);
        }
        resources = NothingIfEmpty(std::move(payloads));
    }
    return resources;
}

}  // namespace

std::vector<Resource*> AddData::GetAllResources() {
    std::vector<Resource*> resources;
    for (Data& entry : data) {
        if (entry.resource) resources.push_back(&*entry.resource);
    }
    return resources;
}

std::optional<std::vector<Pou*>> AddData::GetAllPous() {
    std::vector<Pou*> pous;
    for (Data& entry : data) {
        if (entry.pou) pous.push_back(&*entry.pou);
        if (entry.resource) AppendAll(pous, entry.resource->GetAllPous());
    }
    return NothingIfEmpty(std::move(pous));
}

std::optional<std::vector<GlobalVars*>> AddData::GetAllGlobalVars() {
    std::vector<GlobalVars*> lists;
    for (Data& entry : data) {
        if (entry.globalVars) lists.push_back(&*entry.globalVars);
    }
    return NothingIfEmpty(std::move(lists));
}

std::optional<std::vector<Task*>> AddData::GetAllTasks() {
    std::vector<Task*> tasks;
    for (Data& entry : data) {
        if (entry.resource) AppendAll(tasks, entry.resource->GetAllTasks());
    }
    return NothingIfEmpty(std::move(tasks));
}

Pou* AddData::LookForPou(const Pou& pou) {
    for (Data& entry : data) {
        if (entry.pou && entry.pou->name == pou.name) return &*entry.pou;
    }
    return nullptr;
}

Libraries* AddData::LookForLibraries() {
    for (Data& entry : data) {
        if (entry.libraries) return &*entry.libraries;
    }
    return nullptr;
}

ProjectStructure* AddData::GetProjectStructure() {
    for (Data& entry : data) {
        if (entry.projectStructure) return &*entry.projectStructure;
    }
    return nullptr;
}

std::vector<Library*> AddData::GetAllLibraries() {
    std::vector<Library*> libraries;
    for (Data& entry : data) {
        if (!entry.libraries) continue;
        for (Library& library : entry.libraries->libraries) libraries.push_back(&library);
    }
    return libraries;
}

std::vector<Data*> AddData::GetObjectIDs() {
    std::vector<Data*> ids;
    for (Data& entry : data) {
        if (entry.ObjectId) ids.push_back(&entry);
    }
    return ids;
}

std::string AddData::FirstObjectId() const {
    for (const Data& entry : data) {
        if (entry.ObjectId) return *entry.ObjectId;
    }
    return {};
}

std::optional<std::vector<std::string>> AddData::GetTemplates(std::string_view fragment) const {
    std::vector<std::string> templates;
    for (const Data& entry : data) {
        if (entry.globalVars) AppendAll(templates, entry.globalVars->GetTemplates(fragment));
    }
    return NothingIfEmpty(std::move(templates));
}

std::optional<std::string> Variable::TypeContains(std::string_view fragment) const {
    const auto* derived = std::get_if<Derived>(&type.element);
    if (derived && derived->name.find(fragment) != std::string::npos) return name;
    return std::nullopt;
}

Variable* GlobalVars::LookForVariable(const Variable& variable) {
    return FirstNamed(variables, variable.name);
}

std::optional<std::vector<std::string>> GlobalVars::GetTemplates(std::string_view fragment) const {
    std::vector<std::string> templates;
    for (const Variable& variable : variables) {
        if (auto variable_name = variable.TypeContains(fragment)) {
            templates.push_back(fmt::format("{}.{}", name, *variable_name));
        }
    }
    return NothingIfEmpty(std::move(templates));
}

bool Task::LookForPouInstance(std::string_view instance) const {
    return std::any_of(pouInstances.begin(), pouInstances.end(),
                       [&](const PouInstance& existing) { return existing.name == instance; });
}

Library* Libraries::LookForLibrary(const Library& library) {
    for (Library& existing : libraries) {
        if (existing.Name == library.Name) return &existing;
    }
    return nullptr;
}

std::optional<std::vector<Pou*>> Resource::GetAllPous() {
    if (!addData) return std::nullopt;
    return addData->GetAllPous();
}

std::optional<std::vector<GlobalVars*>> Resource::GetAllGlobalVars() {
    return NothingIfEmpty(PointersTo(globalVars));
}

std::optional<std::vector<Task*>> Resource::GetAllTasks() {
    return NothingIfEmpty(PointersTo(tasks));
}

Task* Resource::LookForTask(const Task& task) {
    return FirstNamed(tasks, task.name);
}

GlobalVars* Resource::LookForGlobal(const GlobalVars& list) {
    return FirstNamed(globalVars, list.name);
}

Libraries* Resource::LookForLibraries() {
    return addData ? addData->LookForLibraries() : nullptr;
}

std::optional<std::vector<std::string>> Resource::GetTemplates(std::string_view fragment) const {
    std::vector<std::string> templates;
    for (const GlobalVars& list : globalVars) AppendAll(templates, list.GetTemplates(fragment));
    return NothingIfEmpty(std::move(templates));
}

Resource* Configuration::FindResource(std::string_view resource_name) {
    return FirstNamed(resources, resource_name);
}

std::vector<Resource*> Configuration::GetAllResources() {
    return PointersTo(resources);
}

std::optional<std::vector<Pou*>> Configuration::GetAllPous() {
    std::vector<Pou*> pous;
    for (Resource& resource : resources) AppendAll(pous, resource.GetAllPous());
    return NothingIfEmpty(std::move(pous));
}

std::optional<std::vector<GlobalVars*>> Configuration::GetAllGlobalVars() {
    std::vector<GlobalVars*> lists;
    for (Resource& resource : resources) AppendAll(lists, resource.GetAllGlobalVars());
    AppendAll(lists, addData.GetAllGlobalVars());
    return NothingIfEmpty(std::move(lists));
}

std::optional<std::vector<Task*>> Configuration::GetAllTasks() {
    std::vector<Task*> tasks;
    for (Resource& resource : resources) AppendAll(tasks, resource.GetAllTasks());
    return NothingIfEmpty(std::move(tasks));
}

Resource* Configurations::FindResource(std::string_view name) {
    for (Configuration& configuration : configurations) {
        if (Resource* found = configuration.FindResource(name)) return found;
    }
    return nullptr;
}

std::vector<Resource*> Configurations::GetAllResources() {
    std::vector<Resource*> resources;
    for (Configuration& configuration : configurations) {
        for (Resource* resource : configuration.GetAllResources()) resources.push_back(resource);
    }
    return resources;
}

std::optional<std::vector<Pou*>> Configurations::GetAllPous() {
    std::vector<Pou*> pous;
    for (Configuration& configuration : configurations) AppendAll(pous, configuration.GetAllPous());
    return NothingIfEmpty(std::move(pous));
}

Resource* Instances::FindResource(const PLCOpenXML& other) {
    const auto others = ResourcesOf(other);
    if (!others) return nullptr;
    for (const Resource* wanted : *others) {
        if (Resource* found = configurations.FindResource(wanted->name)) return found;
    }
    return nullptr;
}

std::vector<Resource*> Instances::GetAllResources() {
    return configurations.GetAllResources();
}

std::optional<std::vector<Pou*>> Instances::GetAllPous() {
    return configurations.GetAllPous();
}

std::optional<std::vector<Pou*>> Pous::GetAllPous() {
    return NothingIfEmpty(PointersTo(pous));
}

Pou* Pous::LookForPou(const Pou& pou) {
    return FirstNamed(pous, pou.name);
}

std::optional<std::vector<Pou*>> Types::GetAllPous() {
    return pous.GetAllPous();
}

std::optional<std::vector<Resource*>> PLCOpenXML::GetAllResources() {
    return ResourcesOf(*this);
}

Resource* PLCOpenXML::FindResource(std::string_view name) {
    const auto resources = GetAllResources();
    if (!resources) return nullptr;
    for (Resource* resource : *resources) {
        if (resource->name == name) return resource;
    }
    return nullptr;
}

std::optional<std::vector<Pou*>> PLCOpenXML::GetAllPous() {
    std::vector<Pou*> pous;
    AppendAll(pous, types.GetAllPous());
    AppendAll(pous, instances.GetAllPous());
    if (addData) AppendAll(pous, addData->GetAllPous());
    return NothingIfEmpty(std::move(pous));
}

std::optional<std::vector<GlobalVars*>> PLCOpenXML::GetAllGlobalVars() {
    std::vector<GlobalVars*> lists;
    for (Configuration& configuration : instances.configurations.configurations) {
        AppendAll(lists, configuration.GetAllGlobalVars());
    }
    if (addData) AppendAll(lists, addData->GetAllGlobalVars());
    return NothingIfEmpty(std::move(lists));
}

std::optional<std::vector<Task*>> PLCOpenXML::GetAllTasks() {
    // The tasks of the configurations count also when the project has no extension data.
    std::vector<Task*> tasks;
    for (Configuration& configuration : instances.configurations.configurations) {
        AppendAll(tasks, configuration.GetAllTasks());
    }
    if (addData) AppendAll(tasks, addData->GetAllTasks());
    return NothingIfEmpty(std::move(tasks));
}

ProjectStructure* PLCOpenXML::GetProjectStructure() {
    return addData ? addData->GetProjectStructure() : nullptr;
}

std::optional<std::vector<std::string>> PLCOpenXML::FindTemplates(std::string_view fragment) {
    std::vector<std::string> templates;
    const auto resources = GetAllResources();
    if (resources && !resources->empty()) {
        for (const Resource* resource : *resources) AppendAll(templates, resource->GetTemplates(fragment));
    } else if (addData) {
        AppendAll(templates, addData->GetTemplates(fragment));
    }
    return NothingIfEmpty(std::move(templates));
}

}  // namespace kodrun::plcopen
