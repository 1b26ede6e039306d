// The DMS reads derived from a library declaration: plain, array, structure and parameter items.
#include <gtest/gtest.h>

#include "common/yaml_read.hpp"
#include "dms/lib_requests.hpp"

namespace kodrun::dms {
namespace {

// Decodes library declarations written as YAML text, derives the DMS reads of an object from them
// and compares each read as one line of path and tag JSON. Declaration() hands its result to
// GetAllObjectRequests() inside AllLines(), and Lines() flattens the reads after checking the
// parts that are the same for every read. Some tests build catalogue records directly, to reach
// single steps or states such as an item without a type. The last test leaves declarations aside
// and holds the incremental ReadListEncoder to the text that Request::Encode() gives for the same
// reads.
catalogue::PLCLib Declaration(const std::string& yaml_text) {
    auto lib = yaml::Decode<catalogue::PLCLib>(yaml_text, "Test.yaml", catalogue::DecodePLCLib);
    // EXPECT instead of ASSERT: a fatal gtest assertion returns without a value, which a function
    // with a result cannot do. The empty declaration returned below lets the test run on to its
    // own comparison.
    EXPECT_TRUE(lib) << lib.error().text;
    return lib ? *lib : catalogue::PLCLib{};
}

// One line per read: its path, then its tag as JSON.
std::vector<std::string> Lines(const std::vector<ReqGet>& reads) {
    std::vector<std::string> lines;
    for (const auto& read : reads) {
        // Checked here for every read, so that the expected lines only need to hold what differs
        // between reads. A new extended info or a query on any read fails at this point, with the
        // path as the message.
        EXPECT_EQ(read.ShowExtInfos.dump(), R"(["accType"])") << read.Path;
        EXPECT_FALSE(read.Query) << read.Path;
        lines.push_back(read.Path + " " + read.Tag.dump());
    }
    return lines;
}

// A failed derivation is recorded as a test failure and then counts as no reads, so the caller's
// comparison fails as well and shows what was expected.
std::vector<std::string> AllLines(const std::string& yaml_text, const std::string& object_path,
                                  const std::string& platform = "CODESYS") {
    auto reads = GetAllObjectRequests(Declaration(yaml_text), object_path, platform);
    EXPECT_TRUE(reads) << reads.error().text;
    return reads ? Lines(*reads) : std::vector<std::string>{};
}

// The sections stand in the YAML in a scrambled order, yet the reads come as inputs, retained
// inputs, in/outs, outputs, temporaries. Outputs and temporaries give only their parameter reads,
// so Fault, which has no parameters, gives none. Spare is ignored before its missing type could
// matter. In paths each "_" of a name becomes ":", so Cmd_On is read at Cmd:On, while plcVarName
// keeps the declared spelling and plcType is lowered.
TEST(LibRequests, ListsInFixedOrderWithValuesOnlyForInputsAndInOutputs) {
    const char* motor = R"(
temps: [{name: Tmp, type: {baseType: INT}, parameters: [PAR_IN]}]
outputs:
  - {name: Out, type: {baseType: REAL}, parameters: [PAR_IN]}
  - {name: Fault, type: {baseType: BOOL}}
inOutputs: [{name: Mode, type: {baseType: Int}}]
retainInputs: [{name: Hours, type: {baseType: UDINT}}]
inputs:
  - {name: Cmd_On, noInit: true, type: {baseType: BOOL}}
  - {name: Spare, ignore: true}
)";
    EXPECT_EQ(
        AllLines(motor, "Plant:Hall:Motor1"),
        (std::vector<std::string>{
            R"(Plant:Hall:Motor1:Cmd:On {"Path":"Plant:Hall:Motor1:Cmd:On","noInit":true,"plcType":"bool","plcVarName":"Cmd_On"})",
            R"(Plant:Hall:Motor1:Hours {"Path":"Plant:Hall:Motor1:Hours","plcType":"udint","plcVarName":"Hours"})",
            // An in/out's value is read but never an initial value.
            R"(Plant:Hall:Motor1:Mode {"Path":"Plant:Hall:Motor1:Mode","noInit":true,"plcType":"int","plcVarName":"Mode"})",
            R"(Plant:Hall:Motor1:Out:PAR_IN {"Path":"Plant:Hall:Motor1:Out","parameter":"PAR_IN","plcType":"real","plcVarName":"Out","VariableType":"Output"})",
            R"(Plant:Hall:Motor1:Tmp:PAR_IN {"Path":"Plant:Hall:Motor1:Tmp","parameter":"PAR_IN","plcType":"int","plcVarName":"Tmp","VariableType":"Temp"})",
        }));
}

// Size 3 gives the indices 0 to 2. An element's value read carries the object path in its tag, and
// the noInit declared on Values does not reach it; a parameter read carries the element's own path
// instead. Empty_List gives nothing although it also declares a member X: an item with an array is
// handled as an array, even at size 0.
TEST(LibRequests, ArrayItemsReadOneElementEachWithTheObjectPathInTheTag) {
    const char* boiler = R"(
inputs:
  - {name: Values, noInit: true, type: {baseType: REAL, array: {size: 3}}}
  - {name: Empty_List, type: {baseType: INT, array: {size: 0}, variables: [{name: X, type: {baseType: INT}}]}}
outputs:
  - {name: Out_Values, type: {baseType: INT, array: {size: 2}}, parameters: [PAR_OUT]}
)";
    EXPECT_EQ(
        AllLines(boiler, "Plant:Boiler"),
        (std::vector<std::string>{
            R"(Plant:Boiler:Values:Values[0] {"Path":"Plant:Boiler","plcType":"real","plcVarName":"Values"})",
            R"(Plant:Boiler:Values:Values[1] {"Path":"Plant:Boiler","plcType":"real","plcVarName":"Values"})",
            R"(Plant:Boiler:Values:Values[2] {"Path":"Plant:Boiler","plcType":"real","plcVarName":"Values"})",
            // The name stays as it is in array paths; the parameters follow each element.
            R"(Plant:Boiler:Out_Values:Out_Values[0]:PAR_OUT {"Path":"Plant:Boiler:Out_Values:Out_Values[0]","parameter":"PAR_OUT","plcType":"int","plcVarName":"Out_Values","VariableType":"Output"})",
            R"(Plant:Boiler:Out_Values:Out_Values[1]:PAR_OUT {"Path":"Plant:Boiler:Out_Values:Out_Values[1]","parameter":"PAR_OUT","plcType":"int","plcVarName":"Out_Values","VariableType":"Output"})",
        }));

