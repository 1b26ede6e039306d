/*
 * Runs the generation of IO mappings against real files in a temporary folder and checks what ends
 * up in the target PLCopen document. The path is the same in most fixture tests: write
 * proj/io.yaml, make a target that already holds an application, let a fresh builder merge
 * programs, lists, tasks and libraries into it, then read the names back through the small
 * collectors. Builders report into the shared progress_, while the generated tasks and libraries
 * stay with the builder, from where WithIOTasks and Getlibraries pick them up. The remaining tests
 * need no folder: they call AddNewTasks directly or check which builder a platform name yields.
 */
#include <gtest/gtest.h>

#include "iomap/io_map_builder_codesys.hpp"
#include "iomap/io_map_document.hpp"
#include "iomap/io_mapping_builder.hpp"
#include "iomap_fixture.hpp"
#include "plcopen/vendor_names.hpp"

namespace kodrun::iomap {
namespace {

namespace fx = fixture;
using plcopen::GenerateType;

// Gives a test a folder with library and templates in place, but no io.yaml. A test that wants a
// mapping has to write the document before it calls GenerateIOMap.
class ProjectAssembly : public fx::FixedTime {
  protected:
    void SetUp() override {
        // The override hides the base version, so the fixed time has to be set up by hand here.
        fx::FixedTime::SetUp();
        fx::WriteLibrary(folder_);
        fx::WriteTemplates(folder_);
        // Created even though it starts out empty, so that the test without a document still
        // points its builders at an existing directory.
        std::filesystem::create_directories(folder_.Path() / "proj");
    }

    // A new builder for each run keeps the tasks and libraries of one run out of the next.
    // Messages do accumulate, because the builders of a test share progress_.
    std::shared_ptr<IOMapBuilderCodesys> NewBuilder() {
        auto builder = std::make_shared<IOMapBuilderCodesys>(progress_);
        builder->SetIOConfigDir((folder_.Path() / "iocfg").string());
        builder->SetRIOLibsDir((folder_.Path() / "rio").string());
        builder->SetProjectConfigDir((folder_.Path() / "proj").string());
        return builder;
    }

    void WriteDocument(const std::string& devices) { folder_.Write("proj/io.yaml", fx::Document(devices)); }

