// Object ids, the project tree of each kind of document, and searching and merging trees.
#include <gtest/gtest.h>

#include <regex>

#include "document_fixture.hpp"

namespace kodrun::plcopen {
namespace {

using fixture::AddId;
using fixture::Name;
using fixture::Outline;

// The pattern pins the version digit 4 at the start of the third group and one of 8, 9, a or b at
// the start of the fourth, the variant bits of a random UUID.
TEST(ObjectIds, AreRandomVersion4UuidsInLowercase) {
    const std::regex form("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    auto first = NewObjectId();
    auto second = NewObjectId();
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(std::regex_match(*first, form)) << *first;
    EXPECT_TRUE(std::regex_match(*second, form)) << *second;
    EXPECT_NE(*first, *second);
}

// In an outline, braces enclose the children, a leading slash marks a folder and a lone dash
// stands for an absent entry. Objects come before folders at each level.
TEST(ProjectTree, PlcDocumentShowsConfigurationResourcesAndTheirFolders) {
    PLCOpenXML doc = fixture::PlcDocument();
    const ProjectStructure& structure = *doc.GetProjectStructure();
    // The second application has neither programs nor global lists, so no folder below "Norvik".
    EXPECT_EQ(
        Outline(structure),
        "PLC1{App1{Bibliotheksverwalter NorvikTask /Norvik{/Programs{NorvikProgram} /BML{Area{Boiler_1}}}} "
        "App2{Bibliotheksverwalter NorvikIdle /Norvik}} Projektinformationen");

    // The tree takes its ids from the extension data of the configuration, resource and task, so a
    // tree node can be traced back to its element.
    const Configuration& configuration = doc.instances.configurations.configurations[0];
    const Object& plc = *structure.objects[0];
    EXPECT_EQ(plc.ObjectId, configuration.addData.FirstObjectId());
    const Object& app = *plc.objects[0];
    EXPECT_EQ(app.ObjectId, configuration.resources[0].addData->FirstObjectId());
    // Index 1, as the library manager entry comes before the tasks.
    EXPECT_EQ(app.objects[1]->ObjectId, configuration.resources[0].tasks[0].addData.FirstObjectId());
    EXPECT_FALSE(app.ObjectId.empty());
    // 36 characters are the 32 hex digits of a UUID plus four hyphens.
    EXPECT_EQ(structure.objects[1]->ObjectId.size(), 36u);
}

// With the document itself as source, the fixed folders appear even when empty, whereas a resource
// shows only those it fills.
TEST(ProjectTree, DocumentAsSourceAlwaysShowsTheFourFolders) {
    PLCOpenXML empty = fixture::NewDocument();
    EXPECT_EQ(Outline(empty.GetObject()), "{/Norvik{/Functions /Function_Blocks /Programs /BML}}");

    PLCOpenXML files = fixture::FilesDocument();
    EXPECT_EQ(Outline(*files.GetProjectStructure()),
              "Bibliotheksverwalter Projektinformationen "
              "/Norvik{/Functions /Function_Blocks /Programs{NorvikProgram} /BML{Area{Boiler_1}}}");
}

// Each tag is used in a different situation: shared by two pous, on a program, on a global list,
// and on a pou that has no extension data.
TEST(ProjectTree, FolderTagsMakeFoldersAfterTheFixedOnesOnFirstUse) {
    PLCOpenXML doc = fixture::NewDocument();
    AddData& project = doc.AddAddData();
    const auto add_pou = [&](std::string_view name, std::string_view type, std::optional<std::string> tag) {
        Pou& pou = project.AddPou(Name(payload_path::kPou), kHandleImplementation, name, type);
        pou.FolderTag = std::move(tag);
        // Without extension data the pou would show up only as an absent entry, as T1 and T2 do
        // below.
        AddId(pou.AddAddData());
    };
    add_pou("F1", "function", "Helpers");
    add_pou("B1", "functionBlock", std::nullopt);
    add_pou("F2", "function", "Helpers");
    add_pou("B2", "functionBlock", "Blocks");
    // Tags count for functions, function blocks and global lists but not for programs: P1 stays in
    // Programs and no folder Ignored appears.
    add_pou("P1", "program", "Ignored");
    GlobalVars& tagged = project.AddGlobalVars("globalvars", "implementation").AddGlobalVar("G1");
    tagged.FolderTag = "IO";
    project.AddGlobalVars("globalvars", "implementation").AddGlobalVar("G2");
    // A pou without extension data stands as an absent entry.
    doc.types.pous.AddPou("T1", "function");
    // The tag has no effect without extension data: the absent entry lands in Function_Blocks, not
    // in Helpers.
    doc.types.pous.AddPou("T2", "functionBlock").FolderTag = "Helpers";
    EXPECT_EQ(
        Outline(doc.GetObject()),
        "{/Norvik{/Functions{-} /Function_Blocks{B1 -} /Programs{P1} /BML{G2} /Helpers{F1 F2} /Blocks{B2} "
        "/IO{G1}}}");
}

// A library has no Norvik folder around its contents, and adds fixed folders for enums, structures
// and globals. Tag folders follow in the order of first use: Math, Interfaces, Types.
TEST(ProjectTree, LibraryProjectsKeepTheirFoldersAtTheRoot) {
    PLCOpenXML doc = fixture::NewDocument();
    AddData& project = doc.AddAddData();
    Pou& function = project.AddPou(Name(payload_path::kPou), kHandleImplementation, "F", "function");
    function.FolderTag = "Math";
    AddId(function.AddAddData());
    project.AddGlobalVars("globalvars", "implementation").AddGlobalVar("G").AddAddData();
    fixture::AddLibraryList(project, "L", "L_1_0");
    // This reference is read again after a second interface payload has been added, so adding one
    // must not move the earlier ones.
    TypeInterface& tagged = project.AddInterface("interface", "implementation");
    ASSERT_TRUE(tagged.NewInterface("I_Run"));
    tagged.FolderTag = "Interfaces";
    // Interfaces have no fixed folder, so one without a tag does not appear in the tree at all.
    ASSERT_TRUE(project.AddInterface("interface", "implementation").NewInterface("I_Untagged"));
    Pou& block = doc.types.pous.AddPou("FB_A", "functionBlock");
    block.FolderTag = "Math";
    block.AddAddData();
    doc.types.pous.AddPou("P", "program").AddAddData();
    DataType& tagged_enum = doc.types.dataTypes.AddDataType();
    tagged_enum.AddEnum("E_Mode");
    // The tag sits on the enum inside the base type variant, so AddEnum has to run first to make
    // that alternative the active one.
    std::get<BaseTypeEnum>(tagged_enum.baseType).FolderTag = "Types";
    doc.types.dataTypes.AddDataType().AddEnum("E_Plain");
    doc.types.dataTypes.AddDataType().AddStructure("ST_Point");

    const std::optional<Object> root = doc.GetObjectForLibrary();
    EXPECT_EQ(
        Outline(root),
        "{Bibliotheksverwalter /Functions /Function_Blocks /Programs{P} /Enums{E_Plain} /Structs{ST_Point} "
        "/Globals{G} /Math{F FB_A} /Interfaces{I_Run} /Types{E_Mode}}");
    // Six fixed folders take the indexes 0 to 5 and Math takes 6, so 7 is Interfaces.
    EXPECT_EQ(root->folders[7].objects[0]->ObjectId, tagged.ObjectId);

    ProjectStructure structure;
    ASSERT_TRUE(structure.CreateLibrary(doc, false));
    // Nine is the six fixed folders plus the three made from tags; the one object is the library
    // manager.
    EXPECT_EQ(structure.folders.size(), 9u);
    EXPECT_EQ(structure.objects.size(), 1u);
}

TEST(ProjectTree, CreateAppendsNamedObjectsAndSkipsSourcesWithoutObject) {
    ProjectStructure structure;
    Resource bare;
    bare.name = "NoExtensionData";
    // A source that yields no object still counts as success; the structure is just left
    // unchanged.
    ASSERT_TRUE(structure.Create(bare, false));
    EXPECT_EQ(Outline(structure), "");

    Resource resource;
    resource.name = "App";
    resource.AddAddData();
    ASSERT_TRUE(structure.Create(resource, false));
    // Creating from the same resource again appends a second entry; nothing is merged by name
    // here.
    ASSERT_TRUE(structure.Create(resource, false));
    EXPECT_EQ(Outline(structure), "App{/Norvik} App{/Norvik}");
}

// A{B{X(b) Deep} X(direct) /F{X(f) /Sub}} plus the top-level folder Top{Hidden}.
ProjectStructure SearchTree() {
    // X occurs three times with different ids, so the id returned tells which one the search
    // reached first.
    ProjectStructure structure;
    Object& a = structure.AddObject("A", "a");
    Object& b = a.AddNewObject("B", "b");
    b.AddNewObject("X", "x-below-b");
    b.AddNewObject("Deep", "deep");
    a.AddNewObject("X", "x-direct");
    Folder& f = a.AddNewFolder("F");
    f.AddNewObject("X", "x-in-folder");
    f.AddNewFolder("Sub");
    structure.AddFolder("Top").AddNewObject("Hidden", "hidden");
    return structure;
}

TEST(ProjectTree, SearchesGoDepthFirstThroughObjectsBeforeFolders) {
    ProjectStructure structure = SearchTree();
    // B comes before the direct X and is searched to the bottom first, so the deeper X wins.
    EXPECT_EQ(structure.GetObject("X")->ObjectId, "x-below-b");
    EXPECT_EQ(structure.GetObject("Deep")->ObjectId, "deep");
    EXPECT_EQ(structure.objects[0]->folders[0].GetObject("X")->ObjectId, "x-in-folder");
    // Objects are looked for below the top-level objects only.
    EXPECT_EQ(structure.GetObject("Hidden"), nullptr);
    EXPECT_EQ(structure.folders[0].GetObject("Hidden")->ObjectId, "hidden");
    // Unlike the object search, the folder search covers both folders below objects, such as Sub,
    // and top-level ones, such as Top.
    EXPECT_EQ(structure.GetFolder("Sub")->Name, "Sub");
    EXPECT_EQ(structure.GetFolder("Top")->Name, "Top");
    EXPECT_EQ(structure.GetFolder("Missing"), nullptr);
}

// The incoming tree has Target and Box at its top level while the existing ones are nested, so a
// match must come from a search of the whole tree and not from the same position.
TEST(ProjectTree, MergingFindsElementsByNameAnywhereAndKeepsTheirIds) {
    ProjectStructure structure;
    Object& top = structure.AddObject("Top", "top");
    Object& target = top.AddNewObject("Mid", "mid").AddNewObject("Target", "target");
    target.AddNewObject("Old", "old");
    target.AddNewFolder("Box").AddNewObject("Kept", "kept");

    ProjectStructure incoming;
    Object& news = incoming.AddObject("Target", "other-id");
    // Old exists on both sides: its id stays old, but the child it lacks, Inside, is taken over.
    news.AddNewObject("Old", "other-old").AddNewObject("Inside", "inside");
    news.AddNewObject("New", "new");
    // An absent entry ends the merging of this object list, so AfterAbsent does not arrive. The
    // folders of the same object are still merged, as Added shows.
    news.objects.push_back(std::nullopt);
    news.AddNewObject("AfterAbsent", "lost");
    news.AddNewFolder("Box").AddNewObject("Added", "added");
    incoming.AddFolder("Box").AddNewObject("ViaFolder", "via");
    // A name found nowhere in the existing tree is appended at the top level.
    incoming.AddObject("Fresh", "fresh");

    structure.AddNewStructInfo(incoming);
    EXPECT_EQ(Outline(structure), "Top{Mid{Target{Old{Inside} New /Box{Kept Added ViaFolder}}}} Fresh");
    EXPECT_EQ(structure.GetObject("Target")->ObjectId, "target");
    EXPECT_EQ(structure.GetObject("Old")->ObjectId, "old");
}

TEST(ProjectTree, EncodedStructureWritesNothingForAbsentEntries) {
    PLCOpenXML doc = fixture::NewDocument();
    ProjectStructure& structure = fixture::AddStructurePayload(doc);
    Object& list = structure.AddObject("List", "1");
    // The absent entry stands before Var, so the expected text also shows that the entries after
    // it are still written.
    list.objects.push_back(std::nullopt);
    list.AddNewObject("Var", "2");
    structure.AddFolder("F");
    const std::string text = doc.Encode();
    EXPECT_NE(text.find(R"(<ProjectStructure><Object Name="List" ObjectId="1">)"
                        R"(<Object Name="Var" ObjectId="2"></Object></Object><Folder Name="F"></Folder>)"
                        R"(</ProjectStructure>)"),
              std::string::npos)
        << text;
}

}  // namespace
}  // namespace kodrun::plcopen