    const auto lib = Declaration(boiler);
    // VarIn[1] is Empty_List. The result has two layers: the outer one tells failure, the inner
    // one whether the item is an array at all. An empty list here means "an array without
    // elements", which must stay distinct from "no array", the answer for Plain below.
    auto array = CheckIfArray(lib.VarIn[1], "Plant:Boiler", variable_kind::kInput, false);
    ASSERT_TRUE(array);
    ASSERT_TRUE(*array);
    EXPECT_TRUE((*array)->empty());
    catalogue::PLCLibItem plain;
    plain.Name = "Plain";
    plain.Type = catalogue::Type{"INT", {}, {}};
    auto not_array = CheckIfArray(plain, "Plant:Boiler", variable_kind::kInput, false);
    ASSERT_TRUE(not_array);
    EXPECT_FALSE(*not_array);
}

// Hi_Hi is ignored and has an empty platform list, either of which drops a top-level item, but
// neither counts for a member. Lo is an array of 4 and still gives one plain read, as members are
// not split into elements. Value reads name the structure in structName, parameter reads do not.
// State is an output, so only the parameter of its member Code is read.
TEST(LibRequests, StructureMembersAreReadUnfilteredWithTheirStructureName) {
    const char* valve = R"(
inputs:
  - name: Alarm_Limits
    type:
      baseType: ST_Limits
      variables:
        - {name: Hi_Hi, noInit: true, ignore: true, platform: [], type: {baseType: REAL}}
        - {name: Lo, type: {baseType: Real, array: {size: 4}}, parameters: [PAR_IN]}
outputs:
  - name: State
    type:
      variables: [{name: Code, type: {baseType: INT}, parameters: [PAR_OUT]}]
)";
    EXPECT_EQ(
        AllLines(valve, "PLC1:Ahu:Valve"),
        (std::vector<std::string>{
            R"(PLC1:Ahu:Valve:Alarm:Limits:Hi:Hi {"Path":"PLC1:Ahu:Valve:Alarm:Limits:Hi:Hi","noInit":true,"plcType":"real","plcVarName":"Hi_Hi","structName":"Alarm_Limits"})",
            R"(PLC1:Ahu:Valve:Alarm:Limits:Lo {"Path":"PLC1:Ahu:Valve:Alarm:Limits:Lo","plcType":"real","plcVarName":"Lo","structName":"Alarm_Limits"})",
            R"(PLC1:Ahu:Valve:Alarm:Limits:Lo:PAR_IN {"Path":"PLC1:Ahu:Valve:Alarm:Limits:Lo","parameter":"PAR_IN","plcType":"real","plcVarName":"Lo","VariableType":"Input"})",
            R"(PLC1:Ahu:Valve:State:Code:PAR_OUT {"Path":"PLC1:Ahu:Valve:State:Code","parameter":"PAR_OUT","plcType":"int","plcVarName":"Code","VariableType":"Output"})",
        }));
}

