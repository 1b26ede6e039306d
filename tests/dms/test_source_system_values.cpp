// Reading the objects' data points in one request, filing them, and writing Modbus addressing back.
#include <algorithm>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "common/progress_recorder.hpp"
#include "common/yaml_read.hpp"
#include "dms/source_system.hpp"
#include "test_source_system_dms.hpp"

namespace kodrun::dms {
namespace {

using test_dms::Json;
using test_dms::PlantDms;
using Entry = ProgressRecorder::Entry;

// Ceiling handed to the reader in the tests that expect an answer; the hung DMS test passes 500 ms
// instead so that it ends quickly.
constexpr auto kTestTimeLimit = std::chrono::seconds(20);

// On CODESYS this declaration yields seven reads per pump: Cmd_On and its PAR_IN, Speed, two
// elements of Values, Limit inside Set_Up, and PAR_OUT of Out. Twincat_Only adds an eighth on
// TWINCAT. The expected read lists follow the order here, inputs before outputs, so reordering or
// adding an item changes the counts and indexes used below. An underscore in a name becomes a
// colon in the DMS path, as Cmd_On becomes Cmd:On.
const char* kPumpDeclaration = R"(
general: {name: Pump, type: FB_Pump, nonPersistent: true, globalStruct: {structureName: ST_Pumps, variableName: gPumps}}
inputs:
  - {name: Cmd_On, type: {baseType: BOOL}, parameters: [PAR_IN]}
  - {name: Speed, type: {baseType: INT}}
  - {name: Values, type: {baseType: INT, array: {size: 2}}}
  - name: Set_Up
    type:
      baseType: ST_Setup
      variables: [{name: Limit, type: {baseType: REAL}}]
  - {name: Twincat_Only, type: {baseType: BOOL}, platform: [TWINCAT]}
outputs:
  - {name: Out, type: {baseType: REAL}, parameters: [PAR_OUT]}
)";

// Uses EXPECT because ASSERT cannot leave a function that returns a value. A declaration that
// fails to decode is therefore reported, and the tests go on with an empty library entry.
catalogue::PLCLibs Catalogue() {
    auto lib = yaml::Decode<catalogue::PLCLib>(kPumpDeclaration, "Pump.yaml", catalogue::DecodePLCLib);
    EXPECT_TRUE(lib) << lib.error().text;
    catalogue::PLCLibs libs;
    // The version and the key must match what PutPlant stores with each object, "1.0.5" and
    // "Pump". The reference points into libs, so the library name set next lands in the returned
    // catalogue and comes back as the objects' Namespace.
    catalogue::PLCLib& pump = libs.AddLibVersion("1.0.5")["Pump"] = lib ? *lib : catalogue::PLCLib{};
    pump.LibraryName = "NorvikLib";
    return libs;
}

// Two pumps with a program, one without. Pump1 answers every read; Pump2 lacks three points and links
// to a pump that does not exist.
void PutPlant(PlantDms& dms) {
    dms.PutObject("PLC1:Area:Pump1", "Pump", "1.0.5", "Heating", "Pump 1");
    dms.Put("PLC1:Area:Pump1:Cmd:On", true);
    // The target is an output declared REAL while Cmd_On is BOOL, so the link test can tell whose
    // type ends up in ValueBaseType.
    dms.Put("PLC1:Area:Pump1:Cmd:On:PAR_IN", "PLC1:Area:Pump2:Out");
    // A fraction stored under an integer type: the filing test expects 12 from 12.7.
    dms.Put("PLC1:Area:Pump1:Speed", 12.7, "int");
    // Negative on purpose: cutting towards zero gives -3, where rounding down would give -4.
    dms.Put("PLC1:Area:Pump1:Values:Values[0]", -3.9, "int");
    dms.Put("PLC1:Area:Pump1:Values:Values[1]", 7, "int");
    dms.Put("PLC1:Area:Pump1:Set:Up:Limit", 3.5);
    dms.Put("PLC1:Area:Pump1:Out:PAR_OUT", "%QW4");
    dms.PutObject("PLC1:Area:Pump2", "Pump", "1.0.5", "Heating", "Pump 2");
    dms.Put("PLC1:Area:Pump2:Cmd:On", false);
    dms.Put("PLC1:Area:Pump2:Cmd:On:PAR_IN", "PLC1:Area:Pump9:Out");
    dms.Put("PLC1:Area:Pump2:Speed", 12.0, "int");
    // 1e30 is far above the largest signed 64-bit integer, about 9.2e18, so converting it would
    // overflow although its type says int.
    dms.Put("PLC1:Area:Pump2:Set:Up:Limit", 1e30, "int");
    // No program is given, which is why this object adds no reads and still appears among the
    // three results.
    dms.PutObject("PLC1:Area:Pump3", "Pump", "1.0.5");
}

// A reader that has found the plant's objects.
struct Discovered {
    // Members are built in the order they are declared, so progress must stay above reader, whose
    // initialiser uses it.
    PlantDms dms;
    ProgressRecorder progress;
    SourceSystemHandler reader{progress, kTestTimeLimit};
    DMSObjects objects;