    fx::TempFolder folder_;
};

// A set drops order and duplicates, so callers can ask whether a name is there but not how often.
// A document without a result from GetAllPous gives an empty set.
std::set<std::string> PouNames(plcopen::PLCOpenXML& document) {
    std::set<std::string> names;
    if (auto pous = document.GetAllPous()) {
        for (plcopen::Pou* pou : *pous) names.insert(pou->name);
    }
    return names;
}

// Lists can hang on the document or on a resource, depending on the kind of document. Both places
// are merged, and a list reached both ways counts once.
std::set<std::string> GlobalListNames(plcopen::PLCOpenXML& document) {
    std::set<std::string> names;
    if (auto lists = document.GetAllGlobalVars()) {
        for (plcopen::GlobalVars* list : *lists) names.insert(list->name);
    }
    for (plcopen::Resource* resource :
         document.GetAllResources().value_or(std::vector<plcopen::Resource*>{})) {
        for (const plcopen::GlobalVars& list : resource->globalVars) names.insert(list.name);
    }
    return names;
}

// Looks in the project's extension data and in that of the resources, so the same check works
// wherever a kind of document keeps its libraries.
std::set<std::string> LibraryNames(plcopen::PLCOpenXML& document) {
    std::set<std::string> names;
    auto collect = [&](plcopen::AddData& add_data) {
        for (plcopen::Library* library : add_data.GetAllLibraries()) names.insert(library->Name);
    };
    // The extension data is optional at both levels and must be tested before it is dereferenced.
    if (document.addData) collect(*document.addData);
    for (plcopen::Resource* resource :
         document.GetAllResources().value_or(std::vector<plcopen::Resource*>{})) {
        if (resource->addData) collect(*resource->addData);
    }
    return names;
}

// Unlike the name collectors above this keeps order and duplicates, since the tests compare the
// exact sequence of tasks.
std::vector<std::string> TaskNames(plcopen::PLCOpenXML& document) {
    std::vector<std::string> names;
    if (auto tasks = document.GetAllTasks()) {
        for (plcopen::Task* task : *tasks) names.push_back(task->name);
    }
    return names;
}

TEST_F(ProjectAssembly, EveryKindOfDocumentTakesOverTheProgramsListsAndLibraries) {
    WriteDocument(fx::CouplerAndMeter());
    for (GenerateType kind :
         {plcopen::GenerateTypePLC, plcopen::GenerateTypeApp, plcopen::GenerateTypeFiles}) {
        // Labels the failures, but is also compared with 2 below to pick the kind without tasks.
        // The test therefore depends on the numeric values of GenerateType.
        const int k = static_cast<int>(kind);
        plcopen::PLCOpenXML target = fx::TargetDocument(kind, {"A1"}, progress_);
        auto generated = NewBuilder()->GenerateIOMap("A1", "CODESYS", target, kind);
        ASSERT_TRUE(generated) << k << ": " << generated.error().text;

        const std::set<std::string> pous = PouNames(target);
        EXPECT_TRUE(pous.contains("NorvikIO") && pous.contains("NorvikMeters")) << k;
        const std::set<std::string> lists = GlobalListNames(target);
        EXPECT_TRUE(lists.contains("RIO1") && lists.contains("Meter1")) << k;
        const std::set<std::string> libraries = LibraryNames(target);
        EXPECT_TRUE(libraries.contains("RIO, 1.0 (Maker)") && libraries.contains("#IoStandard")) << k;
        // Fatal on purpose, because the next check dereferences the pointer.
        ASSERT_NE(target.GetProjectStructure(), nullptr) << k;
        EXPECT_NE(target.GetProjectStructure()->GetFolder("In-Outputs"), nullptr) << k;
        // The IO tasks join the definition's task in the application's resource; plain files have none.
        const std::vector<std::string> tasks =
            k == 2 ? std::vector<std::string>()
                   : std::vector<std::string>{"Main", "NorvikFast", "NorvikSlow"};
        EXPECT_EQ(TaskNames(target), tasks) << k;
        // Round trip: the merged document must still be readable by the model's own decoder after
        // encoding.
        EXPECT_TRUE(plcopen::PLCOpenXML::Decode(target.EncodeIndented())) << k;
    }
}

// Whatever the application is called: its resource is the one the IO programs must run in.
TEST_F(ProjectAssembly, IOTasksJoinTheResourceOfTheirApplication) {
    WriteDocument(fx::CouplerAndMeter());
    for (const char* application : {"Application", "PLC1"}) {
        // Document and target must name the same application, so the file is rewritten for each
        // name before the builder runs.
        folder_.Write("proj/io.yaml", fx::Document(fx::CouplerAndMeter(), application));
        plcopen::PLCOpenXML target = fx::TargetDocument(plcopen::GenerateTypePLC, {application}, progress_);
        ASSERT_TRUE(NewBuilder()->GenerateIOMap(application, "CODESYS", target, plcopen::GenerateTypePLC));
        EXPECT_EQ(TaskNames(target), (std::vector<std::string>{"Main", "NorvikFast", "NorvikSlow"}))
            << application;
        EXPECT_TRUE(PouNames(target).contains("NorvikIO")) << application;
        // The list of pointers is a temporary, but it is dereferenced within the same expression.
        // The reference binds to the task inside target and stays valid afterwards. Position 1 is
        // NorvikFast, behind the target's own Main.
        plcopen::Task& fast = **std::next(target.GetAllTasks()->begin());
        EXPECT_EQ(fast.interval, "PT0.5S");
        EXPECT_EQ(fast.priority, 5);
        ASSERT_EQ(fast.pouInstances.size(), 1u);
        EXPECT_EQ(fast.pouInstances.begin()->name, "NorvikIO");
        // The cycle appears twice, as a duration on the task (PT0.5S) and as t#500ms in the
        // settings, which are the first payload of the task's extension data. Both mean half a
        // second and have to agree.
        const plcopen::TaskSettings& settings =
            *fast.addData.data.begin()->PayloadAs<plcopen::TaskSettings>();
        EXPECT_EQ(settings.KindOfTask, "Cyclic");
        EXPECT_EQ(settings.Interval, "t#500ms");
        EXPECT_EQ(settings.IntervalUnit, "ms");
    }
}

// Traces the priority rule through four devices. A has none and comes first, so it gets 15. B
// brings 5. C has none and takes over B's 5. The second B, with 9, neither adds a task nor changes
// the 5 already set, which leaves three tasks.
TEST(AddNewTasks, OneTaskPerNameWithThePriorityOfTheTaskBeforeWhenNoneIsGiven) {
    auto device = [](std::string program, std::string task, std::optional<int64_t> priority) {
        IODevice d;
        // Copied before the next line moves program away; swapping the two would leave the name
        // unspecified.
        d.Name = program;
        d.Program = std::move(program);
        d.Task = Task{std::move(task), "10ms", priority, ""};
        return d;
    };
    const std::vector<IODevice> devices = {device("P1", "A", std::nullopt), device("P2", "B", 5),
                                           device("P3", "C", std::nullopt), device("P4", "B", 9)};
    PLCOpenXMLCodesys builder;
    // Starts the document; without it GetXML has nothing to return.
    builder.AddHeader("", "", "", "", "");
    // The resource is put straight into the model, and AddNewTasks has to find it by its name,
    // Application. The reference lets the test look at the tasks added later.
    plcopen::Resource& resource =
        builder.GetXML()->instances.configurations.AddConfiguration("PLC1").AddResource("Application");
    ASSERT_TRUE(builder.AddNewTasks("Application", devices));
    std::vector<std::string> tasks;
    for (const plcopen::Task& task : resource.tasks) {
        tasks.push_back(task.name + "/" + std::to_string(task.priority) + "/" +
                        task.pouInstances.begin()->name);
    }
    EXPECT_EQ(tasks,
              (std::vector<std::string>{"NorvikA/15/NorvikP1", "NorvikB/5/NorvikP2", "NorvikC/5/NorvikP3"}));

    const std::vector<IODevice> bad = {device("P1", "X", std::nullopt)};
    std::vector<IODevice> wrong_interval = bad;
    // A unit without digits, so the interval cannot be converted.
    wrong_interval[0].Task.Interval = "ms";
    EXPECT_EQ(builder.AddNewTasks("Application", wrong_interval).error().text, "no numbers found");
    // The same bad interval passes here: an application without a resource in the document is
    // skipped without an error.
    EXPECT_TRUE(builder.AddNewTasks("Other", wrong_interval));
}

TEST_F(ProjectAssembly, AnApplicationWithoutDocumentIsLoggedOncePerDocumentKindAndGetsNothing) {
    const std::pair<GenerateType, const char*> kinds[] = {{plcopen::GenerateTypePLC, " PLC"},
                                                          {plcopen::GenerateTypeApp, " Application"},
                                                          {plcopen::GenerateTypeFiles, " Files"}};
    for (const auto& [kind, suffix] : kinds) {
        plcopen::PLCOpenXML target = fx::TargetDocument(kind, {"A1"}, progress_);
        // The encoded text serves as a snapshot, so a change anywhere in what is encoded would
        // show up.
        const std::string before = target.Encode();
        auto builder = NewBuilder();
        // A missing document counts as success, not as an error. Only the log and the empty
        // results tell it apart from a run that generated something.
        ASSERT_TRUE(builder->GenerateIOMap("A1", "CODESYS", target, kind));
        EXPECT_EQ(target.Encode(), before);
        EXPECT_TRUE(builder->GetTasks().empty());
        EXPECT_FALSE(builder->Getlibraries());
    }
    std::vector<std::string> lines;
    // The recorder is shared by the three builders, so their lines stand in the order of the
    // kinds. Filtering by the opening words keeps other messages out of the comparison.
    for (const auto& entry : progress_.OfKind("info")) {
        if (entry.text.starts_with("no io mapping")) lines.push_back(entry.text);
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"no io mapping file found for 'A1' PLC",
                                               "no io mapping file found for 'A1' Application",
                                               "no io mapping file found for 'A1' Files"}));
}

