/*
 * Checks which generator GeneratorHandler gives for a platform, what it sets up in it, and how a
 * generation is refused. The tests ask a handler for generators or project checks with the
 * fixture's PLCDefinition, whose platform they change as needed. What the handler and the library
 * steps leave behind is read from the GeneratorBase beneath the returned interface.
 * FakeIOMapBuilder stands in for the builders that supply remote IO libraries, and generations are
 * judged by their text, their error and the folders they leave.
 */
#include <filesystem>

#include <gtest/gtest.h>

#include "common/progress_recorder.hpp"
#include "target/generator_handler.hpp"
#include "target/generators_pending.hpp"
#include "target_fixture.hpp"
#include "temp_folder.hpp"

namespace kodrun::target {
namespace {

using catalogue::test_support::TempFolder;

// Only the library list matters here: the other methods succeed, do nothing or return nothing.
// `std::nullopt` stands for a builder without a list, which ends a generator's walk over the
// applications.
class FakeIOMapBuilder final : public iomap::IOMapBuilder {
  public:
    explicit FakeIOMapBuilder(std::optional<std::vector<catalogue::LibraryInfos>> libraries)
        : libraries_(std::move(libraries)) {}
    Result<void> GenerateIOMap(const std::string&, const std::string&, plcopen::PLCOpenXML&,
                               plcopen::GenerateType) override {
        return {};
    }
    std::vector<catalogue::PLCTask> GetTasks() const override { return {}; }
    std::optional<std::vector<catalogue::LibraryInfos>> Getlibraries() const override { return libraries_; }
    void SetIOConfigDir(std::string) override {}
    void SetProjectConfigDir(std::string) override {}
    void SetRIOLibsDir(std::string) override {}

