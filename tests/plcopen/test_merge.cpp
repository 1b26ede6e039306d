// Merging documents: libraries by namespace, tasks and lists up to the first known one, pous keeping
// their own extension data, and the whole difference of an application document.
#include <gtest/gtest.h>

#include "document_fixture.hpp"

namespace kodrun::plcopen {
namespace {

using fixture::Name;
using fixture::Outline;

// Name and namespace go into one text, so a single comparison shows replaced entries, appended
// entries and their order.
std::vector<std::string> LibraryNames(const Libraries& libraries) {
    std::vector<std::string> names;
    for (const Library& library : libraries.libraries)
        names.push_back(library.Name + " in " + library.Namespace);
    return names;
}

// An empty list of entries still yields a Libraries payload, only without libraries. That differs
// from an AddData that has no such payload, and the tests below use both cases.
AddData WithLibraries(const std::vector<std::pair<std::string, std::string>>& entries) {
    AddData add_data;
    Libraries& libraries = add_data.AddLibraries("libraries", "implementation");
    for (const auto& [name, namespace_name] : entries) {
        libraries.AddLibrary(name, namespace_name, "", "", false, false, true, true);
    }
    return add_data;
}

TEST(Merge, LibraryOfAKnownNamespaceReplacesTheEntryInPlace) {
    AddData existing =
        WithLibraries({{"#IoStandard", "IoStandard"}, {"L, 1.0.0 (X)", "L_1_0_0"}, {"M", "M_1"}});
    // The reference points into the extension data itself, so the three merges below build on each
    // other's result.
    Libraries& libraries = *existing.LookForLibraries();
    // L_1_1_0 is an unknown namespace and goes to the end, although it comes first in the incoming
    // list and its library name starts like a known one. L_1_0_0 is known, so version 1.0.1 takes
    // the place of 1.0.0 at index 1.
    libraries.AddNewInformation(WithLibraries({{"L, 1.1.0 (X)", "L_1_1_0"}, {"L, 1.0.1 (X)", "L_1_0_0"}}));
    EXPECT_EQ(LibraryNames(libraries),
              (std::vector<std::string>{"#IoStandard in IoStandard", "L, 1.0.1 (X) in L_1_0_0", "M in M_1",
                                        "L, 1.1.0 (X) in L_1_1_0"}));
    // A known name in a new namespace is appended; a library already listed is not repeated.
    libraries.AddNewInformation(WithLibraries({{"M", "M_2"}, {"#IoStandard", "IoStandard"}}));
    // Four entries become five: M in M_2 is added beside M in M_1, while #IoStandard adds nothing.
    EXPECT_EQ(libraries.libraries.size(), 5u);
    EXPECT_EQ(libraries.libraries[4].Namespace, "M_2");

    // An empty list in the other extension data does not hide the lists after it.
    AddData two_lists = WithLibraries({});
    // This gives the extension data two Libraries payloads, the empty one first. A merge that
    // looked only at the first payload would miss N.
    two_lists.data.push_back(WithLibraries({{"N", "N_1"}}).data[0]);
    libraries.AddNewInformation(two_lists);
    EXPECT_EQ(libraries.libraries.back().Name, "N");
}

TEST(Merge, LibraryListNeedsALibraryPayload) {
    AddData none;
    // The library is copied, because the temporary AddData that holds it is gone at the end of
    // this statement.
    const Library extra = WithLibraries({{"N", "N_1"}}).LookForLibraries()->libraries[0];
    // A missing payload is reported as an error and is not created on the way, so a caller has to
    // add a Libraries payload first.
    auto failed = none.AddLibraryInformation({&extra});
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().text, "no libraries found");

