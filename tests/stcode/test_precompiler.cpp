// The precompiler: the programs of every application, the Modbus program's ports, the DMS write-back,
// the mapping file, and the names and settings it refuses.
#include <chrono>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../dms/test_source_system_dms.hpp"
#include "catalogue/plc_protocol_handler.hpp"
#include "common/clock.hpp"
#include "common/progress_recorder.hpp"
#include "common/staged_files.hpp"
#include "common/time_text.hpp"
#include "stcode/modbus_addressing.hpp"
#include "stcode/precompiler.hpp"
#include "temp_folder.hpp"

namespace kodrun::stcode {
namespace {

using Json = nlohmann::json;
namespace fs = std::filesystem;

// Each Boiler brings one coil and one 16-bit register, so it takes one address in each of the two
// areas. The "_" in Cmd_On turns into ":" in the DMS path, as in "PLC1:Area:K1:Cmd:On:MODBUS".
const std::string kBoiler = R"(
general: {name: Boiler}
temps:
  - {name: tHeat, type: {baseType: REAL}}
modbus:
  coils:
    - {name: Cmd_On, type: BOOL, offset: 0}
  holdingRegister16:
    - {name: Mode, type: INT, offset: 0}
)";
// A type with a coil and nothing else. Beside a Boiler it shows that coils and registers are
// numbered separately: the Lamp's coil follows the Boiler's and gets 1, while no register address
// is used up.
const std::string kLamp = R"(
general: {name: Lamp}
modbus:
  coils:
    - {name: On, type: BOOL, offset: 0}
)";

// The port is the one the first application serves on. None has no programTemplate, so it stands
// for a protocol that is listed but adds no communication program.
const std::string kModbusProtocols = R"(
Modbus:
  programTemplate: ModbusServer
  port: 502
  task: {name: ModbusTask, priority: 20, cycle: 50ms}
None:
  description: No communication program
)";

// Prints the banner, the names, the metadata and then the prefix of every object in order, so that
// one string comparison checks the values handed to the template and the sorting together.
const std::string kProgramTemplate =
    "{{.GetGenerateText}}\n{{with .ObjectData}}{{.ProgramName}} {{.Platform}} {{.Namespace}} "
    "{{.GetMetaValue \"PLCName\"}} {{.GetMetaValue \"CreatedAt\"}} {{.GetMetaValue \"Protocol\"}}:"
    "{{range .Objects}} {{.Prefix}}{{end}}{{end}}";

class PrecompilerTest : public ::testing::Test {
  protected:
    // Lays out libraries, templates and protocols as files before any precompiler is made. A test
    // that needs other content overwrites a file, or calls Protocols again, before it calls Make.
    void SetUp() override {
        folder.Write("libs/gen/gen_1.0.0/Boiler.yaml", kBoiler);
        folder.Write("libs/gen/gen_1.0.0/Lamp.yaml", kLamp);
        folder.Write("templates/codesys/NorvikInit.tmpl",
                     "{{with .ObjectData}}{{.ProgramName}} {{.Platform}} {{.GetMetaSlice \"Programs\"}} "
                     "{{.GetMetaValue \"Protocol\"}}{{end}}");
        folder.Write("templates/codesys/program.tmpl", kProgramTemplate);
        folder.Write("templates/codesys/ModbusServer.tmpl",
                     "{{with .ObjectData}}{{.ProgramName}} {{.Platform}}{{range .Objects}} {{.Prefix}}@"
                     "{{.GetMetaValue \"StartAddressCoils\"}}{{end}}{{end}}");
        // Declares the local variable of the Modbus program that receives the port. The tests read
        // it back as the initial value of Declaration[0].
        folder.Write("templates/codesys/ModbusServer.yaml",
                     "locals:\n  - {name: Port, type: {baseType: UINT}}\n");
        Protocols(kModbusProtocols);
        // Staging a mapping file does not create its folder, so cfg has to exist here; one test
        // removes it to provoke the write error.
        fs::create_directories(folder.Path() / "proj" / "Hall7" / "cfg");
        // Reads the project from the simulated DMS. Make takes the project name from the reader
        // afterwards, so this has to come first.
        ASSERT_TRUE(reader.Init(dms.Source()));
        definition.General.Name = "PLC-Hall7";
        // The clock is set for the whole process and points at a member of this fixture, which is
        // why TearDown takes it back before the fixture is destroyed.
        SetClock(&clock);
    }
    void TearDown() override { SetClock(nullptr); }

