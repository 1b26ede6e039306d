#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>

#include "assembler_fixture.hpp"
#include "common/file_io.hpp"
#include "plcopen/vendor_data.hpp"
#include "plcopen/xml_generation.hpp"
#include "temp_folder.hpp"

namespace kodrun::plcopen {
namespace {

using catalogue::test_support::TempFolder;
namespace fx = assembler_fixture;

TEST(GetTargetSystem, ChoosesTheAssemblerByPlatformInAnyCase) {
    ProgressRecorder progress;
    for (const char* platform : {"CODESYS", "codesys", "Logicals"}) {
        auto builder = GetTargetSystem(platform, GenerateTypePLC, progress);
        ASSERT_TRUE(builder) << platform;
        const bool logicals = dynamic_cast<PLCOpenXMLLogicals*>(builder->get()) != nullptr;
        // This comparison is case-sensitive, so a differently spelled "logicals" added to the list
        // would need its own expected value.
        EXPECT_EQ(logicals, std::string(platform) == "Logicals") << platform;
    }
    auto unknown = GetTargetSystem("Twincat", GenerateTypePLC, progress);
    ASSERT_FALSE(unknown);
    // The message repeats the platform exactly as it was given, not in a normalised case.
    EXPECT_EQ(unknown.error().text, "platform 'Twincat' not implemented");
}

TEST(LibraryList, PlaceholderFirstThenOneReferencePerVersion) {
    // The second version has a "V" prefix and a suffix on purpose, because name and namespace
    // treat them differently.
    const input::Libraries libraries = LibraryList("L", {"1.2.0", "V1.3.0-beta"}, "X");
    ASSERT_EQ(libraries.size(), 3u);
    EXPECT_EQ(libraries[0].Name, "#IoStandard");
    EXPECT_EQ(libraries[0].Namespace, "IoStandard");
    EXPECT_EQ(libraries[0].DefaultResolution, "IoStandard, 3.5.17.0 (System)");
    struct Expected {
        std::string name;
        std::string space;
    };
    // For "V1.3.0-beta" the name keeps only the number, 1.3.0, while the namespace keeps the
    // prefix and the suffix and only turns dots into underscores: L_V1_3_0-beta.
    const Expected expected[] = {{"L, 1.2.0 (X)", "L_1_2_0"}, {"L, 1.3.0 (X)", "L_V1_3_0-beta"}};
    for (size_t i = 0; i < 2; ++i) {
        // Index 0 is the placeholder, so the reference for version i sits at i + 1.
        const input::Library& library = libraries[i + 1];
        EXPECT_EQ(library.Name, expected[i].name);
        EXPECT_EQ(library.Namespace, expected[i].space);
        EXPECT_EQ(library.DefaultResolution, "");
        EXPECT_EQ(library.ResolverGuid, "");
    }
    // The flags are the same for the placeholder and for the versioned references.
    for (const input::Library& library : libraries) {
        EXPECT_TRUE(library.SystemLibrary && library.LinkAllContent);
        EXPECT_FALSE(library.HideWhenReferencedAsDependency || library.PublishSymbolsInContainer);
    }
}

class Driver : public fx::FixedTime {
  protected:
    void SetUp() override {
        fx::FixedTime::SetUp();
        definition_ = fx::MakeDefinition();
        definition_.General.Platform = "CODESYS";
        for (const std::string& name : fx::kApplications) {
            catalogue::Application application;
            application.Name = name;
            definition_.General.Applications.push_back(application);
        }
        inputs_.emplace(stcode::GenerationInputs{
            .Definition = definition_,
            .LibraryName = "NorvikLib",
            .LibraryNamespace = "NorvikLib_1_0_5",
            .LibraryVersions = {"1.0.5"},
            .ProjectName = "Plant",
            .ProjectDir = folder_.Path().string(),
            .LibsGenDir = "",
            .TemplateDir = "",
            .IOMapConfigDir = "",
            .RIOLibsDir = "",
            .ProtocolHandler = protocols_,
            .Reporter = server_,
        });
        std::filesystem::create_directories(CfgDir());
    }

    std::filesystem::path CfgDir() const { return folder_.Path() / "Plant" / "cfg"; }

    // Returns the entry names as a set, so that comparisons do not depend on the order in which
    // the file system lists them. A stray subfolder would show up here too.
    std::set<std::string> Written() const {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(CfgDir())) {
            names.insert(entry.path().filename().string());
        }
        return names;
    }

    Result<void> Generate(const std::string& file_name, GenerateType kind) {
        DefaultLibraryVendor(definition_);
        return Generate(file_name, kind, {});
    }

