/*
 * Tests writing a document as XML and a record as JSON lines, by reading the file back and
 * comparing its text. Each case works in its own temporary folder. For XML they check the exact
 * layout, the two spellings of an apostrophe, and the errors when the folder is missing or the
 * target cannot be replaced. For JSON they check escaping and the difference between appending and
 * replacing. Several cases also list the folder afterwards, since a temporary file left behind
 * would not show in the target's content.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "common/file_io.hpp"
#include "document_fixture.hpp"
#include "plcopen/xml_file_writer.hpp"
#include "temp_folder.hpp"

namespace kodrun::plcopen {
namespace {

using catalogue::test_support::TempFolder;

// EXPECT is used because ASSERT cannot return from a function with a result; a failed read is
// reported and then compared as empty text.
std::string Read(const std::filesystem::path& path) {
    auto text = ReadTextFile(path);
    EXPECT_TRUE(text) << (text ? "" : text.error().text);
    return text ? *text : std::string();
}

// Nothing but the target is left in the folder.
void ExpectOnlyFile(const std::filesystem::path& folder, const std::filesystem::path& file) {
    // Directory entries carry the folder path as given, so the file must be built from that same
    // path to compare equal.
    for (const auto& entry : std::filesystem::directory_iterator(folder)) EXPECT_EQ(entry.path(), file);
}

TEST(WriteXMLFile, WritesDeclarationLineThenIndentedDocumentWithoutFinalLineFeed) {
    TempFolder folder;
    PLCOpenXML doc = fixture::NewDocument();
    doc.types.pous.AddPou("P", "program").AddBody(kXhtmlNamespace, "x := 1;");
    const auto path = folder.Path() / "Doc.xml";
    std::filesystem::create_directories(folder.Path());
    { std::ofstream(path) << "an older, longer document that must be replaced entirely"; }

    ASSERT_TRUE(WriteXMLFile(path, doc));

    EXPECT_EQ(Read(path), std::string(kXmlDeclaration) + "\n" + doc.EncodeIndented());
    // Spells the declaration out, so a change to the constant used in the line above is noticed
    // too.
    EXPECT_TRUE(Read(path).starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<project xmlns=\""));
    ExpectOnlyFile(folder.Path(), path);
}

TEST(WriteXMLFile, LiteralCharacterReferenceBecomesApostropheEntityAndRealApostropheStaysReference) {
    struct Case {
        std::string text;
        std::string written;
    };
    // To an XML parser both written forms mean an apostrophe, so the difference exists only in the
    // raw text, which is why that is searched.
    for (const Case& c : {Case{"a &#39;b&#39;", "a &apos;b&apos;"}, Case{"it's", "it&#39;s"}}) {
        TempFolder folder;
        PLCOpenXML doc = fixture::NewDocument();
        doc.types.pous.AddPou("P", "program").AddBody(kXhtmlNamespace, c.text);
        const auto path = folder.Path() / "Doc.xml";
        ASSERT_TRUE(WriteXMLFile(path, doc));
        const std::string text = Read(path);
        // The enclosing > and < make the match cover the whole text of the element.
        EXPECT_NE(text.find(">" + c.written + "<"), std::string::npos) << c.text << "\n" << text;
    }
}

TEST(WriteXMLFile, MissingFolderIsAnErrorAndNothingIsWritten) {
    TempFolder folder;
    const auto path = folder.Path() / "missing" / "Doc.xml";
    auto written = WriteXMLFile(path, fixture::NewDocument());
    ASSERT_FALSE(written);
    EXPECT_NE(written.error().text.find((folder.Path() / "missing").string()), std::string::npos)
        << written.error().text;
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(WriteXMLFile, TargetThatCannotBeReplacedIsAnErrorAndLeavesNoTemporaryFile) {
    TempFolder folder;
    const auto path = folder.Path() / "Doc.xml";
    // A directory with something in it cannot be replaced by a file, which makes the write fail at
    // its target.
    std::filesystem::create_directories(path / "occupied");
    auto written = WriteXMLFile(path, fixture::NewDocument());
    ASSERT_FALSE(written);
    EXPECT_NE(written.error().text.find(path.string()), std::string::npos) << written.error().text;
    ExpectOnlyFile(folder.Path(), path);
}

TEST(WriteJsonFile, WritesOneCompactLineWithMarkupCharactersEscaped) {
    TempFolder folder;
    const auto path = folder.Path() / "state.json";
    const nlohmann::json record = {{"b", "<a & b>"}, {"a", {1, 2}}};
    ASSERT_TRUE(WriteJsonFile(path, record, false));
    EXPECT_EQ(Read(path), "{\"a\":[1,2],\"b\":\"\\u003ca \\u0026 b\\u003e\"}\n");
    // The escapes change only the spelling; parsing gives back the same record.
    EXPECT_EQ(nlohmann::json::parse(Read(path)), record);
}

TEST(WriteJsonFile, AppendAddsOneLineAndOtherwiseTheFileHoldsOnlyTheNewLine) {
    struct Case {
        bool append;
        std::string expected;
    };
    for (const Case& c : {Case{true, "{\"n\":1}\n{\"n\":2}\n"}, Case{false, "{\"n\":2}\n"}}) {
        TempFolder folder;
        const auto path = folder.Path() / "state.json";
        // The nested braces, a pair starting with a string, make nlohmann build the object
        // {"n":1}.
        ASSERT_TRUE(WriteJsonFile(path, {{"n", 1}}, false));
        ASSERT_TRUE(WriteJsonFile(path, {{"n", 2}}, c.append));
        EXPECT_EQ(Read(path), c.expected) << c.append;
        ExpectOnlyFile(folder.Path(), path);
    }
}

TEST(WriteJsonFile, AppendToMissingFileCreatesIt) {
    TempFolder folder;
    const auto path = folder.Path() / "state.json";
    ASSERT_TRUE(WriteJsonFile(path, {{"n", 1}}, true));
    EXPECT_EQ(Read(path), "{\"n\":1}\n");
}

}  // namespace
}  // namespace kodrun::plcopen
