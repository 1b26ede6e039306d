#pragma once
// A small remote-IO library, IO templates and project folders on disk, and target documents of each
// kind made by the PLC assembler.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "common/clock.hpp"
#include "common/progress_recorder.hpp"
#include "iomap/io_config.hpp"
#include "plcopen/assembler_codesys.hpp"
#include "temp_folder.hpp"

namespace kodrun::iomap::fixture {

using catalogue::test_support::TempFolder;

// Library "RIO" in version "1.0a": a coupler, two modules, a meter with in-outs and a serial sensor
// in a sub-folder.
inline void WriteLibrary(const TempFolder& folder) {
    const std::string gen = "rio/RIO/gen_1.0a/";
    folder.Write(gen + "CPL.yaml", R"(general: {name: CPL, type: FUNCTION_BLOCK, comment: coupler}
inputs:
  - {name: xEnable, type: {baseType: BOOL}}
  - {name: sIpAddress, type: {baseType: STRING}}
  - {name: aIOSlots, type: {baseType: "ARRAY[0..15] OF intf_IOSlot"}}
)");
    folder.Write(gen + "DI8.yaml", "general: {name: DI8, type: FUNCTION_BLOCK, comment: inputs}\n");
    folder.Write(gen + "Scale.yaml", "general: {name: Scale, type: FUNCTION}\n");
    folder.Write(gen + "Meter.yaml", R"(general: {name: Meter, type: FUNCTION_BLOCK, comment: meter}
inputs:
  - {name: xEnable, type: {baseType: BOOL}}
  - {name: sIpAddress, type: {baseType: STRING}}
inOutputs:
  - {name: rPower, type: {baseType: REAL}, comment: power}
  - {name: rEnergy, comment: untyped}
)");
    folder.Write(gen + "serial/deeper/Sensor.yaml",
                 R"(general: {name: Sensor, type: FUNCTION_BLOCK, comment: sensor}
inputs:
  - {name: usiSlaveId, type: {baseType: USINT}}
  - {name: Master, type: {baseType: POINTER TO BYTE}}
inOutputs:
  - {name: rTemperature, type: {baseType: REAL}}
)");
}

// Templates that show what a program template gets: the program name and each input assignment.
inline void WriteTemplates(const TempFolder& folder) {
    const std::string body = R"({{.ObjectData.ProgramName}}:
{{- range .ObjectData.Objects}}{{$device := .IODevice}}{{$object := .}}
{{- $block := $.GetDeclaration .FunctionName .Version}}
{{- if .HasIOSlots}}{{$block = $.GetDeclaration .GetIOSlotZeroFunctionName .Version}}{{end}}
{{- range $block.InputVars}}{{$call := .GetVariableInputCall $device}}{{if $call}} {{$object.Prefix}}.{{$call}};{{end}}{{end}}
{{- end}})";
    folder.Write("iocfg/templates/codesys/NorvikRIOModbusTCP.tmpl", "TCP " + body);
    folder.Write("iocfg/templates/codesys/NorvikSerialModbus.tmpl", "RTU " + body);
}

inline const char* kDeviceHead = R"(    protocol: modbus
    libraryName: RIO
    libraryVendor: Maker
    libraryVersion: 1.0a
)";

// An IO mapping document of application A1 for every platform.
inline std::string Document(const std::string& devices, const std::string& application = "A1") {
    return "general: {plcName: " + application + ", name: io, type: IOMapping}\nioMapping:\n" + devices;
}

// A coupler "RIO1" with slots 0, 1, 2 (slot 2 with a setting) and a Modbus TCP meter "Meter1".
inline std::string CouplerAndMeter() {
    return std::string("  - name: RIO1\n") + kDeviceHead + R"(    ipAddress: 10.0.0.5
    ioSlots:
      - {ioSlot: 0, functionName: CPL}
      - {ioSlot: 1, functionName: DI8}
      - {ioSlot: 2, functionName: Scale, config: [{name: eMode, variable: E_Mode.Fast}]}
    program: IO
    task: {name: Fast, interval: 500ms, priority: 5}
  - name: Meter1
)" + kDeviceHead +
           R"(    functionName: Meter
    ipAddress: 10.0.0.6
    program: Meters
    task: {name: Slow, interval: 1s}
)";
}

// A serial sensor of a program, talking through the run's gateway.
inline std::string Serial(const std::string& name, int address, const std::string& program) {
    return "  - name: " + name + "\n" + kDeviceHead +
           "    functionName: Sensor\n    slaveaddress: " + std::to_string(address) +
           "\n    modbusRTU: {baudrate: 19200, databit: 8, stopbit: 1, parity: 2}\n    program: " + program +
           "\n    task: {name: " + program + ", interval: 100ms}\n";
}

// Holds the clock while a test runs.
class FixedTime : public ::testing::Test {
  protected:
    void SetUp() override { SetClock(&clock_); }
    void TearDown() override { SetClock(nullptr); }

    FixedClock clock_{TimePoint(std::chrono::seconds(1720771794))};
    ProgressRecorder progress_;
};

// A document of that kind holding the applications, as the driver assembles it (without the IO
// mapping): tasks, no globals, no programs, the library list and the project structure.
inline plcopen::PLCOpenXML TargetDocument(plcopen::GenerateType kind,
                                          const std::vector<std::string>& applications, Progress& progress) {
    plcopen::PLCOpenXMLCodesys builder(kind, progress);
    catalogue::PLCDefinition definition;
    stcode::STCodeList codes;
    for (const std::string& application : applications) {
        auto task = std::make_shared<catalogue::PLCTask>();
        task->Name = "Main";
        task->Cycle = "10ms";
        definition.PLCTaskLists[application] = {task};
        codes[application] = {};
    }
    const plcopen::HeaderSettings header;
    const catalogue::PLC plc;
    builder.AddHeader(header.CompanyShortName, header.CompanyURL, header.ProductName, header.ProductVersion,
                      header.ContentName);
    EXPECT_TRUE(builder.AddProjectInformation("a", "c", "p", "t", "v"));
    EXPECT_TRUE(builder.AddConfiguration("PLC1"));
    for (const std::string& application : applications) {
        EXPECT_TRUE(builder.AddApplication(application));
        EXPECT_TRUE(builder.AddTasks(application, definition));
        EXPECT_TRUE(builder.AddGlobalVars({}, plc, application));
        EXPECT_TRUE(builder.AddProgram(application, {}, codes, plc));
        plcopen::input::Library io_standard;
        io_standard.Name = "#IoStandard";
        io_standard.Namespace = "IoStandard";
        EXPECT_TRUE(builder.AddLibraries(application, {io_standard}));
        EXPECT_TRUE(builder.TerminateResource(application));
        EXPECT_TRUE(builder.AddDevice(plc));
        EXPECT_TRUE(builder.TerminateConfiguration());
    }
    EXPECT_TRUE(builder.AddProjectStructure());
    auto xml = builder.GetXML();
    return xml ? **xml : plcopen::PLCOpenXML{};
}

}  // namespace kodrun::iomap::fixture
