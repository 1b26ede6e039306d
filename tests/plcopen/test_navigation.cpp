// Lookups across a document: where they search, in which order, and nothing versus an empty list.
#include <gtest/gtest.h>

#include "document_fixture.hpp"

namespace kodrun::plcopen {
namespace {

using fixture::Name;
using fixture::NewDocument;

// An absent optional and an empty list both come out as an empty vector here, so a test that must
// tell them apart checks the optional itself first. A failed lookup then shows up as a list
// mismatch instead of a dereference of nothing.
template <typename T>
std::vector<std::string> Names(const std::optional<std::vector<T*>>& items) {
    std::vector<std::string> names;
    if (items) {
        for (const T* item : *items) names.push_back(item->name);
    }
    return names;
}

// Covers the three outcomes of the lookup: nothing at all, a present but empty list, and a filled
// one. What decides between configurations and payloads is whether a configuration exists, not
// whether it holds resources.
TEST(Navigation, ResourcesComeFromConfigurationsElseFromApplicationPayloads) {
    PLCOpenXML empty = NewDocument();
    EXPECT_FALSE(empty.GetAllResources());
    // Extension data alone is no source of resources; the result stays absent until an application
    // payload or a configuration is there.
    empty.AddAddData();
    EXPECT_FALSE(empty.GetAllResources());

    PLCOpenXML configured = NewDocument();
    configured.instances.configurations.AddConfiguration("PLC");
    ASSERT_TRUE(configured.GetAllResources());
    EXPECT_TRUE(configured.GetAllResources()->empty());
    // With a configuration present, payload resources are not looked at.
    configured.AddAddData().AddApplication("app", "implementation").AddResource("Payload");
    EXPECT_TRUE(configured.GetAllResources()->empty());
    // B goes into the second configuration before A goes into the first, so the expected A, B
    // proves document order and not the order of insertion.
    configured.instances.configurations.AddConfiguration("Other").AddResource("B");
    configured.instances.configurations.configurations[0].AddResource("A");
    EXPECT_EQ(Names(configured.GetAllResources()), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(configured.FindResource("B")->name, "B");
    // The payload resource still exists in the document, but the search by name skips it just as
    // the full list does.
    EXPECT_EQ(configured.FindResource("Payload"), nullptr);

    PLCOpenXML apps = fixture::AppDocument();
    EXPECT_EQ(Names(apps.GetAllResources()), (std::vector<std::string>{"App1"}));
    // The first resource here named like one of the other document's.
    EXPECT_EQ(configured.instances.FindResource(apps), nullptr);
    // The match is by name across two documents: App1 exists only in the other one until this line
    // adds a configured resource of that name.
    configured.instances.configurations.configurations[1].AddResource("App1");
    EXPECT_EQ(configured.instances.FindResource(apps)->name, "App1");
}

// The pous are added in a different order from the one expected, so the result can only come from
// the search order. Unlike the resource lookup, this one takes in payload resources even though a
// configuration exists: InResource and InPayloadResource both appear.
TEST(Navigation, PousOfTypesResourcesAndPayloadsInThatOrder) {
    PLCOpenXML doc = NewDocument();
    EXPECT_FALSE(doc.GetAllPous());
    doc.AddAddData()
        .AddApplication("app", "implementation")
        .AddResource("R")
        .addData->AddPou("pou", "implementation", "InPayloadResource", "program");
    doc.addData->AddPou("pou", "implementation", "InPayload", "function");
    doc.instances.configurations.AddConfiguration("C").AddResource("R").addData->AddPou(
        "pou", "implementation", "InResource", "program");
    doc.types.pous.AddPou("InTypes", "program");
    EXPECT_EQ(Names(doc.GetAllPous()),
              (std::vector<std::string>{"InTypes", "InResource", "InPayloadResource", "InPayload"}));
    // A pou with nothing but its name set serves as the search key. The kind is then read from the
    // element found, which shows that the stored pou came back and not the key.
    Pou wanted;
    wanted.name = "InPayload";
    EXPECT_EQ(doc.addData->LookForPou(wanted)->pouType, "function");
    EXPECT_EQ(doc.types.pous.LookForPou(wanted), nullptr);
}

TEST(Navigation, GlobalListsAndTasks) {
    PLCOpenXML doc = NewDocument();
    EXPECT_FALSE(doc.GetAllGlobalVars());
    EXPECT_FALSE(doc.GetAllTasks());
    Configuration& configuration = doc.instances.configurations.AddConfiguration("C");
    Resource& resource = configuration.AddResource("R");
    resource.AddGlobalVar("ResourceList");
    resource.AddTask("ConfiguredTask", "", "PT1S", 1);
    // This list hangs on the configuration's own extension data, so it is expected after the lists
    // of the resources and before those of the project.
    configuration.addData.AddGlobalVars("globalvars", "implementation").AddGlobalVar("ConfigurationPayload");
    // Tasks of the configurations count without any project extension data.
    EXPECT_EQ(Names(doc.GetAllTasks()), (std::vector<std::string>{"ConfiguredTask"}));
    AddData& project = doc.AddAddData();
    project.AddGlobalVars("globalvars", "implementation").AddGlobalVar("ProjectPayload");
    project.AddApplication("app", "implementation").AddResource("P").AddTask("PayloadTask", "", "", 2);
    EXPECT_EQ(Names(doc.GetAllGlobalVars()),
              (std::vector<std::string>{"ResourceList", "ConfigurationPayload", "ProjectPayload"}));
    // Configured and payload tasks are joined here; a configuration does not hide the payload ones
    // as it does for resources.
    EXPECT_EQ(Names(doc.GetAllTasks()), (std::vector<std::string>{"ConfiguredTask", "PayloadTask"}));

    // The key carries only a name while the stored task also has an interval and a priority, so
    // the name alone decides. Comparing with the address of tasks[0] shows that the result points
    // into the resource and is no copy.
    Task probe;
    probe.name = "ConfiguredTask";
    EXPECT_EQ(resource.LookForTask(probe), &resource.tasks[0]);
    probe.name = "Missing";
    EXPECT_EQ(resource.LookForTask(probe), nullptr);
    EXPECT_TRUE(resource.CompareName("R"));
    // Names are compared with regard to case.
    EXPECT_FALSE(resource.CompareName("r"));
}

TEST(Navigation, TemplatesNameTheVariablesWhoseDerivedTypeContainsTheFragment) {
    PLCOpenXML doc = NewDocument();
    EXPECT_FALSE(doc.FindTemplates("FB_"));
    // The list is named Files and the variable pump, which gives the Files.pump expected below:
    // list name, dot, variable name.
    GlobalVars& payload =
        doc.AddAddData().AddGlobalVars("globalvars", "implementation").AddGlobalVar("Files");
    payload.AddVariable("pump", "Lib.FB_Pump", "");
    // Without resources the project payloads are searched.
    EXPECT_EQ(*doc.FindTemplates("FB_"), (std::vector<std::string>{"Files.pump"}));

    // From here on a resource has global lists, and Files.pump drops out of the result although
    // its type still matches.
    Resource& resource = doc.instances.configurations.AddConfiguration("C").AddResource("R");
    GlobalVars& area = resource.AddGlobalVar("Area");
    // The fragment may stand anywhere in the type name: FB_ is found behind the namespace prefix.
    area.AddVariable("boiler", "$LibraryNamespace.FB_Boiler", "Lib_1_0");
    area.AddVariable("count", "INT", "");
    // Here the variable's own name resembles the fragment but its type does not, so it must stay
    // out of the result.
    area.AddVariable("fb_ptr", "POINTER TO INT", "");
    resource.AddGlobalVar("Other").AddVariable("valve", "FB_Valve", "");
    EXPECT_EQ(*doc.FindTemplates("FB_"), (std::vector<std::string>{"Area.boiler", "Other.valve"}));
    // No match gives an absent result, not an empty list.
    EXPECT_FALSE(doc.FindTemplates("FB_Missing"));
    // On a match the variable's name is returned, not the type. The fragment here occurs only in
    // the third argument given to AddVariable, so that text is searched as well.
    EXPECT_EQ(area.variables[0].TypeContains("Lib_1_0"), "boiler");
    // The type is exactly INT, yet there is no match, because an elementary type is not a derived
    // one.
    EXPECT_FALSE(area.variables[1].TypeContains("INT"));
}

TEST(Navigation, VendorLookups) {
    PLCOpenXML doc = fixture::AppDocument();
    AddData& project = *doc.addData;
    EXPECT_NE(doc.GetProjectStructure(), nullptr);
    // The library list belongs to the resource; the lookup on the project's extension data does
    // not descend to it.
    EXPECT_EQ(project.LookForLibraries(), nullptr);
    Resource& resource = *project.GetAllResources()[0];
    ASSERT_NE(resource.LookForLibraries(), nullptr);
    EXPECT_EQ(resource.addData->GetAllLibraries().size(), 2u);
    // Only the resource's own id sits at this level; the program and the library list hold theirs.
    EXPECT_EQ(resource.addData->GetObjectIDs().size(), 1u);
    EXPECT_EQ(resource.addData->FirstObjectId(),
              resource.addData->GetObjectIDs()[0]->PayloadAs<ObjectIdText>()->text);
    // Only Name is set on the key, and the leading # is part of the name that has to match.
    Library library;
    library.Name = "#IoStandard";
    EXPECT_EQ(resource.LookForLibraries()->LookForLibrary(library)->Namespace, "IoStandard");
    EXPECT_EQ(NewDocument().GetProjectStructure(), nullptr);
}

// Vectors of T* and of const T* cannot be compared with each other. Copying the pointers into the
// const form makes the comparison one of addresses, so equality means the same elements in the
// same order.
template <typename T>
std::vector<const T*> AsConst(const std::vector<T*>& items) {
    return {items.begin(), items.end()};
}

// Keeps absent apart from empty, so the const lookups must also agree on which of the two they
// return.
template <typename T>
std::optional<std::vector<const T*>> AsConst(const std::optional<std::vector<T*>>& items) {
    if (!items) return std::nullopt;
    return AsConst(*items);
}

// A const document answers the very elements the mutable one does, each kind of document alike.
TEST(Navigation, ConstLookupsFindTheSameElements) {
    // The elements of an initializer list are const, so each document is copied into a mutable
    // variable. Both lookups then run on that one copy, without which the addresses could not be
    // equal.
    for (PLCOpenXML doc : {fixture::PlcDocument(), fixture::AppDocument(), fixture::FilesDocument()}) {
        const PLCOpenXML& view = doc;
        EXPECT_EQ(AsConst(doc.GetAllResources()), view.GetAllResources());
        EXPECT_EQ(AsConst(doc.GetAllPous()), view.GetAllPous());
        EXPECT_EQ(AsConst(doc.GetAllGlobalVars()), view.GetAllGlobalVars());
        EXPECT_EQ(AsConst(doc.GetAllTasks()), view.GetAllTasks());
        EXPECT_EQ(doc.FindResource("App1"), view.FindResource("App1"));
        EXPECT_EQ(doc.instances.FindResource(fixture::PlcDocument()),
                  view.instances.FindResource(fixture::PlcDocument()));
        EXPECT_EQ(AsConst(doc.types.GetAllPous()), view.types.GetAllPous());

        const AddData& project = *view.addData;
        EXPECT_EQ(doc.addData->LookForLibraries(), project.LookForLibraries());
        EXPECT_EQ(AsConst(doc.addData->GetAllLibraries()), project.GetAllLibraries());
        EXPECT_EQ(AsConst(doc.addData->GetAllResources()), project.GetAllResources());

        ASSERT_NE(view.GetProjectStructure(), nullptr);
        EXPECT_EQ(doc.GetProjectStructure(), view.GetProjectStructure());
        const ProjectStructure& structure = *view.GetProjectStructure();
        // Not every name is found in each document: FilesDocument has no App1, and its
        // NorvikProgram lies below a top-level folder, where GetObject on the structure does not
        // look. Both sides must then be null.
        for (std::string_view name : {"App1", "NorvikProgram", "Area", "Projektinformationen"}) {
            EXPECT_EQ(doc.GetProjectStructure()->GetObject(name), structure.GetObject(name)) << name;
        }
        for (std::string_view name : {"Norvik", "Programs", "BML"}) {
            EXPECT_EQ(doc.GetProjectStructure()->GetFolder(name), structure.GetFolder(name)) << name;
        }
    }

    PLCOpenXML doc = fixture::PlcDocument();
    Resource& resource = *doc.FindResource("App1");
    const Resource& view = resource;
    ASSERT_NE(view.LookForLibraries(), nullptr);
    EXPECT_EQ(resource.LookForLibraries(), view.LookForLibraries());
    EXPECT_EQ(resource.LookForTask(resource.tasks[0]), view.LookForTask(view.tasks[0]));
    EXPECT_EQ(resource.LookForGlobal(resource.globalVars[0]), view.LookForGlobal(view.globalVars[0]));
    EXPECT_EQ(AsConst(resource.GetAllPous()), view.GetAllPous());
    EXPECT_EQ(AsConst(resource.addData->GetObjectIDs()), view.addData->GetObjectIDs());
    // The list is a temporary, but its pointer leads to a pou owned by the document, so the
    // reference stays valid after this statement.
    const Pou& program = *view.GetAllPous()->front();
    EXPECT_EQ(resource.addData->LookForPou(program), view.addData->LookForPou(program));
    const Library& library = view.LookForLibraries()->libraries[1];
    EXPECT_EQ(resource.LookForLibraries()->LookForLibrary(library),
              view.LookForLibraries()->LookForLibrary(library));
    const Variable& boiler = view.globalVars[0].variables[0];
    EXPECT_EQ(resource.globalVars[0].LookForVariable(boiler), view.globalVars[0].LookForVariable(boiler));
}

}  // namespace
}  // namespace kodrun::plcopen
