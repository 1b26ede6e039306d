// Writing the PLCopen XML of a large plant: the files document of one application of 10,000 objects,
// assembled once with the CODESYS assembler in the driver's calling order (a global list per area with one
// structure per object and its values, four programs with a local variable and a code line per object, the
// project structure). Times WriteXMLFile into a temporary folder (bytes per second from the file size) and
// EncodeIndented alone.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <filesystem>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "common/progress_recorder.hpp"
#include "plcopen/assembler_codesys.hpp"
#include "plcopen/change_summary.hpp"
#include "plcopen/xml_file_writer.hpp"

namespace kodrun::plcopen {
namespace {

// Ten objects a unit make 1,000 units, and 50 units an area make areas 00 to 19.
constexpr int kObjects = 10'000;
// Ties the fixture together: it is the objects' PLCName, the key of the code and task lists, and
// the name given to the builder. If one of them differed, the lookups by application would miss
// that part.
constexpr const char* kApplication = "PLC1";
// The order matters: MakeObjects picks a name by unit % 4, and MakeCodeList uses the same
// remainder as an index into the programs it created in this order.
constexpr const char* kPrograms[] = {"Fast", "Normal", "Background", "Lighting"};
constexpr const char* kTypes[] = {"FB_Pump", "FB_AnalogInput", "FB_AirValve", "FB_TimeSchedule"};

// Set when a run stopped early, so that the process ends with a failure status for scripts.
bool run_failed = false;

// Returns void so that a benchmark can report and leave in one statement, "return Fail(...)".
void Fail(benchmark::State& state, const std::string& text) {
    run_failed = true;
    state.SkipWithError(text.c_str());
}

// The type text is passed separately from the value and is not checked against it here, so callers
// keep the two in step.
dms::Value MakeValue(std::string name, dms::Any value, std::string type) {
    dms::Value item;
    item.Name = std::move(name);
    item.Value = std::move(value);
    item.DMSType = std::move(type);
    return item;
}

// Ten objects a unit, in areas of 50 units, each with a handful of values.
dms::DMSObjects MakeObjects() {
    dms::DMSObjects objects;
    for (int index = 0; index < kObjects; ++index) {
        const int unit = index / 10;
        auto object = std::make_shared<dms::DMSObject>();
        object->PLCName = kApplication;
        // Index 4321 is unit 432 in area 432 / 50 = 8, which gives "PLC1:Area08:Unit0432:Obj1".
        // Its type is entry 4321 % 4 = 1, FB_AnalogInput, and its program entry 432 % 4 = 0, Fast.
        object->Path = fmt::format("{}:Area{:02}:Unit{:04}:Obj{}", kApplication, unit / 50, unit, index % 10);
        object->Name = kTypes[static_cast<size_t>(index) % std::size(kTypes)];
        object->Namespace = "NorvikLib";
        object->Version = "1.0.0";
        object->Type = object->Name;
        object->Description = fmt::format("Unit {} object {}", unit, index % 10);
        // Chosen by unit, not by index, so the ten objects of a unit share a program while their
        // types vary.
        object->Program = kPrograms[static_cast<size_t>(unit) % std::size(kPrograms)];
        object->Values = {MakeValue("Mode", 1, "int"),           MakeValue("Cmd:Auto", false, "bool"),
                          MakeValue("Fb:Delay", 10, "int"),      MakeValue("Scale:Lo", -50.0, "float"),
                          MakeValue("Scale:Hi", 150.0, "float"), MakeValue("Limits:Hi", 90.0, "float")};
        objects.Append(std::move(object));
    }
    return objects;
}

// Every program declares one instance per object it runs and calls it once.
stcode::STCodeList MakeCodeList() {
    stcode::STCodeList codes;
    // Creates the four programs first, so that the second loop can address them by position.
    for (const char* program : kPrograms) {
        stcode::STCode code;
        code.Name = program;
        code.Type = "PROGRAM";
        codes[kApplication].push_back(std::move(code));
    }
    for (int index = 0; index < kObjects; ++index) {
        const int unit = index / 10;
        // The same remainder as in MakeObjects, so an instance is declared in the program its
        // object names. Each program gets 250 units, that is 2,500 instances.
        stcode::STCode& code = codes[kApplication][static_cast<size_t>(unit) % std::size(kPrograms)];
        stcode::Vars variable;
        // Unit and position together make the name unique, for example "Unit0432_Obj1" for index
        // 4321.
        variable.Name = fmt::format("Unit{:04}_Obj{}", unit, index % 10);
        variable.Type = std::make_shared<stcode::Type>();
        variable.Type->BaseType = kTypes[static_cast<size_t>(index) % std::size(kTypes)];
        variable.Comment = fmt::format("Unit {} object {}", unit, index % 10);
        // Reads variable.Name, so it must come before the variable is moved into the declaration.
        code.Code += fmt::format("{}(xEnable := TRUE);\n", variable.Name);
        code.Declaration.push_back(std::move(variable));
    }
    return codes;
}

catalogue::PLCDefinition MakeDefinition() {
    catalogue::PLCDefinition definition;
    definition.General.Name = kApplication;
    // Priorities run from 1 to 4 in the order of kPrograms, with one task for each program.
    int priority = 1;
    for (const char* program : kPrograms) {
        auto task = std::make_shared<catalogue::PLCTask>();
        task->Name = fmt::format("Task{}", program);
        task->Cycle = "100ms";
        task->Priority = priority++;
        auto record = std::make_shared<catalogue::PLCProgram>();
        record->Name = program;
        task->Programs.push_back(record);
        definition.PLCTaskLists[kApplication].push_back(task);
    }
    return definition;
}

// The driver's calling order for one application.
Result<PLCOpenXML> Assemble(Progress& progress) {
    const dms::DMSObjects objects = MakeObjects();
    const stcode::STCodeList codes = MakeCodeList();
    const catalogue::PLCDefinition definition = MakeDefinition();
    catalogue::PLC plc;
    plc.Name = "DemoControl S";
    plc.DeviceType = "4096";
    plc.DeviceID = "0000 0001";
    plc.DeviceVersion = "3.5.17.0";
    const HeaderSettings header;

    PLCOpenXMLCodesys builder(GenerateTypeFiles, progress);
    builder.SetNamespace("NorvikLib_1_0_0");
    builder.AddHeader(header.CompanyShortName, header.CompanyURL, header.ProductName, header.ProductVersion,
                      header.ContentName);
    // Turns a step's result into an optional error, so that each step below fits in one condition
    // and the first failure ends the assembly with its own error.
    auto check = [](Result<void> step) -> std::optional<Error> {
        return step ? std::nullopt : std::optional<Error>(step.error());
    };
    if (auto e = check(builder.AddProjectInformation(header.DevelopmentDepartment, header.CompanyName,
                                                     "BenchPlant", kApplication, header.ProjectVersion)))
        return tl::unexpected(*e);
    if (auto configuration = builder.AddConfiguration(kApplication); !configuration)
        return tl::unexpected(configuration.error());
    // Every object carries this PLCName, so the selection is meant to cover the whole plant; the
    // global lists and the programs are both built from it.
    const dms::DMSObjects selected = objects.GetObjectsByPLCName(kApplication);
    if (auto resource = builder.AddApplication(kApplication); !resource)
        return tl::unexpected(resource.error());
    // The values are positional and must follow the field order of input::Library.
    const input::Libraries libraries{input::Library{
        "#IoStandard", "IoStandard", "IoStandard, 3.5.17.0 (System)", "", false, false, true, true}};
    if (auto e = check(builder.AddTasks(kApplication, definition))) return tl::unexpected(*e);
    if (auto e = check(builder.AddGlobalVars(selected, plc, kApplication))) return tl::unexpected(*e);
    if (auto e = check(builder.AddProgram(kApplication, selected, codes, plc))) return tl::unexpected(*e);
    if (auto e = check(builder.AddLibraries(kApplication, libraries))) return tl::unexpected(*e);
    if (auto e = check(builder.TerminateResource(kApplication))) return tl::unexpected(*e);
    if (auto e = check(builder.AddDevice(plc))) return tl::unexpected(*e);
    if (auto e = check(builder.TerminateConfiguration())) return tl::unexpected(*e);
    if (auto e = check(builder.AddProjectStructure())) return tl::unexpected(*e);
    Result<PLCOpenXML*> document = builder.GetXML();
    if (!document) return tl::unexpected(document.error());
    // Moves the document out through the builder's pointer: the caller gets a value that outlives
    // the local builder, without copying a large tree.
    return std::move(**document);
}

// Members are initialised in declaration order, so progress must stay ahead of document, whose
// initialiser uses it. A failed assembly is kept as the error in document, which each benchmark
// tests before its loop.
struct Fixture {
    ProgressRecorder progress;
    Result<PLCOpenXML> document = Assemble(progress);
};

// The fixture is built on the first call, ahead of the caller's timed loop, and kept until the
// process ends. The library may call a benchmark function several times to settle the iteration
// count, and this spares a new assembly each time.
Fixture& Shared() {
    static Fixture fixture;
    return fixture;
}

void BM_WriteXMLFile(benchmark::State& state) {
    Fixture& fixture = Shared();
    if (!fixture.document) return Fail(state, fixture.document.error().text);
    const auto folder = std::filesystem::temp_directory_path() / "kodrun-bench-plcopen-writer";
    std::filesystem::create_directories(folder);
    const auto path = folder / "PLC1.xml";
    for (auto _ : state) {
        if (Result<void> written = WriteXMLFile(path, *fixture.document); !written)
            return Fail(state, written.error().text);
    }
    std::error_code error;
    // Taken after the loop but before the folder is removed. Each iteration writes the same
    // document, so one size serves for all.
    const auto size = std::filesystem::file_size(path, error);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(size));
    state.counters["file_MiB"] = static_cast<double>(size) / (1024.0 * 1024.0);
    // Clean-up is outside the timing, and passing the error code keeps a failed removal from
    // throwing.
    std::filesystem::remove_all(folder, error);
}

void BM_EncodeIndented(benchmark::State& state) {
    Fixture& fixture = Shared();
    if (!fixture.document) return Fail(state, fixture.document.error().text);
    size_t size = 0;
    for (auto _ : state) {
        std::string text = fixture.document->EncodeIndented();
        size = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(size));
    state.counters["text_MiB"] = static_cast<double>(size) / (1024.0 * 1024.0);
}

// What the change summary adds to a generation: the earlier file decoded and compared with the new
// document, element by element.
void BM_CompareWithEarlierFile(benchmark::State& state) {
    Fixture& fixture = Shared();
    if (!fixture.document) return Fail(state, fixture.document.error().text);
    // Encoded once before the loop, so that only decoding and comparing are timed.
    const std::string earlier_text = fixture.document->EncodeIndented();
    size_t changes = 0;
    for (auto _ : state) {
        Result<PLCOpenXML> earlier = PLCOpenXML::Decode(earlier_text);
        if (!earlier) return Fail(state, earlier.error().text);
        changes = CompareDocuments(&*earlier, *fixture.document).size();
    }
    // Both sides come from the same document, so any change found means that encoding and decoding
    // did not round-trip or that the comparison is at fault.
    if (changes != 0) return Fail(state, "an unchanged document compares as changed");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(earlier_text.size()));
}

// Wall-clock time is used because waiting for the disk does not show up in CPU time.
BENCHMARK(BM_WriteXMLFile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EncodeIndented)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CompareWithEarlierFile)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace kodrun::plcopen

// Written out instead of using BENCHMARK_MAIN so that the exit status can reflect run_failed.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Initialize removes the flags it knows from argv, so whatever is left over is a mistyped
    // option and ends the run.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return kodrun::plcopen::run_failed ? 1 : 0;
}
