/*
 * Builds complete sample documents in three shapes: a PLC with a configuration, applications as
 * payloads, and plain files. The small Add functions append one part each to whatever container
 * they are given, and FillApplication combines them, so that the PLC and the application shape
 * share the same content. Each document function starts from NewDocument, adds the parts and
 * creates the project tree last, from the finished content. The Outline overloads turn such a tree
 * into one line of text for comparison.
 */
#pragma once
// Small documents shaped like the generated ones, built with the model's own builders, and a compact
// outline of project trees for assertions.
#include <gtest/gtest.h>

#include <string>

#include "plcopen/plcopen_xml.hpp"
#include "plcopen/vendor_names.hpp"

namespace kodrun::plcopen::fixture {

// The Logicals documents in the assembler tests use tc6_0201 instead, so this constant does not
// fit them.
inline constexpr std::string_view kTc6Namespace = "http://www.plcopen.org/xml/tc6_0200";

inline std::string Name(std::string_view path) {
    return CodesysDataName(path);
}

// The skeleton as a new document has it.
inline PLCOpenXML NewDocument() {
    PLCOpenXML doc;
    doc.xmlns = std::string(kTc6Namespace);
    // The creation time is a fixed text and not taken from the clock, so the header encodes the
    // same on every run.
    doc.fileHeader = {"Maker", "www.maker.example", "Norvik NG", "1.0.0", "2024-07-12T10:09:54+02:00"};
    doc.contentHeader.name = "Norvik NG PLC Code";
    doc.contentHeader.coordinateInfo.fbd.scaling = {1, 1};
    doc.contentHeader.coordinateInfo.ld.scaling = {1, 1};
    doc.contentHeader.coordinateInfo.sfc.scaling = {1, 1};
    return doc;
}

// ASSERT_TRUE only compiles in a function returning void, which this is. On failure it leaves just
// this helper; the caller goes on building.
inline void AddId(AddData& add_data) {
    ASSERT_TRUE(add_data.AddObjectID(Name(payload_path::kObjectId), kHandleDiscard));
}

// The cycle of 100 ms is stated twice, as PT0.1S on the task and as t#100ms in its settings.
// Change both together. The settings go in before the id, the order the assembler tests expect of
// generated tasks.
inline Task& AddCyclicTask(Resource& resource, std::string_view name, std::string_view program) {
    Task& task = resource.AddTask(name, "", "PT0.1S", 1);
    task.AddPOU(program);
    // Refers to the payload inside the task, so the assignments below change the document itself
    // and not a copy.
    TaskSettings& settings =
        *task.addData.AddTaskData(Name(payload_path::kTaskSettings), kHandleImplementation)
             .PayloadAs<TaskSettings>();
    settings.KindOfTask = "Cyclic";
    settings.Interval = "t#100ms";
    settings.IntervalUnit = "ms";
    settings.WithinSPSTimeSlicing = true;
    // In order: disabled, time unit, sensitivity.
    settings.watchdog = {false, "ms", 1};
    AddId(task.addData);
    return task;
}

// Fills the list it is given and returns the same one. It carries attributes, an id and a variable
// with nested start values, and then a payload holding a second, nested list.
inline GlobalVars& AddGlobalList(GlobalVars& list) {
    list.AddDocumentation(kXhtmlNamespace,
                          "\tThis is a automatic generated QOR global file DO NOT CHANGE!!!!");
    // This has to come before the id and the mixed list, since both dereference list.addData.
    list.AddAddData().AddAttributes(Name(payload_path::kAttributes), kHandleImplementation,
                                    {Attribute{"qualified_only", ""}});
    AddId(*list.addData);
    Variable& boiler = list.AddStruct("Boiler_1", "$LibraryNamespace.FB_Boiler", "Lib_1_0");
    boiler.AddDocumentation(kXhtmlNamespace, "Boiler 1");
    // One plain value and one array value, so both forms of a nested start value occur.
    StructValue& value = boiler.AddInitialStructValue();
    value.AddStructValue("Setpoint", "21.5");
    value.AddStructArrayValue("Limits", {"10", "90.5"});
    MixedAttrsVarList& mixed =
        list.addData->AddMixedAttrsVarList(Name(payload_path::kMixedAttrsVarList), kHandleImplementation);
    GlobalVars plain;
    // Stores a copy, so the reset on the next line strips the extension data from the nested
    // variable only. The original keeps its own.
    plain.variables.push_back(boiler);
    plain.variables.back().addData.reset();
    // Also a copy: whatever is done to plain after this point no longer reaches the document.
    mixed.globalVars.push_back(plain);
    return list;
}

// Adds the program as a payload, the form used inside an application. FilesDocument does not use
// it, because plain files keep their programs in types.
inline Pou& AddProgram(AddData& add_data, std::string_view name, std::string_view code) {
    Pou& pou = add_data.AddPou(Name(payload_path::kPou), kHandleImplementation, name, "program");
    LocalVars& locals = pou.AddInterface().AddLocalVars();
    locals.AddVariable("counter", "INT", "", "0").AddDocumentation(kXhtmlNamespace, "cycles");
    locals.AddArrayVariable("names", "STRING(20)", {"a", "b"}, 0, 2);
    pou.AddBody(kXhtmlNamespace, code);
    AddId(pou.AddAddData());
    return pou;
}

// Two kinds of entry: the system library has a bare name and states its version in the default
// resolution, whereas the caller's library carries version and maker in the name and leaves the
// resolution empty.
inline Libraries& AddLibraryList(AddData& add_data, std::string_view name, std::string_view namespace_name) {
    Libraries& libraries = add_data.AddLibraries(Name(payload_path::kLibraries), kHandleImplementation);
    libraries.AddLibrary("#IoStandard", "IoStandard", "IoStandard, 3.5.17.0 (System)", "", false, false, true,
                         true);
    libraries.AddLibrary(name, namespace_name, "", "", false, false, true, true);
    AddId(libraries.AddAddData());
    return libraries;
}

// An application as a resource: a cyclic task, a global list, a program and the library list.
inline void FillApplication(Resource& resource) {
    // The task refers to its program by name alone, so this name must match the one passed to
    // AddProgram below.
    AddCyclicTask(resource, "NorvikTask", "NorvikProgram");
    AddGlobalList(resource.AddGlobalVar("Area"));
    // Dereferenced without a check, so the resource must already have its extension data here.
    AddProgram(*resource.addData, "NorvikProgram", "counter := counter + 1;\n");
    AddLibraryList(*resource.addData, "NorvikLib, 1.0.0 (Maker)", "NorvikLib_1_0_0");
    // Comes last because a generated resource ends with its id too.
    AddId(*resource.addData);
}

inline ProjectStructure& AddStructurePayload(PLCOpenXML& doc) {
    // For applications and plain files the extension data already holds payloads at this point.
    // AddAddData has to hand back the existing data, or they would be lost. The payload returned
    // is still empty until the caller runs Create on it.
    return *doc.AddAddData()
                .AddProjectData(Name(payload_path::kProjectStructure), kHandleDiscard)
                .PayloadAs<ProjectStructure>();
}

// A whole PLC: one configuration with two applications (the second without programs and lists), the
// device description and the project tree.
inline PLCOpenXML PlcDocument() {
    PLCOpenXML doc = NewDocument();
    ProjectInformation& information = doc.contentHeader.AddAddData().AddProjectInformation(
        Name(payload_path::kProjectInformation), kHandleImplementation);
    information.AddProperty("Author", "string", "Development");
    information.AddProperty("Version", "version", "0.0.1");
    Configuration& configuration = doc.instances.configurations.AddConfiguration("PLC1");
    FillApplication(configuration.AddResource("App1"));
    Resource& second = configuration.AddResource("App2");
    // NorvikInit is just a name here; the document contains no program called that.
    AddCyclicTask(second, "NorvikIdle", "NorvikInit");
    AddLibraryList(*second.addData, "NorvikLib, 1.0.0 (Maker)", "NorvikLib_1_0_0");
    AddId(*second.addData);
    // Device, configurations entry and id follow the order that the assembler writes for an
    // application.
    configuration.addData.AddDevice(
        std::string(kDeviceDataName), kHandleDiscard, "http://www.w3.org/2001/XMLSchema",
        "http://www.w3.org/2001/XMLSchema-instance", "4096", "0000 0001", "3.5.17.0", {Connector{}});
    configuration.addData.AddConfiguration(std::string(kConfigurationsDataName), kHandleDiscard);
    AddId(configuration.addData);
    // Create takes the configuration as it is now, so parts added afterwards would be missing from
    // the tree. EXPECT is used since ASSERT cannot return from a function with a result.
    EXPECT_TRUE(AddStructurePayload(doc).Create(configuration, true));
    return doc;
}

// The applications alone, each a resource payload of the project extension data.
inline PLCOpenXML AppDocument() {
    PLCOpenXML doc = NewDocument();
    Resource& resource = doc.AddAddData()
                             .AddApplication(Name(payload_path::kApplication), kHandleImplementation)
                             .AddResource("App1");
    FillApplication(resource);
    // The tree starts at the resource here, as there is no configuration above it.
    EXPECT_TRUE(AddStructurePayload(doc).Create(resource, true));
    return doc;
}

// Plain files: programs and data types in `types`, lists and libraries as project payloads.
inline PLCOpenXML FilesDocument() {
    PLCOpenXML doc = NewDocument();
    Pou& pou = doc.types.pous.AddPou("NorvikProgram", "program");
    pou.AddInterface().AddLocalVars().AddVariable("flag", "BOOL", "", "TRUE");
    pou.AddBody(kXhtmlNamespace, "flag := NOT flag;");
    AddId(pou.AddAddData());
    // Every AddDataType call opens a new entry, so the enumeration and the structure become two
    // separate types.
    Enum& mode = doc.types.dataTypes.AddDataType().AddEnum("E_Mode");
    mode.AddValue("Off", "0");
    mode.AddValue("On", "1");
    doc.types.dataTypes.AddDataType().AddStructure("ST_Point").AddVariable("x", "REAL", "");
    AddData& project = doc.AddAddData();
    AddGlobalList(
        project.AddGlobalVars(Name(payload_path::kGlobalVars), kHandleImplementation).AddGlobalVar("Area"));
    AddLibraryList(project, "NorvikLib, 1.0.0 (Maker)", "NorvikLib_1_0_0");
    // With neither configuration nor resource to start from, the tree is created from the document
    // itself.
    EXPECT_TRUE(AddStructurePayload(doc).Create(doc, true));
    return doc;
}

// "Name{child child /Folder{...}}" with "-" for an absent entry; braces only around children.
inline std::string Outline(const Folder& folder);

// Calls itself for child objects and the folder version for folders, which calls back in turn; the
// declaration above makes that possible. Objects are listed before folders whatever their order in
// the file. An object App with a child P, an absent child and an empty folder F gives "App{P -
// /F}".
inline std::string Outline(const std::optional<Object>& object) {
    if (!object) return "-";
    std::string text = object->Name;
    std::string inner;
    for (const auto& child : object->objects) inner += (inner.empty() ? "" : " ") + Outline(child);
    for (const Folder& folder : object->folders) inner += (inner.empty() ? "" : " ") + Outline(folder);
    return inner.empty() ? text : text + "{" + inner + "}";
}

// The slash marks a folder, so a folder and an object of the same name stay distinguishable in the
// text.
inline std::string Outline(const Folder& folder) {
    std::string inner;
    for (const auto& child : folder.objects) inner += (inner.empty() ? "" : " ") + Outline(child);
    for (const Folder& sub : folder.folders) inner += (inner.empty() ? "" : " ") + Outline(sub);
    return "/" + folder.Name + (inner.empty() ? "" : "{" + inner + "}");
}

// The structure has no name of its own, so its entries stand side by side without braces, and an
// empty structure gives an empty text.
inline std::string Outline(const ProjectStructure& structure) {
    std::string text;
    for (const auto& object : structure.objects) text += (text.empty() ? "" : " ") + Outline(object);
    for (const Folder& folder : structure.folders) text += (text.empty() ? "" : " ") + Outline(folder);
    return text;
}

}  // namespace kodrun::plcopen::fixture