    // Fills the plant before the reader runs, since discovery finds what the DMS holds at that
    // moment. Naming an application twice in the argument makes the same objects turn up twice,
    // which the duplicate path test relies on.
    explicit Discovered(const std::vector<catalogue::Application>& applications = {{"PLC1", ""}}) {
        PutPlant(dms);
        EXPECT_TRUE(reader.Init(dms.Source()));
        auto discovered = reader.GetOBJECTs(Catalogue(), "", 0, applications);
        EXPECT_TRUE(discovered) << discovered.error().text;
        // EXPECT does not stop the constructor, so this guard keeps a failed discovery from being
        // dereferenced; objects then stays empty.
        if (discovered) objects = std::move(*discovered);
    }

    // Hands over objects as an lvalue, so the fixture keeps its own list. The returned list points
    // to the same objects, and the use count of 3 checked later counts both lists.
    Result<DMSObjects> Values(const std::string& platform) {
        return reader.GetDMSValues(Catalogue(), platform, objects);
    }

    // Replaces the plant's answers with one fixed body for each later request. Call it after
    // construction, because discovery needs the real answers. The body is captured by value as the
    // handler outlives this call.
    void Answer(std::string body) {
        dms.Server().SetHandler([body](const test_support::FakeRequest&) {
            return test_support::FakeResponse{200, body, false};
        });
    }
};

// One line per read of a request: its path, then its tag.
std::vector<std::string> ReadLines(const Json& body, const std::string& object_path) {
    std::vector<std::string> lines;
    for (const Json& get : body["get"]) {
        const std::string path = get["path"];
        // The added colon makes the match stop at a whole path element: "PLC1:Area:Pump1" would
        // otherwise also accept a path below "PLC1:Area:Pump10".
        if (path.rfind(object_path + ":", 0) == 0) lines.push_back(path + " " + get["tag"].dump());
    }
    return lines;
}

TEST(SourceSystemValues, AllObjectsAreReadInOneRequestWithTheirTags) {
    Discovered plant;
    // Discovery has already sent requests through the same server, so the test compares against
    // this count rather than against zero.
    const size_t before = plant.dms.Server().Requests().size();
    auto values = plant.Values("CODESYS");
    ASSERT_TRUE(values) << values.error().text;
    const auto requests = plant.dms.Requests();
    ASSERT_EQ(requests.size(), before + 1);
    const Json& body = requests.back();
    // The value reads carry no sender fields, unlike the Modbus write, whose body holds both whois
    // and user.
    EXPECT_FALSE(body.contains("whois"));
    EXPECT_FALSE(body.contains("user"));
    // The comparison covers the order of the reads and the order of the keys in each tag. Cmd_On
    // is read both as a value and as a parameter, while Out is read through its parameter alone.
    // Array elements carry the object's path in their tag and not their own, and the member of
    // Set_Up carries structName beside its own name.
    EXPECT_EQ(
        ReadLines(body, "PLC1:Area:Pump1"),
        (std::vector<std::string>{
            R"(PLC1:Area:Pump1:Cmd:On {"Path":"PLC1:Area:Pump1:Cmd:On","plcType":"bool","plcVarName":"Cmd_On"})",
            R"(PLC1:Area:Pump1:Cmd:On:PAR_IN {"Path":"PLC1:Area:Pump1:Cmd:On","parameter":"PAR_IN","plcType":"bool","plcVarName":"Cmd_On","VariableType":"Input"})",
            R"(PLC1:Area:Pump1:Speed {"Path":"PLC1:Area:Pump1:Speed","plcType":"int","plcVarName":"Speed"})",
            R"(PLC1:Area:Pump1:Values:Values[0] {"Path":"PLC1:Area:Pump1","plcType":"int","plcVarName":"Values"})",
            R"(PLC1:Area:Pump1:Values:Values[1] {"Path":"PLC1:Area:Pump1","plcType":"int","plcVarName":"Values"})",
            R"(PLC1:Area:Pump1:Set:Up:Limit {"Path":"PLC1:Area:Pump1:Set:Up:Limit","plcType":"real","plcVarName":"Limit","structName":"Set_Up"})",
            R"(PLC1:Area:Pump1:Out:PAR_OUT {"Path":"PLC1:Area:Pump1:Out","parameter":"PAR_OUT","plcType":"real","plcVarName":"Out","VariableType":"Output"})",
        }));
    EXPECT_EQ(ReadLines(body, "PLC1:Area:Pump2").size(), 7u);
    // The object without program is not read.
    EXPECT_TRUE(ReadLines(body, "PLC1:Area:Pump3").empty());
    // 7 reads for Pump1, 7 for Pump2 and none for Pump3.
    EXPECT_EQ(body["get"].size(), 14u);

    // Items of another platform are read on that platform only.
    ASSERT_TRUE(plant.reader.Init(plant.dms.Source()));
    // The list returned here is not kept: Values still passes the objects found by the
    // constructor.
    ASSERT_TRUE(plant.reader.GetOBJECTs(Catalogue(), "", 0, {{"PLC1", ""}}));
    ASSERT_TRUE(plant.Values("TWINCAT"));
    const auto twincat = ReadLines(plant.dms.Requests().back(), "PLC1:Area:Pump1");
    // The seven CODESYS reads plus Twincat_Only.
    ASSERT_EQ(twincat.size(), 8u);
    // Index 6 lies between Limit at 5 and PAR_OUT at 7, because the item is the last input and
    // outputs follow. Cutting at the first blank drops the tag from the line.
    EXPECT_EQ(twincat[6].substr(0, twincat[6].find(' ')), "PLC1:Area:Pump1:Twincat:Only");
}

TEST(SourceSystemValues, AnswersAreFiledWithIntegersTruncatedAndMissingPointsCounted) {
    Discovered plant;
    auto values = plant.Values("CODESYS");
    ASSERT_TRUE(values) << values.error().text;
    ASSERT_EQ(values->Items.size(), 3u);

    const DMSObjectPtr pump1 = values->GetObject("PLC1:Area:Pump1");
    EXPECT_EQ(pump1->Type, "FB_Pump");
    EXPECT_EQ(pump1->Namespace, "NorvikLib");
    ASSERT_TRUE(pump1->HasGlobalStruct);
    EXPECT_EQ(pump1->HasGlobalStruct->StructureName, "ST_Pumps");
    EXPECT_TRUE(pump1->NonPersistent);
    // Collecting by name makes the comparison independent of filing order. Array items keep their
    // values in Array->InitialValues and scalars in Value, so each is dumped from its own place.
    std::map<std::string, std::string> filed;
    for (const Value& value : pump1->Values) {
        filed[value.Name] = value.Array ? Json(value.Array->InitialValues).dump() : value.Value.dump();
    }
    // The two elements of Values come back as one entry, and 12.7, -3.9 and 7 are filed as 12, -3
    // and 7. Limit is absent because structure members are filed under StructureValues. Parameters
    // appear under their bare names, PAR_IN and PAR_OUT.
    EXPECT_EQ(filed, (std::map<std::string, std::string>{{"Cmd:On", "true"},
                                                         {"PAR_IN", R"("PLC1:Area:Pump2:Out")"},
                                                         {"Speed", "12"},
                                                         {"Values", "[-3,7]"},
                                                         {"PAR_OUT", R"("%QW4")"}}));
    ASSERT_EQ(pump1->StructureValues["Set_Up"].size(), 1u);
    EXPECT_EQ(pump1->StructureValues["Set_Up"][0].Value, 3.5);

    const DMSObjectPtr pump2 = values->GetObject("PLC1:Area:Pump2");
    ASSERT_FALSE(pump2->Values.empty());
    // Values keeps the read order, so Cmd:On is at 0, PAR_IN at 1 and Speed at 2.
    EXPECT_EQ(pump2->Values[2].Name, "Speed");
    // The JSON comparison on the next line treats 12 and 12.0 as equal, so it takes this separate
    // check to show that the stored 12.0 became an integer.
    EXPECT_TRUE(pump2->Values[2].Value.is_number_integer());
    EXPECT_EQ(pump2->Values[2].Value, 12);
    // Out of the 64-bit range: left as it came.
    EXPECT_EQ(pump2->StructureValues["Set_Up"][0].Value, 1e30);
    // The object without program is kept, without values.
    EXPECT_TRUE(values->GetObject("PLC1:Area:Pump3")->Values.empty());

    const auto infos = plant.progress.OfKind("info");
    // Other info entries may come before these, so the end of the list is compared. The three
    // missing points are reported in read order and the total comes last.
    const std::vector<Entry> last_four(infos.end() - 4, infos.end());
    EXPECT_EQ(last_four,
              (std::vector<Entry>{
                  {"info", "dms path:PLC1:Area:Pump2:Values:Values[0] message: datapoint not found", ""},
                  {"info", "dms path:PLC1:Area:Pump2:Values:Values[1] message: datapoint not found", ""},
                  {"info", "dms path:PLC1:Area:Pump2:Out:PAR_OUT message: datapoint not found", ""},
                  {"info", "total: 3 dms path(s) not found", ""}}));

    // Links resolve to PLC names; one that points nowhere is a warning, not a failure.
    ASSERT_TRUE(pump1->Parameters && pump1->Parameters->PAR_IN);
    const Parameter& link = pump1->Parameters->PAR_IN->Items.at(0);
    // PLC names drop the application and join group, object and item with dots:
    // PLC1:Area:Pump1:Cmd:On becomes Area.Pump1.Cmd_On.
    EXPECT_EQ(link.Name, "Area.Pump1.Cmd_On");
    EXPECT_EQ(link.Value, "Area.Pump2.Out");
    // Taken from the linked output, declared REAL, and not from Cmd_On, which is BOOL.
    EXPECT_EQ(link.ValueBaseType, "real");
    // The quoted 'Pump 2' is the text given to PutObject for the linked pump, not for the pump
    // that owns the parameter.
    EXPECT_EQ(link.Comment, "'PAR_IN' from 'Pump 2'Area.Pump2''");
    // A direct address has no linked item to take a type from; the W in %QW4 gives word, although
    // Out itself is declared REAL.
    EXPECT_EQ(pump1->Parameters->PAR_OUT->Items.at(0).ValueBaseType, "word");
    // Comparing the whole list also shows that the resolved link and the %QW4 address raise no
    // warning of their own.
    EXPECT_EQ(plant.progress.OfKind("warning"),
              (std::vector<Entry>{{"warning", "parameters.SetParameterInfos",
                                   "PAR_IN: Area.Pump2.Cmd_On value: PLC1:Area:Pump9:Out not found"}}));

    // The reader keeps none of them: the values are the caller's alone.
    EXPECT_EQ(pump1.use_count(), 3) << "the discovered list, the valued list and this test";
}

TEST(SourceSystemValues, BadObjectsAndBadAnswersAreErrors) {
    // The body is a std::string because one case is built at run time from 100000 opening and
    // closing brackets.
    struct Case {
        const char* name;
        std::string body;
        const char* error;
    };
    // An answer that was not read says why: otherwise only a debug line would.
    const std::vector<Case> answers = {
        {"empty body", "", "dms respond empty: the answer to the value reads could not be read: empty body"},
        {"garbage", "not json",
         "dms respond empty: the answer to the value reads could not be read: body is not JSON: "},
        {"nested too deep", std::string(100000, '[') + std::string(100000, ']'),
         "dms respond empty: the answer to the value reads could not be read: dms answer nests deeper than "
         "64 levels"},
        {"no results", R"({"get":[]})", "dms respond empty"},
        {"an undecodable tag",
         R"({"get":[{"code":"ok","path":"PLC1:Area:Pump1:Speed","value":1,"type":"int","tag":{"plcType":5}}]})",
         "unmarshal tag response 'map[plcType:5]': "},
        {"a parameter value without text form",
         R"({"get":[{"code":"ok","path":"PLC1:Area:Pump1:Cmd:On:PAR_IN","value":true,"type":"bool",
                     "tag":{"Path":"PLC1:Area:Pump1:Cmd:On","parameter":"PAR_IN","plcType":"bool","plcVarName":"Cmd_On"}}]})",
         "path 'PLC1:Area:Pump1:Cmd:On:PAR_IN' type 'boolean' is not supported"},
        // Only an answer without its tag is skipped, not any error that happens to quote "Tag".
        {"a path holding Tag",
         R"({"get":[{"code":"ok","path":"PLC1:Area:Pump1:Tag:PAR_IN","value":true,"type":"bool",
                     "tag":{"Path":"PLC1:Area:Pump1:Tag","parameter":"PAR_IN","plcType":"bool","plcVarName":"Tag"}}]})",
         "path 'PLC1:Area:Pump1:Tag:PAR_IN' type 'boolean' is not supported"},
    };
    // Each case needs a new fixture: the discovery in its constructor must still get the plant's
    // answers before Answer replaces them.
    for (const Case& c : answers) {
        Discovered plant;
        plant.Answer(c.body);
        auto values = plant.Values("CODESYS");
        ASSERT_FALSE(values) << c.name;
        // An expected text ending in a blank is the start of the error, any other the whole of it.
        const std::string expected = c.error;
        // The garbage case uses this branch: its expected text stops after "body is not JSON: ",
        // and whatever the parser adds is not compared.
        if (expected.ends_with(' ')) {
            EXPECT_EQ(values.error().text.substr(0, expected.size()), expected) << c.name;
        } else {
            EXPECT_EQ(values.error().text, expected) << c.name;
        }
    }

    // The same path met twice (here by naming an application twice) stops before anything is read.
    Discovered twice({{"PLC1", ""}, {"PLC1", ""}});
    // Taken after construction, since discovery sends requests too; an unchanged count then proves
    // that the duplicate was caught before the read.
    const size_t before = twice.dms.Server().Requests().size();
    EXPECT_EQ(twice.Values("CODESYS").error().text, "error path 'PLC1:Area:Pump1'exists multiple times");
    EXPECT_EQ(twice.dms.Server().Requests().size(), before);

    Discovered digit;
    // The constructor has already run discovery, so an object added here is found only by running
    // Init and GetOBJECTs again and replacing the fixture's list.
    digit.dms.PutObject("PLC1:Area:2Pump", "Pump", "1.0.5", "Heating");
    ASSERT_TRUE(digit.reader.Init(digit.dms.Source()));
    auto with_digit = digit.reader.GetOBJECTs(Catalogue(), "", 0, {{"PLC1", ""}});
    ASSERT_TRUE(with_digit);
    digit.objects = std::move(*with_digit);
    EXPECT_EQ(
        digit.Values("CODESYS").error().text,
        "PLC1:Area:2Pump last path element's '2Pump' first character can not be number must be alphabetical");
}