TEST(LibRequests, ParameterEntriesInTextAndMapForm) {
    // One parameters list in YAML flow form, put into the same in/out item Temp each time, with
    // the reads it must give.
    struct Case {
        const char* name;
        const char* parameters;
        std::vector<std::string> lines;
    };
    // The in/out's own value, read but never an initial value.
    const std::string own_value =
        R"(Plant:Boiler:Temp {"Path":"Plant:Boiler:Temp","noInit":true,"plcType":"real","plcVarName":"Temp"})";
    // The path read and the Path in the tag can differ. For Plant:Boiler:Temp, a map PAR_DATA with
    // Setpoint swaps the last element and reads Plant:Boiler:Setpoint; a null one cuts it and
    // reads Plant:Boiler. The tag names Plant:Boiler:Temp in both cases, which ties the answer to
    // the item that holds the link. In the refining case isInstance is added to a copy of the
    // PAR_IN read and is gone again at PAR_OUT, and the unknown key has no effect.
    const std::vector<Case> cases = {
        {"PAR_DATA reads the item's own point again",
         "[PAR_DATA]",
         {own_value,
          R"(Plant:Boiler:Temp {"Path":"Plant:Boiler:Temp","parameter":"PAR_DATA","plcType":"real","plcVarName":"Temp","VariableType":"InOut"})"}},
        {"map PAR_DATA reads a sibling point",
         "[{PAR_DATA: Setpoint}]",
         {own_value,
          R"(Plant:Boiler:Setpoint {"Path":"Plant:Boiler:Temp","parameter":"PAR_DATA","plcType":"real","plcVarName":"Temp","VariableType":"InOut"})"}},
        {"map PAR_DATA without a name reads the parent",
         "[{PAR_DATA: ~, onInstance: true}]",
         {own_value,
          R"(Plant:Boiler {"Path":"Plant:Boiler:Temp","parameter":"PAR_DATA","onInstance":true,"plcType":"real","plcVarName":"Temp","VariableType":"InOut"})"}},
        {"a map refines the entry before it; a text entry starts afresh",
         "[PAR_IN, {isInstance: true, ignored: 1}, PAR_OUT]",
         {own_value,
          R"(Plant:Boiler:Temp:PAR_IN {"Path":"Plant:Boiler:Temp","parameter":"PAR_IN","plcType":"real","plcVarName":"Temp","VariableType":"InOut"})",
          R"(Plant:Boiler:Temp:PAR_IN {"Path":"Plant:Boiler:Temp","parameter":"PAR_IN","isInstance":true,"plcType":"real","plcVarName":"Temp","VariableType":"InOut"})",
          R"(Plant:Boiler:Temp:PAR_OUT {"Path":"Plant:Boiler:Temp","parameter":"PAR_OUT","plcType":"real","plcVarName":"Temp","VariableType":"InOut"})"}},
        {"a first map entry without PAR_DATA has no path yet",
         "[{isInstance: true}]",
         {own_value, R"( {"isInstance":true,"plcType":"real","plcVarName":"Temp"})"}},
    };
    for (const auto& c : cases) {
        const std::string boiler =
            std::string("inOutputs: [{name: Temp, type: {baseType: REAL}, parameters: ") + c.parameters +
            "}]\n";
        EXPECT_EQ(AllLines(boiler, "Plant:Boiler"), c.lines) << c.name;
    }
}

