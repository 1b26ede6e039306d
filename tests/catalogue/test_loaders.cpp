// The folder scan shared by the three catalogue folders, the platform file and the lookups.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "catalogue/platform_handler.hpp"
#include "catalogue/plc_definition_handler.hpp"
#include "catalogue/plc_protocol_handler.hpp"
#include "catalogue/plc_types_handler.hpp"
#include "common/progress_recorder.hpp"
#include "temp_folder.hpp"

namespace kodrun::catalogue {
namespace {

using test_support::TempFolder;
using Entry = ProgressRecorder::Entry;

// Runs the handlers for types, definitions, protocols and platforms on small folders and files,
// and checks what they load, log and report. A test writes its files first, builds a handler on
// the path with a ProgressRecorder and calls Init, which does the reading; lookups then answer
// from what was kept. Init stops at the first failure, but entries loaded before it stay
// available. TypeFile supplies the smallest useful type file, and Normal gives file paths the
// cleaned form in which they appear in logs and errors.
std::string TypeFile(const std::string& plc_name) {
    return "plcs:\n  - name: " + plc_name + "\n";
}

std::string Normal(const std::filesystem::path& path) {
    return path.lexically_normal().string();
}

// Names sort by byte value, where "." comes before capitals and capitals before small letters:
// ".yaml", "NoExtension", "a.b.yaml", "b.yaml". Just the last extension is cut off, so "a.b.yaml"
// gets the key "a.b" and ".yaml" the empty key.
TEST(FolderScan, ReadsEveryFileInNameOrderSkippingFoldersAndKeysByNameWithoutExtension) {
    TempFolder folder;
    folder.Write("b.yaml", TypeFile("B"));
    folder.Write("a.b.yaml", TypeFile("AB"));
    folder.Write(".yaml", TypeFile("Hidden"));
    folder.Write("NoExtension", TypeFile("Plain"));
    // Neither the sub-folder nor what lies in it is read.
    folder.Write("sub.yaml/CODESYS.yaml", "not: [valid");

    ProgressRecorder progress;
    // A doubled separator and a "." element in the folder path are cleaned out of the file paths.
    const std::filesystem::path dir = folder.Path().string() + "//./";
    // The content of the sub-folder's file is not valid YAML, so Init would fail here if the scan
    // went into it.
    PLCTypesHandler handler(dir, progress);
    auto loaded = handler.Init();
    ASSERT_TRUE(loaded) << loaded.error().text;

    std::vector<std::string> keys;
    for (const auto& [key, type] : handler.Types()) keys.push_back(key + "=" + type.PLCs.at(0).Name);
    EXPECT_EQ(keys, (std::vector<std::string>{"=Hidden", "NoExtension=Plain", "a.b=AB", "b=B"}));

    // File paths are expected in cleaned form, while the line about the folder repeats the path
    // exactly as it was passed in, with "//./" still in it.
    const auto file = [&](const char* name) {
        return "try read file '" + Normal(folder.Path() / name) + "'";
    };
    const std::vector<Entry> expected{
        {"debug", "try read types dir '" + dir.string() + "'", ""},
        {"debug", file(".yaml"), ""},
        {"debug", "plc type found for ''", ""},
        {"debug", file("NoExtension"), ""},
        {"debug", "plc type found for 'NoExtension'", ""},
        {"debug", file("a.b.yaml"), ""},
        {"debug", "plc type found for 'a.b'", ""},
        {"debug", file("b.yaml"), ""},
        {"debug", "plc type found for 'b'", ""},
    };
    // Comparing the complete log proves the read order, and also that no line about "sub.yaml" was
    // written.
    EXPECT_EQ(progress.Entries(), expected);
}

TEST(FolderScan, LaterFileWithTheSameKeyReplacesTheEarlier) {
    TempFolder folder;
    folder.Write("CODESYS.yaml", TypeFile("FromYaml"));
    folder.Write("CODESYS.yml", TypeFile("FromYml"));
#ifdef _WIN32
    // Names that differ only in case are one file there: the write would replace CODESYS.yaml.
    const std::size_t keys = 1;
#else
    folder.Write("codesys.yaml", TypeFile("LowerCase"));
    const std::size_t keys = 2;
#endif
    ProgressRecorder progress;
    PLCTypesHandler handler(folder.Path(), progress);
    ASSERT_TRUE(handler.Init());
    EXPECT_EQ(handler.Types().size(), keys);
    EXPECT_EQ(handler.GetPLCType("CODESYS", "FromYml")->Name, "FromYml");
    EXPECT_FALSE(handler.GetPLCType("CODESYS", "FromYaml"));
}

// The order is A, README, Z. The README text is valid YAML, a single plain text, so it gets past
// the parser and fails when the first key is looked up in it.
TEST(FolderScan, FirstBadFileStopsTheScanAndNamesTheFile) {
    TempFolder folder;
    folder.Write("A.yaml", "tasks:\n  - name: A\n");
    folder.Write("README.txt", "This folder holds one task layout per platform.\n");
    folder.Write("Z.yaml", "tasks:\n  - name: Z\n");
    ProgressRecorder progress;
    PLCDefinitionHandler handler(folder.Path(), progress);

    auto loaded = handler.Init();
    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.error().text,
              "'line 1: cannot read key 'general' from a value that is not a mapping' in file '" +
                  Normal(folder.Path() / "README.txt") + "'");
    // A was stored before the failure and stays. Z, though valid, is not loaded, because the scan
    // ends at README.txt.
    EXPECT_EQ(handler.Definitions().size(), 1u);
    EXPECT_EQ(handler.Definitions().count("A"), 1u);
    EXPECT_EQ(progress.OfKind("debug").back().text,
              "try read file '" + Normal(folder.Path() / "README.txt") + "'");
}

// The first case fails in the YAML parser, the second parses but holds text where an integer is
// needed. Both errors get the same file suffix.
TEST(FolderScan, SyntaxErrorAndWrongKindNameTheFile) {
    struct Case {
        const char* content;
        const char* expected_start;
    };
    const Case cases[] = {
        {"Modbus: {port: [\n", "'yaml-cpp: error at line "},
        {"Modbus:\n  port: five\n", "'line 2: cannot read 'five' as integer for key 'port'"},
    };
    for (const auto& c : cases) {
        TempFolder folder;
        const auto file = folder.Write("CODESYS.yaml", c.content);
        ProgressRecorder progress;
        PLCProtocolHandler handler(folder.Path(), progress);
        auto loaded = handler.Init();
        ASSERT_FALSE(loaded) << c.content;
        // Start and end are compared separately, since the middle of a syntax error is yaml-cpp's
        // own wording and position.
        EXPECT_TRUE(loaded.error().text.starts_with(c.expected_start)) << loaded.error().text;
        EXPECT_TRUE(loaded.error().text.ends_with("' in file '" + Normal(file) + "'")) << loaded.error().text;
        EXPECT_TRUE(handler.Protocols().empty());
    }
}

// A failed listing leaves the recorder empty: not even the line that names the folder is written.
TEST(FolderScan, MissingFolderGivesTheListingErrorAndLogsNothing) {
    TempFolder folder;
    const auto missing = folder.Path() / "absent";
    ProgressRecorder progress;
    PLCDefinitionHandler definitions(missing, progress);
    auto loaded = definitions.Init();
    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.error().text, "open " + missing.string() + ": no such file or directory");
    EXPECT_TRUE(progress.Entries().empty());