    // Leaves exactly one protocol file in the folder. An empty argument writes the usual protocols
    // under TWINCAT instead, so that the CODESYS platform of the tests has no list at all.
    void Protocols(const std::string& codesys_file) {
        fs::remove_all(folder.Path() / "protocols");
        folder.Write("protocols/" + (codesys_file.empty() ? std::string("TWINCAT") : "CODESYS") + ".yaml",
                     codesys_file.empty() ? kModbusProtocols : codesys_file);
        // A new handler is needed for the new file to be read. Make passes the current handler on,
        // so call this before Make, not between Make and the generation.
        protocol_handler =
            std::make_unique<catalogue::PLCProtocolHandler>(folder.Path() / "protocols", progress);
        ASSERT_TRUE(protocol_handler->Init());
    }

    // Builds the path as the DMS would give it: delimiter "Site:", application "PLC2" and below
    // "Hall:L1" make "Site:PLC2:Hall:L1". The type has to match a file in the generated library,
    // and std::nullopt as version stands for an object whose version datapoint is missing.
    void AddObject(const std::string& application, const std::string& delimiter, const std::string& below,
                   const std::string& type, const std::string& program,
                   std::optional<std::string> version = "1.0.0") {
        auto object = std::make_shared<dms::DMSObject>();
        object->PLCName = application;
        object->Delimiter = delimiter;
        object->Path = delimiter + application + ":" + below;
        object->Name = type;
        object->Namespace = "NorvikLib";
        object->Version = std::move(version);
        object->Program = program;
        objects.Append(object);
    }

    // One precompiler over its own inputs. GenerateProgramSTCode also puts its Modbus addressing to use
    // as the pipeline does: mapping files staged, the DMS written, the files put in place. CodeList and
    // Changes hold what the last one gave.
    struct Run {
        // The inputs refer to this definition instead of holding a copy: NeedsAPlatform clears the
        // platform here after Make and the next Create sees it. The Run therefore has to outlive
        // its inputs.
        catalogue::PLCDefinition definition;
        dms::SourceSystemHandler* reader = nullptr;
        // Stays open to changes after Make. A Time set here before the generation still reaches
        // the precompiler.
        std::optional<GenerationInputs> inputs;
        std::unique_ptr<Precompiler> precompiler;
        STCodeList CodeList;
        ChangeList Changes;

        Result<void> AddObjects(const dms::DMSObjects& objects) { return precompiler->AddObjects(objects); }
        // Runs the steps in an order that leaves nothing half done on the usual errors. CodeList
        // and Changes are filled only after the last step has succeeded, so after a failed first
        // generation both are still empty.
        Result<void> GenerateProgramSTCode(const std::string& protocol) {
            auto generated = precompiler->GenerateProgramSTCode(protocol);
            if (!generated) return fail(generated.error());
            StagedFiles files;
            // Compares with the mapping files already in place and prepares the new ones without
            // replacing them. A file that cannot be written is thus noticed before the DMS is
            // touched.
            auto changes = StageModbusMappingFiles(generated->Modbus, files, inputs->Reporter);
            if (!changes) return fail(changes.error());
            // If the DMS refuses, the function returns before Commit and the old mapping files
            // stay as they were.
            if (auto written = WriteModbusAddressing(*reader, generated->Modbus); !written) return written;
            if (auto committed = files.Commit(); !committed) return committed;
            CodeList = std::move(generated->Programs);
            // Starts from an empty list, so that a second generation with the same Run does not
            // add its changes to those of the first.
            Changes = ChangeList();
            Changes.Add(std::move(*changes));
            return {};
        }
        const ObjectTable& Objects() const { return precompiler->Objects(); }
    };

