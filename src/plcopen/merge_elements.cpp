// Merging elements of another document into this one: resources, tasks, global variable lists,
// variables, pous and libraries. The other document is only read; what is taken over is copied.
#include "plcopen/plcopen_xml.hpp"

namespace kodrun::plcopen {

// Overwrites these four fields as a whole instead of merging them, so an empty documentation in
// `other` replaces the text here.
void Variable::AddNewInformation(const Variable& other) {
    type = other.type;
    initialValue = other.initialValue;
    addData = other.addData;
    documentation = other.documentation;
}

void GlobalVars::AddNewInformation(const GlobalVars& other) {
    for (const Variable& variable : other.variables) {
        // Matching variables are updated in place and new ones go to the end, so the order here is
        // kept and variables missing from `other` survive.
        if (Variable* existing = LookForVariable(variable)) {
            existing->AddNewInformation(variable);
        } else {
            variables.push_back(variable);
        }
    }
    // Only a list that already has extension data merges it. If the other has none, an empty one
    // is passed and adds nothing.
    if (addData) addData->AddNewInformation(other.addData ? *other.addData : AddData{});
    documentation = other.documentation;
}

void Task::AddNewInformation(const Task& other) {
    single = other.single;
    interval = other.interval;
    priority = other.priority;
    for (const PouInstance& instance : other.pouInstances) {
        // Instances already here stay unchanged: A, B merged with B, C gives A, B, C with the B
        // from here.
        if (!LookForPouInstance(instance.name)) pouInstances.push_back(instance);
    }
}

void Pou::AddNewInformation(const AddData& other) {
    for (const Pou* incoming : other.Payloads<Pou>()) {
        if (incoming->name != name) continue;
        // The assignment below replaces every field, so this pou's own extension data is set aside
        // first and put back afterwards. Everything else comes from the incoming pou; if several
        // payloads carry the name, the last one stays.
        std::optional<AddData> own = std::move(addData);
        *this = *incoming;
        addData = std::move(own);
    }
}

void Pous::AddNewPouInformation(const Refs<Pou>& incoming) {
    for (const Pou* pou : incoming) {
        // A pou already here is left unchanged, not updated as in Pou::AddNewInformation.
        if (!LookForPou(*pou)) pous.push_back(*pou);
    }
}

void Libraries::AddNewInformation(const AddData& other) {
    for (const Libraries* payload : other.Payloads<Libraries>()) {
        for (const Library& incoming : payload->libraries) {
            bool present = false;
            for (Library& existing : libraries) {
                // Either a shared name or a shared namespace makes the entry a candidate. If both
                // are equal, the existing entry stays as it is.
                if (existing.Name != incoming.Name && existing.Namespace != incoming.Namespace) continue;
                // Same namespace under another name: a new version of the same library.
                if (existing.Name != incoming.Name) existing = incoming;
                // The namespace decides: if the only candidate shares just the name, `present`
                // stays false and the incoming library is added beside it.
                present = existing.Namespace == incoming.Namespace;
            }
            if (!present) libraries.push_back(incoming);
        }
    }
}

// The first task already present is updated and ends the merge; tasks after it are not taken.
void Resource::AddTaskInformation(const Refs<Task>& incoming) {
    for (const Task* task : incoming) {
        // The order of `incoming` therefore matters: with Main here, incoming Fast, Main, Slow
        // appends Fast, updates Main and leaves out Slow.
        if (Task* existing = LookForTask(*task)) {
            existing->AddNewInformation(*task);
            return;
        }
        tasks.push_back(*task);
    }
}

// The same rule as for tasks.
void Resource::AddGlobalInformation(const Refs<GlobalVars>& incoming) {
    for (const GlobalVars* list : incoming) {
        if (GlobalVars* existing = LookForGlobal(*list)) {
            existing->AddNewInformation(*list);
            return;
        }
        globalVars.push_back(*list);
    }
}

Result<void> Resource::AddLibraryInformation(const Refs<Library>& libraries) {
    // Gives the same message as AddData::AddLibraryInformation does when the extension data exists
    // but holds no Libraries payload.
    if (!addData) return fail(ErrorKind::Internal, "no libraries found");
    return addData->AddLibraryInformation(libraries);
}

void Resource::AddNewInformation(const AddData& other) {
    for (const Resource* payload : other.Payloads<Resource>()) {
        if (payload->name != name) continue;
        const Resource& incoming = *payload;
        AddTaskInformation(RefsOf(incoming.tasks));
        // Runs even if the task merge ended early, since each of the two stops only itself.
        AddGlobalInformation(RefsOf(incoming.globalVars));
        if (incoming.addData) {
            AddData& own = AddAddData();
            // Descends one level of nested extension data; libraries of the resource are merged on
            // this path.
            own.AddNewInformation(*incoming.addData);
            own.AddNewPouInformation(*incoming.addData);
        }
    }
}

}  // namespace kodrun::plcopen
