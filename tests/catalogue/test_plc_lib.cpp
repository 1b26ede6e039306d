// The view of a library declaration file that drives the DMS reads, and the item lookups.
#include <gtest/gtest.h>

#include "catalogue/plc_lib.hpp"
#include "common/yaml_read.hpp"

namespace kodrun::catalogue {
namespace {

// Decodes library declarations from YAML text and looks up their items by name, by platform and by
// path. Parse runs the text through yaml::Decode with DecodePLCLib, and one large sample covers
// the forms an entry may take. The lookup tests skip the YAML and fill PLCLib and PLCLibs by hand,
// with items from Named, so that equal names can be placed in chosen lists. What they settle is
// which list wins, how separators and indexes in a name are treated, and what a failed lookup
// returns.
Result<PLCLib> Parse(const std::string& text) {
    return yaml::Decode<PLCLib>(text, "Boiler.yaml", DecodePLCLib);
}

// The sample sets forms that are easily confused side by side: a parameter as plain text, as a
// mapping and as a mapping with a null value, and a platform list that is filled, missing or
// empty. The keys unknownKey, other and locals are not part of the view and must not cause an
// error.
const char* kBoiler = R"(general:
  description: Hot water boiler
  name: Boiler
  type: FB_Boiler
  version: 1.0.5
  nonPersistent: true
  globalStruct: {structureName: ST_Boilers, variableName: gBoilers}
  unknownKey: ignored
inputs:
  - name: Cmd_On
    noInit: true
    type: {baseType: BOOL, initialValue: "FALSE"}
    attribute: [{name: symbol, value: readwrite}]
    comment: switch on
    protocol: modbus
    parameters:
      - PAR_IN
      - {PAR_DATA: Source, isInstance: true, onInstance: false, other: 1}
      - {PAR_DATA: ~}
    platform: [CODESYS]
  - name: Values
    type:
      baseType: REAL
      array: {size: 3, initialValues: [1, 2.5, "3", true, ~, text, {value: 0, quantity: 2}]}
  - name: Limits
    platform: []
    type:
      variables:
        - {name: Hi, type: {baseType: REAL}}
retainInputs: [{name: Hours, type: {baseType: UDINT}}]
inOutputs: [{name: Mode, type: {baseType: INT}}]
outputs: [{name: Out, type: {baseType: REAL}}]
temps: [{name: Tmp, ignore: true}]
locals: [{name: NotInThisView}]
)";

TEST(PLCLib, ReadsEveryKeyOfTheDeclarationView) {
    auto lib = Parse(kBoiler);
    ASSERT_TRUE(lib) << lib.error().text;
    EXPECT_EQ(lib->LibraryName, "");
    EXPECT_EQ(lib->General.Description, "Hot water boiler");
    EXPECT_EQ(lib->General.Name, "Boiler");
    EXPECT_EQ(lib->General.Type, "FB_Boiler");
    EXPECT_EQ(lib->General.Version, "1.0.5");
    EXPECT_TRUE(lib->General.NonPersistent);
    ASSERT_TRUE(lib->General.GlobalStruct);
    EXPECT_EQ(lib->General.GlobalStruct->StructureName, "ST_Boilers");
    EXPECT_EQ(lib->General.GlobalStruct->VariableName, "gBoilers");

    ASSERT_EQ(lib->VarIn.size(), 3u);
    const PLCLibItem& cmd = lib->VarIn[0];
    EXPECT_TRUE(cmd.NoInit);
    EXPECT_FALSE(cmd.Ignore);
    EXPECT_EQ(cmd.Type->BaseType, "BOOL");
    // Parts that are not in the file stay absent, so a plain type has neither an array nor nested
    // variables.
    EXPECT_FALSE(cmd.Type->Array);
    EXPECT_FALSE(cmd.Type->Variables);
    ASSERT_EQ(cmd.Attribute.size(), 1u);
    EXPECT_EQ(cmd.Attribute[0].Name, "symbol");
    EXPECT_EQ(cmd.Attribute[0].Value, "readwrite");
    EXPECT_EQ(cmd.Comment, "switch on");
    EXPECT_EQ(cmd.Protocol, "modbus");
    EXPECT_EQ(cmd.Platform, (std::vector<std::string>{"CODESYS"}));

    ASSERT_EQ(cmd.Parameters.size(), 3u);
    using Form = PLCLibParameter::EntryForm;
    EXPECT_EQ(cmd.Parameters[0].Form, Form::Text);
    EXPECT_EQ(cmd.Parameters[0].Text, "PAR_IN");
    EXPECT_EQ(cmd.Parameters[1].Form, Form::Map);
    EXPECT_TRUE(cmd.Parameters[1].HasParData);
    EXPECT_EQ(cmd.Parameters[1].ParData, "Source");
    EXPECT_TRUE(cmd.Parameters[1].IsInstance);
    EXPECT_FALSE(cmd.Parameters[1].OnInstance);
    // The key is there but its value is null. HasParData keeps this apart from a mapping without
    // the key, which an empty ParData alone could not do.
    EXPECT_TRUE(cmd.Parameters[2].HasParData);
    EXPECT_FALSE(cmd.Parameters[2].ParData);

    const auto& array = lib->VarIn[1].Type->Array;
    ASSERT_TRUE(array);
    EXPECT_EQ(array->Size, 3);
    nlohmann::ordered_json values(array->InitialValues);
    // The kinds of the values survive: 1 stays a number and the quoted "3" stays text. The mapping
    // at the end keeps its keys in file order.
    EXPECT_EQ(values.dump(), R"([1,2.5,"3",true,null,"text",{"value":0,"quantity":2}])");
    // No platform key leaves the field absent, whereas the empty list on Limits below gives a list
    // without entries. CheckPlatform treats the two in opposite ways.
    EXPECT_FALSE(lib->VarIn[1].Platform);

    const PLCLibItem& limits = lib->VarIn[2];
    EXPECT_EQ(limits.Platform, std::vector<std::string>{});
    ASSERT_TRUE(limits.Type->Variables);
    EXPECT_EQ(limits.Type->Variables->at(0).Name, "Hi");

    EXPECT_EQ(lib->RetainVarIn.at(0).Name, "Hours");
    EXPECT_EQ(lib->VarInOut.at(0).Name, "Mode");
    EXPECT_EQ(lib->VarOut.at(0).Name, "Out");
    EXPECT_TRUE(lib->VarTemp.at(0).Ignore);
}

// Empty text has no root mapping, yet it counts as a library without items. A root that is a list
// is refused.
TEST(PLCLib, EmptyFileDeclaresNothingAndNonMappingRootIsRejected) {
    auto empty = Parse("");
    ASSERT_TRUE(empty) << empty.error().text;
    EXPECT_TRUE(empty->VarIn.empty());
    EXPECT_FALSE(Parse("- a\n- b\n"));
}

// An absent list accepts the platform, an empty list refuses it, and a filled list must contain
// the exact name, including letter case.
TEST(PLCLibItem, CheckPlatform) {
    PLCLibItem item;
    EXPECT_TRUE(item.CheckPlatform("CODESYS"));
    item.Platform = std::vector<std::string>{};
    EXPECT_FALSE(item.CheckPlatform("CODESYS"));
    item.Platform = std::vector<std::string>{"CODESYS", "TWINCAT"};
    EXPECT_TRUE(item.CheckPlatform("TWINCAT"));
    EXPECT_FALSE(item.CheckPlatform("codesys"));
}

PLCLibItem Named(const std::string& name) {
    PLCLibItem item;
    item.Name = name;
    item.Comment = name;
    return item;
}

TEST(PLCLib, GetVariableByNameSearchesTheListsInLookupOrder) {
    PLCLib lib;
    lib.VarIn = {Named("Cmd_On"), Named("Values")};
    lib.RetainVarIn = {Named("Shared")};
    lib.VarOut = {Named("Shared"), Named("Out")};
    // Two items are called Out, so their names cannot show which was found. The changed comment
    // marks the output.
    lib.VarOut.back().Comment = "output";
    lib.VarInOut = {Named("Out")};
    lib.VarTemp = {Named("Tmp")};

    // The names come in the forms used in paths: "Cmd:On" finds Cmd_On although the item is
    // written with an underscore, and an index such as [12] does not take part in the match.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Cmd:On", "Cmd_On"},
        {"Cmd_On", "Cmd_On"},
        {"Values:Values[12]", "Values"},
        {"Values[3]", "Values"},
        // inputs, inOutputs, outputs, retainInputs, temps: the first match wins.
        {"Out", "Out"},
        {"Tmp", "Tmp"},
    };
    for (const auto& [name, found] : cases) {
        const PLCLibItem* item = lib.GetVariableByName(name);
        ASSERT_NE(item, nullptr) << name;
        EXPECT_EQ(item->Name, found) << name;
    }
    EXPECT_EQ(lib.GetVariableByName("Out")->Comment, "Out");  // the in/output, not the output
    // Shared is both a retained input and an output, and the output comes first in lookup order.
    // The pointer leads into the library's own list, so changing that list can invalidate it.
    EXPECT_EQ(lib.GetVariableByName("Shared"), &lib.VarOut[0]);
    // Part of a name is not enough, and letter case counts. A miss gives a null pointer that
    // callers must check for.
    EXPECT_EQ(lib.GetVariableByName("Cmd"), nullptr);
    EXPECT_EQ(lib.GetVariableByName("cmd_on"), nullptr);
    // The free function searches just the list it is given, so here it finds the output that the
    // in/output hides in the full lookup.
    EXPECT_EQ(GetVariableByName(lib.VarOut, "Out"), &lib.VarOut[1]);
}

