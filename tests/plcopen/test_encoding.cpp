// The exact text of encoded documents: element and attribute order, omission rules, escapes and the
// two layouts.
#include <gtest/gtest.h>

#include "document_fixture.hpp"
#include "plcopen/xml_writer.hpp"

namespace kodrun::plcopen {
namespace {

using fixture::NewDocument;

// Adjacent literals are joined with nothing between them, so the blank between two attributes has
// to stand inside a literal, as at the end of the productName piece. The text stops before
// <types>, which the test adds itself. Its values must agree with what NewDocument() fills in.
constexpr std::string_view kSkeletonHead =
    R"(<project xmlns="http://www.plcopen.org/xml/tc6_0200">)"
    R"(<fileHeader companyName="Maker" companyURL="www.maker.example" productName="Norvik NG" )"
    R"(productVersion="1.0.0" creationDateTime="2024-07-12T10:09:54+02:00"></fileHeader>)"
    R"(<contentHeader name="Norvik NG PLC Code"><coordinateInfo>)"
    R"(<fbd><scaling x="1" y="1"></scaling></fbd><ld><scaling x="1" y="1"></scaling></ld>)"
    R"(<sfc><scaling x="1" y="1"></scaling></sfc></coordinateInfo></contentHeader>)";

// The whole text is compared, not a fragment, so an extra element fails here as well, for example
// an empty addData in a document that never asked for one. Elements without content are written as
// <pous></pous>, not in the short form <pous/>.
TEST(Encode, EmptySkeletonWritesEveryAlwaysElementAsStartAndEndTag) {
    EXPECT_EQ(NewDocument().Encode(),
              std::string(kSkeletonHead) +
                  "<types><dataTypes></dataTypes><pous></pous></types>"
                  "<instances><configurations></configurations></instances></project>");
}

// The part of the compact text from the first `<tag` to the end of the element.
std::string Fragment(const std::string& text, std::string_view start, std::string_view end) {
    // The start text usually includes the name attribute, which picks one element among siblings
    // of the same tag. Without a match the function returns a marker naming the tag, so the failed
    // comparison shows what was absent; passing npos on to substr would throw instead.
    const size_t from = text.find(start);
    if (from == std::string::npos) return "<missing " + std::string(start) + ">";
    // Searching from the start match skips end tags of earlier siblings. The first end tag after
    // it wins, so an element that contains another of the same tag would be cut at the inner end.
    const size_t to = text.find(end, from);
    // substr takes a length, not an end position. With from = 10, to = 50 and the 7 characters of
    // </task>, the length is 50 + 7 - 10 = 47, which includes the end tag. If no end tag follows,
    // the rest of the text is returned.
    return text.substr(from, to == std::string::npos ? std::string::npos : to + end.size() - from);
}

// Empty texts for single and interval mean that the attribute is left out, while priority and
// addData are written for both tasks.
TEST(Encode, TaskWithoutSingleAndIntervalKeepsPriorityAndAddData) {
    PLCOpenXML doc = NewDocument();
    Resource& resource = doc.instances.configurations.AddConfiguration("PLC").AddResource("App");
    resource.AddTask("Plain", "", "", 5);
    resource.AddTask("Timed", "trigger", "PT0.1S", 2).AddPOU("Prog");
    const std::string text = doc.Encode();
    EXPECT_EQ(Fragment(text, "<task name=\"Plain\"", "</task>"),
              R"(<task name="Plain" priority="5"><addData></addData></task>)");
    // Omission is decided per attribute: typeName of the pouInstance is written although it is
    // empty, and so is its documentation with an empty xhtml, unlike the empty single and interval
    // of the other task.
    EXPECT_EQ(Fragment(text, "<task name=\"Timed\"", "</task>"),
              R"(<task name="Timed" single="trigger" interval="PT0.1S" priority="2">)"
              R"(<pouInstance name="Prog" typeName=""><documentation>)"
              R"(<xhtml xmlns="http://www.w3.org/1999/xhtml"></xhtml></documentation></pouInstance>)"
              R"(<addData></addData></task>)");
    // A resource made by the builder carries its (empty) extension data.
    EXPECT_NE(text.find("</task><addData></addData></resource>"), std::string::npos) << text;
}

// The setters run in the opposite order, persistent first, so the expected order can only come
// from the encoder and not from the order of the calls.
TEST(Encode, RetainIsWrittenBeforePersistentAndOnlyWhenSet) {
    PLCOpenXML doc = NewDocument();
    Resource& resource = doc.instances.configurations.AddConfiguration("PLC").AddResource("App");
    resource.AddGlobalVar("Plain");
    GlobalVars& kept = resource.AddGlobalVar("Kept");
    kept.SetPersistent();
    kept.SetRetain();
    const std::string text = doc.Encode();
    // The pattern closes the start tag directly after the name, so writing retain="false" or
    // persistent="false" for an unset flag would already break the match.
    EXPECT_NE(text.find(R"(<globalVars name="Plain"></globalVars>)"), std::string::npos) << text;
    EXPECT_NE(text.find(R"(<globalVars name="Kept" retain="true" persistent="true"></globalVars>)"),
              std::string::npos)
        << text;
}

// The apostrophes of the ST string literal and the final line break are written as numeric
// references, while := and the semicolon stay as they are. The line break is part of the body text
// and is not trimmed.
TEST(Encode, ApostrophesAndLineBreaksOfABodyBecomeCharacterReferences) {
    PLCOpenXML doc = NewDocument();
    doc.types.pous.AddPou("P", "program").AddBody(kXhtmlNamespace, "a := 'x';\n");
    EXPECT_EQ(Fragment(doc.Encode(), "<pou ", "</pou>"),
              R"(<pou name="P" pouType="program"><body><ST>)"
              R"(<xhtml xmlns="http://www.w3.org/1999/xhtml">a := &#39;x&#39;;&#xA;</xhtml>)"
              R"(</ST></body></pou>)");
}

TEST(Encode, DeviceWritesItsThreeNamespacesInOrderAlsoWhenEmpty) {
    PLCOpenXML doc = NewDocument();
    Configuration& configuration = doc.instances.configurations.AddConfiguration("PLC");
    configuration.addData.AddDevice("Device", "discard", "http://www.w3.org/2001/XMLSchema",
                                    "http://www.w3.org/2001/XMLSchema-instance", "4096", "", "3.5.17.0",
                                    {Connector{}, Connector{"256", "Common.PCI", "0", ""}});
    EXPECT_EQ(Fragment(doc.Encode(), "<data name=\"Device\"", "</data>"),
              R"(<data name="Device" handleUnknown="discard">)"
              R"(<Device xmlns:xsd="http://www.w3.org/2001/XMLSchema" )"
              R"(xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" xmlns=""><DeviceType>)"
              R"(<DeviceIdentification><Type>4096</Type><Version>3.5.17.0</Version></DeviceIdentification>)"
              R"(<Connector><HostParameterSet></HostParameterSet></Connector>)"
              R"(<Connector moduleType="256" interface="Common.PCI" connectorId="0">)"
              R"(<HostParameterSet></HostParameterSet></Connector>)"
              R"(<DeviceParameterSet></DeviceParameterSet></DeviceType></Device></data>)");
}

TEST(Encode, VendorPayloadsFollowTheirAttributeRules) {
    PLCOpenXML doc = NewDocument();
    AddData& project = doc.AddAddData();
    // An attribute with an empty value is written without Value, so qualified_only carries just
    // its Name. This differs from the library parameter below, where a missing value is written as
    // Value="".
    project.AddAttributes("attributes", "implementation",
                          {Attribute{"qualified_only", ""}, Attribute{"a", "b"}});
    // Without attributes there is nothing to add and the result is a null pointer, so a caller has
    // to test it before using it.
    EXPECT_EQ(project.AddAttributes("none", "implementation", {}), nullptr);
    Libraries& libraries = project.AddLibraries("libraries", "implementation");
    // The two libraries have opposite flags, so each of the four boolean attributes is seen once
    // as true and once as false. Empty texts for the resolution and the resolver guid drop
    // DefaultResolution and ResolverGuid.
    libraries.AddLibrary("L, 1.0.0 (X)", "L_1_0_0", "", "", false, true, false, true);
    libraries.AddLibrary("S", "S", "S, * (X)", "guid", true, false, true, false)
        .AddParameters()
        .AddParameter("p", std::nullopt);
    EXPECT_EQ(Fragment(doc.Encode(), "<data name=\"attributes\"", "</data>"),
              R"(<data name="attributes" handleUnknown="implementation"><Attributes>)"
              R"(<Attribute Name="qualified_only"></Attribute><Attribute Name="a" Value="b"></Attribute>)"
              R"(</Attributes></data>)");
    // Two of the raw strings need the ~ delimiter because their text contains a closing
    // parenthesis followed by a quote, as in (X)", which would end a plain raw string too early.
    EXPECT_EQ(
        Fragment(doc.Encode(), "<Libraries>", "</Libraries>"),
        R"~(<Libraries><Library Name="L, 1.0.0 (X)" Namespace="L_1_0_0" )~"
        R"(HideWhenReferencedAsDependency="false" PublishSymbolsInContainer="true" SystemLibrary="false" )"
        R"(LinkAllContent="true"></Library>)"
        R"(<Library Name="S" Namespace="S" HideWhenReferencedAsDependency="true" )"
        R"(PublishSymbolsInContainer="false" SystemLibrary="true" LinkAllContent="false" )"
        R"~(DefaultResolution="S, * (X)" ResolverGuid="guid"><Parameters>)~"
        R"(<Parameter Name="p" Value=""></Parameter></Parameters></Library></Libraries>)");
}

// A `data` carries one payload: setting the texts of another kind replaces the one it had.
TEST(Encode, ADataWritesItsOnePayload) {
    // Three entries cover the payload kinds: a fresh AddVariableData is written as an empty
    // Attributes, AddInputAssignment turns the second one into an InputAssignment, and the entry
    // made by AddObjectID ends up as an Inheritance with no trace of an object id.
    PLCOpenXML doc = NewDocument();
    AddData& project = doc.AddAddData();
    project.AddVariableData("attributes", "implementation");
    project.AddVariableData("assigned", "implementation").AddInputAssignment("a", "1");
    Result<Data*> inheritance = project.AddObjectID("inherits", "implementation");
    // The result is dereferenced next, so the test has to stop here if no entry was made.
    // AddImplements then joins the Inheritance that AddExtends began; only a change of kind
    // replaces the payload.
    ASSERT_TRUE(inheritance);
    (*inheritance)->AddExtends("FB_Base");
    (*inheritance)->AddImplements("I_Run");
    const std::string text = doc.Encode();
    EXPECT_EQ(
        Fragment(text, "<addData>", "</addData>"),
        R"(<addData><data name="attributes" handleUnknown="implementation"><Attributes></Attributes></data>)"
        R"(<data name="assigned" handleUnknown="implementation">)"
        R"(<InputAssignment><Name>a</Name><Value>1</Value></InputAssignment></data>)"
        R"(<data name="inherits" handleUnknown="implementation">)"
        R"(<Inheritance><Extends>FB_Base</Extends><Implements>I_Run</Implements></Inheritance></data>)"
        R"(</addData>)");
}

// Each level is indented by two blanks, and an end tag gets its own line only if the element has
// child elements. Elements holding text or nothing close on the line they started on, because
// added whitespace would otherwise become part of the program text. No line break follows
// </project>.
TEST(Encode, IndentedFormPutsEachStartTagOnItsOwnLineAndTextOnTheSameLine) {
    PLCOpenXML doc = NewDocument();
    doc.types.pous.AddPou("P", "program").AddBody(kXhtmlNamespace, "x := 1;");
    EXPECT_EQ(
        doc.EncodeIndented(),
        "<project xmlns=\"http://www.plcopen.org/xml/tc6_0200\">\n"
        "  <fileHeader companyName=\"Maker\" companyURL=\"www.maker.example\" productName=\"Norvik NG\" "
        "productVersion=\"1.0.0\" creationDateTime=\"2024-07-12T10:09:54+02:00\"></fileHeader>\n"
        "  <contentHeader name=\"Norvik NG PLC Code\">\n"
        "    <coordinateInfo>\n"
        "      <fbd>\n"
        "        <scaling x=\"1\" y=\"1\"></scaling>\n"
        "      </fbd>\n"
        "      <ld>\n"
        "        <scaling x=\"1\" y=\"1\"></scaling>\n"
        "      </ld>\n"
        "      <sfc>\n"
        "        <scaling x=\"1\" y=\"1\"></scaling>\n"
        "      </sfc>\n"
        "    </coordinateInfo>\n"
        "  </contentHeader>\n"
        "  <types>\n"
        "    <dataTypes></dataTypes>\n"
        "    <pous>\n"
        "      <pou name=\"P\" pouType=\"program\">\n"
        "        <body>\n"
        "          <ST>\n"
        "            <xhtml xmlns=\"http://www.w3.org/1999/xhtml\">x := 1;</xhtml>\n"
        "          </ST>\n"
        "        </body>\n"
        "      </pou>\n"
        "    </pous>\n"
        "  </types>\n"
        "  <instances>\n"
        "    <configurations></configurations>\n"
        "  </instances>\n"
        "</project>");
}

TEST(Escape, ReferencesForMarkupAndWhitespaceReplacementForWhatXmlCannotHold) {
    struct Case {
        std::string_view input;
        std::string_view expected;
    };
    // An ampersand is escaped even where it begins a reference, so text must pass through the
    // escape only once: &#39; becomes &amp;#39;. A replacement character already in the input
    // stays as it is. The length 3 keeps the zero byte, at which a plain literal would end, and
    // the expected "b" is a separate literal because \xBDb would be read as one longer hex escape.
    // A well-formed but forbidden character, such as EF BF BE, gives one replacement for its three
    // bytes, whereas the truncated E2 82 gives two.
    const Case cases[] = {
        {"a&b<c>d", "a&amp;b&lt;c&gt;d"},
        {"\"q\" 'a'", "&#34;q&#34; &#39;a&#39;"},
        {"\t\n\r", "&#x9;&#xA;&#xD;"},
        {"&#39;", "&amp;#39;"},
        {"\xC2\xB5s \xE2\x82\xAC \xF0\x9F\x98\x80", "\xC2\xB5s \xE2\x82\xAC \xF0\x9F\x98\x80"},
        {"\xEF\xBF\xBD", "\xEF\xBF\xBD"},
        // Control characters and non-characters.
        {std::string_view("a\0b", 3),
         "a\xEF\xBF\xBD"
         "b"},
        {"\x01\x1F", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"\xEF\xBF\xBE", "\xEF\xBF\xBD"},
        // One replacement per byte of a malformed sequence: stray, truncated, overlong, surrogate.
        {"\xFF", "\xEF\xBF\xBD"},
        {"x\xE2\x82", "x\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    for (const Case& c : cases) {
        // AppendEscaped adds to what the string already holds, so each case needs a fresh one.
        std::string out;
        AppendEscaped(out, c.input);
        // The input may hold zero and control bytes; PrintToString shows them as escapes, and the
        // std::string copy keeps bytes after a zero.
        EXPECT_EQ(out, c.expected) << "input bytes: " << testing::PrintToString(std::string(c.input));
    }
}

// The author is an attribute and Comment an element, so one header covers both places. The pattern
// runs on to <coordinateInfo>, which also fixes name before author and Comment as the first child.
TEST(Encode, AttributesUseTheSameEscapes) {
    PLCOpenXML doc = NewDocument();
    doc.contentHeader.Comment = "line 1\nline \"2\"";
    doc.contentHeader.author = "O'Neil & Co";
    const std::string text = doc.Encode();
    EXPECT_NE(text.find(R"(<contentHeader name="Norvik NG PLC Code" author="O&#39;Neil &amp; Co">)"
                        R"(<Comment>line 1&#xA;line &#34;2&#34;</Comment><coordinateInfo>)"),
              std::string::npos)
        << text;
}

}  // namespace
}  // namespace kodrun::plcopen
