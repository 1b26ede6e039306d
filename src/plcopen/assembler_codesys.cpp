// The document skeleton, tasks, libraries, device and project structure of the CODESYS assembler.
#include "plcopen/assembler_codesys.hpp"

#include <cassert>

#include "catalogue/task_assignment.hpp"
#include "common/written_time.hpp"
#include "plcopen/document_header.hpp"
#include "plcopen/vendor_names.hpp"

namespace kodrun::plcopen {

tl::unexpected<Error> OutOfOrder(std::string text) {
    assert(false && "assembler call out of order");
    return fail(Error::Of(ErrorKind::Internal, std::move(text)));
}

std::string ApplicationPath(const std::string& application) {
    return "application:" + application;
}

// Passes on only a failure to make the id; the new entry itself is not needed by the callers. The
// id comes from the source in stamp_, which must be set by the time this runs.
Result<void> PLCOpenXMLCodesys::AddObjectId(AddData& add_data, std::string_view data_name,
                                            const std::string& path) {
    if (Result<Data*> id = add_data.AddObjectID(data_name, kHandleDiscard, *stamp_.Ids, path); !id) {
        return fail(id.error());
    }
    return {};
}

// Only names that go through here follow the dialect. Libraries, pous and the project structure
// call CodesysDataName directly and so keep the same name on both platforms.
std::string PLCOpenXMLCodesys::DialectName(std::string_view path) const {
    return dialect_.relative_data_names ? RelativeDataName(path) : CodesysDataName(path);
}

// The pointer leads into the optional member, so it is valid only until the next AddHeader
// replaces the document.
Result<PLCOpenXML*> PLCOpenXMLCodesys::Document(std::string_view operation) {
    if (!PLCOpenXML_) return OutOfOrder(fmt::format("'{}' called before 'AddHeader'", operation));
    return &*PLCOpenXML_;
}

// Configuration_ stays null for every kind but the whole PLC, so callers must test the kind first;
// otherwise a correct call sequence for another kind would be reported as out of order.
Result<Configuration*> PLCOpenXMLCodesys::RequireConfiguration(std::string_view operation) {
    if (Result<PLCOpenXML*> doc = Document(operation); !doc) return fail(doc.error());
    if (Configuration_ == nullptr) {
        return OutOfOrder(fmt::format("'{}' called before 'AddConfiguration'", operation));
    }
    return Configuration_;
}

// Callers have to test twice: first for an error, then for a null resource. Plain files get null
// whatever the application is called, because the name is not looked up for them.
Result<Resource*> PLCOpenXMLCodesys::RequireResource(std::string_view operation,
                                                     const std::string& application) {
    if (Result<PLCOpenXML*> doc = Document(operation); !doc) return fail(doc.error());
    if (!Holds()) return nullptr;
    auto found = resources_.find(application);
    if (found == resources_.end()) {
        return OutOfOrder(
            fmt::format("'{}' called for application '{}' that was not added", operation, application));
    }
    return found->second;
}

void PLCOpenXMLCodesys::AddHeader(std::string_view companyName, std::string_view companyURL,
                                  std::string_view productName, std::string_view productVersion,
                                  std::string_view contentName) {
    PLCOpenXML& doc = PLCOpenXML_.emplace();
    // These pointers lead into the document that emplace has just destroyed, so they must be reset
    // with it. Namespace is left alone because SetNamespace is called before AddHeader.
    Configuration_ = nullptr;
    resources_.clear();
    StartDocument(doc, dialect_.xmlns,
                  FileHeader{std::string(companyName), std::string(companyURL), std::string(productName),
                             std::string(productVersion), FormatRFC3339(stamp_.TimeWritten())},
                  contentName);
}

Result<void> PLCOpenXMLCodesys::AddProjectInformation(std::string_view author, std::string_view company,
                                                      std::string_view project, std::string_view title,
                                                      std::string_view version) {
    Result<PLCOpenXML*> doc = Document("AddProjectInformation");
    if (!doc) return fail(doc.error());
    ProjectInformation& information = (*doc)->contentHeader.AddAddData().AddProjectInformation(
        DialectName(payload_path::kProjectInformation), kHandleImplementation);
    FillProjectInformation(information, author, company, project, title, version);
    return {};
}

Result<Configuration*> PLCOpenXMLCodesys::AddConfiguration(const std::string& name) {
    Result<PLCOpenXML*> doc = Document("AddConfiguration");
    if (!doc) return fail(doc.error());
    // The document is checked before the kind, so a missing AddHeader is reported even for kinds
    // that have no configuration.
    if (GenerateType_ != GenerateTypePLC) return nullptr;
    // Later calls reach the configuration through this pointer, so the element must not move
    // within the document while it is being built.
    Configuration_ = &(*doc)->instances.configurations.AddConfiguration(name);
    return Configuration_;
}

Result<Resource*> PLCOpenXMLCodesys::AddApplication(const std::string& application) {
    Result<PLCOpenXML*> doc = Document("AddApplication");
    if (!doc) return fail(doc.error());
    Resource* resource = nullptr;
    switch (GenerateType_) {
        case GenerateTypePLC: {
            Result<Configuration*> configuration = RequireConfiguration("AddApplication");
            if (!configuration) return fail(configuration.error());
            resource = &(*configuration)->AddResource(application);
            break;
        }
        case GenerateTypeApp:
            // Each application gets a payload entry of its own at document level, with a single
            // resource inside, since this kind has no configuration to hold the resources.
            resource = &(*doc)
                            ->AddAddData()
                            .AddApplication(DialectName(payload_path::kApplication), kHandleImplementation)
                            .AddResource(application);
            break;
        case GenerateTypeFiles:
            return nullptr;
    }
    // Only non-null resources are stored, which lets GetObjectInterface use an entry without a
    // test. Adding the same name again redirects later calls to the newer resource, while the
    // earlier one stays in the document.
    resources_[application] = resource;
    return resource;
}

Result<void> PLCOpenXMLCodesys::AddTasks(const std::string& application,
                                         const catalogue::PLCDefinition& definition) {
    Result<Resource*> resource = RequireResource("AddTasks", application);
    if (!resource) return fail(resource.error());
    if (*resource == nullptr) return {};
    auto tasks = definition.PLCTaskLists.find(application);
    // An application without a task list is accepted and simply gets no tasks, whereas AddProgram
    // fails when an application has no code list.
    if (tasks == definition.PLCTaskLists.end()) return {};
    for (const std::shared_ptr<catalogue::PLCTask>& task : tasks->second) {
        if (Result<void> added = AddTask(**resource, *task); !added) return added;
    }
    return {};
}

// Writes the task twice over: as the standard element with its interval and programs, and as a
// settings payload in its additional data. The time conversion comes first, so a cycle that cannot
// be converted fails before the task joins the resource.
Result<void> PLCOpenXMLCodesys::AddTask(Resource& resource, const catalogue::PLCTask& task) {
    std::string interval;
    std::string literal = task.Cycle;
    std::string unit;
    if (dialect_.convert_task_time) {
        Result<catalogue::CodesysTaskTime> time = catalogue::GetCodesysTasktime(task);
        if (!time) return fail(time.error());
        // An XML duration: converted seconds of "0.02" give "PT0.02S".
        interval = "PT" + time->Seconds + "S";
        literal = time->TimeLiteral;
        unit = time->Unit;
    } else {
        // The cycle goes in unchanged, so "20ms" gives "TIME#20ms". Here literal keeps the raw
        // cycle and unit stays empty, which the settings below then carry.
        interval = "TIME#" + task.Cycle;
    }
    Task& added = resource.AddTask(task.Name, "", interval, task.Priority);
    for (const std::shared_ptr<catalogue::PLCProgram>& program : task.Programs) added.AddPOU(program->Name);

    TaskSettings& settings =
        *added.addData.AddTaskData(DialectName(payload_path::kTaskSettings), kHandleImplementation)
             .PayloadAs<TaskSettings>();
    settings.KindOfTask = catalogue::GetKindOfTask(task);
    // Only cyclic tasks carry an interval in the settings; the task element above has received its
    // interval whatever the kind of task.
    settings.Interval = settings.KindOfTask == "Cyclic" ? literal : "";
    settings.IntervalUnit = unit;
    settings.WithinSPSTimeSlicing = true;
    settings.watchdog = TaskWatchDog{false, unit, 1};
    // The path starts from the resource's name because this method is not given the application's.
    // The other paths use the application name, so the two must agree for the ids to share one
    // root.
    return AddObjectId(added.addData, DialectName(payload_path::kObjectId),
                       ApplicationPath(resource.name) + "/task:" + task.Name);
}

Result<void> PLCOpenXMLCodesys::AddLibraries(const std::string& application,
                                             const input::Libraries& libraries) {
    Result<Resource*> resource = RequireResource("AddLibraries", application);
    if (!resource) return fail(resource.error());
    // Plain files have no resource, so their list hangs on the document itself. RequireResource
    // has already failed if there is no document, so PLCOpenXML_ holds one here.
    AddData& holder = *resource != nullptr ? (*resource)->AddAddData() : PLCOpenXML_->AddAddData();
    Libraries& list = holder.AddLibraries(CodesysDataName(payload_path::kLibraries), kHandleImplementation);
    for (const input::Library& library : libraries) {
        list.AddLibrary(library.Name, library.Namespace, library.DefaultResolution, library.ResolverGuid,
                        library.HideWhenReferencedAsDependency, library.PublishSymbolsInContainer,
                        library.SystemLibrary, library.LinkAllContent);
    }
    // The id belongs to the list and therefore goes into the list's own additional data, not into
    // the holder's. It is written even when there are no libraries, with a path such as
    // "application:PLC1/libraries".
    return AddObjectId(list.AddAddData(), CodesysDataName(payload_path::kObjectId),
                       ApplicationPath(application) + "/libraries");
}

// Closing a resource means giving it its object id. It stays in resources_, because
// AddProjectStructure still has to find it after all applications are finished.
Result<void> PLCOpenXMLCodesys::TerminateResource(const std::string& application) {
    Result<Resource*> resource = RequireResource("TerminateResource", application);
    if (!resource) return fail(resource.error());
    if (*resource == nullptr) return {};
    return AddObjectId((*resource)->AddAddData(), DialectName(payload_path::kObjectId),
                       ApplicationPath(application));
}

Result<void> PLCOpenXMLCodesys::AddDevice(const catalogue::PLC& plc) {
    if (Result<PLCOpenXML*> doc = Document("AddDevice"); !doc) return fail(doc.error());
    if (GenerateType_ != GenerateTypePLC) return {};
    Result<Configuration*> configuration = RequireConfiguration("AddDevice");
    if (!configuration) return fail(configuration.error());
    // The number of connectors comes from the dialect: one by default, two for LOGICALS.
    Data& entry = (*configuration)
                      ->addData.AddDevice(kDeviceDataName, kHandleDiscard, kXmlSchemaNamespace,
                                          kXmlSchemaInstanceNamespace, plc.GetDeviceType(), plc.GetDeviceID(),
                                          plc.GetDeviceVersion(), dialect_.connectors);
    // The entry has just been made with a Device payload, so the cast is used without a test.
    // Clearing xmlns afterwards drops whatever namespace the device element was created with.
    entry.PayloadAs<Device>()->xmlns.clear();
    return {};
}

Result<void> PLCOpenXMLCodesys::TerminateConfiguration() {
    if (Result<PLCOpenXML*> doc = Document("TerminateConfiguration"); !doc) return fail(doc.error());
    if (GenerateType_ != GenerateTypePLC) return {};
    Result<Configuration*> configuration = RequireConfiguration("TerminateConfiguration");
    if (!configuration) return fail(configuration.error());
    AddData& add_data = (*configuration)->addData;
    add_data.AddConfiguration(kConfigurationsDataName, kHandleDiscard);
    // The path begins with "configuration:" and not with an application, as one configuration
    // holds the resources of all applications.
    return AddObjectId(add_data, DialectName(payload_path::kObjectId),
                       "configuration:" + (*configuration)->name);
}

// Repeats the order checks by hand because Document, RequireConfiguration and RequireResource are
// not const. The application name matters only for the application kind; the other two kinds
// ignore it.
Result<std::optional<Object>> PLCOpenXMLCodesys::GetObjectInterface(const std::string& application) const {
    if (!PLCOpenXML_) return OutOfOrder("'GetObjectInterface' called before 'AddHeader'");
    switch (GenerateType_) {
        case GenerateTypePLC:
            if (Configuration_ == nullptr) {
                return OutOfOrder("'GetObjectInterface' called before 'AddConfiguration'");
            }
            return Configuration_->GetObject();
        case GenerateTypeApp: {
            auto found = resources_.find(application);
            if (found == resources_.end()) {
                return OutOfOrder(fmt::format(
                    "'GetObjectInterface' called for application '{}' that was not added", application));
            }
            return found->second->GetObject();
        }
        case GenerateTypeFiles:
            break;
    }
    return PLCOpenXML_->GetObject();
}

Result<void> PLCOpenXMLCodesys::AddProjectStructure() {
    Result<PLCOpenXML*> doc = Document("AddProjectStructure");
    if (!doc) return fail(doc.error());
    // The sources are read before the structure entry joins the document they belong to.
    std::vector<std::optional<Object>> sources;
    // The map is sorted by name, so the sources follow the alphabetical order of the applications
    // and not the order in which they were added. If a read fails, the document has not yet gained
    // a structure entry.
    for (const auto& [application, resource] : resources_) {
        Result<std::optional<Object>> source = GetObjectInterface(application);
        if (!source) return fail(source.error());
        sources.push_back(std::move(*source));
        // The configuration already covers every resource of a whole PLC, so a second pass would
        // only add the same tree again.
        if (GenerateType_ == GenerateTypePLC) break;
    }
    ProjectStructure& structure =
        *(*doc)
             ->AddAddData()
             .AddProjectData(CodesysDataName(payload_path::kProjectStructure), kHandleDiscard)
             .PayloadAs<ProjectStructure>();
    bool first = true;
    for (const std::optional<Object>& source : sources) {
        // The flag is true for the first source alone, even if that source is empty. A failure
        // here leaves the structure entry in the document with what was built so far.
        if (Result<void> created = structure.CreateFromObject(source, first, *stamp_.Ids); !created)
            return created;
        first = false;
    }
    return {};
}

// Does not check that the resources and the configuration were terminated; the caller has to
// complete the sequence before using the result.
Result<PLCOpenXML*> PLCOpenXMLCodesys::GetXML() {
    return Document("GetXML");
}

}  // namespace kodrun::plcopen
