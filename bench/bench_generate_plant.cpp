// Reading a large plant and generating its programs: a generation up to the Structured Text (PLC type,
// definition, library catalogue, DMS connection, objects, values, parameter links, tasks, every program,
// the Modbus mapping and its write-back) against the DMS stand-in, in process or as its own process, serving
// 10,000 objects of the demo catalogue's types with 30 points each (and 2,500 to 20,000 to show the
// growth). Reports the time per generation, the CPU of the generating thread and of the whole process, and
// the peak resident memory of the process (the stand-in and its plant included; "setup_rss" is the part
// taken before the first generation). The peak is the process's, so it is read per size by running one size
// per process (--benchmark_filter=BM_GeneratePlant/units:250/apart:1).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "common/progress_recorder.hpp"
#include "iomap/io_map_builder_codesys.hpp"
#include "kodrunx-dms-sim/plant.hpp"
#include "plant_stand_in.hpp"
#include "plcopen/assembler_codesys.hpp"
#include "service/arguments.hpp"
#include "service/command_line.hpp"
#include "service/kodrun_config.hpp"

namespace kodrun::service {
namespace {

using dmssim::Json;
using dmssim::Plant;

constexpr int kUnits = 1'000;
constexpr int kPointsPerObject = 30;
// Programs a unit's objects run in; "Lighting" is named by no task of the layout and gets an automatic one.
constexpr const char* kPrograms[] = {"Fast", "Normal", "Background", "Lighting"};

// Writes one object's points, then pads it with points no declaration reads (documentation, trend
// settings), as real plants carry them, so that the discovery queries scan a plant of realistic size.
class ObjectWriter {
  public:
    ObjectWriter(Plant& plant, std::string path, const char* type, const std::string& display_name,
                 const char* program)
        : plant_(plant), path_(std::move(path)) {
        plant_.Store(path_ + ":OBJECT", {Json(type), display_name, "string", ""});
        Point("Vers_", "1.0.0");
        Point("Program", program);
    }
    ~ObjectWriter() {
        for (int note = 1; written_ < kPointsPerObject; ++note)
            Point(fmt::format("Doc:Note{:02}", note), "-");
    }

    void Point(const std::string& name, Json value) {
        std::string type = dmssim::InferType(value);
        plant_.Store(path_ + ":" + name, {std::move(value), "", std::move(type), ""});
        ++written_;
    }

  private:
    Plant& plant_;
    std::string path_;
    int written_ = 1;  // the OBJECT point
};

// Direct addresses handed out in order, so that no two objects share one; the words start past the bytes
// the bits of the largest plant take, as a word and the bits of its bytes overlap.
struct Addresses {
    static constexpr int kFirstWord = 50'000;
    int input_bit = 0, output_bit = 0, input_word = kFirstWord, output_word = kFirstWord;

