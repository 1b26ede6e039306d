// The path and text rules of the object model: which value name and which object an answer's path gives,
// the PLC names made from paths, the value text form and path validation.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dms/dms_object.hpp"
#include "dms/dms_path.hpp"
#include "object_model_fixture.hpp"

namespace kodrun::dms {
namespace {

using fixture::Answer;

// Without a path the tag's Path is left untouched, so a test can tell an absent path from a given
// one.
Tag VariableTag(const std::string& plc_var_name, const std::string& path = "") {
    Tag tag;
    tag.PLCVarName = plc_var_name;
    if (!path.empty()) tag.Path = path;
    return tag;
}

TEST(DmsDataPaths, ValueNameAndOwnerPathOfAnAnswer) {
    struct Case {
        std::string path;
        std::string variable;
        std::string last_element;
        std::string without_last;
    };
    // The variable is looked for with its "_" read as ":". In "Plant:Boiler:Cmd:On:PAR_IN" the
    // owner is cut before "Cmd:On", so the parameter's suffix goes with it. For an array the cut
    // is at the last match, so "Plant:Boiler:Values:Values[2]" keeps the first "Values" in its
    // owner path. An empty variable cuts at the last ":".
    const Case cases[] = {
        {"Plant:Boiler:Cmd:On", "Cmd_On", "Cmd:On", "Plant:Boiler"},
        {"Plant:Boiler:Cmd:On:PAR_IN", "Cmd_On", "PAR_IN", "Plant:Boiler"},
        {"Plant:Boiler:Out", "Out", "Out", "Plant:Boiler"},
        {"Plant:Boiler:Values:Values[2]", "Values", "Values[2]", "Plant:Boiler:Values"},
        // The variable's part does not occur: the path is kept whole.
        {"Plant:Boiler:Setpoint", "Temp", "Setpoint", "Plant:Boiler:Setpoint"},
        {"Plant:Boiler:Out", "", "Out", "Plant:Boiler"},
    };
    for (const Case& c : cases) {
        const DMSData answer = Answer(c.path, 1.0);
        EXPECT_EQ(answer.GetLastAKSElement(c.variable), c.last_element) << c.path;
        EXPECT_EQ(answer.GetAKSWithoutLastElement(c.variable), c.without_last) << c.path;
    }
    // Gives the second last part alone, not the path up to it, and an empty text when there is no
    // ":".
    EXPECT_EQ(Answer("Plant:Boiler:Values:Values[2]", 1.0).GetAKSTill2ndLastElement(), "Values");
    EXPECT_EQ(Answer("Plant", 1.0).GetAKSTill2ndLastElement(), "");
    // The number says how many parts to drop from the end, but zero still drops one.
    EXPECT_EQ(Answer("A:B:C:D", 1.0).CutAKSAtDefinedLastElement(2), "A:B");
    EXPECT_EQ(Answer("A:B:C:D", 1.0).CutAKSAtDefinedLastElement(0), "A:B:C");
}

// The searches behind the two rules above, against their plain definitions with a joined text.
TEST(DmsDataPaths, PartSearchesAgreeWithSearchingTheJoinedText) {
    // The samples cover empty texts, colons at either end, repeated parts and parts that match
    // inside a longer one. For "AB:B:B" and "B", the first search already matches within "AB:",
    // and the second returns 4, the position of the last colon. Neither search is limited to whole
    // parts at both ends, and callers depend on that exact behaviour.
    const std::vector<std::string> paths = {"",
                                            ":",
                                            "A",
                                            "A:B",
                                            "A:B:",
                                            ":A:B",
                                            "A:B:A:B",
                                            "AB:B:B",
                                            "Set:On:Set:On:X",
                                            "Cmd:On:Cmd:On",
                                            "x:Cmd:Onx:Cmd:On"};
    const std::vector<std::string> parts = {"", "A", "B", "A:B", "Cmd:On", "On", ":", "B:", "x"};
    for (const std::string& path : paths) {
        for (const std::string& part : parts) {
            EXPECT_EQ(dms_path::ContainsFollowedByColon(path, part),
                      path.find(part + ":") != std::string::npos)
                << path << " / " << part;
            // The result is the position of the colon before the part, or npos when there is no
            // match, so a caller can cut the path right there.
            EXPECT_EQ(dms_path::LastAfterColon(path, part), path.rfind(":" + part)) << path << " / " << part;
        }
    }
}

TEST(DmsDataPaths, ArrayElementsNeedExactlyOneIntegerIndex) {
    // ObjectPath is cut before both the item and its element, giving "Plant:Boiler", where
    // GetAKSWithoutLastElement would leave "Plant:Boiler:Values".
    const auto element = Answer("Plant:Boiler:Values:Values[2]", 1.0, VariableTag("Values")).IsArray();
    ASSERT_TRUE(element);
    EXPECT_EQ(element->ObjectPath, "Plant:Boiler");
    EXPECT_EQ(element->Index, 2);
    // The item name stands unchanged in an element path, "_" and all.
    const auto underscored =
        Answer("Plant:Boiler:Set_Points:Set_Points[1]:PAR_IN", 1.0, VariableTag("Set_Points")).IsArray();
    ASSERT_TRUE(underscored);
    EXPECT_EQ(underscored->ObjectPath, "Plant:Boiler");
    EXPECT_EQ(underscored->Index, 1);
    // In turn: no brackets, an index that is not a number, a second index in an earlier part, and
    // empty brackets. Each yields no element instead of an error.
    for (const char* path :
         {"Plant:Boiler:Values", "Plant:Boiler:V:V[x]", "Plant:B[1]:V:V[2]", "Plant:V:V[]"}) {
        EXPECT_FALSE(Answer(path, 1.0, VariableTag("V")).IsArray()) << path;
    }
}

TEST(DmsDataPaths, ParameterPathToPLCName) {
    // The name is built from the tag's Path; the answer's own path, here just "x", plays no part.
    EXPECT_EQ(Answer("x", 1.0, VariableTag("Cmd_On", "PLC1:Area:Boiler:Cmd:On")).ParameterPathToPLCName(),
              "Area.Boiler.Cmd_On");
    // "PLC1" is dropped and "Values:Values[0]" shrinks to "Values[0]". Only the first and last of
    // the remaining separators become dots; the one between "Sub" and "Boiler" becomes "_".
    EXPECT_EQ(Answer("x", 1.0, VariableTag("Values", "PLC1:Area:Sub:Boiler:Values:Values[0]"))
                  .ParameterPathToPLCName(),
              "Area.Sub_Boiler.Values[0]");
    // Fewer than two ":" left: no dots.
    EXPECT_EQ(Answer("x", 1.0, VariableTag("Out", "PLC1:Boiler:Out")).ParameterPathToPLCName(), "Boiler_Out");
}

TEST(DmsDataPaths, ValueAsStringGivesTheShortestFormAndRefusesOtherKinds) {
    struct Case {
        Any value;
        std::string text;
    };
    // The exponent form is taken where it is shorter: 1000000 becomes "1e+06", while 123456 stays
    // as it is. Without a string base type a text is returned unquoted.
    const Case cases[] = {{1000000.0, "1e+06"},     {0.5, "0.5"},
                          {2.5e-05, "2.5e-05"},     {12.0, "12"},
                          {Any(int64_t{42}), "42"}, {"PLC1:A:B", "PLC1:A:B"},
                          {123456.0, "123456"}};
    for (const Case& c : cases) {
        auto text = Answer("P:A:B", c.value).GetValueAsString();
        ASSERT_TRUE(text) << c.text;
        EXPECT_EQ(*text, c.text);
    }
    // The declared type adds the quotes, and a length behind "string" does not prevent it.
    Tag string_item;
    string_item.BaseType = "string(80)";
    EXPECT_EQ(Answer("P:A:B", "abc", string_item).GetValueAsString().value(), "'abc'");

    EXPECT_EQ(Answer("P:A:B", true).GetValueAsString().error().text,
              "path 'P:A:B' type 'boolean' is not supported");
    EXPECT_EQ(Answer("P:A:B", nullptr).GetValueAsString().error().text,
              "path 'P:A:B' type 'null' is not supported");
}

TEST(DmsDataPaths, TypeAndValueTests) {
    DMSData answer = Answer("P:A:B", "25");
    EXPECT_EQ(answer.GetType(), "string");
    // An access type in the extended infos takes precedence over the kind of the value itself.
    answer.Response.ExtInfos = Any::object({{"accType", "rw"}});
    EXPECT_EQ(answer.GetType(), "rw");
    EXPECT_TRUE(answer.ValueIsNumber());
    EXPECT_TRUE(Answer("P:A:B", 25.0).ValueIsNumber());
    // Only unsigned whole numbers count, as a number or as text. A sign, a fraction, an empty
    // text, null or a trailing letter all fail.
    for (const Any& value : {Any("-3"), Any(2.5), Any(""), Any(nullptr), Any("2a")}) {
        EXPECT_FALSE(Answer("P:A:B", value).ValueIsNumber()) << value.dump();
    }
    EXPECT_TRUE(Answer("P:A:B", "%QW4").ValueContains({"%I", "%Q"}));
    // Only text is searched; a number is not turned into text first.
    EXPECT_FALSE(Answer("P:A:B", 4.0).ValueContains({"4"}));
}

TEST(DmsDataPaths, TagThatCannotBeDecodedNamesTheTag) {
    DMSData answer = Answer("P:A:B", 1.0);
    // A number where the variable's name should be text makes the tag undecodable.
    answer.Response.Tag = Any::object({{"plcVarName", 5}});
    auto tag = answer.UnmarshalTag();
    ASSERT_FALSE(tag);
    // Only the start is compared, because the rest is the decoder's own wording.
    EXPECT_EQ(tag.error().text.rfind("unmarshal tag response 'map[plcVarName:5]': ", 0), 0u)
        << tag.error().text;
    // An answer without a tag is no error: the call succeeds and holds no tag, so callers must
    // test both levels.
    EXPECT_FALSE(Answer("P:A:B", 1.0).UnmarshalTag().value());
}

TEST(DmsObjectNames, DescriptionPrefixesAndNamespace) {
    DMSObject object;
    object.PLCName = "App2";
    object.Delimiter = "Site_";
    // The first part consists of the delimiter followed by the PLC name, and both are left out of
    // the names below.
    object.Path = "Site_App2:Area:Sub:Boiler";
    object.Description = "Boiler 1";
    object.Namespace = "NorvikLib";
    EXPECT_EQ(object.GetObjectDescription(), "Boiler 1'Area.Sub_Boiler'");
    EXPECT_EQ(object.GetObjectsPrefix(), "Area_Sub_Boiler");
    // Without a version the bare namespace is returned; with one, the version and a closing "."
    // are added.
    EXPECT_EQ(object.GetNamespaceAndVersion(), "NorvikLib");
    object.Version = "1.0.5";
    EXPECT_EQ(object.GetVersion(), "1_0_5");
    EXPECT_EQ(object.GetNamespaceAndVersion(), "NorvikLib_1_0_5.");
}

TEST(DmsObjectNames, ValidatePathRefusesNamesStartingWithADigit) {
    struct Case {
        std::string path;
        std::string error;  // empty: valid
    };
    // The area is checked, and the last part only when it directly follows the area. In
    // "PLC1:Area:Sub:2Boiler" the digit comes behind "Sub_" in the PLC name, so it does not start
    // an identifier.
    const Case cases[] = {
        {"PLC1:1Area:Boiler",
         "PLC1:1Area:Boiler first character of path '1Area' can not be number must be alphabetical"},
        {"PLC1:Area:2Boiler",
         "PLC1:Area:2Boiler last path element's '2Boiler' first character can not be number must be "
         "alphabetical"},
        {"PLC1:Area:Sub:2Boiler", ""},
        {"PLC1:Area:Boiler", ""},
        {"PLC1::Boiler", "path 'PLC1::Boiler' has an empty element"},
        {"PLC1:Area:", "path 'PLC1:Area:' has an empty element"},
    };
    for (const Case& c : cases) {
        DMSObject object;
        object.Path = c.path;
        auto valid = object.ValidatePath();
        EXPECT_EQ(valid ? std::string() : valid.error().text, c.error) << c.path;
    }
}

TEST(DmsObjectNames, STObjectNeedsAVersionAndCarriesTheFixedMetaVersion) {
    DMSObjectPtr object = fixture::Object("PLC1:Area:Pump1", "Pump 1");
    auto converted = object->GetSTObject();
    ASSERT_TRUE(converted) << converted.error().text;
    // Only the PLC part is removed here and the ":" stay, unlike in GetObjectsPrefix.
    EXPECT_EQ(converted->Prefix, "Area:Pump1");
    EXPECT_EQ(converted->Name, "Pump");
    EXPECT_EQ(converted->Namespace, "NorvikLib");
    EXPECT_EQ(converted->Version, "1.0.5");
    ASSERT_EQ(converted->Meta.size(), 1u);
    // This version is fixed and independent of the object's own 1.0.5.
    EXPECT_EQ(converted->Meta.at("version"), "0.0.1");

    object->Version.reset();
    EXPECT_EQ(object->GetSTObject().error().text,
              "version datapoint is missing in template 'Pump' in path 'PLC1:Area:Pump1'");
}

}  // namespace
}  // namespace kodrun::dms