// Only the variable name and the base type are taken over from the caller's tag; its Path and
// NoInit must not show up in the parameter read. The map entry comes first and has no PAR_DATA, so
// the read has an empty path and the expected line starts with a blank.
TEST(LibRequests, GetParametersStartsFromTheCallersTag) {
    catalogue::PLCLibItem item;
    item.Name = "Temp";
    catalogue::PLCLibParameter entry;
    entry.Form = catalogue::PLCLibParameter::EntryForm::Map;
    entry.OnInstance = true;
    item.Parameters = {entry};
    Tag caller;
    caller.PLCVarName = "Temp";
    caller.BaseType = "LREAL";
    caller.Path = "ignored";
    caller.NoInit = true;
    const auto lines = Lines(GetParameters(item, "P:Temp", variable_kind::kTemp, caller));
    EXPECT_EQ(lines,
              (std::vector<std::string>{R"( {"onInstance":true,"plcType":"lreal","plcVarName":"Temp"})"}));
}

// A missing platform list means every platform, an empty one means none, so the two must not be
// merged when a declaration is decoded.
TEST(LibRequests, PlatformListsFilterItems) {
    const char* pump = R"(
inputs:
  - {name: Everywhere, type: {baseType: BOOL}}
  - {name: OnlyCodesys, type: {baseType: BOOL}, platform: [CODESYS]}
  - {name: Nowhere, type: {baseType: BOOL}, platform: []}
  - {name: TwoPlatforms, type: {baseType: BOOL}, platform: [TWINCAT, CODESYS]}
)";
    // Collects the variable names in read order, which is also the order of declaration within the
    // one section used here.
    const auto names = [&](const std::string& platform) {
        std::vector<std::string> out;
        const auto reads = GetAllObjectRequests(Declaration(pump), "P:Pump", platform);
        for (const auto& read : reads.value()) {
            out.push_back(read.Tag["plcVarName"].get<std::string>());
        }
        return out;
    };
    EXPECT_EQ(names("CODESYS"), (std::vector<std::string>{"Everywhere", "OnlyCodesys", "TwoPlatforms"}));
    EXPECT_EQ(names("TWINCAT"), (std::vector<std::string>{"Everywhere", "TwoPlatforms"}));
    // An empty platform name is no wildcard: it matches no list, and only the item without a list
    // remains.
    EXPECT_EQ(names(""), (std::vector<std::string>{"Everywhere"}));
}

TEST(LibRequests, ParametersOnlyAndMissingTypes) {
    catalogue::PLCLibItem out;
    out.Name = "Out";
    out.Type = catalogue::Type{"REAL", {}, {}};
    catalogue::PLCLibParameter par_in;
    par_in.Text = "PAR_IN";
    out.Parameters = {par_in};
    // The last argument limits the result to parameter reads, so the item's own value at P:Obj:Out
    // is not among them.
    auto reads = GetObjectRequests({out}, "P:Obj", variable_kind::kOutput, "CODESYS", true);
    ASSERT_TRUE(reads);
    EXPECT_EQ(
        Lines(*reads),
        (std::vector<std::string>{
            R"(P:Obj:Out:PAR_IN {"Path":"P:Obj:Out","parameter":"PAR_IN","plcType":"real","plcVarName":"Out","VariableType":"Output"})"}));

    // Records built in code can lack what a file must have: the derivation says which.
    catalogue::PLCLibItem untyped;
    untyped.Name = "Cmd_On";
    // One item without a type fails the whole list, although the item before it could be derived.
    // The message names item and object, as a caller gets no partial result to look at.
    EXPECT_EQ(
        GetObjectRequests({out, untyped}, "P:Obj", variable_kind::kInput, "CODESYS", false).error().text,
        "library item 'Cmd_On' of object 'P:Obj' has no type");
    catalogue::PLCLibItem structure;
    structure.Name = "S";
    // The structure's own base type is empty and that is accepted, since its members carry the
    // types. The error therefore names the member, together with the structure that holds it.
    structure.Type = catalogue::Type{"", {}, catalogue::PLCLibItems{untyped}};
    catalogue::PLCLib lib;
    lib.VarTemp = {structure};
    EXPECT_EQ(GetAllObjectRequests(lib, "P:Obj", "CODESYS").error().text,
              "member 'Cmd_On' of library item 'S' of object 'P:Obj' has no type");
}