TEST_F(ProjectAssembly, AVariableThatCannotBeDeclaredOrAMissingProjectStructureEndsTheRun) {
    WriteDocument(fx::CouplerAndMeter());
    // The first variable is valid and the second has no type. The error names the second, and the
    // target must come out unchanged although a usable variable preceded it.
    folder_.Write("iocfg/templates/codesys/NorvikIO.yaml",
                  "locals:\n  - {name: counter, type: {baseType: INT}}\n"
                  "  - {name: untyped, comment: no type}\n");
    plcopen::PLCOpenXML target = fx::TargetDocument(plcopen::GenerateTypeFiles, {"A1"}, progress_);
    const std::string before = target.Encode();
    auto failed = NewBuilder()->GenerateIOMap("A1", "CODESYS", target, plcopen::GenerateTypeFiles);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().text, "program 'NorvikIO': variable 'untyped' has no type");
    EXPECT_EQ(target.Encode(), before);

    // With the broken template gone the run gets past the program and can fail at the next
    // obstacle, the project structure.
    std::filesystem::remove(folder_.Path() / "iocfg/templates/codesys/NorvikIO.yaml");
    // Holds a library list but no project structure, so there is no tree in which the new objects
    // could be entered.
    plcopen::PLCOpenXML bare;
    bare.AddAddData().AddLibraries(plcopen::CodesysDataName(plcopen::payload_path::kLibraries),
                                   "implementation");
    failed = NewBuilder()->GenerateIOMap("A1", "CODESYS", bare, plcopen::GenerateTypeFiles);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().text,
              "no object with GetObject() function found for recreating projectstructure");
}