    AddData listed = WithLibraries({{"N", "N_0"}});
    const Library other = WithLibraries({{"O", "O_1"}}).LookForLibraries()->libraries[0];
    // The namespace decides in Libraries::AddNewInformation above, but not here: N in N_1 is
    // skipped because an N is listed, and only O is appended.
    ASSERT_TRUE(listed.AddLibraryInformation({&extra, &other}));
    // Only names count here: "N" is kept in its old namespace.
    EXPECT_EQ(LibraryNames(*listed.LookForLibraries()), (std::vector<std::string>{"N in N_0", "O in O_1"}));
}

// The task is built inside a local resource, since AddTask returns a reference into one. Returning
// by value copies it before that resource is destroyed.
Task NamedTask(std::string_view name, std::string_view interval, int64_t priority,
               std::vector<std::string_view> programs) {
    Resource scratch;
    Task& task = scratch.AddTask(name, "", interval, priority);
    for (std::string_view program : programs) task.AddPOU(program);
    return task;
}

TEST(Merge, TasksAreAppendedUntilTheFirstKnownOneWhichIsUpdated) {
    Resource resource;
    resource.tasks.push_back(NamedTask("T2", "PT1S", 1, {"P1"}));
    const Task t1 = NamedTask("T1", "PT0.1S", 2, {});
    const Task t2 = NamedTask("T2", "PT0.5S", 7, {"P1", "P2"});
    const Task t3 = NamedTask("T3", "PT2S", 3, {});
    // T1 is unknown and is appended behind T2. T2 is known, so it is updated in place and ends the
    // merge, and T3 is never reached. New tasks therefore have to stand before the first known one
    // to get through.
    resource.AddTaskInformation({&t1, &t2, &t3});
    ASSERT_EQ(resource.tasks.size(), 2u);
    EXPECT_EQ(resource.tasks[0].name, "T2");
    EXPECT_EQ(resource.tasks[0].interval, "PT0.5S");
    EXPECT_EQ(resource.tasks[0].priority, 7);
    // The programs merge by name too: P1 is already there and only P2 is added, which makes two
    // and not three.
    ASSERT_EQ(resource.tasks[0].pouInstances.size(), 2u);
    EXPECT_EQ(resource.tasks[0].pouInstances[1].name, "P2");
    EXPECT_EQ(resource.tasks[1].name, "T1");
}

// The existing list gets a documentation text and two variables, so the checks can tell apart what
// is kept, what is changed and what is removed by the merge.
TEST(Merge, GlobalListsFollowTheSameRuleAndMergeTheirVariables) {
    Resource resource;
    GlobalVars& area = resource.AddGlobalVar("Area");
    area.AddAddData();
    area.AddDocumentation(kXhtmlNamespace, "old banner");
    area.AddVariable("kept", "INT", "");
    area.AddVariable("changed", "INT", "");

    GlobalVars fresh;
    fresh.name = "Fresh";
    GlobalVars incoming;
    incoming.name = "Area";
    Variable& changed = incoming.AddVariable("changed", "REAL", "");
    changed.AddInitialSimpleValue("1.5");
    // The reset makes sure that the incoming variable has no documentation, so the merged one is
    // expected to have none either.
    changed.documentation.reset();
    incoming.AddVariable("added", "BOOL", "");
    GlobalVars later;
    later.name = "Later";
    // Fresh is appended, Area is merged in place, and Later is dropped because the known Area came
    // before it.
    resource.AddGlobalInformation({&fresh, &incoming, &later});

    ASSERT_EQ(resource.globalVars.size(), 2u);
    EXPECT_EQ(resource.globalVars[1].name, "Fresh");
    const GlobalVars& merged = resource.globalVars[0];
    // The variable "kept" survives although the incoming list does not have it: variables are
    // updated or added, never removed. "changed" holds its place at index 1 and takes the new type
    // and initial value, and "added" goes to the end.
    ASSERT_EQ(merged.variables.size(), 3u);
    EXPECT_EQ(std::get<Elementary>(merged.variables[1].type.element), Elementary::kReal);
    EXPECT_EQ(merged.variables[1].initialValue->simpleValue->value, "1.5");
    EXPECT_FALSE(merged.variables[1].documentation);
    EXPECT_EQ(merged.variables[2].name, "added");
    // The list's documentation is the incoming one, absent included.
    EXPECT_FALSE(merged.documentation);
}

TEST(Merge, PouPayloadTakesTheOtherPouButKeepsItsOwnExtensionData) {
    AddData own;
    // This reference is still read after the merge has added a second entry to own.data, so the
    // test also relies on a payload staying where it is while the list of entries grows.
    Pou& pou = own.AddPou(Name(payload_path::kPou), kHandleImplementation, "Prog", "program");
    pou.AddBody(kXhtmlNamespace, "old;");
    fixture::AddId(pou.AddAddData());
    // The id is copied out before the merge, since reading it afterwards would compare the merged
    // value with itself.
    const std::string id = pou.addData->FirstObjectId();

    AddData other;
    Pou& newer = other.AddPou(Name(payload_path::kPou), kHandleImplementation, "Prog", "program");
    newer.AddBody(kXhtmlNamespace, "new;");
    newer.FolderTag = "Tagged";
    fixture::AddId(newer.AddAddData());
    other.AddPou(Name(payload_path::kPou), kHandleImplementation, "Added", "function");

    // Prog is found by name, so its body and FolderTag come from the newer pou while its extension
    // data, and with it the object id, stays. Added is unknown and becomes a new entry that
    // carries the name and handling rule of its source.
    own.AddNewInformation(other);
    ASSERT_EQ(own.data.size(), 2u);
    EXPECT_EQ(pou.body->st.xhtml.text, "new;");
    EXPECT_EQ(pou.FolderTag, "Tagged");
    EXPECT_EQ(pou.addData->FirstObjectId(), id);
    EXPECT_EQ(own.data[1].name, "plcopenxml/pou");
    EXPECT_EQ(own.data[1].handleUnknown, "implementation");
    EXPECT_EQ(own.data[1].PayloadAs<Pou>()->name, "Added");
}

TEST(Merge, GlobalListPayloadsAreAddedByNameAndNamed) {
    AddData own;
    own.AddGlobalVars(Name(payload_path::kGlobalVars), kHandleImplementation).AddGlobalVar("Known");
    AddData other;
    other.AddGlobalVars(Name(payload_path::kGlobalVars), kHandleImplementation).AddGlobalVar("Known");
    other.AddGlobalVars(Name(payload_path::kGlobalVars), kHandleImplementation).AddGlobalVar("FromPayload");
    GlobalVars listed;
    // This list comes without a data entry around it, so there is no entry name or handling rule
    // to copy and the merge has to supply both.
    listed.name = "FromList";
    own.AddNewGlobalInformation(other);
    own.AddNewGlobalInformation({&listed});
    // One entry was there, the first merge adds only FromPayload because Known is already present,
    // and the second adds FromList: 1 + 1 + 1 = 3.
    ASSERT_EQ(own.data.size(), 3u);
    // Entry 0 was made directly by the test, so only the merged entries after it are checked.
    for (size_t i = 1; i < own.data.size(); ++i) {
        // Every entry needs a name and a handling rule to be valid TC6.
        EXPECT_EQ(own.data[i].name, "plcopenxml/globalvars");
        EXPECT_EQ(own.data[i].handleUnknown, "implementation");
    }
    EXPECT_EQ(own.data[1].PayloadAs<GlobalVars>()->name, "FromPayload");
    EXPECT_EQ(own.data[2].PayloadAs<GlobalVars>()->name, "FromList");
}

// What CODESYS exported, and the newly generated application with a new task before the known one, a
// changed and a new program, a library in a new version and a new library.
struct ApplicationDocuments {
    PLCOpenXML exported = fixture::AppDocument();
    PLCOpenXML generated = fixture::NewDocument();