TEST(SourceSystemValues, APlainValueThatReadsAsALinkIsAWarningNotDroppedSilently) {
    Discovered plant;
    // Overwriting the points after discovery is enough, because values are fetched by the later
    // request. "12:30" holds a colon as a link does, and "%IW2" has the form of a direct address.
    plant.dms.Put("PLC1:Area:Pump1:Speed", "12:30", "string");
    plant.dms.Put("PLC1:Area:Pump2:Speed", "%IW2", "string");
    ASSERT_TRUE(plant.Values("CODESYS"));
    const auto warnings = plant.progress.OfKind("warning");
    for (const char* expected :
         {"object 'PLC1:Area:Pump1' point 'Speed': value '12:30' reads as an address or a link, not as an "
          "initial value; it is left out",
          "object 'PLC1:Area:Pump2' point 'Speed': value '%IW2' reads as an address or a link, not as an "
          "initial value; it is left out"}) {
        // Searches instead of comparing the whole list, because Pump2's link to the missing Pump9
        // raises a warning in this plant as well.
        EXPECT_NE(std::find(warnings.begin(), warnings.end(),
                            Entry{"warning", "SourceSystem.GetDMSValues", expected}),
                  warnings.end())
            << expected;
    }
}

TEST(SourceSystemValues, NamesThatReachTheProgramMustBeIecIdentifiersBeforeAnythingIsRead) {
    const std::string plain = "may hold only letters, digits and '_'";
    const std::string keyword = "is a keyword of Structured Text";
    struct Case {
        // The first element is the group and the rest are joined with '_' into the object name.
        // "Area:Sub_:Pump" therefore gives Sub__Pump, with two underscores in a row although
        // neither element has them.
        std::string object;  // below "PLC1:"
        std::string program;
        // Holds the end of the error text; the start, which names the object by its DMS path, is
        // checked separately.
        std::string error;
    };
    // Names are checked in the forms that reach the program, so "_Area:Pump" fails only once the
    // prefix vl_ is joined to it, giving vl__Area_Pump. Keywords are refused in either case, as IF
    // and end_if show. Control characters are shown as \x0a and \x00, and a 300-character name is
    // cut to 80 in the message. The name with a NUL is built with its length of 10, since it would
    // otherwise end at "Area:Pu".
    const std::vector<Case> cases = {
        {"Area:Pump'4", "Heating", "object name 'Pump'4' is not an IEC identifier: it " + plain},
        {"Area:Pump\"4", "Heating", "object name 'Pump\"4' is not an IEC identifier: it " + plain},
        {"Area:Pump;4", "Heating", "object name 'Pump;4' is not an IEC identifier: it " + plain},
        {"Area:Pump*)4", "Heating", "object name 'Pump*)4' is not an IEC identifier: it " + plain},
        {"Area:Pump 4", "Heating", "object name 'Pump 4' is not an IEC identifier: it " + plain},
        {"Area:Pump.4", "Heating", "object name 'Pump.4' is not an IEC identifier: it " + plain},
        {"Area:Pump(4", "Heating", "object name 'Pump(4' is not an IEC identifier: it " + plain},
        {"Area:Pump[0]", "Heating", "object name 'Pump[0]' is not an IEC identifier: it " + plain},
        {"Area:Pump<4", "Heating", "object name 'Pump<4' is not an IEC identifier: it " + plain},
        {"Area:{{.Pump}}", "Heating", "object name '{{.Pump}}' is not an IEC identifier: it " + plain},
        {"Area:Pu\nmp", "Heating", "object name 'Pu\\x0amp' is not an IEC identifier: it " + plain},
        {std::string("Area:Pu\0mp", 10), "Heating",
         "object name 'Pu\\x00mp' is not an IEC identifier: it " + plain},
        // Longer names are left to the service test: this DMS's std::regex recurses once per character.
        {"Area:" + std::string(300, 'P'), "Heating",
         "object name '" + std::string(80, 'P') +
             "...' is not an IEC identifier: it is 300 characters long, at most 255 are taken"},
        {"Area:IF", "Heating", "object name 'IF' is not an IEC identifier: it " + keyword},
        {"Area:end_if", "Heating", "object name 'end_if' is not an IEC identifier: it " + keyword},
        {"END_PROGRAM:Pump", "Heating", "group 'END_PROGRAM' is not an IEC identifier: it " + keyword},
        {"VAR_GLOBAL:Pump", "Heating", "group 'VAR_GLOBAL' is not an IEC identifier: it " + keyword},
        {"He ating:Pump", "Heating", "group 'He ating' is not an IEC identifier: it " + plain},
        {"Area:Sub_:Pump", "Heating",
         "object name 'Sub__Pump' is not an IEC identifier: it must not hold two '_' in a row"},
        {"_Area:Pump", "Heating",
         "name of its temporaries 'vl__Area_Pump' is not an IEC identifier: it must not hold two '_' in a "
         "row"},
        {"Area:Pump4", "Normal *) Heating.Pump2.Mode := 2; (*",
         "point 'Program': program 'Normal *) Heating.Pump2.Mode := 2; (*' is not an IEC identifier: it " +
             plain},
        {"Area:Pump4", "END_VAR",
         "point 'Program': program 'END_VAR' is not an IEC identifier: it " + keyword},
    };
    // A separate DMS per case keeps one refused object from causing the error of the next.
    for (const Case& c : cases) {
        PlantDms dms;
        PutPlant(dms);
        dms.PutObject("PLC1:" + c.object, "Pump", "1.0.5", c.program);
        ProgressRecorder progress;
        SourceSystemHandler reader{progress, kTestTimeLimit};
        ASSERT_TRUE(reader.Init(dms.Source()));
        auto objects = reader.GetOBJECTs(Catalogue(), "", 0, {{"PLC1", ""}});
        // Discovery accepts these names; they are refused by GetDMSValues.
        ASSERT_TRUE(objects);
        // Counted between the two calls, so the equality at the end of the loop shows that the
        // refusal came before a read was sent.
        const size_t before = dms.Server().Requests().size();
        auto values = reader.GetDMSValues(Catalogue(), "CODESYS", std::move(*objects));
        ASSERT_FALSE(values) << c.error;
        EXPECT_EQ(values.error().kind, ErrorKind::InvalidInput);
        // The object is named as the DMS has it, then the name and why.
        EXPECT_EQ(values.error().text.rfind("object 'PLC1:", 0), 0u) << values.error().text;
        EXPECT_TRUE(values.error().text.ends_with(c.error)) << values.error().text;
        EXPECT_EQ(dms.Server().Requests().size(), before) << c.error;
    }
}