TEST_F(ProjectAssembly, TheDefinitionGrowsByTheIOTasksAndTheTargetGetsTheLibraries) {
    WriteDocument(fx::CouplerAndMeter());
    plcopen::PLCOpenXML target = fx::TargetDocument(plcopen::GenerateTypeFiles, {"A1"}, progress_);
    auto builder = NewBuilder();
    ASSERT_TRUE(builder->GenerateIOMap("A1", "CODESYS", target, plcopen::GenerateTypeFiles));

    catalogue::PLCDefinition definition;
    // Three cases side by side: A1 has a builder, A2 a null builder and A3 no entry in the list at
    // all. The last two must not stop the call.
    definition.General.Applications = {catalogue::Application{"A1", ""}, catalogue::Application{"A2", ""},
                                       catalogue::Application{"A3", ""}};
    auto existing = std::make_shared<catalogue::PLCTask>();
    // Deliberately the name of a generated task. The IO tasks are appended without merging by
    // name, so A1 ends with one existing plus two new tasks.
    existing->Name = "NorvikFast";
    definition.PLCTaskLists["A1"] = {existing};
    const IOMapBuilderList builders = {{"A1", builder}, {"A2", nullptr}};
    // The definition is moved in and comes back extended; only the returned value may be used from
    // here on.
    definition = WithIOTasks(std::move(definition), builders);

    ASSERT_EQ(definition.PLCTaskLists["A1"].size(), 3u);
    // Asked with contains because operator[] would create the entry whose absence is being
    // checked.
    EXPECT_FALSE(definition.PLCTaskLists.contains("A2"));
    // Index 0 is the task that was there before, index 1 the generated one of the same name.
    const catalogue::PLCTask& fast = *definition.PLCTaskLists["A1"][1];
    EXPECT_EQ(fast.Name, "NorvikFast");
    EXPECT_EQ(fast.Priority, 5);
    EXPECT_EQ(fast.Cycle, "500ms");
    EXPECT_EQ(fast.KindOfTask, "Cyclic");
    ASSERT_EQ(fast.Programs.size(), 1u);
    EXPECT_EQ(fast.Programs[0]->Name, "NorvikIO");
    EXPECT_EQ(fast.Programs[0]->Language, "st");
    EXPECT_EQ(definition.PLCTaskLists["A1"][2]->Priority, 15);

    auto libraries = builder->Getlibraries();
    ASSERT_TRUE(libraries);
    // Only the library from the mapping is reported, split into its parts. #IoStandard, which the
    // first test finds in the target, is not among them.
    ASSERT_EQ(libraries->size(), 1u);
    EXPECT_EQ((*libraries)[0].Name, "RIO");
    EXPECT_EQ((*libraries)[0].Version, "1.0");
    EXPECT_EQ((*libraries)[0].Vendor, "Maker");
    EXPECT_EQ((*libraries)[0].SourcePath, "RIO/codesys/lib_1.0a");
}

// There are three outcomes to tell apart: a builder, a success that holds a null pointer, and an
// error. Callers have to check the pointer as well as the result.
TEST(IOMapHandler, ChoosesABuilderByPlatform) {
    ProgressRecorder progress;
    const IOMapHandler handler{progress};
    for (const char* platform : {"CODESYS", "codesys"}) {
        auto builder = handler.GetTargetSystem(platform);
        ASSERT_TRUE(builder) << platform;
        // The result is handed out as a pointer to a base type, so the cast is what proves which
        // builder was chosen.
        EXPECT_NE(std::dynamic_pointer_cast<IOMapBuilderCodesys>(*builder), nullptr) << platform;
    }
    auto logicals = handler.GetTargetSystem("Logicals");
    ASSERT_TRUE(logicals);
    EXPECT_EQ(*logicals, nullptr);
    EXPECT_EQ(progress.OfKind("info").back().text, "LOGICALS IOMapping has to be implemented");
    EXPECT_EQ(handler.GetTargetSystem("Twincat").error().text, "platform 'Twincat' not implemented");

    // GetDocumentBuilder accepts these platforms but has no builder for them, hence a null pointer
    // and no error. The handler above rejects Twincat outright.
    for (const char* platform : {"TwinCAT", "BECKHOFF"}) {
        auto none = GetDocumentBuilder(platform);
        ASSERT_TRUE(none) << platform;
        EXPECT_EQ(*none, nullptr) << platform;
    }
    // The star unwraps the result, so it is the pointer inside that is tested for being set.
    EXPECT_TRUE(*GetDocumentBuilder("codesys"));
    EXPECT_EQ(GetDocumentBuilder("Orvel").error().text, "platform 'Orvel' not implemented");
}

}  // namespace
}  // namespace kodrun::iomap