    // Returns a precompiler for the given applications, or nullptr after a recorded failure.
    // Without a project the name comes from the DMS; the tests on refused names pass one of their
    // own.
    std::unique_ptr<Run> Make(std::vector<catalogue::Application> applications,
                              std::optional<std::string> project = std::nullopt) {
        // The Run lives on the heap because its inputs refer to its definition: the address must
        // not change when the Run is handed to the test.
        auto run = std::make_unique<Run>();
        run->definition = definition;
        run->definition.General.Name = "PLC-Hall7";
        run->definition.General.IP = "10.0.0.2";
        run->definition.General.Applications = std::move(applications);
        run->definition.General.Platform = "CODESYS";
        run->reader = &reader;
        run->inputs.emplace(GenerationInputs{
            .Definition = run->definition,
            .LibraryName = "NorvikLib",
            .LibraryNamespace = "NorvikLib_1_0_0",
            .LibraryVersions = {},
            .ProjectName = project ? *project : reader.ProjectName(),
            .ProjectDir = (folder.Path() / "proj").string(),
            .LibsGenDir = (folder.Path() / "libs" / "gen").string(),
            .TemplateDir = (folder.Path() / "templates").string(),
            .IOMapConfigDir = "",
            .RIOLibsDir = "",
            .ProtocolHandler = *protocol_handler,
            .Reporter = progress,
        });
        auto created = Precompiler::Create(*run->inputs);
        // A fatal ASSERT cannot be used in a function that returns a value, so the failure is
        // recorded here and nullptr is returned below.
        EXPECT_TRUE(created) << created.error().text;
        if (!created) return nullptr;
        run->precompiler = std::move(*created);
        return run;
    }

    static std::vector<std::string> Names(const std::vector<STCode>& programs) {
        std::vector<std::string> names;
        for (const STCode& program : programs) names.push_back(program.Name);
        return names;
    }

    // The DMS requests that write, after the project read of Init.
    std::vector<Json> Writes() const {
        std::vector<Json> writes;
        for (const auto& body : dms.Requests()) {
            // Reading requests have no "set" and are skipped. The round trip through text yields a
            // plain Json whatever JSON type the simulated DMS records.
            if (body.contains("set")) writes.push_back(Json::parse(body.dump()));
        }
        return writes;
    }

    // Hall7 is the project name that the reader delivers, so this is where a default Make puts its
    // mapping files.
    fs::path MappingFile(const std::string& name) const {
        return folder.Path() / "proj" / "Hall7" / "cfg" / name;
    }

    catalogue::test_support::TempFolder folder;
    ProgressRecorder progress;
    // Declared before the reader, which talks to it, so that it is destroyed after the reader.
    dms::test_dms::PlantDms dms;
    dms::SourceSystemHandler reader{progress, std::chrono::seconds(5)};
    std::unique_ptr<catalogue::PLCProtocolHandler> protocol_handler;
    catalogue::PLCDefinition definition;
    dms::DMSObjects objects;
    FixedClock clock{std::chrono::system_clock::time_point(std::chrono::seconds(1709820309))};
};

