#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/file_io.hpp"
#include "common/progress_recorder.hpp"
#include "service/plcopen_documents.hpp"
#include "temp_folder.hpp"

namespace kodrun::service {
namespace {

using catalogue::test_support::TempFolder;

const std::filesystem::path kSource = KODRUN_SOURCE_DIR;

// One task with one program per application, one plant object and its program per application, the
// demo's IO mapping document for PLC1, in reproducible mode at a fixed time.
class Documents {
  public:
    explicit Documents(const std::vector<std::string>& applications) {
        definition_.General.Name = "PLC1";
        definition_.General.Platform = "CODESYS";
        definition_.General.LibraryVendor = "Norvik Automation";
        for (const std::string& name : applications) {
            definition_.General.Applications.push_back(catalogue::Application{name, ""});
            auto task = std::make_shared<catalogue::PLCTask>();
            task->Name = "Main";
            task->Cycle = "100ms";
            task->Priority = 1;
            auto program = std::make_shared<catalogue::PLCProgram>();
            program->Name = "Prog1";
            task->Programs.push_back(program);
            definition_.PLCTaskLists[name] = {task};

            auto object = std::make_shared<dms::DMSObject>();
            object->PLCName = name;
            object->Path = name + ":Heating:Pump1";
            object->Name = "Pump";
            object->Namespace = "NorvikLib";
            object->Version = "1.0.5";
            object->Type = "FB_Pump";
            object->Program = "Prog1";
            objects_.Append(object);

            stcode::STCode code;
            code.Name = "Prog1";
            code.Type = "PROGRAM";
            code.Code = "fb_Heating_Pump1();";
            programs_[name].push_back(code);
        }
        std::filesystem::create_directories(CfgDir());
        std::filesystem::copy_file(kSource / "demo" / "iomapping" / "PLC1_IOMapping.yaml",
                                   CfgDir() / "PLC1_IOMapping.yaml");
        // An earlier whole-PLC document that no longer decodes: its warning is a row of the first document.
        std::ofstream(CfgDir() / "PLCOpenXMLImportPLC.xml") << "<project";
    }

    std::filesystem::path CfgDir() const { return folder_.Path() / "Plant" / "cfg"; }

    tl::expected<iomap::IOMapBuilderList, DocumentFailure> Generate(unsigned workers,
                                                                    const CancelCheck& cancelled) {
        const stcode::GenerationInputs inputs{
            .Definition = definition_,
            .LibraryName = "NorvikLib",
            .LibraryNamespace = "NorvikLib_1_0_5",
            .LibraryVersions = {"1.0.5"},
            .ProjectName = "Plant",
            .ProjectDir = folder_.Path().string(),
            .LibsGenDir = "",
            .TemplateDir = "",
            .IOMapConfigDir = (kSource / "cfg" / "KodrunX" / "IOMapBuilder").string(),
            .RIOLibsDir = (kSource / "cfg" / "KodrunX" / "RIOLibs").string(),
            .ProtocolHandler = protocols_,
            .Reporter = reporter_,
            .Reproducible = true,
            .Time = WrittenTime{TimePoint(std::chrono::seconds(1720771794)), true},
        };
        // Put in place as the pipeline does once every document is staged.
        StagedFiles files;
        auto documents = BuildPLCOpenXMLDocuments(inputs, programs_, plc_, objects_, cancelled, workers);
        if (!documents) return tl::unexpected(documents.error());
        if (auto staged = StagePLCOpenXMLDocuments(*documents, cancelled, files); !staged)
            return tl::unexpected(staged.error());
        if (auto committed = files.Commit(); !committed)
            return tl::unexpected(DocumentFailure{"Commit", committed.error()});
        changes_ = stcode::ChangeList();
        changes_.Add(std::move(documents->Changes));
        return std::move(documents->Builders);
    }

    // Every file of the "cfg" folder with its bytes.
    std::map<std::string, std::string> Files() const {
        std::map<std::string, std::string> files;
        for (const auto& entry : std::filesystem::directory_iterator(CfgDir())) {
            files[entry.path().filename().string()] = ReadTextFile(entry.path()).value();
        }
        return files;
    }