TEST(LibRequests, ReadsWrittenAsMadeAreTheBodyOfTheRequestHoldingThem) {
    // The tags cover the encoder's cases: a plain one, one with nearly every field and text that
    // needs escaping, one with an array of mixed initial values, one whose structure name is set
    // but empty, and one left at its defaults. The paths add tabs, quotes, non-ASCII text and an
    // empty path.
    std::vector<Tag> tags(5);
    tags[0].PLCVarName = "Cmd_On";
    tags[0].BaseType = "bool";
    tags[1].Path = "Hall:\"Süd\"\\x\n\x01";
    tags[1].Parameter = "PAR_DATA";
    tags[1].NoInit = tags[1].OnInstance = tags[1].IsInstance = true;
    tags[1].StructName = "S_T";
    tags[1].VariableType = "InOut";
    tags[2].Array =
        catalogue::Array{3, {Any(1), Any(-2.5), Any("a"), Any::object({{"k", Any::array({true})}})}};
    tags[3].StructName = "";
    const std::vector<std::string> paths = {"P:A:Cmd:On", "P:温度:\t\"", "", "P:B", "P:C[0]"};

    Request whole;
    ReadListEncoder reads;
    for (size_t i = 0; i < tags.size(); ++i) {
        reads.Add(paths[i], tags[i]);
        whole.Get.push_back(MakeRead(paths[i], tags[i]));
    }
    EXPECT_EQ(reads.Count(), tags.size());
    EXPECT_EQ(reads.Finish().value(), whole.Encode().value());
    // Without any read added, the result must still be the complete body of an empty request.
    EXPECT_EQ(ReadListEncoder().Finish().value(), Request().Encode().value());

    // Past a few megabytes the body comes in parts that join into the same text.
    ReadListEncoder many;
    Request all;
    for (int i = 0; i < 50000; ++i) {
        // A copy, because each read gets its own variable name. The five tags take turns: read 7
        // uses tags[2] with the name Item_7 and the path P:Area:Object7:Item:7.
        Tag tag = tags[static_cast<size_t>(i) % tags.size()];
        tag.PLCVarName = "Item_" + std::to_string(i);
        const std::string path = "P:Area:Object" + std::to_string(i) + ":Item:" + std::to_string(i);
        many.Add(path, tag);
        all.Get.push_back(MakeRead(path, tag));
    }
    auto parts = many.FinishParts();
    ASSERT_TRUE(parts);
    // With a single part the comparison of the joined text would not show that splitting keeps the
    // body intact.
    EXPECT_GT(parts->size(), 1u);
    std::string joined;
    for (const std::string& part : *parts) joined += part;
    EXPECT_EQ(joined, all.Encode().value());

    // A text JSON cannot carry fails as the whole request's encoding does.
    ReadListEncoder bad;
    Request bad_whole;
    Tag broken = tags[0];
    // The byte 0xFF never occurs in valid UTF-8, which JSON text has to be.
    broken.PLCVarName = "bad \xff";
    // The broken tag stands between two good ones: adding goes on after it, and the failure comes
    // out only at Finish(), with the same text as from the whole request.
    for (const Tag* tag : {&tags[0], &broken, &tags[1]}) {
        bad.Add("P:X", *tag);
        bad_whole.Get.push_back(MakeRead("P:X", *tag));
    }
    auto refused = bad.Finish();
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text, bad_whole.Encode().error().text);
}

}  // namespace
}  // namespace kodrun::dms