// The objects are added out of order and one belongs to an application that is not generated, so
// the test covers both sorting and filtering.
TEST_F(PrecompilerTest, OneApplicationGetsTheInitProgramItsProgramsAndTheModbusProgram) {
    AddObject("PLC1", "", "Area:K2", "Boiler", "Heating");
    AddObject("PLC1", "", "Area:K1", "Boiler", "Heating");
    AddObject("PLC1", "", "Hall:L1", "Lamp", "Lighting");
    // PLC2 is not passed to Make, so it gets no programs of its own. Its program name still
    // appears in the list that the initialisation program receives.
    AddObject("PLC2", "", "Area:K9", "Boiler", "Elsewhere");
    auto precompiler = Make({{"PLC1", ""}});
    ASSERT_TRUE(precompiler->AddObjects(objects));
    ASSERT_TRUE(precompiler->GenerateProgramSTCode("Modbus"));

    ASSERT_EQ(precompiler->CodeList.size(), 1u);
    const std::vector<STCode>& programs = precompiler->CodeList.at("PLC1");
    // The order is fixed: initialisation first, then the plant programs by name, then the Modbus
    // program. Other tests rely on it when they use back() for the Modbus program.
    ASSERT_EQ(Names(programs),
              (std::vector<std::string>{"NorvikInit", "Heating", "Lighting", "ModbusServer"}));
    // Every program the DMS names, the platform as it was given.
    EXPECT_EQ(programs[0].Code, "NorvikInit CODESYS [Elsewhere Heating Lighting] Modbus");

    // The expected time goes through the same formatting as the generated one, so the comparison
    // does not depend on a time written out by hand.
    const std::string now = FormatDayMonthYear(clock.Now());
    EXPECT_EQ(programs[1].Code,
              "(*\tThis is a automatic generated QOR program file for PLC-Hall7 DO NOT CHANGE!!!!\n"
              "\tGenerated by KodrunX from the plant's engineering data. generated: " +
                  now + " *)\nHeating CODESYS NorvikLib_1_0_0 PLC-Hall7 " + now + " Modbus: Area:K1 Area:K2");
    ASSERT_EQ(programs[1].Declaration.size(), 2u);
    // The object path "Area:K1" becomes "vl_Area_K1", since ":" cannot be part of a variable name.
    EXPECT_EQ(programs[1].Declaration[0].Prefix, "vl_Area_K1");

    // The Modbus program serves the objects of every program of the application, sorted.
    EXPECT_EQ(programs[3].Code, "ModbusServer CODESYS Area:K1@0 Area:K2@1 Hall:L1@2");
    ASSERT_EQ(programs[3].Declaration.size(), 1u);
    // The template file declares Port without a value; the 502 was filled in from the protocol
    // settings.
    EXPECT_EQ(*programs[3].Declaration[0].Type->InitialValue, "502");
}

// Two generations share the project folder, so the second one finds the mapping file that the
// first one put in place.
TEST_F(PrecompilerTest, TheGenerationsTimeNamesEveryProgramAndTheMappingIsComparedBeforeItIsReplaced) {
    AddObject("PLC1", "", "Area:K1", "Boiler", "Heating");
    auto first = Make({{"PLC1", ""}});
    // Differs from the fixture's clock on purpose: had the clock been used, the texts below would
    // not be found. The expected 08:09:54 is the UTC reading of these seconds.
    first->inputs->Time = WrittenTime{TimePoint(std::chrono::seconds(1720771794)), true};
    ASSERT_TRUE(first->AddObjects(objects));
    ASSERT_TRUE(first->GenerateProgramSTCode("Modbus"));
    // The banner and the template's "CreatedAt" name the generation's time, not the clock's.
    const std::string& heating = first->CodeList.at("PLC1")[1].Code;
    EXPECT_NE(heating.find("generated: 12/07/2024 08:09:54 *)"), std::string::npos) << heating;
    EXPECT_NE(heating.find("PLC-Hall7 12/07/2024 08:09:54 Modbus"), std::string::npos) << heating;
    // There is no mapping file yet, so both points of the Boiler, its coil and its register, count
    // as added.
    EXPECT_EQ(first->Changes.Summary(), "2 Modbus addresses added");

    // An object sorted before the first one pushes its addresses up.
    AddObject("PLC1", "", "Area:K0", "Boiler", "Heating");
    auto second = Make({{"PLC1", ""}});
    ASSERT_TRUE(second->AddObjects(objects));
    ASSERT_TRUE(second->GenerateProgramSTCode("Modbus"));
    // K0 takes coil 0 and register 0, which are two new addresses. K1 moves from 0 to 1 in both
    // areas, which makes two moved ones.
    EXPECT_EQ(second->Changes.Summary(), "2 Modbus addresses added, 2 Modbus addresses moved");
}