    // The documents staged and, when all went well, put in place as the pipeline does.
    Result<void> Generate(const std::string& file_name, GenerateType kind,
                          const DocumentCompletion& complete) {
        StagedFiles files;
        auto generated = GeneratePLCOpenXML(*inputs_, code_list_, file_name, fx::MakePLC(), objects_, kind,
                                            files, {}, complete);
        if (!generated) return fail(generated.error());
        return files.Commit();
    }

    TempFolder folder_;
    catalogue::PLCDefinition definition_;
    dms::DMSObjects objects_ = fx::MakeObjects({{"A1", "Boiler", "Boiler_1"}, {"A2", "Pump", "Pump_1"}});
    catalogue::PLCProtocolHandler protocols_{folder_.Path() / "protocols", server_};
    stcode::STCodeList code_list_ = fx::MakeCodeList();
    std::optional<stcode::GenerationInputs> inputs_;
};

TEST_F(Driver, WholeAndApplicationDocumentsAreOneFileAndPlainFilesOnePerApplication) {
    struct Case {
        std::string file_name;
        GenerateType kind;
        std::set<std::string> written;
    };
    // For the first two kinds the file name is used as it is. For plain files the application name
    // is appended, so "PLCOpenXMLImport" becomes PLCOpenXMLImportA1.xml and
    // PLCOpenXMLImportA2.xml.
    const Case cases[] = {
        {"PLCOpenXMLImportPLC", GenerateTypePLC, {"PLCOpenXMLImportPLC.xml"}},
        {"PLCOpenXMLImportApp", GenerateTypeApp, {"PLCOpenXMLImportApp.xml"}},
        {"PLCOpenXMLImport", GenerateTypeFiles, {"PLCOpenXMLImportA1.xml", "PLCOpenXMLImportA2.xml"}},
    };
    for (const Case& c : cases) {
        // Without emptying the folder, the files of the previous case would count as written by
        // this one.
        for (const auto& entry : std::filesystem::directory_iterator(CfgDir()))
            std::filesystem::remove(entry);
        auto generated = Generate(c.file_name, c.kind);
        ASSERT_TRUE(generated) << generated.error().text;
        EXPECT_EQ(Written(), c.written) << c.file_name;
        for (const std::string& name : c.written) {
            auto text = ReadTextFile(CfgDir() / name);
            ASSERT_TRUE(text);
            EXPECT_TRUE(text->starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<project xmlns="))
                << name;
            EXPECT_TRUE(PLCOpenXML::Decode(*text)) << name;
        }
    }
    // Reads what the last case left behind, so the GenerateTypeFiles case has to stay last in the
    // table.
    auto a1 = ReadTextFile(CfgDir() / "PLCOpenXMLImportA1.xml");
    ASSERT_TRUE(a1);
    EXPECT_NE(a1->find("Boiler_1"), std::string::npos);
    EXPECT_EQ(a1->find("Pump_1"), std::string::npos);
}

TEST_F(Driver, TheCompletionSeesEachApplicationOfEachDocumentBeforeItIsWrittenAndItsErrorWritesNothing) {
    DefaultLibraryVendor(definition_);
    std::vector<std::string> seen;
    const DocumentCompletion record = [&](const std::string& application, PLCOpenXML& document,
                                          GenerateType kind, const DocumentStamp&) {
        // The project structure is in place: the completion may merge into it.
        EXPECT_NE(document.GetProjectStructure(), nullptr);
        seen.push_back(application + "/" + std::to_string(static_cast<int>(kind)));
        document.contentHeader.name = "completed";
        return Result<void>();
    };
    ASSERT_TRUE(Generate("PLCOpenXMLImportPLC", GenerateTypePLC, record));
    ASSERT_TRUE(Generate("PLCOpenXMLImport", GenerateTypeFiles, record));
    EXPECT_EQ(seen, (std::vector<std::string>{"A1/0", "A2/0", "A1/2", "A2/2"}));
    auto written = ReadTextFile(CfgDir() / "PLCOpenXMLImportA2.xml");
    ASSERT_TRUE(written);
    EXPECT_NE(written->find("<contentHeader name=\"completed\""), std::string::npos);

    for (const auto& entry : std::filesystem::directory_iterator(CfgDir())) std::filesystem::remove(entry);
    const DocumentCompletion refuse = [](const std::string&, PLCOpenXML&, GenerateType,
                                         const DocumentStamp&) -> Result<void> {
        return fail(ErrorKind::InvalidInput, "no io mapping today");
    };
    auto failed = Generate("PLCOpenXMLImportApp", GenerateTypeApp, refuse);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().text, "no io mapping today");
    EXPECT_TRUE(Written().empty());
}

TEST_F(Driver, EmptyLibraryVendorBecomesTheMakersCompanyNameForTheRestOfTheRun) {
    definition_.General.LibraryVendor.clear();
    ASSERT_TRUE(Generate("PLCOpenXMLImportPLC", GenerateTypePLC));
    // The default is stored in the definition and not just used for one document, which is how
    // later steps of the run see the same vendor.
    EXPECT_EQ(definition_.General.LibraryVendor, HeaderSettings{}.CompanyName);
    auto text = ReadTextFile(CfgDir() / "PLCOpenXMLImportPLC.xml");
    ASSERT_TRUE(text);
    // The vendor appears in brackets after name and version, the same form that LibraryList gives
    // its references.
    EXPECT_NE(text->find("NorvikLib, 1.0.5 (" + HeaderSettings{}.CompanyName + ")"), std::string::npos);
}

TEST_F(Driver, FailuresWriteNothing) {
    struct Case {
        std::string platform;
        std::string application;
        std::string error;
    };
    // The second name turns the target into "PLCOpenXMLImportA2/...xml", a path inside a folder
    // that does not exist, so the failure comes from the second application only.
    const Case cases[] = {
        {"Twincat", "A1", "platform 'Twincat' not implemented"},
        {"CODESYS", "A2/..", "PLCOpenXMLImportA2/...xml"},
    };
    for (const Case& c : cases) {
        definition_.General.Platform = c.platform;
        definition_.General.Applications[1].Name = c.application;
        auto generated = Generate("PLCOpenXMLImport", GenerateTypeFiles);
        ASSERT_FALSE(generated) << c.platform;
        // Only a part of the message is compared, so the text around the file name may vary.
        EXPECT_NE(generated.error().text.find(c.error), std::string::npos) << generated.error().text;
        // The first application is valid in both cases, yet its file must not appear either: a
        // failure in one document keeps back the whole set.
        EXPECT_TRUE(Written().empty()) << c.platform;
    }
}

TEST_F(Driver, NoApplicationsBuildsAndWritesNothing) {
    definition_.General.Applications.clear();
    // An empty application list counts as success, not as an error.
    ASSERT_TRUE(Generate("PLCOpenXMLImportPLC", GenerateTypePLC));
    EXPECT_TRUE(Written().empty());
}

// Every object id of a document, element ids and those the project tree repeats, in document order.
std::vector<std::string> ObjectIds(const std::string& text) {
    // Matches ids only where they are the text of an ObjectId element. An id repeated in another
    // form, such as an attribute, is not found, and the check for single occurrences relies on
    // that.
    static const std::regex id(R"(<ObjectId>([0-9a-f-]+)</ObjectId>)");
    std::vector<std::string> ids;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), id); it != std::sregex_iterator(); ++it) {
        ids.push_back((*it)[1]);
    }
    return ids;
}

