// Loading the library catalogue folder: versions, declaration files, rejected files and folder names.
#include <array>

#include <gtest/gtest.h>

#include "catalogue/plc_lib_handler.hpp"
#include "common/progress_recorder.hpp"
#include "common/utf8_path.hpp"
#include "temp_folder.hpp"

namespace kodrun::catalogue {
namespace {

using test_support::TempFolder;

// Builds small catalogue folders on disk and loads them through PLCLibsHandler. A test writes
// files as gen/gen_<version>/<type>.yaml below a temporary root, creates a handler for that root
// with a progress recorder, and calls GetPLCLibGenVersions for the version names or InitGen for
// the whole catalogue. The result is grouped by version and then by file name, which Keys flattens
// into texts that are easy to compare. Broken files must fail the whole load with an error naming
// the file. The last test checks only how folder names and namespaces are put together and needs
// no files.
const char* kMotor = R"(general:
  name: Motor
  type: FB_Motor
inputs:
  - name: Cmd_On
    type: {baseType: BOOL}
)";

// Only the library name is filled in; InitGen passes it on to each loaded type, which is where
// Keys reads it back.
PLCGeneral WithLibrary(const std::string& name) {
    PLCGeneral general;
    general.LibraryName = name;
    return general;
}

std::vector<std::string> Keys(const PLCLibs& libs) {
    std::vector<std::string> keys;
    for (const auto& [version, types] : libs.Versions) {
        // A version without types would otherwise leave no trace in the list, so it appears as
        // "3.0.0/-".
        if (types.empty()) keys.push_back(version + "/-");
        for (const auto& [type, lib] : types) keys.push_back(version + "/" + type + "/" + lib.LibraryName);
    }
    return keys;
}

// Versions come out sorted, although 2.1.0 is written first. A type is filed under its file name
// without the extension, not under the type inside the file: Motor.yaml declares FB_Motor and is
// found as Motor.
TEST(PLCLibsHandler, LoadsEveryVersionFolderAndEveryFileInIt) {
    TempFolder root;
    root.Write("gen/gen_2.1.0/Motor.yaml", kMotor);
    root.Write("gen/gen_2.1.0/Valve.yaml", "general: {type: FB_Valve}\n");
    // Neither a sub-folder of a version nor a plain file of the root is read.
    root.Write("gen/gen_2.1.0/old/Broken.yaml", "general: [");
    root.Write("gen/notes.txt", "not a version");
    // An empty file is a valid declaration: it still yields the type Pump.
    root.Write("gen/gen_1.0.5/Pump.yaml", "");
    // A version folder without files stays in the catalogue with no types.
    std::filesystem::create_directories(root.Path() / "gen" / "gen_3.0.0");

    ProgressRecorder progress;
    PLCLibsHandler handler(root.Path().string(), progress);
    auto versions = handler.GetPLCLibGenVersions();
    ASSERT_TRUE(versions) << versions.error().text;
    EXPECT_EQ(*versions, (std::vector<std::string>{"1.0.5", "2.1.0", "3.0.0"}));

    auto libs = handler.InitGen(WithLibrary("NorvikLib"));
    ASSERT_TRUE(libs) << libs.error().text;
    EXPECT_EQ(Keys(*libs), (std::vector<std::string>{"1.0.5/Pump/NorvikLib", "2.1.0/Motor/NorvikLib",
                                                     "2.1.0/Valve/NorvikLib", "3.0.0/-"}));
    const PLCLib* motor = libs->Find("2.1.0", "Motor");
    ASSERT_NE(motor, nullptr);
    EXPECT_EQ(motor->General.Type, "FB_Motor");
    ASSERT_EQ(motor->VarIn.size(), 1u);
    EXPECT_EQ(motor->VarIn[0].Type->BaseType, "BOOL");

    // The expected log text must match to the character. The folder is joined with plain slashes
    // and the file name through the path type, which uses a backslash on Windows.
    const std::string version_dir = root.Path().string() + "/gen/gen_2.1.0";
    const auto debug = progress.OfKind("debug");
    // Looks for one message with exactly this text; other messages and their order do not matter.
    const auto logged = [&](const std::string& text) {
        return std::find_if(debug.begin(), debug.end(), [&](const auto& e) { return e.text == text; }) !=
               debug.end();
    };
    EXPECT_TRUE(logged("try read gen files for version '2.1.0' dir '" + root.Path().string() + "'"));
    EXPECT_TRUE(logged("try read file '" + Utf8Of(PathFromUtf8(version_dir) / "Motor.yaml") + "'"));
    EXPECT_TRUE(logged("plc gen file found for 'Motor'"));
}

// Every folder of the root is a version, named without its first "gen_"; one whose "gen_" folder does
// not exist cannot be listed and stops the load.
TEST(PLCLibsHandler, FolderWithoutGenPrefixIsAVersionWhoseFolderCannotBeListed) {
    TempFolder root;
    root.Write("gen/gen_1.0.0/Pump.yaml", kMotor);
    // Taking the first "gen_" out of test_gen_4 leaves test_4, and putting the prefix in front
    // again gives gen_test_4, a folder that does not exist.
    std::filesystem::create_directories(root.Path() / "gen" / "test_gen_4");
    ProgressRecorder progress;
    PLCLibsHandler handler(root.Path().string(), progress);
    // Listing the versions still succeeds, because it only derives names; the missing folder is
    // noticed when InitGen tries to read it.
    EXPECT_EQ(handler.GetPLCLibGenVersions().value(), (std::vector<std::string>{"1.0.0", "test_4"}));
    auto libs = handler.InitGen(WithLibrary("L"));
    ASSERT_FALSE(libs);
    EXPECT_NE(libs.error().text.find("gen/gen_test_4"), std::string::npos) << libs.error().text;
}

TEST(PLCLibsHandler, EmptyRootGivesEmptyCatalogueAndMissingRootGivesListingError) {
    TempFolder root;
    // An existing but empty gen folder is a valid catalogue without versions. Only a gen folder
    // that cannot be listed is an error.
    std::filesystem::create_directories(root.Path() / "gen");
    ProgressRecorder progress;
    auto empty = PLCLibsHandler(root.Path().string(), progress).InitGen(WithLibrary("L"));
    ASSERT_TRUE(empty) << empty.error().text;
    EXPECT_TRUE(empty->Versions.empty());

    PLCLibsHandler missing((root.Path() / "nowhere").string(), progress);
    auto versions = missing.GetPLCLibGenVersions();
    ASSERT_FALSE(versions);
    EXPECT_NE(versions.error().text.find("nowhere/gen"), std::string::npos) << versions.error().text;
    EXPECT_FALSE(missing.InitGen(WithLibrary("L")));
}

// Every bad file stops the whole load with an error that names the file, and the item where it is one.
TEST(PLCLibsHandler, RejectsMalformedDeclarationsNamingFileAndItem) {
    // The mentions are parts the error must contain besides the file. The first row has none, so
    // the wording of its parse error is left open.
    struct Case {
        const char* name;
        const char* content;
        std::vector<std::string> mentions;
    };
    const std::vector<Case> cases = {
        {"unparsable", "inputs: [", {}},
        {"item without type",
         "inputs:\n  - name: Ok\n    type: {baseType: INT}\n  - name: Cmd_On\n",
         {"line 4", "item 'Cmd_On' has no 'type'"}},
        {"member without type",
         "outputs:\n  - name: Limits\n    type:\n      variables:\n        - name: Hi\n          type: "
         "{baseType: "
         "REAL}\n        - name: Lo\n          ignore: true\n",
         {"line 7", "member 'Lo' of item 'Limits' has no 'type'"}},
        {"member without type in nested list",
         "temps:\n  - name: S\n    type:\n      variables:\n        - name: Inner\n          type:\n         "
         "   "
         "variables:\n              - name: Deep\n",
         {"item 'Deep' has no 'type'"}},
        {"isInstance not a boolean",
         "inputs:\n  - name: A\n    type: {baseType: INT}\n    parameters:\n      - {PAR_DATA: B, "
         "isInstance: maybe}\n",
         {"isInstance"}},
        {"parameter entry that is a list",
         "inputs:\n  - name: A\n    type: {baseType: INT}\n    parameters:\n      - [PAR_IN]\n",
         {"a parameter of item 'A' must be a text or a mapping"}},
        {"PAR_DATA naming no point",
         "inputs:\n  - name: A\n    type: {baseType: INT}\n    parameters:\n      - "
         "{PAR_DATA: [x]}\n",
         {"PAR_DATA"}},
        {"platform not a list",
         "inputs:\n  - name: A\n    type: {baseType: INT}\n    platform: CODESYS\n",
         {"platform"}},
        {"array size not a number",
         "inputs:\n  - name: A\n    type: {baseType: INT, array: {size: many}}\n",
         {"size"}},
        {"item that is not a mapping", "inputs:\n  - Cmd_On\n", {"library item"}},
    };
    for (const auto& c : cases) {
        TempFolder root;
        // A valid file lies beside the broken one, so the failure shows that the load does not
        // return a partial catalogue.
        root.Write("gen/gen_1.0.0/Good.yaml", kMotor);
        const auto file = root.Write("gen/gen_1.0.0/Pump.yaml", c.content);
        ProgressRecorder progress;
        auto libs = PLCLibsHandler(root.Path().string(), progress).InitGen(WithLibrary("L"));
        ASSERT_FALSE(libs) << c.name;
        const std::string& text = libs.error().text;
        // The message opens with a quoted part, followed by "in file" and the quoted path that the
        // next check looks for.
        EXPECT_EQ(text.front(), '\'') << c.name << ": " << text;
        EXPECT_NE(
            text.find(
                "' in file '" +
                (std::filesystem::path(root.Path().string() + "/gen/gen_1.0.0") / "Pump.yaml").string() +
                "'"),
            std::string::npos)
            << c.name << ": " << text;
        for (const auto& mention : c.mentions)
            EXPECT_NE(text.find(mention), std::string::npos) << c.name << ": " << text;
    }
}

TEST(PLCLibsHandler, IgnoredItemsNeedNoType) {
    TempFolder root;
    root.Write("gen/gen_1.0.0/Pump.yaml", "inputs:\n  - name: Spare\n    ignore: true\n");
    ProgressRecorder progress;
    auto libs = PLCLibsHandler(root.Path().string(), progress).InitGen(WithLibrary("L"));
    ASSERT_TRUE(libs) << libs.error().text;
    // The ignored item is kept in the list with an empty Type, so code that walks VarIn must test
    // Type before using it.
    EXPECT_FALSE(libs->Find("1.0.0", "Pump")->VarIn.at(0).Type);
}

TEST(PLCLibsHandler, FolderAndNamespaceNames) {
    ProgressRecorder progress;
    // No such folder is created here: these names are put together from the texts alone, without
    // looking at the disk.
    PLCLibsHandler handler("/opt/libs", progress);
    EXPECT_EQ(handler.GetBaseGenDir(), "/opt/libs/gen");
    EXPECT_EQ(handler.GetLibGenDir("1.0.5"), "/opt/libs/gen/gen_1.0.5");
    // The platform becomes a folder name in lower case, so CODESYS gives codesys.
    EXPECT_EQ(handler.GetLibDir("CODESYS", "1.0.5"), "/opt/libs/codesys/lib_1.0.5");
    EXPECT_EQ(PLCLibsHandler::ToGenVersion("2.0"), "gen_2.0");
    EXPECT_EQ(PLCLibsHandler::ToLibVersion("2.0"), "lib_2.0");

    // Name and version are joined by an underscore and the dots of the version become underscores:
    // 1.0.5 turns into 1_0_5. An underscore already in the version stays.
    const std::vector<std::array<const char*, 3>> namespaces = {
        {"NorvikLib", "1.0.5", "NorvikLib_1_0_5"},
        {"NorvikLib", "10.2", "NorvikLib_10_2"},
        // Versions without dots are appended as they are.
        {"NorvikLib", "2", "NorvikLib_2"},
        {"NorvikLib", "beta_1", "NorvikLib_beta_1"},
        {"NorvikLib", "", "NorvikLib_"},
    };
    for (const auto& [name, version, expected] : namespaces) {
        EXPECT_EQ(PLCLibsHandler::GetLibNamespace(name, version), expected) << version;
    }
}

}  // namespace
}  // namespace kodrun::catalogue