// The port rises with the position of the application, 502 and then 503, but only in the generated
// program. What is written to the DMS names 502 for both.
TEST_F(PrecompilerTest, EveryApplicationServesOnItsOwnPortWhileTheDmsKeepsTheProtocolPort) {
    AddObject("PLC1", "", "Area:K1", "Boiler", "Heating");
    // The delimiter is part of the application's identity in the DMS, so it returns below in the
    // user, in every node path and in the file name.
    AddObject("PLC2", "Site:", "Hall:L1", "Lamp", "Lighting");
    AddObject("PLC2", "Site:", "Hall:K1", "Boiler", "Heating");
    auto precompiler = Make({{"PLC1", ""}, {"PLC2", "Site:"}});
    ASSERT_TRUE(precompiler->AddObjects(objects));
    ASSERT_TRUE(precompiler->GenerateProgramSTCode("Modbus"));

    EXPECT_EQ(*precompiler->CodeList.at("PLC1").back().Declaration[0].Type->InitialValue, "502");
    EXPECT_EQ(*precompiler->CodeList.at("PLC2").back().Declaration[0].Type->InitialValue, "503");
    // Each application's addresses start at 0.
    EXPECT_EQ(precompiler->CodeList.at("PLC2").back().Code, "ModbusServer CODESYS Hall:K1@0 Hall:L1@1");

    const auto writes = Writes();
    // One write request for each application, in the order they were given to Make. The size is
    // asserted because the loop below indexes the expectations with it.
    ASSERT_EQ(writes.size(), 2u);
    struct Expected {
        std::string user;
        std::vector<std::string> nodes;  // "<path> = <value>" of the point nodes
        size_t sets;
    };
    // A coil point takes 7 entries and a register point 10. PLC1 with one Boiler has 17; PLC2 with
    // a Boiler and a Lamp has 24. In PLC2 the Lamp's coil has index 1 because the Boiler's coil
    // holds 0.
    const Expected expected[] = {
        {"PLC1",
         {"PLC1:Area:K1:Cmd:On:MODBUS = 10.0.0.2:502 [0]", "PLC1:Area:K1:Mode:MODBUS = 10.0.0.2:502 [0]"},
         7 + 10},
        {"Site:PLC2",
         {"Site:PLC2:Hall:K1:Cmd:On:MODBUS = 10.0.0.2:502 [0]",
          "Site:PLC2:Hall:K1:Mode:MODBUS = 10.0.0.2:502 [0]",
          "Site:PLC2:Hall:L1:On:MODBUS = 10.0.0.2:502 [1]"},
         7 + 10 + 7},
    };
    for (size_t i = 0; i < writes.size(); ++i) {
        EXPECT_EQ(writes[i]["whois"], "KodrunX");
        EXPECT_EQ(writes[i]["user"], expected[i].user);
        EXPECT_EQ(writes[i]["set"].size(), expected[i].sets) << expected[i].user;
        std::vector<std::string> nodes;
        for (const Json& set : writes[i]["set"]) {
            const std::string path = set["path"];
            // Only the point node itself ends in ":MODBUS". Its children, such as
            // ":MODBUS:MB_TYPE", go on after it and are only counted through the size.
            if (path.ends_with(":MODBUS")) nodes.push_back(path + " = " + set["value"].get<std::string>());
            if (path.ends_with(":MB_IP")) {
                EXPECT_EQ(set["value"], "10.0.0.2:502");
            }
        }
        // Compares the order as well: the points follow the sorted object paths, although the Lamp
        // was added before the Boiler.
        EXPECT_EQ(nodes, expected[i].nodes);
    }

    // The delimiter's ":" becomes "_" in the file name.
    for (const auto& [name, points] :
         {std::pair{"PLC1_Modbusmapping.json", 2u}, std::pair{"Site_PLC2_Modbusmapping.json", 3u}}) {
        std::ifstream in(MappingFile(name));
        ASSERT_TRUE(in) << name;
        const Json mapping = Json::parse(in);
        // One entry for each Modbus point: two for the Boiler alone, three for Boiler and Lamp.
        EXPECT_EQ(mapping.size(), points) << name;
        // The file keeps the host without the port, unlike MB_IP in the DMS, which holds both.
        EXPECT_EQ(mapping[0]["mb_ip"], "10.0.0.2") << name;
    }
    EXPECT_TRUE(progress.OfKind("warning").empty());
}