TEST(SourceSystemValues, UnansweredReadsAreAWarningNamingThemAndNoAnswerAtAllFails) {
    Discovered plant;
    ASSERT_TRUE(plant.Values("CODESYS"));
    // Takes the paths from a real request, so the expected warning follows the reader's own order
    // and count.
    const Json reads = plant.dms.Requests().back()["get"];
    // The warning lists five unanswered paths and then "...", and one further read is answered, so
    // more than six reads are needed for this text.
    ASSERT_GT(reads.size(), 6u);
    std::vector<std::string> paths;
    for (const Json& read : reads) paths.push_back(read["path"]);

    // One read answered (as not found), one null entry, the rest left out.
    Discovered partial;
    // "Not found" counts as an answer while a null entry does not. With 14 reads the warning says
    // 13 of 14, and its list goes from paths[0] to paths[2] because paths[1] was answered.
    partial.Answer(R"({"get":[{"code":"error","message":"datapoint not found","path":")" + paths[1] +
                   R"("},null]})");
    ASSERT_TRUE(partial.Values("CODESYS"));
    EXPECT_EQ(partial.progress.OfKind("warning").front(),
              (Entry{"warning", "SourceSystem.GetDMSValues",
                     fmt::format("dms answered no value for {} of {} reads: {}, {}, {}, {}, {}, ...",
                                 reads.size() - 1, reads.size(), paths[0], paths[2], paths[3], paths[4],
                                 paths[5])}));

    // A null entry and an empty object both count as no answer. An empty get list is a different
    // case and gives "dms respond empty" in the test of bad answers.
    for (const char* body : {R"({"get":[null,null]})", R"({"get":[{}]})"}) {
        Discovered none;
        none.Answer(body);
        auto values = none.Values("CODESYS");
        ASSERT_FALSE(values) << body;
        EXPECT_EQ(values.error().text, fmt::format("dms answered none of {} reads", reads.size())) << body;
    }
}

