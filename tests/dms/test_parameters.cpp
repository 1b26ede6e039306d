// Parameter links: which answers become parameters of which kind, and how links resolve to PLC names,
// addresses and constants with the value types the conversions need.
#include <gtest/gtest.h>

#include "common/progress_recorder.hpp"
#include "dms/object_locator.hpp"
#include "dms/parameter_links.hpp"
#include "object_model_fixture.hpp"

namespace kodrun::dms {
namespace {

using fixture::Answer;

// A parameter answer for the item "Mode" of Pump1.
DMSData ParameterAnswer(const std::string& kind, const std::string& variable_type, const Any& value,
                        const std::string& base_type = "int") {
    Tag tag;
    // The owner and the item are the same in all answers made here, so tests can tell parameters
    // apart by kind, direction and value. The path of the answer is this one with the kind added,
    // such as "PLC1:Area:Pump1:Mode:PAR_IN".
    tag.Path = "PLC1:Area:Pump1:Mode";
    tag.PLCVarName = "Mode";
    tag.BaseType = base_type;
    tag.Parameter = kind;
    tag.VariableType = variable_type;
    return Answer("PLC1:Area:Pump1:Mode:" + kind, value, tag);
}

// Links go through two steps here: AddParameter files an answer as it came, then SetParameterInfos
// replaces each target by its PLC form and sets its type, dropping what it cannot resolve. The
// objects are two neighbours and a nested pair, Group and Group:Pump, where one path begins with
// the other.
class ParameterLinks : public ::testing::Test {
  protected:
    void SetUp() override {
        objects.Append(fixture::Object("PLC1:Area:Pump1", "Pump 1"));
        objects.Append(fixture::Object("PLC1:Area:Pump2", "Pump 2"));
        objects.Append(fixture::Object("PLC1:Area:Group", "Group"));
        objects.Append(fixture::Object("PLC1:Area:Group:Pump", "Inner pump"));
    }

    // Resolves one list of PAR_IN links held by Pump1 and returns the error texts.
    std::vector<std::string> ResolveInputs(const std::vector<Any>& values) {
        Parameters& parameters = Pump1Parameters();
        for (const Any& value : values) {
            // This has to be EXPECT: an ASSERT returns without a value and so does not compile in
            // a function that returns a vector.
            EXPECT_TRUE(parameters.AddParameter(ParameterAnswer("PAR_IN", "Input", value), ""));
        }
        // Resolving works on the list in place, so Inputs() shows the resolved links afterwards,
        // without those named in the errors.
        return Texts(parameters.SetParameterInfos(ObjectLocator(objects), catalogue));
    }
    static std::vector<std::string> Texts(const std::vector<Error>& errors) {
        std::vector<std::string> texts;
        for (const Error& error : errors) texts.push_back(error.text);
        return texts;
    }
    // Creates the record on first use and hands out the same one later, so links added by several
    // calls gather in one list.
    Parameters& Pump1Parameters() {
        auto& parameters = objects.GetObject("PLC1:Area:Pump1")->Parameters;
        if (!parameters) parameters.emplace();
        return *parameters;
    }
    // Call this once a PAR_IN answer has been filed: the optional list is dereferenced unchecked.
    // Links dropped later leave the list empty but present.
    const std::vector<Parameter>& Inputs() { return Pump1Parameters().PAR_IN->Items; }