// Whether there is a Modbus program depends on the platform's list, the chosen protocol and its
// entry. The cases go through each of these in turn.
TEST_F(PrecompilerTest, ProtocolSettingsDecideOnTheModbusProgram) {
    AddObject("PLC1", "", "Area:K1", "Boiler", "Heating");
    struct Case {
        std::string name;
        std::string protocols;  // the CODESYS protocol file; empty: only another platform has one
        std::string protocol;
        std::string error;  // empty: succeeds without Modbus program
    };
    // The first case shows that a platform without a list is refused even for None. The last one
    // shows that "modbus" is not taken for "Modbus": it succeeds, but without the program.
    const Case cases[] = {
        {"no protocol list for the platform", "", "None", "no protocols found for platform 'CODESYS'"},
        {"no Modbus entry", "None: {description: none}\n", "Modbus", "no protocol found for 'Modbus'"},
        {"Modbus entry without programTemplate", "Modbus: {port: 502}\n", "Modbus",
         "not template program name entered for modbus protocol"},
        {"another protocol", kModbusProtocols, "None", ""},
        {"protocol names are exact", kModbusProtocols, "modbus", ""},
    };
    for (const Case& c : cases) {
        // Every case gets a new handler and a new precompiler, so no settings carry over from the
        // case before.
        Protocols(c.protocols);
        auto precompiler = Make({{"PLC1", ""}});
        ASSERT_TRUE(precompiler->AddObjects(objects));
        auto generated = precompiler->GenerateProgramSTCode(c.protocol);
        if (c.error.empty()) {
            ASSERT_TRUE(generated) << c.name << ": " << generated.error().text;
            EXPECT_EQ(Names(precompiler->CodeList.at("PLC1")),
                      (std::vector<std::string>{"NorvikInit", "Heating"}))
                << c.name;
        } else {
            ASSERT_FALSE(generated) << c.name;
            EXPECT_EQ(generated.error().text, c.error) << c.name;
        }
    }
    // Without a protocol list not even the initialisation program is made.
    Protocols("");
    auto precompiler = Make({{"PLC1", ""}});
    // No objects are added here, as the missing list is reported before any would matter.
    ASSERT_FALSE(precompiler->GenerateProgramSTCode("Modbus"));
    EXPECT_TRUE(precompiler->CodeList.empty());
    // The simulated DMS has recorded the whole test, so this also holds for the cases above that
    // succeeded without a Modbus program.
    EXPECT_TRUE(Writes().empty());
}

// Each reading of the time is a second later than the one before.
class SteppingClock final : public Clock {
  public:
    explicit SteppingClock(TimePoint start) : at_(start) {}
    // Adds before it returns, so the first reading is already one second after the start.
    TimePoint Now() const override { return at_ += std::chrono::seconds(1); }

  private:
    // Mutable because Now is const in the interface but has to move the time on.
    mutable TimePoint at_;
};

