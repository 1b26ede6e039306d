// The programs of the assembler: declarations, arrays, prefixes, function-block instances, bodies and
// the errors of AddProgram.
#include <gtest/gtest.h>

#include "assembler_fixture.hpp"

namespace kodrun::plcopen {
namespace {

using namespace assembler_fixture;

// Builds one declared variable with its own Type, which tests change afterwards for arrays and
// initial values. The comment is made from variable.Name because the parameter has been moved from
// by then, so "values" gets "about values", the text read back later as documentation.
stcode::Vars Declaration(std::string name, std::string base_type, std::string prefix = "") {
    stcode::Vars variable;
    variable.Name = std::move(name);
    variable.Prefix = std::move(prefix);
    variable.Type = std::make_shared<stcode::Type>();
    variable.Type->BaseType = std::move(base_type);
    variable.Comment = "about " + variable.Name;
    return variable;
}

// Add brings a builder to the point where AddProgram can run, and FirstPou finds the program that
// the call has written into the application's resource.
class Programs : public FixedTime {
  protected:
    // Header, configuration and application come first, since AddProgram looks up the application
    // by name. The steps before it use EXPECT because gtest allows ASSERT only in functions
    // returning void; the result of AddProgram goes back to the test, which decides whether it
    // should have failed.
    Result<void> Add(PLCOpenXMLCodesys& builder, const stcode::STCodeList& codes,
                     const dms::DMSObjects& objects) {
        builder.SetNamespace("NorvikLib_1_0_5");
        builder.AddHeader("", "", "", "", "");
        EXPECT_TRUE(builder.AddConfiguration("PLC1"));
        EXPECT_TRUE(builder.AddApplication("A1"));
        return builder.AddProgram("A1", objects, codes, MakePLC());
    }
    // Follows the first configuration, its first resource and the first addData entry without
    // checking them, so it fits only a builder that has gone through Add. The reference points
    // into the builder's document and must not outlive the builder.
    static Pou& FirstPou(PLCOpenXMLCodesys& builder) {
        return *(**builder.GetXML())
                    .instances.configurations.configurations.front()
                    .resources.front()
                    .addData->data.front()
                    .PayloadAs<Pou>();
    }
};

// Of the three objects only the boiler gives an instance: the fan has no global struct and the
// second boiler belongs to another program. One instance and three declarations make the four
// locals checked below.
TEST_F(Programs, DeclarationsArraysPrefixesAndInstances) {
    stcode::STCode code;
    code.Name = "Prog1";
    code.Code = "x := 1;";
    stcode::Vars values = Declaration("values", "INT");
    // Initial values are pairs of text and repeat count, so {"1", 2} and {"0", 1} become the three
    // values 1, 1, 0. They need not fill the array, whose upper bound is 10.
    values.Type->Array = stcode::Array{10, std::vector<stcode::InitialValues>{{"1", 2}, {"0", 1}}};
    // A declaration with a prefix is written under the prefix, so the second variable appears as
    // "alarm" and the name "ignored" must not show up.
    code.Declaration = {values, Declaration("ignored", "$LibraryNamespace.FB_Alarm", "alarm"),
                        Declaration("text", "STRING")};
    code.Declaration.back().Type->InitialValue = "'abc'";

    dms::DMSObjectPtr boiler = MakeObject({"A1", "Area:Boiler1", "Boiler", "FUNCTION_BLOCK"});
    boiler->HasGlobalStruct = catalogue::GlobalStruct{"ST_Boiler", "stBoiler"};
    dms::DMSObjectPtr plain = MakeObject({"A1", "Area:Fan1", "Fan", "FUNCTION_BLOCK"});
    dms::DMSObjectPtr other_program = MakeObject({"A1", "Area:Boiler2", "Boiler", "FUNCTION_BLOCK"});
    // Sharing the boiler's global struct leaves the program name as the reason this object is left
    // out.
    other_program->HasGlobalStruct = boiler->HasGlobalStruct;
    other_program->Program = "Prog9";
    dms::DMSObjects objects;
    for (const auto& object : {boiler, plain, other_program}) objects.Append(object);

    PLCOpenXMLCodesys builder(GenerateTypePLC, server_);
    ASSERT_TRUE(Add(builder, {{"A1", {code}}}, objects));
    Pou& pou = FirstPou(builder);
    EXPECT_EQ(pou.name, "Prog1");
    EXPECT_EQ(pou.pouType, "program");
    ASSERT_EQ(pou.interface_->localVars.size(), 1u);
    const List<Variable>& locals = pou.interface_->localVars[0].variables;
    ASSERT_EQ(locals.size(), 4u);

    // Instances come before the declarations. The name is "fb_" and the object's path with the
    // colon turned into an underscore: "Area:Boiler1" gives "fb_Area_Boiler1".
    EXPECT_EQ(locals[0].name, "fb_Area_Boiler1");
    EXPECT_EQ(std::get<Derived>(locals[0].type.element).name, "NorvikLib_1_0_5.FB_Boiler");
    EXPECT_FALSE(locals[0].initialValue);

    EXPECT_EQ(locals[1].name, "values");
    const Array& array = std::get<Array>(locals[1].type.element);
    EXPECT_EQ(array.dimension.lower, 0);
    EXPECT_EQ(array.dimension.upper, 10);
    std::vector<std::string> initial;
    for (const Value& value : locals[1].initialValue->arrayValue->values)
        initial.push_back(value.simpleValue->value);
    EXPECT_EQ(initial, (std::vector<std::string>{"1", "1", "0"}));
    EXPECT_EQ(locals[1].documentation->xhtml.text, "about values");

    EXPECT_EQ(locals[2].name, "alarm");
    // The placeholder $LibraryNamespace is replaced by the value given to SetNamespace in Add.
    EXPECT_EQ(std::get<Derived>(locals[2].type.element).name, "NorvikLib_1_0_5.FB_Alarm");
    EXPECT_EQ(locals[3].initialValue->simpleValue->value, "'abc'");

    ASSERT_TRUE(pou.body);
    EXPECT_EQ(pou.body->st.xhtml.xmlns, kXhtmlNamespace);
    EXPECT_EQ(pou.body->st.xhtml.text, "x := 1;");
    EXPECT_EQ(DataNames(pou.addData), (std::vector<std::string>{Full(payload_path::kObjectId)}));
}

// A program whose objects need no temporaries still has its code: the body and the instances of its
// objects are written without any declaration of its own.
TEST_F(Programs, RecordWithCodeButNoDeclarationsKeepsItsBody) {
    stcode::STCode code;
    code.Name = "Prog1";
    code.Code = "fb_Area_Boiler1(Data := Area.Boiler1);";
    dms::DMSObjectPtr boiler = MakeObject({"A1", "Area:Boiler1", "Boiler", "FUNCTION_BLOCK"});
    boiler->HasGlobalStruct = catalogue::GlobalStruct{"ST_Boiler", "stBoiler"};
    dms::DMSObjects objects;
    objects.Append(boiler);
    PLCOpenXMLCodesys builder(GenerateTypePLC, server_);
    ASSERT_TRUE(Add(builder, {{"A1", {code}}}, objects));
    Pou& pou = FirstPou(builder);
    // With no declarations, the single local can only be the boiler's instance.
    const List<Variable>& locals = pou.interface_->localVars[0].variables;
    ASSERT_EQ(locals.size(), 1u);
    EXPECT_EQ(locals[0].name, "fb_Area_Boiler1");
    ASSERT_TRUE(pou.body);
    EXPECT_EQ(pou.body->st.xhtml.text, "fb_Area_Boiler1(Data := Area.Boiler1);");
    EXPECT_EQ(DataNames(pou.addData), (std::vector<std::string>{Full(payload_path::kObjectId)}));
}

TEST_F(Programs, RecordWithoutDeclarationsOrCodeIsABarePou) {
    stcode::STCode code;
    code.Name = "Init";
    PLCOpenXMLCodesys builder(GenerateTypePLC, server_);
    // No grouping happens, so objects without program do not fail it.
    dms::DMSObjectPtr loose = MakeObject({"A1", "Area:Boiler1", "Boiler"});
    // The same kind of object makes AddProgram fail in the Errors test, where the record has a
    // declaration.
    loose->Program.reset();
    dms::DMSObjects objects;
    objects.Append(loose);
    ASSERT_TRUE(Add(builder, {{"A1", {code}}}, objects));
    Pou& pou = FirstPou(builder);
    ASSERT_TRUE(pou.interface_);
    // The interface and one empty block of locals are written even here, while the body and the
    // object id are left out.
    ASSERT_EQ(pou.interface_->localVars.size(), 1u);
    EXPECT_TRUE(pou.interface_->localVars[0].variables.empty());
    EXPECT_FALSE(pou.body);
    EXPECT_FALSE(pou.addData);
}

TEST_F(Programs, InstanceWithoutVersionNamesTheNamespaceAlone) {
    stcode::STCode code;
    code.Name = "Prog1";
    code.Declaration = {Declaration("x", "INT")};
    dms::DMSObjectPtr boiler = MakeObject({"A1", "Area:Boiler1", "Boiler", "FUNCTION_BLOCK"});
    // An empty global struct is enough for an instance: the type name "FB_Boiler" comes from the
    // object's type, not from the struct.
    boiler->HasGlobalStruct = catalogue::GlobalStruct{};
    // The instance takes its namespace from the object, not from SetNamespace, so without a
    // version the suffix "_1_0_5" drops off although Add has set it.
    boiler->Version.reset();
    dms::DMSObjects objects;
    objects.Append(boiler);
    PLCOpenXMLCodesys builder(GenerateTypePLC, server_);
    ASSERT_TRUE(Add(builder, {{"A1", {code}}}, objects));
    EXPECT_EQ(std::get<Derived>(FirstPou(builder).interface_->localVars[0].variables[0].type.element).name,
              "NorvikLib.FB_Boiler");
}

TEST_F(Programs, Errors) {
    stcode::STCode code;
    code.Name = "Prog1";
    // The declaration is needed for the second error: a record without declarations or code does
    // not look at the objects' programs at all.
    code.Declaration = {Declaration("x", "INT")};
    dms::DMSObjectPtr loose = MakeObject({"A1", "Area:Boiler1", "Boiler"});
    loose->Program.reset();
    dms::DMSObjects objects;
    objects.Append(loose);

    PLCOpenXMLCodesys missing(GenerateTypePLC, server_);
    // The code belongs to "A2" while Add asks for "A1", and the message names the application
    // asked for.
    EXPECT_EQ(Add(missing, {{"A2", {code}}}, {}).error().text,
              "plc name 'A1' not found for function AddProgram in PLCOpenXML");
    PLCOpenXMLCodesys grouping(GenerateTypePLC, server_);
    EXPECT_EQ(Add(grouping, {{"A1", {code}}}, objects).error().text,
              "object 'A1:Area:Boiler1' missing datapoint 'Program'");
    // What was built before the error stays.
    EXPECT_EQ(FirstPou(grouping).name, "Prog1");
}

TEST_F(Programs, FilesDocumentPutsPousIntoTypes) {
    stcode::STCode code;
    code.Name = "Prog1";
    code.Declaration = {Declaration("x", "INT")};
    // No configuration or application is added for this document type, so Add and FirstPou do not
    // fit here and the program is looked up under types.
    PLCOpenXMLCodesys builder(GenerateTypeFiles, server_);
    builder.AddHeader("", "", "", "", "");
    ASSERT_TRUE(builder.AddProgram("A1", {}, {{"A1", {code}}}, MakePLC()));
    PLCOpenXML& doc = **builder.GetXML();
    ASSERT_EQ(doc.types.pous.pous.size(), 1u);
    EXPECT_EQ(doc.types.pous.pous[0].interface_->localVars[0].variables[0].name, "x");
    EXPECT_FALSE(doc.addData);
}

}  // namespace
}  // namespace kodrun::plcopen