TEST(SourceSystemValues, HungDmsIsAnErrorWithinTheTimeLimit) {
    ProgressRecorder progress;
    SourceSystemHandler reader(progress, std::chrono::milliseconds(500));
    PlantDms dms;
    PutPlant(dms);
    ASSERT_TRUE(reader.Init(dms.Source()));
    auto objects = reader.GetOBJECTs(Catalogue(), "", 0, {{"PLC1", ""}});
    ASSERT_TRUE(objects);
    // Set after discovery, which also goes through this server. The last field of the response is
    // true here and false in the other handlers; it makes the server hang.
    dms.Server().SetHandler([](const test_support::FakeRequest&) {
        return test_support::FakeResponse{200, "", true};
    });
    auto values = reader.GetDMSValues(Catalogue(), "CODESYS", std::move(*objects));
    ASSERT_FALSE(values);
    // The error starts with the name of the HTTP method, so it comes from the request itself and
    // not from reading an answer.
    EXPECT_EQ(values.error().text.rfind("Post", 0), 0u) << values.error().text;
}

// Sets four fields and leaves the rest at their defaults. The expected writes show these as
// station 1, telegram 1, logic false and a scale from 0 to 1 on both sides.
ModBusPoint Point(uint64_t address, const std::string& type, const std::string& aks_name) {
    ModBusPoint point;
    point.MB_address = address;
    point.MB_ip = "192.168.1.10";
    point.MB_type = type;
    point.AKSName = aks_name;
    return point;
}