// The id of each program of a document, by application and name.
std::map<std::string, std::string> ProgramIds(const std::string& text) {
    std::map<std::string, std::string> ids;
    auto document = PLCOpenXML::Decode(text);
    // This is EXPECT and not ASSERT because ASSERT macros return without a value, which a function
    // returning a map cannot do. The next line leaves with an empty map instead.
    EXPECT_TRUE(document);
    if (!document) return ids;
    if (auto resources = document->GetAllResources()) {
        for (const Resource* resource : *resources) {
            for (const Pou* pou : resource->addData->Payloads<Pou>()) {
                // The resource name is part of the key, since both applications have a program
                // "Prog1": the keys are "A1.Prog1" and "A2.Prog1".
                ids[resource->name + "." + pou->name] =
                    pou->addData->GetObjectIDs()[0]->PayloadAs<ObjectIdText>()->text;
            }
        }
    }
    return ids;
}

TEST_F(Driver, ReproducibleDocumentsAreByteIdenticalWithNameBasedIdsUniqueInEachDocument) {
    inputs_->Reproducible = true;
    // Pins the creation time, which is written into the documents and would otherwise make two
    // runs differ. These seconds are 2024-07-12 08:09:54 UTC, as checked below.
    inputs_->Time = WrittenTime{TimePoint(std::chrono::seconds(1720771794)), true};
    const std::pair<const char*, GenerateType> kinds[] = {{"PLCOpenXMLImportPLC", GenerateTypePLC},
                                                          {"PLCOpenXMLImportApp", GenerateTypeApp},
                                                          {"PLCOpenXMLImport", GenerateTypeFiles}};
    for (const auto& [file_name, kind] : kinds) ASSERT_TRUE(Generate(file_name, kind));
    std::map<std::string, std::string> first;
    for (const std::string& name : Written()) first[name] = ReadTextFile(CfgDir() / name).value();
    // The second run overwrites the same files, so the first run's texts have to be in memory by
    // now.
    for (const auto& [file_name, kind] : kinds) ASSERT_TRUE(Generate(file_name, kind));

    std::set<std::string> all_ids;
    for (const auto& [name, text] : first) {
        SCOPED_TRACE(name);
        EXPECT_EQ(ReadTextFile(CfgDir() / name).value(), text);
        // The fixed time in UTC, whatever the machine's zone.
        EXPECT_NE(text.find(R"(creationDateTime="2024-07-12T08:09:54Z")"), std::string::npos);
        EXPECT_NE(text.find("generated: 12/07/2024 08:09:54"), std::string::npos);
        // Element ids appear once each, version 5; the project tree only repeats them.
        std::map<std::string, int> seen;
        for (const std::string& id : ObjectIds(text)) {
            // Has to stop the test on a wrong length, because the checks below index positions 14
            // and 19.
            ASSERT_EQ(id.size(), 36u);
            // In the 8-4-4-4-12 layout, position 14 holds the version digit and position 19 the
            // variant, which is one of 8, 9, a or b.
            EXPECT_EQ(id[14], '5') << id;
            EXPECT_NE(std::string("89ab").find(id[19]), std::string::npos) << id;
            ++seen[id];
            all_ids.insert(id);
        }
        for (const auto& [id, count] : seen) EXPECT_EQ(count, 1) << id;
        // Keeps a document with no ids from passing, since the loops above would then check
        // nothing.
        EXPECT_GE(seen.size(), 3u);
    }
    // Documents of one project do not share ids either.
    size_t total = 0;
    for (const auto& [name, text] : first) total += ObjectIds(text).size();
    // The set drops duplicates, so equal sizes mean that no id occurs twice across the four
    // documents.
    EXPECT_EQ(all_ids.size(), total);
}