    static std::string Bit(const char* area, int& bit) {
        const int at = bit++;
        return fmt::format("%{}X{}.{}", area, at / 8, at % 8);
    }
    static std::string Word(const char* area, int& word) { return fmt::format("%{}W{}", area, 2 * word++); }
};

// One unit of ten objects: a time schedule releasing the first of three pumps, four analog inputs and two
// dampers whose setpoints follow the first input.
void AddUnit(Plant& plant, int unit, Addresses& addresses) {
    const std::string unit_path = fmt::format("PLC1:Area{:02}:Unit{:04}", unit / 50, unit);
    const char* program = kPrograms[static_cast<size_t>(unit) % std::size(kPrograms)];
    {
        ObjectWriter schedule(plant, unit_path + ":Schedule", "TimeSchedule", "Time schedule", program);
        for (int day = 0; day < 7; ++day) {
            schedule.Point(fmt::format("SwitchOn:SwitchOn[{}]", day), day < 5 ? 360 : 0);
            schedule.Point(fmt::format("SwitchOff:SwitchOff[{}]", day), day < 5 ? 1080 : 0);
        }
        schedule.Point("Release:PAR_OUT", unit_path + ":Pump1:Cmd:Auto");
    }
    for (int pump_index = 1; pump_index <= 3; ++pump_index) {
        ObjectWriter pump(plant, fmt::format("{}:Pump{}", unit_path, pump_index), "Pump",
                          fmt::format("Pump {}", pump_index), program);
        pump.Point("Cmd:Auto", false);
        // The schedule's release links the first pump already: a link from both ends assigns it twice.
        pump.Point("Cmd:Auto:PAR_IN", "");
        pump.Point("Fb:Run", false);
        pump.Point("Fb:Run:PAR_IN", Addresses::Bit("I", addresses.input_bit));
        pump.Point("Fb:Fault", false);
        pump.Point("Fb:Fault:PAR_IN", Addresses::Bit("I", addresses.input_bit));
        pump.Point("Mode", 1);
        pump.Point("Fb:Delay", 10);
        pump.Point("Diag:Enable", false);
        pump.Point("Out:Start:PAR_OUT", Addresses::Bit("Q", addresses.output_bit));
    }
    for (int input_index = 1; input_index <= 4; ++input_index) {
        ObjectWriter input(plant, fmt::format("{}:Temp{}", unit_path, input_index), "AnalogInput",
                           fmt::format("Temperature {}", input_index), program);
        input.Point("Raw", 0);
        input.Point("Raw:PAR_IN", Addresses::Word("I", addresses.input_word));
        input.Point("Scale:Lo", -50.0);
        input.Point("Scale:Hi", 150.0);
        input.Point("Limits:Hi", 90.0);
        input.Point("Limits:Lo", 5.0);
    }
    for (int damper_index = 1; damper_index <= 2; ++damper_index) {
        ObjectWriter damper(plant, fmt::format("{}:Damper{}", unit_path, damper_index), "AirValve",
                            fmt::format("Damper {}", damper_index), program);
        damper.Point("Setpoint", 0.0);
        damper.Point("Source", unit_path + ":Temp1:Value");
        damper.Point("Position:Fb", 0);
        damper.Point("Position:Fb:PAR_IN", Addresses::Word("I", addresses.input_word));
        for (int point = 0; point < 5; ++point)
            damper.Point(fmt::format("Curve:Curve[{}]", point), 25.0 * point);
        damper.Point("Runtime", 90);
        damper.Point("Out:Position", Addresses::Word("Q", addresses.output_word));
    }
}

Plant SyntheticPlant(int units) {
    Plant plant;
    plant.Store("System:Project", {Json("C:\\Projects\\BenchPlant"), "", "string", ""});
    Addresses addresses;
    for (int unit = 0; unit < units; ++unit) AddUnit(plant, unit, addresses);
    return plant;
}

// CPU time of the whole process (the generation and the stand-in), in seconds.
double ProcessCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double PeakRssMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

// An IO mapping document of application PLC1 with 100 devices of the demo's remote-IO library over ten
// programs: 40 Modbus TCP couplers with three slots, 40 Modbus TCP meters and 20 serial room sensors.
std::string IOMappingDocument() {
    std::string text = "general: {plcName: PLC1, name: bench, type: IOMapping}\nioMapping:\n";
    const std::string library =
        "    protocol: modbus\n    libraryName: DemoRIO\n    libraryVendor: Norvik Automation\n"
        "    libraryVersion: 1.2.0b\n";
    for (int i = 0; i < 100; ++i) {
        const int program = i % 10;
        text += fmt::format("  - name: Dev{}\n", i) + library;
        if (i < 40) {
            text += fmt::format("    ipAddress: 10.1.{}.{}\n    port: 502\n", i / 200, i % 200 + 1) +
                    "    ioSlots:\n      - {ioSlot: 0, functionName: CPL16}\n      - {ioSlot: 1, "
                    "functionName: DI8}\n"
                    "      - {ioSlot: 2, functionName: DO8, config: [{name: eFailSafe, variable: "
                    "E_FailSafe.AllOff}]}\n";
        } else if (i < 80) {
            text +=
                fmt::format("    functionName: EnergyMeter\n    ipAddress: 10.2.0.{}\n    port: 502\n", i);
        } else {
            text += fmt::format("    functionName: RoomSensor\n    slaveaddress: {}\n", i - 79) +
                    "    modbusRTU: {baudrate: 19200, databit: 8, stopbit: 1, parity: 0}\n";
        }
        const std::string name =
            i < 80 ? fmt::format("IONet{}", program) : fmt::format("IOSerial{}", program % 2);
        text += fmt::format("    program: {}\n    task: {{name: {}, interval: {}ms}}\n", name, name,
                            20 + 10 * program);
    }
    return text;
}

void WriteIOMappingDocument(const std::filesystem::path& config_dir) {
    std::filesystem::create_directories(config_dir);
    std::ofstream(config_dir / "bench_IOMapping.yaml") << IOMappingDocument();
}

// Set when a run stopped early, so that the process ends with a failure status for scripts.
bool run_failed = false;

void Fail(benchmark::State& state, const std::string& text) {
    run_failed = true;
    state.SkipWithError(text.c_str());
}

std::string FromSource(const char* relative) {
    return std::string(KODRUN_SOURCE_DIR) + "/" + relative;
}

// range(1): 1 runs the stand-in as a process of its own.
void BM_GeneratePlant(benchmark::State& state) {
    double points = 0;
    Result<std::unique_ptr<bench::PlantStandIn>> stand_in = fail(ErrorKind::InvalidInput, "no stand-in");
    {
        auto plant = SyntheticPlant(static_cast<int>(state.range(0)));
        points = static_cast<double>(plant.Size());
        stand_in = state.range(1) ? bench::PlantStandIn::Apart(plant, KODRUN_DMS_SIM_EXE)
                                  : bench::PlantStandIn::InProcess(std::move(plant));
    }
    if (!stand_in) {
        Fail(state, stand_in.error().text);
        return;
    }

    Options options;
    options.plcdef = FromSource("cfg/KodrunX/PLCDefinitions");
    options.plctype = FromSource("cfg/KodrunX/PLCTypes");
    options.platforms = FromSource("cfg/KodrunX/platforms.yaml");
    options.plclibs = FromSource("cfg/KodrunX/PLCLibs");
    options.protocols = FromSource("cfg/KodrunX/PLCProtocols");
    options.templates = FromSource("cfg/KodrunX/templates");
    options.iobuilder_config = FromSource("cfg/KodrunX/IOMapBuilder");
    options.riolibs_dir = FromSource("cfg/KodrunX/RIOLibs");
    options.project = (std::filesystem::temp_directory_path() / "kodrun-bench-read-plant").string();
    WriteIOMappingDocument(std::filesystem::path(options.project) / "BenchPlant" / "cfg");
    std::string url = ListenAddress(options);
    Arguments arguments = MakeArguments(options, url);
    ProgressRecorder progress;
    KodrunConfig config(progress);
    if (auto initialised = config.Init(arguments); !initialised) {
        Fail(state, initialised.error().text);
        return;
    }

    catalogue::PLCGeneral request;
    request.Platform = "CODESYS";
    request.Name = "PLC1";
    request.PLCType = "DemoControl S";
    request.Protocol = "Modbus";
    request.LibraryName = "NorvikLib";
    request.LibraryVersion = "1.0.0";
    request.Source.Endpoint = (*stand_in)->Endpoint();

    const double setup_rss = PeakRssMiB();
    const double cpu_before = ProcessCpuSeconds();
    // Ten objects per unit; a plant the reader did not read whole fails on the warnings below.
    const auto objects = static_cast<size_t>(state.range(0)) * 10;
    for (auto _ : state) {
        auto generated = config.Generate(request);
        // Only the target stage may stop it (it needs the CODESYS stand-in beside the working folder):
        // anything earlier means the plant was not read.
        const auto errors = progress.OfKind("error");
        if (!generated && (errors.empty() || errors.back().text != "Code")) {
            Fail(state, generated.error().text);
            return;
        }
    }
    // A plant the catalogue reads without complaint: every warning is a mistake of the synthetic plant.
    for (const char* kind : {"warning", "uerror"}) {
        if (auto found = progress.OfKind(kind); !found.empty()) {
            Fail(state, found.front().text + ": " + found.front().detail);
            return;
        }
    }
    // The benchmark's own CPU column is the generating thread's, kodrunx's share.
    state.counters["process_cpu_s"] =
        (ProcessCpuSeconds() - cpu_before) / static_cast<double>(state.iterations());
    state.counters["objects"] = static_cast<double>(objects);
    state.counters["points"] = points;
    state.counters["setup_rss_MiB"] = setup_rss;
    state.counters["peak_rss_MiB"] = PeakRssMiB();
}

// Units of ten objects: 10,000 objects first, then 2,500 to 20,000 to show how a generation grows.
BENCHMARK(BM_GeneratePlant)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3)
    ->ArgNames({"units", "apart"})
    ->Args({kUnits, 0})
    ->Args({kUnits, 1})
    ->Args({kUnits / 4, 1})
    ->Args({kUnits / 2, 1})
    ->Args({kUnits * 2, 1});

// A document of the kind as the assembler makes it for application PLC1 without plant objects.
plcopen::PLCOpenXML AssembledDocument(plcopen::GenerateType kind, Progress& progress) {
    plcopen::PLCOpenXMLCodesys builder(kind, progress);
    const catalogue::PLCDefinition definition;
    const catalogue::PLC plc;
    stcode::STCodeList codes;
    codes["PLC1"] = {};
    plcopen::input::Library io_standard;
    io_standard.Name = "#IoStandard";
    builder.AddHeader("", "", "", "", "");
    (void)builder.AddProjectInformation("", "", "", "", "");
    (void)builder.AddConfiguration("PLC1");
    (void)builder.AddApplication("PLC1");
    (void)builder.AddTasks("PLC1", definition);
    (void)builder.AddProgram("PLC1", {}, codes, plc);
    (void)builder.AddLibraries("PLC1", {io_standard});
    (void)builder.TerminateResource("PLC1");
    (void)builder.AddDevice(plc);
    (void)builder.TerminateConfiguration();
    (void)builder.AddProjectStructure();
    auto xml = builder.GetXML();
    return xml ? **xml : plcopen::PLCOpenXML{};
}

// The IO mapping stage on its own: the 100-device document generated and merged into each of the three
// documents of a generation, as the driver does.
void BM_IOMapStage(benchmark::State& state) {
    const auto project = std::filesystem::temp_directory_path() / "kodrun-bench-io-map";
    WriteIOMappingDocument(project / "cfg");
    ProgressRecorder progress;
    const plcopen::GenerateType kinds[] = {plcopen::GenerateTypePLC, plcopen::GenerateTypeApp,
                                           plcopen::GenerateTypeFiles};
    std::vector<plcopen::PLCOpenXML> documents;
    for (plcopen::GenerateType kind : kinds) documents.push_back(AssembledDocument(kind, progress));
    size_t pous = 0;
    for (auto _ : state) {
        for (size_t i = 0; i < documents.size(); ++i) {
            plcopen::PLCOpenXML target = documents[i];
            iomap::IOMapBuilderCodesys builder(progress);
            builder.SetIOConfigDir(FromSource("cfg/KodrunX/IOMapBuilder"));
            builder.SetRIOLibsDir(FromSource("cfg/KodrunX/RIOLibs"));
            builder.SetProjectConfigDir((project / "cfg").string());
            if (auto generated = builder.GenerateIOMap("PLC1", "CODESYS", target, kinds[i]); !generated) {
                Fail(state, generated.error().text);
                return;
            }
            pous = target.GetAllPous().value_or(std::vector<plcopen::Pou*>{}).size();
        }
    }
    state.counters["programs"] = static_cast<double>(pous);
}

BENCHMARK(BM_IOMapStage)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace kodrun::service

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return kodrun::service::run_failed ? 1 : 0;
}