TEST(SourceSystemModbus, PointsAreWrittenBelowTheApplicationInOneRequest) {
    PlantDms dms;
    ProgressRecorder progress;
    SourceSystemHandler reader(progress, kTestTimeLimit);
    ASSERT_TRUE(reader.Init(dms.Source()));
    const std::vector<ModBusPoint> points = {Point(4, "Coil", "Area:Pump1:Cmd:On"),
                                             Point(12, "Register16usg", "Area:Pump1:Speed")};
    ASSERT_TRUE(reader.DMSSetModbusData("KodrunX", "PLC1", points, 502));

    const auto requests = dms.Server().Requests();
    // One request from Init and one for both points together.
    ASSERT_EQ(requests.size(), 2u);
    const Json body = Json::parse(requests[1].body);
    EXPECT_EQ(body["whois"], "KodrunX");
    EXPECT_EQ(body["user"], "PLC1");
    // The coil takes 7 writes: the node, address, ip, station, telegram, type and logic. The
    // register takes 10, with four scaling limits in place of logic.
    ASSERT_EQ(body["set"].size(), 17u);
    const Json coil(body["set"].begin(), body["set"].begin() + 7);
    // The port given to DMSSetModbusData is appended to the ip, and the node's own value adds the
    // address in brackets, so address 4 ends in ":502 [4]".
    EXPECT_EQ(
        coil.dump(),
        R"([{"path":"PLC1:Area:Pump1:Cmd:On:MODBUS","value":"192.168.1.10:502 [4]","type":"string","create":true},)"
        R"({"path":"PLC1:Area:Pump1:Cmd:On:MODBUS:MB_ADDRESS","value":4,"type":"int","create":true},)"
        R"({"path":"PLC1:Area:Pump1:Cmd:On:MODBUS:MB_IP","value":"192.168.1.10:502","type":"string","create":true},)"
        R"({"path":"PLC1:Area:Pump1:Cmd:On:MODBUS:MB_STATION","value":1,"type":"int","create":true},)"
        R"({"path":"PLC1:Area:Pump1:Cmd:On:MODBUS:MB_TELEGRAM","value":1,"type":"int","create":true},)"
        R"({"path":"PLC1:Area:Pump1:Cmd:On:MODBUS:MB_TYPE","value":"Coil","type":"string","create":true},)"
        R"({"path":"PLC1:Area:Pump1:Cmd:On:MODBUS:MB_LOGIC","value":false,"type":"bool","create":true}])");
    std::vector<std::string> register_points;
    // Starts after the coil's seven writes and folds each register write into one line of path,
    // value and type.
    for (auto set = body["set"].begin() + 7; set != body["set"].end(); ++set) {
        register_points.push_back((*set)["path"].get<std::string>() + "=" + (*set)["value"].dump() + " " +
                                  (*set)["type"].get<std::string>());
    }
    const std::string node = "PLC1:Area:Pump1:Speed:MODBUS";
    EXPECT_EQ(register_points, (std::vector<std::string>{
                                   node + "=\"192.168.1.10:502 [12]\" string", node + ":MB_ADDRESS=12 int",
                                   node + ":MB_IP=\"192.168.1.10:502\" string", node + ":MB_STATION=1 int",
                                   node + ":MB_TELEGRAM=1 int", node + ":MB_TYPE=\"Register16usg\" string",
                                   node + ":MB_PLC_LO=0.0 double", node + ":MB_PLC_HI=1.0 double",
                                   node + ":MB_UNIT_LO=0.0 double", node + ":MB_UNIT_HI=1.0 double"}));
}