    // A file where the folder should be.
    const auto file = folder.Write("plain.yaml", "");
    PLCTypesHandler types(file, progress);
    auto not_folder = types.Init();
    ASSERT_FALSE(not_folder);
    EXPECT_EQ(not_folder.error().text, "open " + file.string() + ": not a directory");
}

TEST(Lookups, AreExactAndUseTheirOwnErrorTexts) {
    TempFolder folder;
    folder.Write("definitions/CODESYS.yaml", "tasks:\n  - name: T\n");
    // The second entry is appended to the text from TypeFile, so its indentation has to match the
    // list started there. The result is two types, both called S1.
    folder.Write("types/CODESYS.yaml", TypeFile("S1") + "  - name: S1\n    vendor: second\n");
    folder.Write("protocols/CODESYS.yaml", "Modbus:\n  port: 502\n");
    ProgressRecorder progress;
    PLCDefinitionHandler definitions(folder.Path() / "definitions", progress);
    PLCTypesHandler types(folder.Path() / "types", progress);
    PLCProtocolHandler protocols(folder.Path() / "protocols", progress);
    ASSERT_TRUE(definitions.Init());
    ASSERT_TRUE(types.Init());
    ASSERT_TRUE(protocols.Init());

    EXPECT_TRUE(definitions.GetDefinitionByPlatform("CODESYS"));
    // Definitions report a missing platform with the word "types" too, the same text as the types
    // handler gives.
    EXPECT_EQ(definitions.GetDefinitionByPlatform("codesys").error().text,
              "no types found for platform 'codesys'");

    EXPECT_EQ(types.GetTypesByPlatform("CODESYS")->PLCs.size(), 2u);
    EXPECT_EQ(types.GetTypesByPlatform("codesys").error().text, "no types found for platform 'codesys'");
    // The first of two entries with the same name.
    EXPECT_EQ(types.GetPLCType("CODESYS", "S1")->Vendor, "");
    // GetPLCType can fail in two ways: here the platform exists and the type does not, on the next
    // line the platform is already missing.
    EXPECT_EQ(types.GetPLCType("CODESYS", "s1").error().text, "type 's1' not found for platform 'CODESYS'");
    EXPECT_EQ(types.GetPLCType("TWINCAT", "S1").error().text, "no types found for platform 'TWINCAT'");

    EXPECT_EQ(protocols.GetProtocolsByPlatform("CODESYS")->Items.at("Modbus").Port, 502);
    EXPECT_EQ(protocols.GetProtocolsByPlatform("ORVEL").error().text,
              "no protocols found for platform 'ORVEL'");
}

