// Built documents are valid TC6 XML: checked with xmllint against the public 2.01 schema after the
// root namespace is rewritten from 2.00 (no public 2.00 schema exists; 2.01 only adds to it).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "document_fixture.hpp"
#include "test_program.hpp"
#include "xmllint.hpp"

namespace kodrun::plcopen {
namespace {

const std::filesystem::path kSchema =
    std::filesystem::path(KODRUN_SOURCE_DIR) / ".." / "shared" / "schemas" / "tc6_xml_v201.xsd";

std::string WithSchemaNamespace(std::string text) {
    const std::string from = "tc6_0200";
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at)) {
        text.replace(at, from.size(), "tc6_0201");
    }
    return text;
}

// xmllint's verdict on the document: empty when valid, else its messages.
std::string SchemaProblems(const PLCOpenXML& doc, const std::string& name) {
    // Unique, as other builds may run these tests at the same time.
    const std::filesystem::path file =
        std::filesystem::path(testing::TempDir()) / (name + "-" + NewObjectId().value_or("id") + ".xml");
    {
        std::ofstream out(file, std::ios::binary);
        out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" << WithSchemaNamespace(doc.EncodeIndented());
    }
    auto problems = test_support::XmllintProblems(file, kSchema);
    std::filesystem::remove(file);
    return problems ? *problems : problems.error().text;
}

class SchemaValidation : public testing::Test {
  protected:
    void SetUp() override {
        if (!std::filesystem::exists(kSchema)) GTEST_SKIP() << "schema not found at " << kSchema;
        if (test_support::FindProgram("xmllint").empty())
            GTEST_SKIP() << "xmllint (libxml2-utils) is not installed";
    }
};

TEST_F(SchemaValidation, EveryKindOfBuiltDocumentIsValid) {
    EXPECT_EQ(SchemaProblems(fixture::NewDocument(), "skeleton"), "");
    EXPECT_EQ(SchemaProblems(fixture::PlcDocument(), "plc"), "");
    EXPECT_EQ(SchemaProblems(fixture::AppDocument(), "app"), "");
    EXPECT_EQ(SchemaProblems(fixture::FilesDocument(), "files"), "");
}

TEST_F(SchemaValidation, AnInvalidDocumentIsReported) {
    PLCOpenXML doc = fixture::NewDocument();
    // A pou of an unknown kind.
    doc.types.pous.AddPou("P", "macro");
    EXPECT_NE(SchemaProblems(doc, "invalid"), "");
}

}  // namespace
}  // namespace kodrun::plcopen