// The Modbus program has a banner of its own, made when it is generated: also in an application
// without plant programs, and not the one of the plant program generated last.
TEST_F(PrecompilerTest, TheModbusProgramCarriesItsOwnBanner) {
    // Replaces the template of the fixture by one that shows the banner, with "|" marking where it
    // ends.
    folder.Write("templates/codesys/ModbusServer.tmpl", "{{.GetGenerateText}}|{{.ObjectData.ProgramName}}");
    SteppingClock stepping{clock.Now()};
    SetClock(&stepping);
    AddObject("PLC1", "", "Area:K1", "Boiler", "Heating");
    AddObject("PLC2", "", "Area:K9", "Boiler", "Elsewhere");
    // PLC3 has no objects, so no plant program is generated whose banner could be taken over.
    auto precompiler = Make({{"PLC1", ""}, {"PLC3", ""}});
    ASSERT_TRUE(precompiler->AddObjects(objects));
    ASSERT_TRUE(precompiler->GenerateProgramSTCode("Modbus"));
    // The stepping clock is a local variable, so the process must stop using it before the test
    // ends.
    SetClock(&clock);

    const std::string opening =
        "(*\tThis is a automatic generated QOR program file for PLC-Hall7 DO NOT CHANGE!!!!\n"
        "\tGenerated by KodrunX from the plant's engineering data. generated: ";
    // Cuts the text after the first " *)"; the 3 are the characters of that mark, which stay in
    // the result.
    const auto banner = [](const std::string& code) { return code.substr(0, code.find(" *)") + 3); };
    const std::vector<STCode>& with_programs = precompiler->CodeList.at("PLC1");
    ASSERT_EQ(Names(with_programs), (std::vector<std::string>{"NorvikInit", "Heating", "ModbusServer"}));
    const std::string& modbus = with_programs[2].Code;
    EXPECT_TRUE(modbus.starts_with(opening)) << modbus;
    EXPECT_TRUE(modbus.ends_with(" *)|ModbusServer")) << modbus;
    // Both banners have the same wording, so they can differ only in the time. A banner reused
    // from Heating would be equal.
    EXPECT_NE(banner(modbus), banner(with_programs[1].Code));

    const std::string& alone = precompiler->CodeList.at("PLC3").back().Code;
    EXPECT_TRUE(alone.starts_with(opening)) << alone;
    EXPECT_TRUE(alone.ends_with(" *)|ModbusServer")) << alone;
}

// Looks at the table between the two steps, before any code is generated.
TEST_F(PrecompilerTest, AddObjectsGroupsEachApplicationByProgram) {
    AddObject("PLC1", "", "Area:K1", "Boiler", "Heating");
    AddObject("PLC1", "", "Hall:L1", "Lamp", "Lighting");
    AddObject("PLC1", "", "Hall:L2", "Lamp", "Lighting");
    AddObject("PLC3", "", "Area:K9", "Boiler", "Heating");
    auto precompiler = Make({{"PLC1", ""}, {"PLC2", ""}});
    ASSERT_TRUE(precompiler->AddObjects(objects));
    ASSERT_EQ(precompiler->Objects().size(), 2u);
    // An application without objects still has an entry, so at() works for each application given
    // to Make. PLC3 was not given and is left out, which keeps the size at two.
    EXPECT_TRUE(precompiler->Objects().at("PLC2").empty());
    const auto& programs = precompiler->Objects().at("PLC1");
    ASSERT_EQ(programs.size(), 2u);
    EXPECT_EQ(programs.at("Heating").Objects.size(), 1u);
    EXPECT_EQ(programs.at("Lighting").Objects.size(), 2u);
    // The prefix is the path without application and delimiter.
    EXPECT_EQ(programs.at("Lighting").Objects[0].Prefix, "Hall:L1");

    // The list now holds the earlier objects and one without a version. That single object makes
    // the whole call fail, and the error names its type and full path.
    AddObject("PLC1", "", "Hall:L3", "Lamp", "Lighting", std::nullopt);
    auto missing = precompiler->AddObjects(objects);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().text, "version datapoint is missing in template 'Lamp' in path 'PLC1:Hall:L3'");
}