    ApplicationDocuments() {
        AddData& project = generated.AddAddData();
        Resource& app = project.AddApplication(Name(payload_path::kApplication), kHandleImplementation)
                            .AddResource("App1");
        // The new task has to precede NorvikTask. Tasks are taken over only up to the first known
        // one, so in the other order NorvikNew would be lost.
        fixture::AddCyclicTask(app, "NorvikNew", "NorvikNewProgram");
        fixture::AddCyclicTask(app, "NorvikTask", "NorvikNewProgram").interval = "PT0.2S";
        fixture::AddGlobalList(app.AddGlobalVar("Area"));
        fixture::AddProgram(*app.addData, "NorvikProgram", "counter := counter + 2;");
        fixture::AddProgram(*app.addData, "NorvikNewProgram", "x := 1;");
        // The version in the library name rises to 1.0.1 but the namespace stays NorvikLib_1_0_0,
        // which makes the merge replace the exported entry instead of adding a second one.
        fixture::AddLibraryList(*app.addData, "NorvikLib, 1.0.1 (Maker)", "NorvikLib_1_0_0");
        fixture::AddLibraryList(*app.addData, "Extra, 2.0.0 (Other)", "Extra_2_0_0");
        fixture::AddId(*app.addData);
        // The structure is created last, when the tasks, the list, the programs and the libraries
        // it is built from are in place. EXPECT_TRUE is used because the ASSERT macros contain a
        // return that a constructor does not allow.
        EXPECT_TRUE(fixture::AddStructurePayload(generated).Create(app, true));
    }
};

TEST(Merge, DifferenceOfAnApplicationDocumentIntoTheExportedOne) {
    ApplicationDocuments docs;
    Resource& app = *docs.exported.FindResource("App1");
    // The id is taken before the merge, to show below that the program keeps it although its body
    // is replaced.
    const std::string program_id = app.addData->GetAllPous().value()[0]->addData->FirstObjectId();
    ASSERT_TRUE(docs.exported.AddDifference(docs.generated));

    std::vector<std::string> tasks;
    for (const Task& task : app.tasks) tasks.push_back(task.name + " " + task.interval);
    // The known task keeps the first place with its interval changed to PT0.2S, and the new one
    // follows it, the reverse of the generated order.
    EXPECT_EQ(tasks, (std::vector<std::string>{"NorvikTask PT0.2S", "NorvikNew PT0.1S"}));
    EXPECT_EQ(app.tasks[0].pouInstances.size(), 2u);

    const auto pous = app.GetAllPous().value();
    ASSERT_EQ(pous.size(), 2u);
    EXPECT_EQ(pous[0]->body->st.xhtml.text, "counter := counter + 2;");
    EXPECT_EQ(pous[0]->addData->FirstObjectId(), program_id);
    EXPECT_EQ(pous[1]->name, "NorvikNewProgram");

    EXPECT_EQ(
        LibraryNames(*app.LookForLibraries()),
        (std::vector<std::string>{"#IoStandard in IoStandard", "NorvikLib, 1.0.1 (Maker) in NorvikLib_1_0_0",
                                  "Extra, 2.0.0 (Other) in Extra_2_0_0"}));

    // The generated tree merges into the exported one by name; the exported ids stay.
    EXPECT_EQ(
        Outline(*docs.exported.GetProjectStructure()),
        "App1{Bibliotheksverwalter NorvikTask NorvikNew "
        "/Norvik{/Programs{NorvikProgram NorvikNewProgram} /BML{Area{Boiler_1}}}} Projektinformationen");
    // The node of the application in the tree and the resource itself must carry the same object
    // id, otherwise the structure would point to an object that does not exist.
    EXPECT_EQ(docs.exported.GetProjectStructure()->objects[0]->ObjectId, app.addData->FirstObjectId());

    // The indented text is decoded and compared in compact form. This holds only if the added line
    // breaks and blanks are dropped on reading and nothing of the merged document is lost on the
    // way.
    auto reread = PLCOpenXML::Decode(docs.exported.EncodeIndented());
    ASSERT_TRUE(reread) << reread.error().text;
    EXPECT_EQ(reread->Encode(), docs.exported.Encode());
}

TEST(Merge, DifferenceIntoADocumentWithoutResourcesAddsProjectLevelNews) {
    PLCOpenXML files = fixture::FilesDocument();
    PLCOpenXML other = fixture::NewDocument();
    AddData& project = other.AddAddData();
    // The lists are project payloads here, not lists of a resource. IoList is new, while Area is
    // already in the files document, which is why two lists are expected afterwards and not three.
    project.AddGlobalVars(Name(payload_path::kGlobalVars), kHandleImplementation).AddGlobalVar("IoList");
    project.AddGlobalVars(Name(payload_path::kGlobalVars), kHandleImplementation).AddGlobalVar("Area");
    fixture::AddLibraryList(project, "RIO, 1.0.0 (Other)", "RIO_1_0_0");
    other.types.pous.AddPou("IoProgram", "program").AddAddData();
    // NorvikProgram exists on both sides and must not appear twice; only IoProgram is added behind
    // it.
    other.types.pous.AddPou("NorvikProgram", "program");
    fixture::AddStructurePayload(other).folders.push_back(Folder{"In-Outputs", {}, {}});

    ASSERT_TRUE(files.AddDifference(other));
    const auto lists = files.GetAllGlobalVars().value();
    ASSERT_EQ(lists.size(), 2u);
    EXPECT_EQ(lists[1]->name, "IoList");
    // The new list is appended as the last project entry, so the library and the folder went into
    // payloads that were already there.
    EXPECT_EQ(files.addData->data[files.addData->data.size() - 1].name, "plcopenxml/globalvars");
    EXPECT_EQ(files.addData->GetAllLibraries().size(), 3u);
    ASSERT_EQ(files.types.pous.pous.size(), 2u);
    EXPECT_EQ(files.types.pous.pous[1].name, "IoProgram");
    EXPECT_EQ(files.GetProjectStructure()->folders.back().Name, "In-Outputs");

    // Without a library list in the document the merge fails.
    PLCOpenXML bare = fixture::NewDocument();
    // A structure is present, so the missing library list is the only cause left for the error
    // expected below. The other document still brings its RIO library.
    bare.AddAddData().AddProjectData(Name(payload_path::kProjectStructure), kHandleDiscard);
    auto failed = bare.AddDifference(other);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().text, "no libraries found");
}

TEST(Merge, RecreatingTheStructureNeedsAResourceOrAStructure) {
    AddData own;
    own.AddProjectData(Name(payload_path::kProjectStructure), kHandleDiscard);
    AddData nothing;
    // A global list is neither a resource nor a structure, so there is nothing to build the tree
    // from, and the call fails although this side has a structure to fill.
    nothing.AddGlobalVars("globalvars", "implementation").AddGlobalVar("G");
    auto failed = own.RecreateProjectStructure(nothing);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().text,
              "no object with GetObject() function found for recreating projectstructure");

    // A resource is the source when this side has a structure to merge into.
    AddData with_resource;
    with_resource.AddApplication("app", "implementation").AddResource("App").addData->AddLibraries("l", "i");
    ASSERT_TRUE(own.RecreateProjectStructure(with_resource));
    // The structure on this side was empty, so the whole tree comes from the resource. App has no
    // tasks and no programs, which leaves only the library entry and the /Norvik folder without
    // content.
    EXPECT_EQ(Outline(*own.GetProjectStructure()), "App{Bibliotheksverwalter /Norvik}");
}

}  // namespace
}  // namespace kodrun::plcopen
