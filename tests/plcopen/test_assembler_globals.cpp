// The global variable lists of the assemblers: prefixes, sorting, persistence lists, objects of the
// general type "*" and structure values.
#include <gtest/gtest.h>

#include "assembler_fixture.hpp"
#include "common/time_text.hpp"

namespace kodrun::plcopen {
namespace {

using namespace assembler_fixture;

// Keeps the order of the list, so comparing the names also checks the sorting.
std::vector<std::string> Names(const List<Variable>& variables) {
    std::vector<std::string> names;
    for (const Variable& variable : variables) names.push_back(variable.name);
    return names;
}

// Builds just as much of a document as a global list needs and gives access to the resource that
// holds the lists.
class GlobalLists : public FixedTime {
  protected:
    // One resource of a PLC document for A1.
    Resource& BuildA1(PLCOpenXMLCodesys& builder, const dms::DMSObjects& objects, const catalogue::PLC& plc) {
        // The shortest calling order that reaches AddGlobalVars. It fits kinds of document where
        // AddApplication returns a resource; for plain files the pointer is null, so the test for
        // those makes its calls itself.
        builder.AddHeader("", "", "", "", "");
        EXPECT_TRUE(builder.AddConfiguration("PLC1"));
        Resource* resource = builder.AddApplication("A1").value();
        Result<void> added = builder.AddGlobalVars(objects, plc, "A1");
        // The error is read only if there is one, as a successful Result has none to show.
        EXPECT_TRUE(added) << (added ? "" : added.error().text);
        return *resource;
    }
    // Relies on the mixed list being the last payload. It must not be used on the "PersistentVars"
    // list, which ends with its id.
    static const MixedAttrsVarList& Mixed(const GlobalVars& list) {
        return *list.addData->data.back().PayloadAs<MixedAttrsVarList>();
    }
};

TEST_F(GlobalLists, OneListPerPrefixWithBannerAttributesAndSortedVariables) {
    PLCOpenXMLCodesys builder(GenerateTypePLC, server_);
    // The objects come in unsorted, with Hall first and Boiler2 before Boiler1, so the expected
    // order cannot simply be that of the input.
    Resource& resource = BuildA1(builder,
                                 MakeObjects({{"A1", "Hall:Pump2", "Pump"},
                                              {"A1", "Area:Zone:Boiler2", "Boiler"},
                                              {"A1", "Area:Boiler1", "Boiler"},
                                              {"A1", "Area:Aux:Fan1", "Fan"}}),
                                 MakePLC());
    ASSERT_EQ(resource.globalVars.size(), 2u);
    const GlobalVars& area = resource.globalVars[0];
    EXPECT_EQ(area.name, "Area");
    EXPECT_EQ(resource.globalVars[1].name, "Hall");
    // By object name, then by path; the name is the path below the prefix.
    EXPECT_EQ(Names(area.variables), (std::vector<std::string>{"Boiler1", "Zone_Boiler2", "Aux_Fan1"}));
    EXPECT_EQ(area.documentation->xhtml.xmlns, kXhtmlNamespace);
    // The banner names the application and ends with the day of the fixed clock, so the whole text
    // can be compared.
    EXPECT_EQ(area.documentation->xhtml.text,
              "\tThis is a automatic generated QOR global file for A1 DO NOT CHANGE!!!!\n\t"
              "Changes are overwritten by the next generation. generated: " +
                  FormatDayMonthYear(clock_.Now()));
    EXPECT_EQ(DataNames(area.addData),
              (std::vector<std::string>{Full(payload_path::kAttributes), Full(payload_path::kObjectId),
                                        Full(payload_path::kMixedAttrsVarList)}));
    const Attributes& attributes = *area.addData->data[0].PayloadAs<Attributes>();
    ASSERT_EQ(attributes.attributes.size(), 1u);
    EXPECT_EQ(attributes.attributes[0].Name, "qualified_only");
    EXPECT_EQ(attributes.attributes[0].Value, "");

    const Variable& boiler = area.variables[0];
    EXPECT_EQ(boiler.documentation->xhtml.text, "Display Area:Boiler1");
    // The type is a variant, and std::get throws if it holds something else, so the alternative is
    // checked first.
    ASSERT_TRUE(std::holds_alternative<Derived>(boiler.type.element));
    // Made from the object's namespace and version, with dots turned into underscores: NorvikLib
    // and 1.0.5 become NorvikLib_1_0_5. BuildA1 never calls SetNamespace, so the prefix does not
    // depend on that call.
    EXPECT_EQ(std::get<Derived>(boiler.type.element).name, "NorvikLib_1_0_5.FB_Boiler");
    EXPECT_TRUE(boiler.addData);
}

// One persistence mode in one kind of document, with the names expected in each sub-list.
// persistent_vars tells whether a separate list "PersistentVars" is expected after the normal one.
struct PersistenceCase {
    std::string label;
    std::optional<std::string> mode;
    GenerateType kind;
    std::vector<std::string> retained;  // empty: no retain sub-list
    std::vector<std::string> plain;
    bool persistent_vars;
};

TEST_F(GlobalLists, PersistenceModeSplitsVariablesIntoSubLists) {
    // Only the mode "PersistenceList" splits the variables; another mode or none puts them all
    // into the plain sub-list. The split is the same in an app document, but the extra list
    // "PersistentVars" appears just in the PLC document.
    const std::vector<PersistenceCase> cases{
        {"persistence list", "PersistenceList", GenerateTypePLC, {"Boiler1"}, {"Boiler2"}, true},
        {"persistence list in an app document",
         "PersistenceList",
         GenerateTypeApp,
         {"Boiler1"},
         {"Boiler2"},
         false},
        {"other mode", "Retain", GenerateTypePLC, {}, {"Boiler1", "Boiler2"}, false},
        {"no mode", std::nullopt, GenerateTypePLC, {}, {"Boiler1", "Boiler2"}, false},
    };
    // The two objects differ in the last field: Boiler2 is marked as not persistent and so belongs
    // in the plain sub-list whatever the mode.
    const dms::DMSObjects objects =
        MakeObjects({{"A1", "Area:Boiler1", "Boiler"}, {"A1", "Area:Boiler2", "Boiler", "FB_Boiler", true}});
    for (const PersistenceCase& c : cases) {
        SCOPED_TRACE(c.label);
        PLCOpenXMLCodesys builder(c.kind, server_);
        builder.AddHeader("", "", "", "", "");
        ASSERT_TRUE(builder.AddConfiguration("PLC1"));
        Resource& resource = **builder.AddApplication("A1");
        ASSERT_TRUE(builder.AddGlobalVars(objects, MakePLC(c.mode), "A1"));

        const GlobalVars& area = resource.globalVars[0];
        // The main list holds both variables in every case, because the split concerns only the
        // copies in the sub-lists.
        EXPECT_EQ(Names(area.variables), (std::vector<std::string>{"Boiler1", "Boiler2"}));
        const MixedAttrsVarList& mixed = Mixed(area);
        // With nothing to retain, the retain sub-list is left out rather than written empty. When
        // it exists it comes first, so the plain one is found with back().
        ASSERT_EQ(mixed.globalVars.size(), c.retained.empty() ? 1u : 2u);
        if (!c.retained.empty()) {
            const GlobalVars& retained = mixed.globalVars[0];
            EXPECT_EQ(retained.retain, true);
            EXPECT_EQ(retained.persistent, true);
            EXPECT_EQ(Names(retained.variables), c.retained);
        }
        const GlobalVars& plain = mixed.globalVars.back();
        EXPECT_FALSE(plain.retain);
        EXPECT_FALSE(plain.persistent);
        EXPECT_EQ(Names(plain.variables), c.plain);
        // The sub-lists carry variables only; name, documentation and id stay with the main list.
        for (const GlobalVars& copy : mixed.globalVars) {
            EXPECT_EQ(copy.name, "");
            EXPECT_FALSE(copy.addData);
            EXPECT_FALSE(copy.documentation);
        }

        ASSERT_EQ(resource.globalVars.size(), c.persistent_vars ? 2u : 1u);
        if (c.persistent_vars) {
            // Follows the normal list and has no variables of its own, only the two flags, the
            // same banner, and attributes and id without a mixed list.
            const GlobalVars& persistent = resource.globalVars[1];
            EXPECT_EQ(persistent.name, "PersistentVars");
            EXPECT_EQ(persistent.retain, true);
            EXPECT_EQ(persistent.persistent, true);
            EXPECT_TRUE(persistent.variables.empty());
            EXPECT_EQ(persistent.documentation->xhtml.text, area.documentation->xhtml.text);
            EXPECT_EQ(
                DataNames(persistent.addData),
                (std::vector<std::string>{Full(payload_path::kAttributes), Full(payload_path::kObjectId)}));
        }
    }
}

TEST_F(GlobalLists, SubListCopiesAreExactCopiesOfTheListVariables) {
    PLCOpenXMLCodesys builder(GenerateTypePLC, server_);
    Resource& resource = BuildA1(builder, MakeObjects({{"A1", "Area:Boiler1", "Boiler"}}), MakePLC());
    PLCOpenXML& doc = **builder.GetXML();
    const std::string text = doc.Encode();
    const std::string variable = R"(<variable name="Boiler1">)";
    // The first hit is in the main list, the second in its sub-list. If the variable is missing
    // altogether, first + 1 wraps round to 0 and the second search fails as well, so one assertion
    // covers both.
    const size_t first = text.find(variable);
    const size_t second = text.find(variable, first + 1);
    ASSERT_NE(second, std::string::npos);
    const size_t end_first = text.find("</variable>", first);
    const size_t end_second = text.find("</variable>", second);
    // Each piece runs from its opening tag up to the closing one, so documentation, type and
    // values all have to be equal.
    EXPECT_EQ(text.substr(first, end_first - first), text.substr(second, end_second - second));
    EXPECT_NE(text.find(R"(<data name=")" + Full(payload_path::kMixedAttrsVarList) +
                        R"(" handleUnknown="implementation"><MixedAttrsVarList><globalVars name="">)"),
              std::string::npos)
        << text;
    // Without a persistence mode there is no second list, so both hits above come from this one.
    EXPECT_EQ(resource.globalVars.size(), 1u);
}

// In the CODESYS dialect an object of type "*" gives no variable. Its list is still written, with
// banner, attributes and id, and with a mixed list that holds no sub-lists even under
// "PersistenceList".
TEST_F(GlobalLists, GeneralTypeObjectsAreLoggedAndLeftOut) {
    PLCOpenXMLCodesys builder(GenerateTypePLC, server_);
    Resource& resource = BuildA1(
        builder, MakeObjects({{"A1", "Area:Boiler1", "Boiler", "*"}, {"A1", "Area:Boiler2", "Boiler", "*"}}),
        MakePLC("PersistenceList"));
    const GlobalVars& area = resource.globalVars[0];
    EXPECT_EQ(area.name, "Area");
    EXPECT_TRUE(area.variables.empty());
    EXPECT_TRUE(area.documentation);
    EXPECT_EQ(DataNames(area.addData),
              (std::vector<std::string>{Full(payload_path::kAttributes), Full(payload_path::kObjectId),
                                        Full(payload_path::kMixedAttrsVarList)}));
    EXPECT_TRUE(Mixed(area).globalVars.empty());
    // There is one message per object, not per template, so the same text is expected twice.
    EXPECT_EQ(server_.OfKind("info"), (std::vector<ProgressRecorder::Entry>{
                                          {"info", "general type of template 'Boiler' not found", ""},
                                          {"info", "general type of template 'Boiler' not found", ""}}));
}

// The rule differs from CODESYS: type "*" is kept as a variable, and only an empty type is logged
// and left out. The message gives the name of the object, "Fan", and not its path.
TEST_F(GlobalLists, LogicalsKeepsGeneralTypesAndLeavesOutObjectsWithoutType) {
    PLCOpenXMLLogicals builder(GenerateTypePLC, server_);
    Resource& resource =
        BuildA1(builder, MakeObjects({{"A1", "Area:Boiler1", "Boiler", "*"}, {"A1", "Area:Fan1", "Fan", ""}}),
                MakePLC());
    EXPECT_EQ(Names(resource.globalVars[0].variables), (std::vector<std::string>{"Boiler1"}));
    EXPECT_EQ(server_.OfKind("info").size(), 1u);
    EXPECT_EQ(server_.OfKind("info")[0].text, "general type of template 'Fan' not found");
}

// Single values become direct members, and each named group becomes a member with a structure of
// its own. The group "Command" mixes a normal value, one marked NoInit, an address, an array and
// an entry without any value.
TEST_F(GlobalLists, StructureValuesBecomeNestedMembers) {
    dms::DMSObjectPtr boiler = MakeObject({"A1", "Area:Boiler1", "Boiler"});
    boiler->HasGlobalStruct = catalogue::GlobalStruct{"ST_Boiler", "stBoiler"};
    dms::Value setpoint;
    setpoint.Name = "Setpoint";
    setpoint.Value = 21.5;
    boiler->Values.push_back(setpoint);
    dms::Value on;
    on.Name = "Cmd:On";
    on.Value = true;
    dms::Value hidden;
    hidden.Name = "Cmd:Hidden";
    hidden.Value = 1;
    // CODESYS leaves such a value out, while Logicals still writes it.
    hidden.NoInit = true;
    dms::Value limits;
    limits.Name = "Cmd:Limits";
    limits.Array = catalogue::Array{2, {10, 90.5}};
    // Has neither a value nor an array, so it is missing from the result in both dialects.
    dms::Value empty;
    empty.Name = "Cmd:Empty";
    // An address is what the program reads, never an initial value, in either dialect.
    dms::Value address;
    address.Name = "Cmd:Feedback";
    address.Value = "%IX0.1";
    boiler->StructureValues["Command"] = {on, hidden, address, limits, empty};
    dms::DMSObjects objects;
    objects.Append(boiler);

    // The member names expected from one dialect, in the order they are written.
    struct Case {
        bool logicals;
        std::vector<std::string> members;
    };
    // CODESYS turns the colon in a name into an underscore, so "Cmd:On" becomes "Cmd_On"; Logicals
    // keeps the name as it is and has "Cmd:Hidden" in addition.
    for (const Case& c :
         {Case{false, {"Cmd_On", "Cmd_Limits"}}, Case{true, {"Cmd:On", "Cmd:Hidden", "Cmd:Limits"}}}) {
        SCOPED_TRACE(c.logicals ? "logicals" : "codesys");
        std::unique_ptr<PLCOpenXMLCodesys> builder =
            c.logicals ? std::make_unique<PLCOpenXMLLogicals>(GenerateTypePLC, server_)
                       : std::make_unique<PLCOpenXMLCodesys>(GenerateTypePLC, server_);
        Resource& resource = BuildA1(*builder, objects, MakePLC());
        const Variable& variable = resource.globalVars[0].variables[0];
        // A global struct names its type without the "FB_" of function blocks.
        EXPECT_EQ(std::get<Derived>(variable.type.element).name, "NorvikLib_1_0_5.Boiler");
        const StructValue& value = *variable.initialValue->structValue;
        // The single value comes first and the group after it.
        ASSERT_EQ(value.values.size(), 2u);
        EXPECT_EQ(value.values[0].member, "Setpoint");
        EXPECT_EQ(value.values[0].simpleValue->value, "21.5");
        EXPECT_EQ(value.values[1].member, "Command");
        const StructValue& command = *value.values[1].structValue;
        std::vector<std::string> members;
        for (const Value& member : command.values) members.push_back(member.member.value_or(""));
        EXPECT_EQ(members, c.members);
        // "Cmd:Hidden" is present only for Logicals and moves the array from index 1 to index 2.
        const Value& array = command.values[c.logicals ? 2 : 1];
        ASSERT_TRUE(array.arrayValue);
        ASSERT_EQ(array.arrayValue->values.size(), 2u);
        EXPECT_EQ(array.arrayValue->values[1].simpleValue->value, "90.5");
    }
}

TEST_F(GlobalLists, FilesDocumentCarriesListsAsProjectPayloads) {
    PLCOpenXMLCodesys builder(GenerateTypeFiles, server_);
    // No configuration or application is added, since plain files need neither before their lists.
    builder.AddHeader("", "", "", "", "");
    ASSERT_TRUE(builder.AddGlobalVars(MakeObjects({{"A1", "Area:Boiler1", "Boiler"}}),
                                      MakePLC("PersistenceList"), "A1"));
    PLCOpenXML& doc = **builder.GetXML();
    // One list is all there is, although the mode is "PersistenceList": plain files get no
    // separate "PersistentVars" list.
    ASSERT_EQ(DataNames(doc.addData), (std::vector<std::string>{Full(payload_path::kGlobalVars)}));
    const GlobalVars& list = *doc.addData->data[0].PayloadAs<GlobalVars>();
    EXPECT_EQ(list.name, "Area");
    EXPECT_EQ(Names(list.variables), (std::vector<std::string>{"Boiler1"}));
}

}  // namespace
}  // namespace kodrun::plcopen