TEST(SourceSystemModbus, RefusedOrUnconfirmedWritesAreErrors) {
    PlantDms dms;
    ProgressRecorder progress;
    SourceSystemHandler reader(progress, kTestTimeLimit);
    ASSERT_TRUE(reader.Init(dms.Source()));
    const std::vector<ModBusPoint> points = {Point(12, "Register16", "Area:Pump1:Speed")};

    // One refused write out of ten is enough to fail the call. This runs before SetHandler below
    // replaces the way the server answers.
    dms.RefuseWritesTo("PLC1:Area:Pump1:Speed:MODBUS:MB_TYPE", "readonly");
    EXPECT_EQ(reader.DMSSetModbusData("KodrunX", "PLC1", points, 502).error().text,
              "error set request: 'readonly' in path 'PLC1:Area:Pump1:Speed:MODBUS:MB_TYPE'");

    dms.Server().SetHandler([](const test_support::FakeRequest&) {
        return test_support::FakeResponse{200, "", false};
    });
    EXPECT_EQ(reader.DMSSetModbusData("KodrunX", "PLC1", points, 502).error().text, "dms respond empty");

    // Every write must be confirmed: here only the first point's are, or none of them carries a code.
    const std::vector<ModBusPoint> two = {Point(4, "Coil", "Area:Pump1:Cmd:On"), points[0]};
    struct Case {
        const char* name;
        // A path for which this returns true is answered with code "ok", any other with a null
        // entry.
        bool (*confirms)(const std::string& path);
        const char* error;
    };
    // A point counts as confirmed when all of its writes are. In the second case just MB_UNIT_HI
    // is missing: the coil has no such write and passes, while the register has 9 of 10 and does
    // not, hence 1 of 2. The error names the point without its application.
    const std::vector<Case> cases = {
        {"first point only", [](const std::string& path) { return path.find("Cmd:On") != std::string::npos; },
         "dms confirmed the modbus write-back of only 1 of 2 points; first unconfirmed: 'Area:Pump1:Speed'"},
        {"all but one write",
         [](const std::string& path) { return path.find("MB_UNIT_HI") == std::string::npos; },
         "dms confirmed the modbus write-back of only 1 of 2 points; first unconfirmed: 'Area:Pump1:Speed'"},
        {"no codes", [](const std::string&) { return false; },
         "dms confirmed the modbus write-back of only 0 of 2 points; first unconfirmed: 'Area:Pump1:Cmd:On'"},
    };
    for (const Case& c : cases) {
        // Capturing c by reference works because it refers to an element of cases, which outlives
        // the loop.
        dms.Server().SetHandler([&c](const test_support::FakeRequest& request) {
            Json answer = {{"set", Json::array()}};
            // The parsed body needs a name: looping over a part of a temporary would leave the
            // loop reading a destroyed object.
            const Json sent = Json::parse(request.body);
            for (const Json& set : sent["set"]) {
                const std::string path = set["path"];
                answer["set"].push_back(c.confirms(path) ? Json{{"code", "ok"}, {"path", path}}
                                                         : Json(nullptr));
            }
            return test_support::FakeResponse{200, answer.dump(), false};
        });
        auto written = reader.DMSSetModbusData("KodrunX", "PLC1", two, 502);
        ASSERT_FALSE(written) << c.name;
        EXPECT_EQ(written.error().text, c.error) << c.name;
    }

    // Nothing to write sends nothing.
    const size_t before = dms.Server().Requests().size();
    EXPECT_TRUE(reader.DMSSetModbusData("KodrunX", "PLC1", {}, 502));
    EXPECT_EQ(dms.Server().Requests().size(), before);
}