TEST_F(Driver, AReproducibleElementKeepsItsIdWhenAnotherElementIsAdded) {
    inputs_->Reproducible = true;
    ASSERT_TRUE(Generate("PLCOpenXMLImportPLC", GenerateTypePLC));
    const auto before = ProgramIds(ReadTextFile(CfgDir() / "PLCOpenXMLImportPLC.xml").value());
    stcode::STCode added = code_list_["A1"][0];
    added.Name = "Prog0";
    // Inserting at the front moves "Prog1" from index 0 to 1, so an id derived from the position
    // would change and fail the test.
    code_list_["A1"].insert(code_list_["A1"].begin(), added);
    ASSERT_TRUE(Generate("PLCOpenXMLImportPLC", GenerateTypePLC));
    const auto after = ProgramIds(ReadTextFile(CfgDir() / "PLCOpenXMLImportPLC.xml").value());
    ASSERT_EQ(before.size(), 2u);
    ASSERT_EQ(after.size(), 3u);
    for (const auto& [program, id] : before) EXPECT_EQ(after.at(program), id) << program;
    // Both programs have the same code and differ only in name, so the name must enter the id.
    EXPECT_NE(after.at("A1.Prog0"), after.at("A1.Prog1"));
}

TEST_F(Driver, WithoutReproducibleModeEveryGenerationGetsNewRandomIds) {
    ASSERT_TRUE(Generate("PLCOpenXMLImportPLC", GenerateTypePLC));
    const std::vector<std::string> first =
        ObjectIds(ReadTextFile(CfgDir() / "PLCOpenXMLImportPLC.xml").value());
    ASSERT_TRUE(Generate("PLCOpenXMLImportPLC", GenerateTypePLC));
    const std::vector<std::string> second =
        ObjectIds(ReadTextFile(CfgDir() / "PLCOpenXMLImportPLC.xml").value());
    // The loop indexes both lists by the size of the first, so unequal sizes must end the test
    // here.
    ASSERT_EQ(first.size(), second.size());
    for (size_t i = 0; i < first.size(); ++i) {
        // Version 4 marks a random id, in contrast to the name-based version 5 of reproducible
        // mode.
        EXPECT_EQ(first[i][14], '4') << first[i];
        EXPECT_NE(first[i], second[i]);
    }
}

}  // namespace
}  // namespace kodrun::plcopen