// The types route answers the list encoded at load: it must be the records' own text, also for what loaded
// before a bad file.
TEST(Lookups, EncodedTypeListIsTheRecordsTextAndKeepsWhatLoadedBeforeABadFile) {
    TempFolder folder;
    // The name holds escaped quotes and a letter outside ASCII, so the encoded list has to escape
    // the first and leave the second as plain UTF-8.
    folder.Write("A.yaml", "plcs:\n  - name: \"Contröl \\\"S\\\"\"\n    vendor: V\n  - name: T\n");
    folder.Write("Z.yaml", "plcs: [unclosed");
    ProgressRecorder progress;
    PLCTypesHandler types(folder.Path(), progress);
    ASSERT_FALSE(types.Init());

    const auto plcs = types.GetPLCsJson("A");
    ASSERT_TRUE(plcs) << plcs.error().text;
    // ordered_json keeps the members in the order they were added; plain nlohmann::json would sort
    // them by key and the texts could differ.
    EXPECT_EQ(*plcs, nlohmann::ordered_json(types.GetTypesByPlatform("A")->PLCs).dump());
    EXPECT_NE(plcs->find(R"("name":"Contröl \"S\"")"), std::string_view::npos) << *plcs;
    EXPECT_NE(plcs->find(R"("solutionTemplate":null)"), std::string_view::npos) << *plcs;
    // "Z" failed to parse and "a" differs from "A" in letter case. Both must give the same error
    // as the lookup of the records.
    for (const char* missing : {"Z", "a"}) {
        EXPECT_EQ(types.GetPLCsJson(missing).error().text, types.GetTypesByPlatform(missing).error().text);
    }
}

TEST(Lookups, DefinitionCopyDoesNotReachTheCatalogue) {
    TempFolder folder;
    folder.Write("CODESYS.yaml", "tasks:\n  - name: T\n    programs: [{name: P}]\n");
    ProgressRecorder progress;
    PLCDefinitionHandler definitions(folder.Path(), progress);
    ASSERT_TRUE(definitions.Init());

    auto copy = definitions.GetDefinitionByPlatform("CODESYS");
    ASSERT_TRUE(copy);
    // Tasks and their programs are both held by pointer, so the copy has to be deep at both
    // levels. A copy of the vector alone would let these two renames through to the catalogue.
    copy->Tasks[0]->Name = "changed";
    copy->Tasks[0]->Programs[0]->Name = "changed";
    copy->Tasks.clear();
    const auto& stored = *definitions.Definitions().at("CODESYS").Tasks.at(0);
    EXPECT_EQ(stored.Name, "T");
    EXPECT_EQ(stored.Programs.at(0)->Name, "P");
}

// Three handlers cover the outcomes: no file, a file that parses but has a mapping where the list
// belongs, and a good file. After either failure GetPlatforms gives nothing, which callers can
// tell apart from a loaded list.
TEST(PlatformHandler, ReadsThePlatformFileOrKeepsTheListAbsent) {
    TempFolder folder;
    ProgressRecorder progress;
    const auto missing = folder.Path() / "platforms.yaml";
    PlatformHandler absent(missing, progress);
    auto failed = absent.Init();
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().text, "open " + missing.string() + ": no such file or directory");
    EXPECT_FALSE(absent.GetPlatforms());

    PlatformHandler broken(folder.Write("broken.yaml", "platforms: {name: x}\n"), progress);
    ASSERT_FALSE(broken.Init());
    EXPECT_FALSE(broken.GetPlatforms());

    PlatformHandler loaded(folder.Write("platforms.yaml", "platforms:\n  - name: CODESYS\n"), progress);
    ASSERT_TRUE(loaded.Init());
    ASSERT_TRUE(loaded.GetPlatforms());
    EXPECT_EQ(loaded.GetPlatforms()->Platforms.at(0).Name, "CODESYS");
}

}  // namespace
}  // namespace kodrun::catalogue