TEST(ModBusPoint, TypesByAreaAndMappingFileForm) {
    struct Case {
        const char* element_type;
        ModbusMode mode;
        const char* mb_type;
    };
    // The area decides the start of the name: holding registers are plain "Register", input
    // registers "InputRegister". UINT and UDINT add "usg", and REAL puts "Float" where the width
    // would stand.
    const std::vector<Case> cases = {
        {"BOOL", ModbusMode::Coil, "Coil"},
        {"BOOL", ModbusMode::DiscreteInput, "Input"},
        {"INT", ModbusMode::InputRegister16, "InputRegister16"},
        {"UINT", ModbusMode::InputRegister16, "InputRegister16usg"},
        {"REAL", ModbusMode::InputRegister32, "InputRegisterFloat"},
        {"UDINT", ModbusMode::InputRegister32, "InputRegister32usg"},
        {"INT", ModbusMode::HoldingRegister16, "Register16"},
        {"REAL", ModbusMode::HoldingRegister32, "RegisterFloat"},
        {"UDINT", ModbusMode::HoldingRegister32, "Register32usg"},
        {"DINT", ModbusMode::HoldingRegister32, "Register32"},
    };
    for (const Case& c : cases) {
        ModBusPoint point;
        point.SetMBType(c.element_type, c.mode);
        EXPECT_EQ(point.MB_type, c.mb_type) << c.element_type << " " << static_cast<int>(c.mode);
    }

    // Fields that were not set are left out, but the address is written even when it is 0 and
    // scaleParams even when it is empty.
    EXPECT_EQ(
        Json(Point(0, "Coil", "Area:P:On")).dump(),
        R"({"mb_address":0,"mb_ip":"192.168.1.10","scaleParams":{},"mb_type":"Coil","aksName":"Area:P:On"})");
    ModBusPoint full;
    // The third value is 0 and is missing from the output, while the fourth appears as unitLo, so
    // zero limits are omitted. The limits are floats, and 0.1f must print as 0.1 and not with the
    // extra digits it would gain as a double.
    full.ScaleParams = {100.0f, 0.1f, 0, -5.5f};
    full.MB_diff = 0.01f;
    full.MB_station = 2;
    full.MB_logic = true;
    full.Value = 3;
    EXPECT_EQ(
        Json(full).dump(),
        R"({"mb_address":0,"scaleParams":{"plcHi":100.0,"plcLo":0.1,"unitLo":-5.5},"mb_diff":0.01,"mb_station":2,"mb_logic":true,"value":3})");
}

}  // namespace
}  // namespace kodrun::dms
