// Reading documents back: every element survives a round trip except the base types of data types;
// names are matched without prefixes, unknown content is skipped, malformed values fail.
#include <gtest/gtest.h>

#include "document_fixture.hpp"

namespace kodrun::plcopen {
namespace {

using fixture::Name;

// A document holding every element kind of the model at least once.
PLCOpenXML EveryElement() {
    PLCOpenXML doc = fixture::PlcDocument();
    ContentHeader& header = doc.contentHeader;
    header.version = "1.0";
    header.modificationDateTime = "2024-07-12T10:09:54Z";
    header.organization = "Org";
    header.author = "Author";
    header.Comment = "two\nlines";

    Resource& resource = doc.instances.configurations.configurations[0].resources[0];
    resource.AddTask("Triggered", "event", "", 3);
    GlobalVars& kept = resource.AddGlobalVar("Kept");
    kept.SetRetain();
    kept.SetPersistent();
    kept.AddArrayVariable("table", "USINT", {"1", "2"}, 1, 2);

    Pou& block =
        resource.addData->AddPou(Name(payload_path::kPou), kHandleImplementation, "FB_X", "functionBlock");
    Interface& methods = block.AddInterface();
    methods.AddReturnType("POINTER TO MyStruct");
    methods.AddRetainInputVars().AddVariable("in", "POINTER TO USINT", "", std::nullopt);
    methods.AddConstantVars().AddVariable("k", "WSTRING", "", "\"w\"");
    methods.AddInOutputVars().AddVariable("io", "ANY_NUM", "", std::nullopt);
    methods.AddOutputVars().AddVariable("out", "LREAL", "", "1.5");
    methods.AddTempVars().AddVariable("tmp", "DT", "", std::nullopt);
    methods.AddAddData();
    methods.AddDocumentation(kXhtmlNamespace, "interface text");
    Variable& nested = methods.AddLocalVars().AddVariable("grid", "INT", "", std::nullopt);
    Array inner;
    inner.dimension = {0, 3};
    inner.baseType->AssertDatatype("BOOL");
    Array outer;
    outer.dimension = {0, 1};
    outer.baseType->element = std::move(inner);
    nested.type.element = std::move(outer);
    StructValue& deep = nested.AddInitialStructValue().AddStructToStructValue("row");
    deep.AddStructValue("a", "1");
    Value named;
    named.AddNewName("n");
    named.value = "v";
    deep.AddVal(named);

    AddData& extras = block.AddAddData();
    extras.AddMethod("method", "implementation").AddBody(kXhtmlNamespace, "RETURN;");
    Data& inheritance = extras.AddInheritance("inheritance", "implementation");
    inheritance.AddExtends("FB_Base");
    inheritance.AddImplements("I_Run");
    TypeInterface& type_interface = extras.AddInterface("interface", "implementation");
    EXPECT_TRUE(type_interface.NewInterface("I_Run"));
    EXPECT_TRUE(type_interface.AddMethod("Run"));
    extras.AddVariableData("variable", "implementation");
    extras.AddEntry<InputAssignments>("variable", "implementation").AddInputAssignment("x", "1");
    extras.AddPayload<DataVariables>("variable", "implementation")
        .variables.push_back(NewVariable("v", "BYTE", ""));
    extras.AddPayload<ValuesData>("variable", "implementation").values.push_back(Value{}).AddSimpleValue("3");
    extras.AddEnumValueDocumentation("enumdoc", "implementation")
        .AddDocumentation(kXhtmlNamespace, "On", "running");
    extras.AddEnum("enum", "implementation", "E_Payload").AddValue("A", "0");
    extras.AddApplication("app", "implementation").AddGlobalVar("PayloadList");

    Enum& mode = doc.types.dataTypes.AddDataType().AddEnum("E_Mode");
    mode.AddValue("Off", "0");
    DataType& point = doc.types.dataTypes.AddDataType();
    point.AddStructure("ST_Point").AddVariable("x", "REAL", "");
    point.AddDocumentation(kXhtmlNamespace, "a point");
    return doc;
}

void DropDataTypeBaseTypes(AddData& add_data);

void DropDataTypeBaseTypes(std::optional<AddData>& add_data) {
    if (add_data) DropDataTypeBaseTypes(*add_data);
}

void DropDataTypeBaseTypes(AddData& add_data) {
    for (Data& entry : add_data.data) {
        if (auto* type = entry.PayloadAs<DataType>()) type->baseType = std::monostate{};
        if (auto* pou = entry.PayloadAs<Pou>()) DropDataTypeBaseTypes(pou->addData);
        if (auto* resource = entry.PayloadAs<Resource>()) DropDataTypeBaseTypes(resource->addData);
    }
}

TEST(Decode, RoundTripKeepsEveryElementButDataTypeBaseTypes) {
    const PLCOpenXML original = EveryElement();
    const std::string text = original.Encode();
    for (std::string_view element : {"Comment",
                                     "task",
                                     "pouInstance",
                                     "globalVars",
                                     "variable",
                                     "returnType",
                                     "inputVars",
                                     "localVars",
                                     "inOutVars",
                                     "outputVars",
                                     "tempVars",
                                     "pointer",
                                     "array",
                                     "dimension",
                                     "structValue",
                                     "arrayValue",
                                     "simpleValue",
                                     "baseType",
                                     "enum",
                                     "struct",
                                     "values",
                                     "Attributes",
                                     "Device",
                                     "Inheritance",
                                     "Extends",
                                     "Implements",
                                     "Interface",
                                     "Methods",
                                     "Method",
                                     "InputAssignment",
                                     "Libraries",
                                     "MixedAttrsVarList",
                                     "ObjectId",
                                     "ProjectInformation",
                                     "ProjectStructure",
                                     "TaskSettings",
                                     "Watchdog",
                                     "EnumValueDocumentation",
                                     "EnumValue",
                                     "Documentation",
                                     "Folder",
                                     "Object",
                                     "resource",
                                     "dataType"}) {
        const std::string start = "<" + std::string(element);
        EXPECT_TRUE(text.find(start + ">") != std::string::npos ||
                    text.find(start + " ") != std::string::npos)
            << element;
        EXPECT_NE(text.find("</" + std::string(element) + ">"), std::string::npos) << element;
    }
    PLCOpenXML expected = original;
    for (DataType& type : expected.types.dataTypes.dataTypes) type.baseType = std::monostate{};
    for (Resource& resource : expected.instances.configurations.configurations[0].resources) {
        DropDataTypeBaseTypes(resource.addData);
    }

    for (const std::string& form : {text, original.EncodeIndented()}) {
        auto decoded = PLCOpenXML::Decode(form);
        ASSERT_TRUE(decoded) << decoded.error().text;
        EXPECT_EQ(decoded->Encode(), expected.Encode());
    }
    // What is read back without base types is written back the same.
    auto again = PLCOpenXML::Decode(expected.Encode());
    ASSERT_TRUE(again);
    EXPECT_EQ(again->Encode(), expected.Encode());
    EXPECT_NE(text, expected.Encode());
}

TEST(Decode, MatchesLocalNamesSkipsUnknownContentAndAcceptsNumericBooleans) {
    constexpr std::string_view kText = R"(<?xml version="1.0" encoding="UTF-8"?>
<!-- written elsewhere -->
<ppx:project xmlns:ppx="http://www.plcopen.org/xml/tc6_0201" ppx:extra="1">
  <ppx:fileHeader companyName="C" companyURL="" productName="P" productVersion="1" creationDateTime="now"/>
  <ppx:contentHeader name="N"><ppx:coordinateInfo><ppx:fbd><ppx:scaling x=" 2 " y=""/></ppx:fbd>
  </ppx:coordinateInfo></ppx:contentHeader>
  <ppx:types><ppx:unknown><ppx:pou name="Hidden" pouType="program"/></ppx:unknown><ppx:dataTypes/>
    <ppx:pous><ppx:pou name="P" pouType="program" globalId="g"><ppx:body><ppx:ST><xhtml
      xmlns="http://www.w3.org/1999/xhtml">x := 1;<![CDATA[ (* <raw> *)]]></xhtml></ppx:ST></ppx:body></ppx:pou></ppx:pous>
  </ppx:types>
  <ppx:instances><ppx:configurations><ppx:configuration name="C"><ppx:resource name="R">
    <ppx:globalVars name="G" retain="1" persistent="0"/></ppx:resource></ppx:configuration></ppx:configurations>
  </ppx:instances>
</ppx:project>)";
    auto decoded = PLCOpenXML::Decode(kText);
    ASSERT_TRUE(decoded) << decoded.error().text;
    EXPECT_EQ(decoded->contentHeader.coordinateInfo.fbd.scaling.x, 2);
    EXPECT_EQ(decoded->contentHeader.coordinateInfo.fbd.scaling.y, 0);
    ASSERT_EQ(decoded->types.pous.pous.size(), 1u);
    EXPECT_EQ(decoded->types.pous.pous[0].body->st.xhtml.text, "x := 1; (* <raw> *)");
    EXPECT_EQ(decoded->types.pous.pous[0].body->st.xhtml.xmlns, "http://www.w3.org/1999/xhtml");
    const GlobalVars& list = decoded->instances.configurations.configurations[0].resources[0].globalVars[0];
    EXPECT_EQ(list.retain, true);
    EXPECT_EQ(list.persistent, false);
    EXPECT_NE(decoded->Encode().find(R"(<globalVars name="G" retain="true" persistent="false">)"),
              std::string::npos);
}

TEST(Decode, AddDataAcceptsOnlyDataElementsAndIgnoresCommentsAndText) {
    const std::string head = std::string(R"(<project xmlns="x"><fileHeader/><contentHeader name="n"/>)") +
                             "<types/><instances/><addData>";
    auto with_comment =
        PLCOpenXML::Decode(head + R"(<data name="a" handleUnknown="discard"><ObjectId>1</ObjectId></data>)"
                                  "<!-- between --> text "
                                  R"(<data name="b" handleUnknown="discard"><ObjectId>2</ObjectId></data>)"
                                  "</addData></project>");
    ASSERT_TRUE(with_comment) << with_comment.error().text;
    ASSERT_EQ(with_comment->addData->data.size(), 2u);
    ASSERT_TRUE(with_comment->addData->data[1].PayloadAs<ObjectIdText>());
    EXPECT_EQ(with_comment->addData->data[1].PayloadAs<ObjectIdText>()->text, "2");

    auto with_other = PLCOpenXML::Decode(head + "<data/><ns:other/></addData></project>");
    ASSERT_FALSE(with_other);
    EXPECT_EQ(with_other.error().text,
              "element name 'other' no datatype/datastructure found for unmarshal interface");
}

// A `data` holds one payload: the first child naming a kind decides it, and only it is written back.
TEST(Decode, TheFirstPayloadChildOfADataDecidesItsOneKind) {
    struct Case {
        std::string_view inside;
        std::string_view written;
    };
    const Case cases[] = {
        {"", ""},
        {"<unknown><pou/></unknown><ObjectId>1</ObjectId>", "<ObjectId>1</ObjectId>"},
        {"<ObjectId>1</ObjectId><pou name=\"P\" pouType=\"program\"/><ObjectId>2</ObjectId>",
         "<ObjectId>1</ObjectId>"},
        {"<pou name=\"P\" pouType=\"program\"/><ObjectId>1</ObjectId>",
         "<pou name=\"P\" pouType=\"program\"></pou>"},
        // The list kinds take every entry of their element, also past another payload element.
        {"<InputAssignment><Name>a</Name><Value>1</Value></InputAssignment><ObjectId>1</ObjectId>"
         "<InputAssignment><Name>b</Name><Value>2</Value></InputAssignment>",
         "<InputAssignment><Name>a</Name><Value>1</Value></InputAssignment>"
         "<InputAssignment><Name>b</Name><Value>2</Value></InputAssignment>"},
        {"<variable name=\"v\"><type><BOOL/></type></variable>"
         "<variable name=\"w\"><type><INT/></type></variable>",
         "<variable name=\"v\"><type><BOOL></BOOL></type></variable>"
         "<variable name=\"w\"><type><INT></INT></type></variable>"},
        {"<Inheritance><Extends>FB_Base</Extends></Inheritance><Attributes/>",
         "<Inheritance><Extends>FB_Base</Extends></Inheritance>"},
    };
    for (const Case& c : cases) {
        auto decoded = PLCOpenXML::Decode(
            std::string(R"(<project><types/><instances/><addData><data name="n" handleUnknown="discard">)") +
            std::string(c.inside) + "</data></addData></project>");
        ASSERT_TRUE(decoded) << c.inside << ": " << decoded.error().text;
        EXPECT_NE(decoded->Encode().find(std::string(R"(<addData><data name="n" handleUnknown="discard">)") +
                                         std::string(c.written) + "</data></addData>"),
                  std::string::npos)
            << c.inside << " -> " << decoded->Encode();
    }
}

TEST(Decode, FailsOnMalformedValuesOtherRootsAndBrokenXml) {
    const auto skeleton = [](std::string_view scaling) {
        return std::string(R"(<project><fileHeader/><contentHeader name="n"><coordinateInfo><fbd>)") +
               std::string(scaling) + "</fbd></coordinateInfo></contentHeader><types/><instances/></project>";
    };
    EXPECT_TRUE(PLCOpenXML::Decode(skeleton(R"(<scaling x="+3" y="-4"/>)")));
    auto bad_number = PLCOpenXML::Decode(skeleton(R"(<scaling x="1.5" y="1"/>)"));
    ASSERT_FALSE(bad_number);
    EXPECT_EQ(bad_number.error().text, "invalid integer '1.5' in attribute 'x' of element 'scaling'");

    auto bad_boolean = PLCOpenXML::Decode(
        R"(<project><types/><instances><configurations><configuration name="c"><resource name="r">)"
        R"(<globalVars name="g" retain="yes"/></resource></configuration></configurations></instances></project>)");
    ASSERT_FALSE(bad_boolean);
    EXPECT_EQ(bad_boolean.error().text,
              "invalid boolean 'yes' in attribute 'retain' of element 'globalVars'");

    auto other_root = PLCOpenXML::Decode("<document/>");
    ASSERT_FALSE(other_root);
    EXPECT_EQ(other_root.error().text, "expected element type <project> but have <document>");

    auto broken = PLCOpenXML::Decode("<project><types></project>");
    ASSERT_FALSE(broken);
    EXPECT_NE(broken.error().text.find("xml syntax error at byte"), std::string::npos) << broken.error().text;
}

}  // namespace
}  // namespace kodrun::plcopen
