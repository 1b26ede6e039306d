// Filing DMS answers into the object model, with the answers to the reads the library declaration derives.
#include <gtest/gtest.h>

#include "dms/dms_object.hpp"
#include "object_model_fixture.hpp"

namespace kodrun::dms {
namespace {

using fixture::Answer;
using fixture::AnswersFor;
using fixture::NamesOf;

// Each test starts from these three objects, with nothing filed yet. The path of Pump1 is also the
// beginning of the text of Pump10's path, so a search for the owner that compares plain text
// prefixes instead of whole path elements shows up as values in the wrong pump.
class Filing : public ::testing::Test {
  protected:
    void SetUp() override {
        objects.Append(fixture::Object("PLC1:Area:Pump1", "Pump 1"));
        objects.Append(fixture::Object("PLC1:Area:Pump2", "Pump 2"));
        objects.Append(fixture::Object("PLC1:Area:Pump10", "Pump 10"));
    }
    // The path must be one that was appended before: the result of the lookup is dereferenced
    // unchecked.
    DMSObject& Get(const std::string& path) { return *objects.GetObject(path); }

    DMSObjects objects;
};

// Sends one answer of each sort through the filing and follows it to its place: plain items and
// arrays to Values, structure members to StructureValues, links and the in/out to Parameters.
TEST_F(Filing, EveryItemKindOfOneObject) {
    fixture::FileAll(
        objects, AnswersFor("PLC1:Area:Pump1", {
                                                   {"PLC1:Area:Pump1:Cmd:On", true},
                                                   {"PLC1:Area:Pump1:Cmd:On:PAR_IN", "PLC1:Area:Pump2:Out"},
                                                   {"PLC1:Area:Pump1:Values:Values[0]", 1.0},
                                                   {"PLC1:Area:Pump1:Values:Values[2]", 3.0},
                                                   {"PLC1:Area:Pump1:Set:Up:Speed", 2.5},
                                                   {"PLC1:Area:Pump1:Set:Up:Max:Flow", 9.0},
                                                   {"PLC1:Area:Pump1:Label", "P-101"},
                                                   {"PLC1:Area:Pump1:Mode", 2.0},
                                                   {"PLC1:Area:Pump1:Out:PAR_OUT", "%QW4"},
                                               }));
    const DMSObject& pump = Get("PLC1:Area:Pump1");
    // Nine answers make seven entries, in the order of the answers: the two array elements share
    // one, the two members of Set:Up go to StructureValues, and Mode is entered twice, as a value
    // and as a parameter.
    EXPECT_EQ(NamesOf(pump.Values),
              (std::vector<std::string>{"Cmd:On", "PAR_IN(parameter)", "Values", "Label", "Mode",
                                        "Mode(parameter)", "PAR_OUT(parameter)"}));
    // A missing element leaves no gap: the third answer takes the second place.
    ASSERT_TRUE(pump.Values[2].Array);
    // The elements stay the floats that came in, although the declared type checked below is int.
    // They become integer literals when a structure value is filled.
    EXPECT_EQ(Any(pump.Values[2].Array->InitialValues).dump(), "[1.0,3.0]");
    // An array entry carries its data in Array alone, so code that reads Value has to look at
    // Array first.
    EXPECT_TRUE(pump.Values[2].Value.is_null());
    // Texts are kept as read, with the declared type: the literal is made when it is written.
    EXPECT_EQ(pump.Values[3].Value, "P-101");
    // The indexes follow the list of names above: 3 is Label, 2 is Values and 0 is Cmd:On.
    EXPECT_EQ(pump.Values[3].PLCType, "string");
    EXPECT_EQ(pump.Values[2].PLCType, "int");
    EXPECT_EQ(pump.Values[0].DMSType, "bool");

    // The structure item "Set_Up" lives below "Set:Up"; its members are filed under the item's name.
    ASSERT_EQ(pump.StructureValues.count("Set_Up"), 1u);
    const auto& members = pump.StructureValues.at("Set_Up");
    // What precedes the member is cut off, and the rest keeps its colons:
    // "PLC1:Area:Pump1:Set:Up:Max:Flow" is filed as "Max:Flow".
    EXPECT_EQ(NamesOf(members), (std::vector<std::string>{"Speed", "Max:Flow"}));
    // NoInit belongs to the single member, not to the structure: it is set for Max:Flow and not
    // for Speed beside it.
    EXPECT_FALSE(members[0].NoInit);
    EXPECT_TRUE(members[1].NoInit);

    // Parameters and each kind within it are optional, so an ASSERT has to end the test before an
    // empty one is dereferenced.
    ASSERT_TRUE(pump.Parameters);
    ASSERT_TRUE(pump.Parameters->PAR_IN);
    ASSERT_EQ(pump.Parameters->PAR_IN->Items.size(), 1u);
    const Parameter& link = pump.Parameters->PAR_IN->Items[0];
    // The name is the PLC's way to write the item that holds the link: from
    // "PLC1:Area:Pump1:Cmd:On" the application element goes, and the item's own colon turns into
    // "_".
    EXPECT_EQ(link.Name, "Area.Pump1.Cmd_On");
    // The inner quotes come from the looked up comment "Pump 2'Area.Pump2'", which is then quoted
    // as a whole behind the kind; hence the two quotes at the end.
    EXPECT_EQ(link.Comment, "'PAR_IN' from 'Pump 2'Area.Pump2''");
    EXPECT_EQ(link.BaseType, "bool");
    EXPECT_EQ(link.ParData, "Input");
    // Filing leaves the target as a DMS path. It turns into "Area.Pump2.Out" later, when the links
    // are resolved against the objects and the catalogue.
    EXPECT_EQ(link.Value, "PLC1:Area:Pump2:Out");
    ASSERT_TRUE(pump.Parameters->PAR_DATA);
    // The value of Mode is a number and names no object, so the comment ends after the kind,
    // without a "from" part.
    EXPECT_EQ(pump.Parameters->PAR_DATA->Items.at(0).Comment, "'PAR_DATA'");
    // Parameters hold their value as text, and the 2.0 of the answer is written without a
    // fraction.
    EXPECT_EQ(pump.Parameters->PAR_DATA->Items.at(0).Value, "2");
    ASSERT_TRUE(pump.Parameters->PAR_OUT);
    EXPECT_EQ(pump.Parameters->PAR_OUT->Items.at(0).Name, "Area.Pump1.Out");

    // Nothing went to the neighbours.
    EXPECT_TRUE(Get("PLC1:Area:Pump2").Values.empty());
    // Pump2 is the target of the link, but a parameter is filed with the object that holds the
    // linked item, here Pump1.
    EXPECT_FALSE(Get("PLC1:Area:Pump2").Parameters);
}

// Pump10's answers begin with the text "PLC1:Area:Pump1", so the owner is right only if the match
// ends at a colon.
TEST_F(Filing, AnswersOfPump10DoNotGoToPump1) {
    fixture::FileAll(objects, AnswersFor("PLC1:Area:Pump10", {{"PLC1:Area:Pump10:Cmd:On", false},
                                                              {"PLC1:Area:Pump10:Values:Values[0]", 4.0}}));
    EXPECT_EQ(NamesOf(Get("PLC1:Area:Pump10").Values), (std::vector<std::string>{"Cmd:On", "Values"}));
    EXPECT_TRUE(Get("PLC1:Area:Pump1").Values.empty());

    DMSObjectList all;
    for (auto& [key, list] : objects.Items) all.Objects.push_back(list.Objects.front());
    // The lookup in a plain list has to keep the same border between the two names as the filing
    // above.
    EXPECT_EQ(all.GetObjectByPath("PLC1:Area:Pump10:Out")->Path, "PLC1:Area:Pump10");
    EXPECT_EQ(all.GetObjectByPath("PLC1:Area:Pump1:Out")->Path, "PLC1:Area:Pump1");
    // The lookup wants a point below an object. The path of the object itself has nothing below it
    // and finds nothing.
    EXPECT_FALSE(all.GetObjectByPath("PLC1:Area:Pump1"));
}

// An answer without an owner is no error for AddObject: it reports success and leaves the objects
// as they were, whether the answer has a tag (Pump7) or none (Elsewhere). Compare AddParameters
// and AddProgram, which fail when the object is unknown.
TEST_F(Filing, AnswersThatBelongNowhereAreDropped) {
    Tag tag;
    tag.PLCVarName = "Out";
    EXPECT_TRUE(objects.AddObject(Answer("PLC1:Area:Pump7:Out", 1.0, tag)));
    EXPECT_TRUE(objects.AddObject(Answer("PLC1:Elsewhere", 1.0)));
    for (const auto& [key, list] : objects.Items) EXPECT_TRUE(list.Objects.front()->Values.empty()) << key;
}

TEST_F(Filing, ParameterAnswersThatCannotBeFiled) {
    Tag parameter;
    parameter.PLCVarName = "Cmd_On";
    // The tag holds the path of the item, while the path of the answer has the kind added to it,
    // here ":PAR_IN".
    parameter.Path = "PLC1:Area:Pump1:Cmd:On";
    parameter.Parameter = "PAR_IN";
    parameter.VariableType = "Input";

    // A null value, and a text that can be neither link, address nor constant, are no parameters.
    EXPECT_TRUE(objects.AddParameters(Answer("PLC1:Area:Pump1:Cmd:On:PAR_IN", nullptr, parameter)));
    EXPECT_TRUE(objects.AddParameters(Answer("PLC1:Area:Pump1:Cmd:On:PAR_IN", "none", parameter)));
    // Parameters was not even created, so an object without links can still be told by the empty
    // optional.
    EXPECT_FALSE(Get("PLC1:Area:Pump1").Parameters);

    // The value is a good link here; the missing tag alone makes the call fail.
    EXPECT_EQ(
        objects.AddParameters(Answer("PLC1:Area:Pump1:Cmd:On:PAR_IN", "PLC1:Area:Pump2:Out")).error().text,
        "subobject of path 'PLC1:Area:Pump1:Cmd:On:PAR_IN' is missing parameter Tag");
    // The tag still points to Pump1, which exists. That the call fails all the same shows that the
    // owner is sought by the path of the answer and not by that of the tag.
    EXPECT_EQ(
        objects.AddParameters(Answer("PLC9:X:Y:Z:PAR_IN", "PLC1:Area:Pump2:Out", parameter)).error().text,
        "object path parameter last occurence 'PLC9:X:Y:Z:PAR_IN' not found");
    // A value without text form stops the filing while its comment is looked up.
    EXPECT_EQ(objects.AddObject(Answer("PLC1:Area:Pump1:Cmd:On:PAR_IN", true, parameter)).error().text,
              "path 'PLC1:Area:Pump1:Cmd:On:PAR_IN' type 'boolean' is not supported");
}

// The reader skips only answers without their tag; it tells them by kind, whatever the texts quote.
TEST_F(Filing, OnlyAnAnswerWithoutItsTagIsMarkedAsSuch) {
    // With an item called "Tag" the word stands in the path that each of these errors quotes.
    // Searching the text for it would take all three for a missing tag; the kind keeps them apart.
    Tag parameter;
    parameter.PLCVarName = "Tag";
    parameter.Path = "PLC1:Area:Pump1:Tag";
    parameter.Parameter = "PAR_IN";
    struct Case {
        const char* name;
        Result<void> filed;
        ErrorKind kind;
    };
    // The three filings run while this array is built, one after the other on the same objects;
    // the loop below just reads their results.
    const Case cases[] = {
        {"no tag", objects.AddParameters(Answer("PLC1:Area:Pump1:Tag:PAR_IN", "PLC1:Area:Pump2:Out")),
         ErrorKind::MissingTag},
        {"no owner", objects.AddParameters(Answer("PLC9:Tag:Y:Z:PAR_IN", "PLC1:Area:Pump2:Out", parameter)),
         ErrorKind::NotFound},
        {"no text form", objects.AddObject(Answer("PLC1:Area:Pump1:Tag:PAR_IN", true, parameter)),
         ErrorKind::InvalidInput},
    };
    for (const Case& c : cases) {
        ASSERT_FALSE(c.filed) << c.name;
        EXPECT_EQ(c.filed.error().kind, c.kind) << c.name << ": " << c.filed.error().text;
    }
}

TEST_F(Filing, CommentsNameTheObjectALinkPointsTo) {
    struct Case {
        Any value;
        std::string comment;
    };
    // The object itself, a point of it and an array element all lead to the same object. An
    // address and a number name none and give an empty text, which is still a success.
    const Case cases[] = {
        {"PLC1:Area:Pump2", "Pump 2'Area.Pump2'"},
        {"PLC1:Area:Pump2:Out", "Pump 2'Area.Pump2'"},
        {"PLC1:Area:Pump2:Values:Values[3]", "Pump 2'Area.Pump2'"},
        {"%IX1.3", ""},
        {25.0, ""},
    };
    for (const Case& c : cases) {
        // The path of the answer is the same for all cases: the value alone decides the comment.
        auto comment = objects.GetComment(Answer("PLC1:Area:Pump1:Cmd:On:PAR_IN", c.value));
        ASSERT_TRUE(comment) << c.value.dump();
        EXPECT_EQ(*comment, c.comment) << c.value.dump();
    }
}

// AddProgram finds the object by taking the last element off the path: "PLC1:Area:Pump9:Program"
// is looked up, and reported, as "PLC1:Area:Pump9".
TEST_F(Filing, ProgramsAreSetByTheirPoint) {
    ASSERT_TRUE(objects.AddProgram(Answer("PLC1:Area:Pump2:Program", "Ventilation")));
    EXPECT_EQ(Get("PLC1:Area:Pump2").Program, "Ventilation");

    EXPECT_EQ(objects.AddProgram(Answer("PLC1:Area:Pump9:Program", "Heating")).error().text,
              "object path 'PLC1:Area:Pump9' not found");
    EXPECT_EQ(objects.AddProgram(Answer("PLC1:Area:Pump2:Program", 3.0)).error().text,
              "datapoint 'PLC1:Area:Pump2:Program' type 'float' is not a text");
    // A second record under the same path makes the owner ambiguous. This has to come last, since
    // from here on no program can be set for Pump2.
    objects.Append(fixture::Object("PLC1:Area:Pump2"));
    EXPECT_EQ(objects.AddProgram(Answer("PLC1:Area:Pump2:Program", "Heating")).error().text,
              "error path 'PLC1:Area:Pump2'exists multiple times");
}

// Records the members a structure value receives.
struct RecordingStructValue {
    std::vector<std::string> members;
    // The filing code needs no base class, just these two methods. A call is kept as "name=text",
    // so one comparison covers names, literals and their order.
    void AddStructValue(const std::string& name, const std::string& text) {
        members.push_back(name + "=" + text);
    }
    // The elements arrive as finished literals; brackets tell an array of one element from a plain
    // value.
    void AddStructArrayValue(const std::string& name, const std::vector<std::string>& texts) {
        members.push_back(name + "=[" + fmt::format("{}", fmt::join(texts, " ")) + "]");
    }
};

// Of six answers two reach the structure: the link on Cmd:On is left out while its value true
// stays, and the null Label and the empty Mode give no member.
TEST_F(Filing, StructureValuesTakeOnlyInitialValues) {
    fixture::FileAll(objects, AnswersFor("PLC1:Area:Pump1", {
                                                                {"PLC1:Area:Pump1:Cmd:On", true},
                                                                {"PLC1:Area:Pump1:Cmd:On:PAR_IN", "%IX0.1"},
                                                                {"PLC1:Area:Pump1:Values:Values[0]", 1.0},
                                                                {"PLC1:Area:Pump1:Values:Values[1]", 1000.0},
                                                                {"PLC1:Area:Pump1:Label", nullptr},
                                                                {"PLC1:Area:Pump1:Mode", ""},
                                                            }));
    RecordingStructValue structure;
    Get("PLC1:Area:Pump1").AddStructureValues(structure);
    // The INT elements as integer literals.
    EXPECT_EQ(structure.members, (std::vector<std::string>{"Cmd_On=true", "Values=[1 1000]"}));

    // The choice is made in AddValueToStruct itself, so calling it on each entry, those of
    // parameters included, gives the same members as the call on the object.
    RecordingStructValue members;
    for (const Value& value : Get("PLC1:Area:Pump1").Values) value.AddValueToStruct(members);
    EXPECT_EQ(members.members, (std::vector<std::string>{"Cmd_On=true", "Values=[1 1000]"}));
}

// The values of an in/out, and values that address the PLC's IO or link to another point, are read by
// the program at run time: none of them is an initial value. Texts of a STRING item are.
TEST_F(Filing, InOutsAddressesAndLinksAreNoInitialValues) {
    struct Case {
        const char* item;
        Any value;
        // An empty list means that the value must not reach the structure at all.
        std::vector<std::string> members;
    };
    // The type of the item decides how a text is read: "%IX0.1" is an address for the bool Cmd:On,
    // but plain content for the string Label, where it comes out as a quoted literal.
    const Case cases[] = {
        {"PLC1:Area:Pump1:Mode", 2, {}},  // the in/out
        {"PLC1:Area:Pump1:Cmd:On", "%IX0.1", {}},
        {"PLC1:Area:Pump1:Cmd:On", "%QW4", {}},
        {"PLC1:Area:Pump1:Cmd:On", "%MX1.0", {}},
        {"PLC1:Area:Pump1:Cmd:On", "PLC1:Area:Pump2:Out", {}},
        {"PLC1:Area:Pump1:Label", "PLC1:Area:Pump2", {"Label='PLC1:Area:Pump2'"}},
        {"PLC1:Area:Pump1:Label", "%IX0.1", {"Label='%IX0.1'"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.item) + " " + c.value.dump());
        // Each case needs its own objects: a value filed for the case before would stay and turn
        // up among the members.
        DMSObjects fresh;
        fresh.Append(fixture::Object("PLC1:Area:Pump1", "Pump 1"));
        fixture::FileAll(fresh, AnswersFor("PLC1:Area:Pump1", {{c.item, c.value}}));
        RecordingStructValue structure;
        fresh.GetObject("PLC1:Area:Pump1")->AddStructureValues(structure);
        EXPECT_EQ(structure.members, c.members);
    }
}

// An array item keeps its "_" in its element paths ("<object>:Set_Points:Set_Points[0]"), where a plain
// item's "_" stands for ":"; its elements and their links still belong to the object.
TEST_F(Filing, ArrayItemsWithUnderscoreInTheirNameAreFiledUnderTheirObject) {
    Tag element;
    element.Path = "PLC1:Area:Pump10";
    element.BaseType = "int";
    // The tag gives the item's name with its "_", which the paths below repeat before the index.
    element.PLCVarName = "Set_Points";
    Tag link = element;
    // The link's tag names the one element it feeds, whereas the tag of the elements above names
    // the object.
    link.Path = "PLC1:Area:Pump10:Set_Points:Set_Points[1]";
    link.Parameter = "PAR_IN";
    link.VariableType = "Input";
    fixture::FileAll(objects, {Answer("PLC1:Area:Pump10:Set_Points:Set_Points[0]", 40.0, element),
                               Answer("PLC1:Area:Pump10:Set_Points:Set_Points[1]", 60.0, element),
                               Answer("PLC1:Area:Pump10:Set_Points:Set_Points[1]:PAR_IN", "%IW2", link)});
    const DMSObject& pump = Get("PLC1:Area:Pump10");
    ASSERT_FALSE(pump.Values.empty());
    EXPECT_EQ(pump.Values[0].Name, "Set_Points");
    ASSERT_TRUE(pump.Values[0].Array);
    EXPECT_EQ(Any(pump.Values[0].Array->InitialValues).dump(), "[40.0,60.0]");
    ASSERT_TRUE(pump.Parameters && pump.Parameters->PAR_IN);
    // The doubled name in the path shrinks to one, and the index stays: "Set_Points:Set_Points[1]"
    // becomes "Set_Points[1]".
    EXPECT_EQ(pump.Parameters->PAR_IN->Items.at(0).Name, "Area.Pump10.Set_Points[1]");
    EXPECT_EQ(pump.Parameters->PAR_IN->Items.at(0).Value, "%IW2");
    RecordingStructValue structure;
    pump.AddStructureValues(structure);
    EXPECT_EQ(structure.members, (std::vector<std::string>{"Set_Points=[40 60]"}));
    EXPECT_TRUE(Get("PLC1:Area:Pump1").Values.empty());
}

// The groupings sort the same records under other keys and copy none of them: a change made
// through one group is seen in the others and through the pointers held here.
TEST(DmsObjectGroupings, GroupsShareTheObjectRecords) {
    DMSObjects objects;
    // Boiler keeps what the fixture sets, among it the program "Heating", which the checks below
    // rely on.
    DMSObjectPtr boiler = fixture::Object("PLC1:Area:Boiler");
    DMSObjectPtr pump = fixture::Object("PLC1:Hall:Pump");
    pump->Program = "Ventilation";
    pump->Version = "1.1.0";
    DMSObjectPtr other = fixture::Object("App2:Area:Pump", "", "App2");
    other->Name = "Valve";
    other->Program.reset();
    for (const auto& object : {boiler, pump, other}) objects.Append(object);

    auto by_path = objects.GetObjectsByPath();
    ASSERT_TRUE(by_path);
    by_path->GetObject("PLC1:Area:Boiler")->Type = "FB_Pump";
    EXPECT_EQ(boiler->Type, "FB_Pump");

    // A program that is absent and one that is empty are reported with different texts, and either
    // makes the whole grouping fail.
    EXPECT_EQ(objects.GetObjectsByProgram().error().text,
              "object 'App2:Area:Pump' missing datapoint 'Program'");
    other->Program = "";
    EXPECT_EQ(objects.GetObjectsByProgram().error().text, "object 'App2:Area:Pump:Program' empty string");
    // Unlike the grouping, this list passes over the empty program of App2 and does not fail.
    EXPECT_EQ(objects.GetSliceOfProgram(), (std::vector<std::string>{"Heating", "Ventilation"}));
    other->Program = "Heating";
    auto by_program = objects.GetObjectsByProgram();
    ASSERT_TRUE(by_program);
    EXPECT_EQ(by_program->Items.at("Heating").Objects.size(), 2u);

    // Boiler and the pump in Hall are both named "Pump" by the fixture. The group goes by Name,
    // not by the last element of the path.
    EXPECT_EQ(objects.GetObjectsByName().Items.at("Pump").Objects.size(), 2u);
    EXPECT_EQ(objects.GetObjectsByPLCName("App2").Items.at("App2").Objects.front(), other);
    const DMSObjects by_prefix = objects.GetObjectsGlobalPrefix();
    // The prefix is the element after the application, so PLC1's Boiler and App2's Pump meet under
    // "Area".
    EXPECT_EQ(by_prefix.Items.at("Area").Objects.size(), 2u);
    EXPECT_EQ(by_prefix.Items.at("Hall").Objects.front(), pump);
    // Three objects give two entries: a version is listed once, however many objects use it.
    EXPECT_EQ(objects.GetUsedLibVersions(), (std::vector<std::string>{"1.0.5", "1.1.0"}));

    // Append takes a second record with a known path without complaint; grouping by path is what
    // reports it. Placed last, because that grouping fails from here on.
    objects.Append(fixture::Object("PLC1:Area:Boiler"));
    EXPECT_EQ(objects.GetObjectsByPath().error().text, "error path 'PLC1:Area:Boiler'exists multiple times");
}

TEST(DmsObjectGroupings, SortByTypeThenPath) {
    DMSObjectList list;
    for (const auto& [type, path] : std::vector<std::pair<std::string, std::string>>{
             {"Valve", "P:A:V1"}, {"Pump", "P:B:P1"}, {"Pump", "P:A:P2"}, {"Boiler", "P:Z:B"}}) {
        auto object = fixture::Object(path);
        // The type to sort by goes into Name, which the fixture would otherwise fill alike for all
        // four.
        object->Name = type;
        list.Objects.push_back(object);
    }
    // Name comes first: Boiler leads although "P:Z:B" is the last path, and V1 ends the list
    // although its path starts with "P:A". The path decides between the two pumps.
    list.SortFirstByObjectAndSecondPath();
    std::vector<std::string> order;
    for (const auto& object : list.Objects) order.push_back(object->Path);
    EXPECT_EQ(order, (std::vector<std::string>{"P:Z:B", "P:A:P2", "P:B:P1", "P:A:V1"}));
}

}  // namespace
}  // namespace kodrun::dms