TEST_F(PrecompilerTest, NamesThatWouldLeaveTheProjectFolderAreRefusedBeforeAnythingIsWritten) {
    struct Case {
        std::string project;
        catalogue::Application application;
        std::string error;
    };
    // Covers the ways a name can get into a path: the project as a folder, the application and the
    // delimiter as parts of a file name. A ":" in the delimiter is replaced, but a "\" is refused,
    // and a control character is shown escaped in the message.
    const Case cases[] = {
        {"..", {"PLC1", ""}, "invalid project name '..': it must not be '.' or '..'"},
        {"Hall7",
         {"../PLC1", ""},
         "invalid modbus mapping file name '../PLC1_Modbusmapping.json': it must not contain a path "
         "separator"},
        {"Hall7",
         {"PLC1", "Site\\"},
         "invalid modbus mapping file name 'Site\\PLC1_Modbusmapping.json': it must not contain a path "
         "separator"},
        {"Hall7",
         {"PLC\x01", ""},
         "invalid modbus mapping file name 'PLC\\x01_Modbusmapping.json': it must not contain control "
         "characters"},
    };
    for (const Case& c : cases) {
        // Without this the objects of the previous case would stay in the list.
        objects = {};
        AddObject(c.application.Name, c.application.Delimiter, "Area:K1", "Boiler", "Heating");
        // PLC0 comes first and has a valid name, so the bad name of the second application has to
        // be found before anything is written for the first.
        auto precompiler = Make({{"PLC0", ""}, c.application}, c.project);
        ASSERT_TRUE(precompiler->AddObjects(objects));
        auto generated = precompiler->GenerateProgramSTCode("Modbus");
        ASSERT_FALSE(generated) << c.error;
        EXPECT_EQ(generated.error().text, c.error);
        EXPECT_TRUE(precompiler->CodeList.empty()) << c.error;
    }
    EXPECT_TRUE(Writes().empty());
    // Checked once for all cases. An empty folder means that neither a finished nor a staged
    // mapping file was left behind.
    EXPECT_TRUE(fs::is_empty(folder.Path() / "proj" / "Hall7" / "cfg"));
}

TEST_F(PrecompilerTest, AMappingFileThatCannotBeWrittenStopsTheGenerationBeforeTheDmsIsWritten) {
    // Without the folder the mapping file cannot be staged, while the project itself is still
    // valid.
    fs::remove_all(folder.Path() / "proj" / "Hall7" / "cfg");
    AddObject("PLC1", "", "Area:K1", "Boiler", "Heating");
    auto precompiler = Make({{"PLC1", ""}});
    ASSERT_TRUE(precompiler->AddObjects(objects));
    auto generated = precompiler->GenerateProgramSTCode("Modbus");
    ASSERT_FALSE(generated);
    // The kind tells a failing disk from invalid input, and the text has to name the file so that
    // the user can find the cause.
    EXPECT_EQ(generated.error().kind, ErrorKind::IO);
    EXPECT_NE(generated.error().text.find("PLC1_Modbusmapping.json"), std::string::npos)
        << generated.error().text;
    EXPECT_TRUE(Writes().empty());
}

TEST_F(PrecompilerTest, AModbusWriteTheDmsRefusesStopsTheGeneration) {
    AddObject("PLC1", "", "Area:K1", "Boiler", "Heating");
    // Only one of the many paths in the request is refused, and that is enough to fail the
    // generation.
    dms.RefuseWritesTo("PLC1:Area:K1:Mode:MODBUS:MB_TYPE", "readonly");
    auto precompiler = Make({{"PLC1", ""}});
    ASSERT_TRUE(precompiler->AddObjects(objects));
    auto generated = precompiler->GenerateProgramSTCode("Modbus");
    ASSERT_FALSE(generated);
    EXPECT_EQ(generated.error().text,
              "error set request: 'readonly' in path 'PLC1:Area:K1:Mode:MODBUS:MB_TYPE'");
    // The file was staged before the DMS was asked, but it is put in place only after the DMS has
    // accepted, so it must not exist.
    EXPECT_FALSE(fs::exists(MappingFile("PLC1_Modbusmapping.json")));
}

TEST_F(PrecompilerTest, NeedsAPlatform) {
    auto run = Make({{"PLC1", ""}});
    ASSERT_TRUE(run);
    // Make always sets a platform, so it is removed afterwards and Create is called directly. The
    // inputs see the change because they refer to this definition.
    run->definition.General.Platform.clear();
    auto created = Precompiler::Create(*run->inputs);
    ASSERT_FALSE(created);
    EXPECT_EQ(created.error().text, "no targetsystem found for precompiler");
}

}  // namespace
}  // namespace kodrun::stcode