  private:
    std::optional<std::vector<catalogue::LibraryInfos>> libraries_;
};

// Gives each library as one text, so that a whole list is compared at once and a failure shows all
// of it. An empty vendor leaves two blanks, as in `RioB 2.0  /rio/RioB`. An unset list looks like
// an empty one here, so a test for an unset list has to ask the optional itself.
std::vector<std::string> Libraries(const GeneratorBase& generator) {
    std::vector<std::string> out;
    for (const auto& l : generator.LibraryInfos.value_or(std::vector<catalogue::LibraryInfos>{})) {
        out.push_back(l.Name + " " + l.Version + " " + l.Vendor + " " + l.SourcePath);
    }
    return out;
}

TEST(GeneratorHandler, ChoosesByPlatformInAnyCase) {
    ProgressRecorder progress;
    GeneratorHandler handler("/proj", progress);
    handler.SetGeneratorUrl(":9020");
    struct Case {
        std::string platform;
        std::string error;  // empty: a generator of that kind
        std::string template_dir;
    };
    const Case cases[] = {
        {"codesys", "", "t/codesys"},
        {"CODESYS", "", "t/codesys"},
        {"Beckhoff", "", "t/twincat"},
        {"TwinCAT", "", "t/twincat"},
        {"logicals", "", "t/logicals"},
        {"Orvel", "", "t/orvel"},
        {"Siemens", "platform 'Siemens' not implemented", ""},
    };
    for (const Case& c : cases) {
        catalogue::PLCDefinition definition = fixture::Definition();
        definition.General.Platform = c.platform;
        auto generator = handler.GetTargetSystem("Plant", definition);
        if (!c.error.empty()) {
            ASSERT_FALSE(generator) << c.platform;
            EXPECT_EQ(generator.error().text, c.error);
            continue;
        }
        ASSERT_TRUE(generator) << c.platform;
        auto& base = dynamic_cast<GeneratorBase&>(**generator);
        // The generator adds its own folder to the given one, `t` becoming `t/codesys` or
        // `t/twincat`, and this is how the test sees which kind it got.
        base.SetTemplateDir("t");
        EXPECT_EQ(base.TemplateDir, c.template_dir) << c.platform;
        EXPECT_EQ(base.GetProjectDir(), "/proj");
        EXPECT_EQ(base.GeneratorUrl, ":9020");
        EXPECT_EQ(base.ProjectName, "Plant");
    }
}

// Where CODESYS starts through the command interpreter, a project whose name it would act on is refused
// before the generation writes anything; elsewhere it runs without one and every such name is fine.
TEST(GeneratorHandler, RefusesProjectNamesTheCommandInterpreterWouldActOn) {
    ProgressRecorder progress;
    GeneratorHandler handler("C:/PLC Projekte", progress);
    catalogue::PLCDefinition codesys = fixture::Definition();
    catalogue::PLCDefinition orvel = fixture::Definition();
    orvel.General.Platform = "ORVEL";
    for (const char* name : {"A&B", "A|B", "A<B", "A>B", "A^B", "A%PATH%", "A\"B", "A!B"}) {
        auto checked = handler.CheckProject(name, codesys);
#ifdef _WIN32
        ASSERT_FALSE(checked) << name;
        EXPECT_NE(checked.error().text.find(name), std::string::npos) << checked.error().text;
        EXPECT_NE(checked.error().text.find("command interpreter"), std::string::npos)
            << checked.error().text;
#else
        EXPECT_TRUE(checked) << name;
#endif
        // The same name is fine for this platform on Windows too, so the check has to look at the
        // definition and not at the system alone.
        EXPECT_TRUE(handler.CheckProject(name, orvel)) << name;
    }
    // Umlauts and a blank in the name are accepted on Windows as well.
    EXPECT_TRUE(handler.CheckProject("Kl\u00e4ranlage S\u00fcd", codesys));
}

TEST(Generators, MainLibraryVersionIsCleanedForCodesysOnlyAndRemoteIOLibrariesFollowPerApplication) {
    ProgressRecorder progress;
    GeneratorHandler handler("/proj", progress);
    // AppB (listed first) has two libraries, AppA shares one; AppC has no builder.
    iomap::IOMapBuilderList builders = {
        {"AppB",
         std::make_shared<FakeIOMapBuilder>(std::vector<catalogue::LibraryInfos>{
             {"RioA", "v1.2.3b", "Rio Maker", "RioA/codesys/lib_v1.2.3b"}, {"RioB", "2.0", "", "RioB"}})},
        {"AppA", std::make_shared<FakeIOMapBuilder>(std::vector<catalogue::LibraryInfos>{
                     {"RioA", "v1.2.3b", "Rio Maker", "RioA/codesys/lib_v1.2.3b"}})},
    };
    catalogue::PLCDefinition definition = fixture::Definition();
    // Put first, so that the test shows that an application without a builder is skipped and does
    // not end the walk.
    definition.General.Applications.insert(definition.General.Applications.begin(), {"AppC", ""});
    for (const std::string platform : {"CODESYS", "LOGICALS"}) {
        definition.General.Platform = platform;
        auto generator = handler.GetTargetSystem("Plant", definition);
        ASSERT_TRUE(generator);
        (*generator)->AddMainLibraryInformation(definition.General, "/libs/codesys/lib_V3.5.19-beta");
        (*generator)->AddRIOLibrariesInformation(definition, builders, "/rio");
        // The main library's `V3.5.19-beta` becomes `3.5.19` for CODESYS alone, while the remote
        // IO version `v1.2.3b` becomes `1.2.3` on both platforms. Source paths keep their
        // spelling, and RioA appears twice because the libraries of two applications are not
        // merged.
        const std::string main_version = platform == "CODESYS" ? "3.5.19" : "V3.5.19-beta";
        const std::vector<std::string> expected = {
            "NorvikLib " + main_version + " Maker /libs/codesys/lib_V3.5.19-beta",
            "RioA 1.2.3 Rio Maker /rio/RioA/codesys/lib_v1.2.3b",
            "RioB 2.0  /rio/RioB",
            "RioA 1.2.3 Rio Maker /rio/RioA/codesys/lib_v1.2.3b",
        };
        EXPECT_EQ(Libraries(dynamic_cast<GeneratorBase&>(**generator)), expected) << platform;
    }

    // A builder without any list ends the walk: the applications after it add nothing.
    builders["AppB"] = std::make_shared<FakeIOMapBuilder>(std::nullopt);
    // A new generator without the main library, so that the list can stay unset. AppB stops the
    // walk although AppA after it has a library.
    auto generator = handler.GetTargetSystem("Plant", definition);
    ASSERT_TRUE(generator);
    (*generator)->AddRIOLibrariesInformation(definition, builders, "/rio");
    EXPECT_FALSE(dynamic_cast<GeneratorBase&>(**generator).LibraryInfos);
}

TEST(Generators, PlatformsWithoutAutomationReportNotImplemented) {
    ProgressRecorder progress;
    GeneratorHandler handler("/proj", progress);
    const std::pair<std::string, std::string> cases[] = {
        {"LOGICALS", "Generate Logicals not implemented"},
        {"Orvel", "Generate Orvel not implemented"},
        {"beckhoff", "Generate Twincat not implemented"},
    };
    for (const auto& [platform, error] : cases) {
        catalogue::PLCDefinition definition = fixture::Definition();
        definition.General.Platform = platform;
        auto generator = handler.GetTargetSystem("Plant", definition);
        ASSERT_TRUE(generator);
        auto generated = (*generator)->Generate(definition, fixture::Plc());
        // The text repeats the platform as the definition spells it, `beckhoff`, while the error
        // names the generator that was chosen, Twincat. Text and error come back together.
        EXPECT_EQ(generated.Text, "Generate type: 'DemoControl S' on platform: '" + platform + "'");
        ASSERT_TRUE(generated.Error);
        EXPECT_EQ(generated.Error->text, error);
    }
}

TEST(GeneratorCodesys, RefusesAnIncompletePLCTypeAtItsStep) {
    struct Case {
        std::string name;
        catalogue::PLC plc;
        std::string error;
        bool with_text;
        bool folder_made;
    };
    catalogue::PLC no_path = fixture::Plc();
    no_path.CodesysPath.reset();
    catalogue::PLC missing = fixture::Plc();
    missing.CodesysPath = "/nonexistent/CODESYS.exe";
    // The program path stays as in the fixture and must name an existing file, or this case would
    // already end with `codesys not found`.
    catalogue::PLC no_profile = fixture::Plc();
    no_profile.CodesysProfile.reset();
    // The path and the program are checked before anything is made, so those cases give no text
    // and no folder. The profile is checked after the project folder exists and the text is put
    // together.
    const Case cases[] = {
        {"no path", no_path, "invalid CodesysPath in plc profile 'DemoControl S' of CODESYS", false, false},
        {"missing program", missing, "codesys not found: '/nonexistent/CODESYS.exe'", false, false},
        {"no profile", no_profile, "invalid CodesysProfile in plc profile 'DemoControl S' of CODESYS", true,
         true},
    };
    for (const Case& c : cases) {
        // A root of its own for each case: a folder left by another one would falsify the check
        // for `Plant`.
        TempFolder root;
        ProgressRecorder progress;
        GeneratorHandler handler(root.Path().string(), progress);
        handler.SetGeneratorUrl(":9020");
        auto generator = handler.GetTargetSystem("Plant", fixture::Definition());
        ASSERT_TRUE(generator);
        auto generated = (*generator)->Generate(fixture::Definition(), c.plc);
        ASSERT_TRUE(generated.Error) << c.name;
        EXPECT_EQ(generated.Error->text, c.error) << c.name;
        // The task count is that of the task list, not of the lists per application.
        EXPECT_EQ(
            generated.Text,
            c.with_text ? "Generate type: 'DemoControl S' on platform: 'CODESYS', tasks count: '3'" : "")
            << c.name;
        EXPECT_EQ(std::filesystem::is_directory(root.Path() / "Plant"), c.folder_made) << c.name;
        EXPECT_TRUE(progress.OfKind("state").empty()) << c.name;
    }
}

}  // namespace
}  // namespace kodrun::target