    TempFolder folder_;
    ProgressRecorder reporter_;
    stcode::ChangeList changes_;
    catalogue::PLCDefinition definition_;
    catalogue::PLC plc_;
    dms::DMSObjects objects_;
    stcode::STCodeList programs_;
    catalogue::PLCProtocolHandler protocols_{folder_.Path() / "protocols", reporter_};
};

std::optional<Error> NotCancelled() {
    return std::nullopt;
}

TEST(PLCOpenXMLDocuments, TwoAtATimeWriteTheBytesAndReportTheRowsOfTheSerialRun) {
    // PLC2 has no IO mapping document, which each document logs. An application "PLC" or "App" writes
    // the same file as the whole-PLC or the applications document, where the last one written must win
    // as in the serial run (and the whole-PLC document is compared with the earlier file, not with it).
    const std::vector<std::vector<std::string>> cases = {
        {"PLC1"}, {"PLC1", "PLC2"}, {"PLC1", "App"}, {"PLC1", "PLC"}};
    for (const std::vector<std::string>& applications : cases) {
        SCOPED_TRACE(::testing::PrintToString(applications));
        Documents serial(applications);
        Documents parallel(applications);
        auto serial_builders = serial.Generate(1, NotCancelled);
        auto parallel_builders = parallel.Generate(2, NotCancelled);
        ASSERT_TRUE(serial_builders) << serial_builders.error().Label << ": "
                                     << serial_builders.error().Failure.text;
        ASSERT_TRUE(parallel_builders) << parallel_builders.error().Failure.text;

        EXPECT_EQ(parallel.Files(), serial.Files());
        EXPECT_EQ(parallel.reporter_.Entries(), serial.reporter_.Entries());
        EXPECT_EQ(parallel.changes_.ToJson(), serial.changes_.ToJson());
        ASSERT_EQ(parallel_builders->size(), serial_builders->size());
        for (const auto& [application, builder] : *serial_builders) {
            ASSERT_TRUE(parallel_builders->contains(application)) << application;
            EXPECT_EQ(parallel_builders->at(application)->GetTasks().size(), builder->GetTasks().size());
        }

        const auto files = parallel.Files();
        EXPECT_NE(files.at("PLCOpenXMLImportPLC1.xml").find("NorvikIOCoupler"), std::string::npos);
        // The one-application document of "App" or "PLC" (which has no resources), written after the
        // document of the same name (which has one per application).
        for (const char* shared : {"App", "PLC"}) {
            if (applications.back() != shared) continue;
            EXPECT_EQ(files.at("PLCOpenXMLImport" + std::string(shared) + ".xml").find("<resource "),
                      std::string::npos);
        }
        if (applications.back() != "PLC2") continue;
        // The rows of the serial run, document by document: PLC2's missing IO mapping once per kind and
        // the earlier whole-PLC document that does not decode.
        std::vector<std::string> rows;
        for (const auto& entry : parallel.reporter_.Entries()) {
            if (entry.text.starts_with("no io mapping")) rows.push_back(entry.text);
            if (entry.kind != "warning") continue;
            const auto named = entry.detail.find("(document '");
            rows.push_back(named == std::string::npos ? entry.text : entry.detail.substr(named + 11));
        }
        const std::vector<std::string> expected = {
            "no io mapping file found for 'PLC2' PLC",
            "Changes",
            "no io mapping file found for 'PLC2' Application",
            "no io mapping file found for 'PLC2' Files",
        };
        EXPECT_EQ(rows, expected);
    }
}

TEST(PLCOpenXMLDocuments, AFailureOrACancelIsTheFirstDocumentsAndWritesNothing) {
    struct Case {
        const char* name;
        bool cancelled;
        std::string error;
    };
    const Case cases[] = {
        {"cancelled", true, "the service is shutting down"},
        {"programs of an application missing", false,
         "plc name 'PLC1' not found for function AddProgram in PLCOpenXML"},
    };
    for (const Case& c : cases) {
        for (unsigned workers : {1u, 2u}) {
            SCOPED_TRACE(std::string(c.name) + ", workers " + std::to_string(workers));
            Documents documents({"PLC1"});
            if (!c.cancelled) documents.programs_.clear();
            const auto before = documents.Files();
            auto generated = documents.Generate(workers, [&c]() -> std::optional<Error> {
                if (c.cancelled) return Error{"the service is shutting down"};
                return std::nullopt;
            });
            ASSERT_FALSE(generated);
            EXPECT_EQ(generated.error().Label, "GeneratePLCOpenXMLPLC");
            EXPECT_EQ(generated.error().Failure.text, c.error);
            EXPECT_EQ(documents.Files(), before);
        }
    }
}

}  // namespace
}  // namespace kodrun::service