    DMSObjects objects;
    catalogue::PLCLibs catalogue = fixture::Catalogue();
};

TEST_F(ParameterLinks, KindsAndTheirFilingRules) {
    Parameters parameters;
    // PAR_DATA is the kind for in/outs. The tag says InOut, yet with the output address %QW10 the
    // parameter is filed as an Output, as checked below.
    ASSERT_TRUE(parameters.AddParameter(ParameterAnswer("PAR_DATA", "InOut", "%QW10"), ""));
    // An output set to a constant is no link.
    ASSERT_TRUE(parameters.AddParameter(ParameterAnswer("PAR_DATA", "Output", "0"), ""));
    ASSERT_TRUE(
        parameters.AddParameter(ParameterAnswer("PAR_OUT", "Output", "PLC1:Area:Pump2:Cmd:On"), "Pump 2"));
    // A value without text form leaves the parameter out without failing the filing.
    ASSERT_TRUE(parameters.AddParameter(ParameterAnswer("PAR_IN", "Input", true), ""));

    ASSERT_TRUE(parameters.PAR_DATA);
    ASSERT_EQ(parameters.PAR_DATA->Items.size(), 1u);
    // This is a reference on purpose: the checks after SetParameterInfos read the type it has set
    // through it. They hold as long as the list is changed in place.
    const Parameter& data = parameters.PAR_DATA->Items[0];
    EXPECT_EQ(data.ParData, "Output");
    EXPECT_EQ(data.Name, "Area.Pump1.Mode");
    EXPECT_EQ(data.Comment, "'PAR_DATA'");
    ASSERT_TRUE(parameters.PAR_OUT);
    // A comment handed in is quoted behind the kind with "from"; the empty one above leaves just
    // the kind.
    EXPECT_EQ(parameters.PAR_OUT->Items.at(0).Comment, "'PAR_OUT' from 'Pump 2'");
    // The list for the kind is there although its one value was refused, so a present PAR_IN may
    // be empty.
    EXPECT_TRUE(parameters.PAR_IN && parameters.PAR_IN->Items.empty());

    // A constant cannot be the target of PAR_OUT, and PAR_X is no kind. Both give the same error,
    // whereas the constant output under PAR_DATA above was passed over with success.
    for (const auto& [kind, value] :
         std::vector<std::pair<std::string, Any>>{{"PAR_OUT", "7"}, {"PAR_X", "%IX0.0"}}) {
        EXPECT_EQ(parameters.AddParameter(ParameterAnswer(kind, "Output", value), "").error().text,
                  "parameter tag not found in object path 'PLC1:Area:Pump1:Mode:" + kind + "'");
    }

    EXPECT_TRUE(parameters.SetParameterInfos(ObjectLocator(objects), catalogue).empty());
    // The type of an address comes from its size letter: the W of %QW10 makes a word. A link to a
    // point takes the type declared for it, such as bool for Cmd_On below.
    EXPECT_EQ(data.ValueBaseType, "word");
    EXPECT_EQ(data.Value, "%QW10");
    EXPECT_EQ(parameters.PAR_OUT->Items.at(0).Value, "Area.Pump2.Cmd_On");
    EXPECT_EQ(parameters.PAR_OUT->Items.at(0).ValueBaseType, "bool");
}

TEST_F(ParameterLinks, TargetsResolveToNamesAddressesAndConstants) {
    ASSERT_EQ(ResolveInputs({"%IX1.3", "%MD2", "%I0.7", "%QL8", "%MB1.2.3", "25", 25.0, "PLC1:Area:Pump2:Out",
                             "PLC1:Area:Pump2:Values:Values[3]", "PLC1:Area:Group:Pump:Out"}),
              std::vector<std::string>{});
    struct Expected {
        std::string value;
        std::string value_base_type;
    };
    // One entry for each input above, in the same order. The text "25" and the number 25.0 end up
    // alike, and the array link loses the doubled name: "Values:Values[3]" becomes "Values[3]".
    const Expected expected[] = {
        {"%IX1.3", "bool"},
        {"%MD2", "dword"},
        // Without a size letter an address is a bit.
        {"%I0.7", "bool"},
        {"%QL8", "lword"},
        {"%MB1.2.3", "byte"},
        {"25", "int"},
        {"25", "int"},
        {"Area.Pump2.Out", "real"},
        {"Area.Pump2.Values[3]", "int"},
        // Of nested objects the innermost holds the point.
        {"Area.Group_Pump.Out", "real"},
    };
    // The loop indexes both lists, so it may start only if they are of equal length.
    ASSERT_EQ(Inputs().size(), std::size(expected));
    for (size_t i = 0; i < Inputs().size(); ++i) {
        EXPECT_EQ(Inputs()[i].Value, expected[i].value) << i;
        EXPECT_EQ(Inputs()[i].ValueBaseType, expected[i].value_base_type) << i;
        // BaseType stays that of Mode, whatever the target is. The two types together tell which
        // conversion is needed, for instance from real to int for Area.Pump2.Out.
        EXPECT_EQ(Inputs()[i].BaseType, "int") << i;
    }
}

TEST_F(ParameterLinks, UnresolvedLinksAreDroppedAndTheOthersStillResolve) {
    Parameters& parameters = Pump1Parameters();
    ASSERT_TRUE(parameters.AddParameter(ParameterAnswer("PAR_IN", "Input", "%IX0.1"), ""));
    ASSERT_TRUE(parameters.AddParameter(ParameterAnswer("PAR_IN", "Input", "PLC1:Area:Pump9:Out"), ""));
    ASSERT_TRUE(parameters.AddParameter(ParameterAnswer("PAR_IN", "Input", "PLC1:Area:Pump2:Out"), ""));
    // Here the link that fails comes first in its list, while in PAR_IN it stands between two good
    // ones.
    ASSERT_TRUE(parameters.AddParameter(ParameterAnswer("PAR_DATA", "Input", "PLC1:Area:Pump8:Out"), ""));
    ASSERT_TRUE(parameters.AddParameter(ParameterAnswer("PAR_DATA", "Input", "%IW3"), ""));
    ASSERT_TRUE(parameters.AddParameter(ParameterAnswer("PAR_OUT", "Output", "%QX0.0"), ""));
    ProgressRecorder progress;
    // Runs the resolving for the objects given and passes each error on as a warning, so a bad
    // link does not stop the rest.
    ResolveParameterLinks(objects, catalogue, progress);

    EXPECT_EQ(progress.OfKind("warning"),
              (std::vector<ProgressRecorder::Entry>{
                  {"warning", "parameters.SetParameterInfos",
                   "PAR_IN: Area.Pump1.Mode value: PLC1:Area:Pump9:Out not found"},
                  {"warning", "parameters.SetParameterInfos",
                   "PAR_DATA: Area.Pump1.Mode value: PLC1:Area:Pump8:Out not found"}}));
    // The dropped link leaves no gap: the third one filed now stands at index 1.
    ASSERT_EQ(Inputs().size(), 2u);
    EXPECT_EQ(Inputs()[0].ValueBaseType, "bool");
    EXPECT_EQ(Inputs()[1].Value, "Area.Pump2.Out");
    EXPECT_EQ(Inputs()[1].ValueBaseType, "real");
    ASSERT_EQ(parameters.PAR_DATA->Items.size(), 1u);
    EXPECT_EQ(parameters.PAR_DATA->Items[0].ValueBaseType, "word");
    // The list after a failing one is resolved too: its output has a type to convert to.
    EXPECT_EQ(parameters.PAR_OUT->Items.at(0).ValueBaseType, "bool");
}

TEST_F(ParameterLinks, ValuesThatAreNotExactlyOneAddressOrLinkAreLeftOut) {
    // A resolved value ends up in a PLC statement, so the whole text must be one address or one
    // link; anything before or after it would become part of that statement. Filing accepts all of
    // these, and resolving drops them.
    const std::vector<std::string> hostile = {
        "%IX0.1; Area.Pump2.Mode := 2",
        "%QX0.0 := TRUE; %QX0.2",
        "FALSE; Area.Pump1.Mode := 2 (* %IX0.1 *)",
        "%IX0.1 ",
        "%IX",
        "%IX0..1",
        "%IX0.",
        "%AX0.1",
        "x%IX0.1",
        "PLC1:Area:Pump2:Out; Area.Pump1.Mode := 2",
        // The array item is looked up by what stands before the last bracket.
        "PLC1:Area:Pump2:Values:Values[3];Area.Pump1.Mode:Values[0]",
        "PLC1:Area:Pump2:Values:Values[Area.Pump1.Mode]",
    };
    const std::vector<std::string> errors = ResolveInputs({hostile.begin(), hostile.end()});
    EXPECT_TRUE(Inputs().empty());
    // One error for each value, in the order of filing, is what lets the loops below match them by
    // index.
    ASSERT_EQ(errors.size(), hostile.size());
    for (size_t i = 0; i < hostile.size(); ++i) {
        // Each warning names the point and the value as it came.
        EXPECT_EQ(errors[i].rfind("PAR_IN: Area.Pump1.Mode value: " + hostile[i] + " ", 0), 0u) << errors[i];
    }
    // The point and the item are found, but what the renaming leaves is no name.
    for (size_t i : {10u, 11u}) {
        // The numbers 10 and 11 are the positions of the two bracketed links at the end of the
        // list; they shift if an entry is put in before them.
        EXPECT_EQ(errors[i], "PAR_IN: Area.Pump1.Mode value: " + hostile[i] + " does not name a data point");
    }
}

// Pump1 reads Pump2's Out, and Pump2 says that its Out goes to Pump1's Mode: one connection, told
// twice. Writing both would assign the same variable twice.
TEST_F(ParameterLinks, ALinkDescribedFromBothEndsIsWrittenOnceAsTheInput) {
    ASSERT_TRUE(
        Pump1Parameters().AddParameter(ParameterAnswer("PAR_IN", "Input", "PLC1:Area:Pump2:Out"), ""));
    // Builds the parameter by hand because ParameterAnswer makes answers for Pump1's Mode alone.
    auto output = [](const std::string& target) {
        Parameter parameter;
        parameter.Name = "Area.Pump2.Out";
        parameter.BaseType = "real";
        parameter.ParData = "Output";
        parameter.Value = target;
        return parameter;
    };
    Parameters& pump2 = objects.GetObject("PLC1:Area:Pump2")->Parameters.emplace();
    pump2.PAR_OUT.emplace().Append(output("PLC1:Area:Pump1:Mode"));
    // No input describes this second target from its side, so this output must survive.
    pump2.PAR_OUT->Append(output("PLC1:Area:Group:Pump:Mode"));
    ProgressRecorder progress;
    ResolveParameterLinks(objects, catalogue, progress);

    // Leaving out the second description of a link loses nothing and is not reported.
    EXPECT_TRUE(progress.OfKind("warning").empty());
    ASSERT_EQ(Inputs().size(), 1u);
    EXPECT_EQ(Inputs()[0].Value, "Area.Pump2.Out");
    // "Area.Pump1.Mode := TO_INT(Area.Pump2.Out)" stays before Pump1's call; the other output stays.
    ASSERT_EQ(pump2.PAR_OUT->Items.size(), 1u);
    EXPECT_EQ(pump2.PAR_OUT->Items[0].Value, "Area.Group_Pump.Mode");
}

TEST_F(ParameterLinks, LinkToAPointTheDeclarationLacksNamesThePath) {
    EXPECT_EQ(ResolveInputs({"PLC1:Area:Pump2:Nothing"}),
              std::vector<std::string>{"PAR_IN: Area.Pump1.Mode value: PLC1:Area:Pump2:Nothing not found"});
    EXPECT_TRUE(Inputs().empty());
    DMSObjects empty;
    Parameters constant;
    // Even a constant needs the objects: "25" resolves in the test above, where Pump1 is known,
    // and fails with a locator that has none.
    ASSERT_TRUE(constant.AddParameter(ParameterAnswer("PAR_IN", "Input", "25"), ""));
    EXPECT_EQ(Texts(constant.SetParameterInfos(ObjectLocator(empty), catalogue)),
              std::vector<std::string>{"PAR_IN: Area.Pump1.Mode value: 25 not found"});
}

TEST_F(ParameterLinks, HandedToTheCodeModelByKindWithTemporariesByName) {
    Parameters& parameters = Pump1Parameters();
    ASSERT_TRUE(parameters.AddParameter(ParameterAnswer("PAR_IN", "Input", "%IX0.1"), ""));
    // These have the kind PAR_IN but the variable type Temp, and it is the variable type that
    // sends them to PAR_TEMP.
    ASSERT_TRUE(parameters.AddParameter(ParameterAnswer("PAR_IN", "Temp", "%IX0.2"), ""));
    ASSERT_TRUE(parameters.AddParameter(ParameterAnswer("PAR_IN", "Temp", "%IX0.3"), ""));
    ASSERT_TRUE(parameters.AddParameter(ParameterAnswer("PAR_OUT", "Output", "%QX0.1"), ""));
    DMSObjectList list;
    list.Objects.push_back(objects.GetObject("PLC1:Area:Pump1"));
    auto converted = list.GetSTObjects();
    ASSERT_TRUE(converted) << converted.error().text;
    ASSERT_EQ(converted->size(), 1u);
    const auto& handed = converted->front().Parameters;
    ASSERT_TRUE(handed);
    ASSERT_TRUE(handed->PAR_IN && handed->PAR_OUT && handed->PAR_TEMP);
    // A kind that no answer was filed for stays absent instead of being an empty list.
    EXPECT_FALSE(handed->PAR_DATA);
    EXPECT_EQ(handed->PAR_IN->Items.size(), 1u);
    EXPECT_EQ(handed->PAR_OUT->Items.at(0).Value, "%QX0.1");
    // Temporaries are keyed by name. Both are called "Area.Pump1.Mode", so one entry remains, and
    // the later value %IX0.3 wins over %IX0.2.
    ASSERT_EQ(handed->PAR_TEMP->size(), 1u);
    EXPECT_EQ(handed->PAR_TEMP->at("Area.Pump1.Mode").Value, "%IX0.3");

    list.Objects.push_back(fixture::Object("PLC1:Area:NoVersion"));
    // One object without a version makes the whole conversion fail, though Pump1 before it
    // converted well on its own.
    list.Objects.back()->Version.reset();
    EXPECT_FALSE(list.GetSTObjects());
}

TEST(ParameterToPLCName, TargetItemFormsOfTheValue) {
    catalogue::PLCLibItem plain;
    plain.Name = "Cmd_On";
    plain.Type.emplace().BaseType = "BOOL";
    catalogue::PLCLibItem array;
    array.Name = "Values";
    // The mere presence of Array marks the item as an array; the index is taken from the value.
    array.Type.emplace().Array.emplace();
    struct Case {
        std::string value;
        const catalogue::PLCLibItem& target;
        std::string name;
    };
    const Case cases[] = {
        {"PLC1:Area:Pump:Cmd:On", plain, "Area.Pump.Cmd_On"},
        {"PLC1:Area:Sub:Pump:Cmd:On", plain, "Area.Sub_Pump.Cmd_On"},
        {"PLC1:Area:Pump:Values:Values[3]", array, "Area.Pump.Values[3]"},
        // An application element of another name stays.
        {"PLC2:Area:Pump:Cmd:On", plain, "PLC2.Area_Pump.Cmd_On"},
    };
    for (const Case& c : cases) {
        Parameter parameter;
        parameter.Value = c.value;
        // Rewrites Value in place. With "PLC1" as application that element is cut off, the next
        // stands alone as prefix, the rest of the object path is joined by "_", and the item's
        // name closes it. For PLC2 nothing is cut, so "PLC2" becomes the prefix and "Area_Pump"
        // the object.
        parameter.ValueToPLCName("PLC1", c.target);
        EXPECT_EQ(parameter.Value, c.name) << c.value;
    }
}

}  // namespace
}  // namespace kodrun::dms