TEST(PLCLibs, GetVariableResolvesAPathInsideAnObjectOrFailsWithThePath) {
    PLCLibs libs;
    PLCLib pump;
    pump.General.Type = "FB_Pump";
    pump.VarOut = {Named("Values"), Named("Cmd_On")};
    // AddLibVersion returns the version's map by reference, so the declaration can be stored in
    // the same statement. Version 2.0.0 is added without any declarations.
    libs.AddLibVersion("1.0.0")["Pump"] = pump;
    libs.AddLibVersion("2.0.0");

    auto item = libs.GetVariable("1.0.0", "Pump", "PLC1:Area:Pump", "PLC1:Area:Pump:Values:Values[3]");
    ASSERT_TRUE(item) << item.error().text;
    EXPECT_EQ((*item)->Name, "Values");
    // The object's path is the leading part of the full path. What remains here is "Cmd:On", which
    // then finds Cmd_On in the Pump library.
    auto cmd = libs.GetVariable("1.0.0", "Pump", "PLC1:Area:Pump", "PLC1:Area:Pump:Cmd:On");
    ASSERT_TRUE(cmd) << cmd.error().text;
    EXPECT_EQ((*cmd)->Name, "Cmd_On");

    // The error is the full path as it was asked for, not just the part that was not found. A
    // version without the library gives the same form of error.
    EXPECT_EQ(libs.GetVariable("1.0.0", "Pump", "PLC1:Area:Pump", "PLC1:Area:Pump:Nope").error().text,
              "PLC1:Area:Pump:Nope");
    EXPECT_EQ(libs.GetVariable("2.0.0", "Pump", "PLC1:Area:Pump", "PLC1:Area:Pump:Cmd:On").error().text,
              "PLC1:Area:Pump:Cmd:On");

    EXPECT_TRUE(libs.HasVersion("2.0.0"));
    EXPECT_FALSE(libs.HasVersion("3.0.0"));
    EXPECT_EQ(libs.GetObjectType("1.0.0", "Pump"), "FB_Pump");
    // An object that is not declared gives an empty type and not an error, so callers have to test
    // for the empty text.
    EXPECT_EQ(libs.GetObjectType("2.0.0", "Pump"), "");
    // Adding a version that exists keeps its declarations.
    EXPECT_EQ(libs.AddLibVersion("1.0.0").size(), 1u);
}

}  // namespace
}  // namespace kodrun::catalogue
