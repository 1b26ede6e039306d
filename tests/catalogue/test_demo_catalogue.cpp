// The catalogue bundled under cfg/KodrunX loads and can serve a generation for CODESYS.
#include <gtest/gtest.h>

#include "catalogue/platform_handler.hpp"
#include "catalogue/plc_definition_handler.hpp"
#include "catalogue/plc_protocol_handler.hpp"
#include "catalogue/plc_types_handler.hpp"
#include "common/progress_recorder.hpp"

namespace kodrun::catalogue {
namespace {

// Points into the source tree, so the test reads the real catalogue files and an edit to them can
// make it fail.
const std::filesystem::path kDemo = std::filesystem::path(KODRUN_SOURCE_DIR) / "cfg" / "KodrunX";

TEST(DemoCatalogue, LoadsWithoutErrorAndServesCODESYS) {
    ProgressRecorder progress;
    PLCDefinitionHandler definitions(kDemo / "PLCDefinitions", progress);
    PLCTypesHandler types(kDemo / "PLCTypes", progress);
    PLCProtocolHandler protocols(kDemo / "PLCProtocols", progress);
    PlatformHandler platforms(kDemo / "platforms.yaml", progress);
    auto definitions_loaded = definitions.Init();
    // ASSERT ends the test at the first handler that fails to load, because the steps below query
    // all four; the streamed text shows the loader's own message.
    ASSERT_TRUE(definitions_loaded) << definitions_loaded.error().text;
    auto types_loaded = types.Init();
    ASSERT_TRUE(types_loaded) << types_loaded.error().text;
    auto protocols_loaded = protocols.Init();
    ASSERT_TRUE(protocols_loaded) << protocols_loaded.error().text;
    auto platforms_loaded = platforms.Init();
    ASSERT_TRUE(platforms_loaded) << platforms_loaded.error().text;

    std::vector<std::string> names;
    for (const auto& item : platforms.GetPlatforms()->Platforms) names.push_back(item.Name);
    // Compares order as well as content: adding, renaming or moving a platform in platforms.yaml
    // means updating this list.
    EXPECT_EQ(names, (std::vector<std::string>{"CODESYS", "TWINCAT", "BECKHOFF", "LOGICALS", "ORVEL"}));

    auto plcs = types.GetTypesByPlatform("CODESYS");
    ASSERT_TRUE(plcs) << plcs.error().text;
    // The loop below would pass on an empty list, and front() further down needs at least one
    // entry.
    ASSERT_FALSE(plcs->PLCs.empty());
    for (const auto& plc : plcs->PLCs) {
        // EXPECT lets the loop go on, so one run names every incomplete PLC.
        EXPECT_TRUE(plc.GetCodesysPath()) << plc.Name;
        EXPECT_TRUE(plc.GetCodesysProfile()) << plc.Name;
        EXPECT_FALSE(plc.GetTemplate().empty()) << plc.Name;
    }

    auto modbus = protocols.GetProtocolsByPlatform("CODESYS").value().GetProtocol("Modbus");
    ASSERT_TRUE(modbus) << modbus.error().text;
    EXPECT_EQ(modbus->Port, 502);
    EXPECT_TRUE(modbus->ProgramTemplate);
    EXPECT_TRUE(modbus->Task);

    PLCGeneral request;
    request.Platform = "CODESYS";
    request.Name = "DemoPLC";
    // Takes the type from the loaded catalogue rather than a fixed name, so renaming a PLC there
    // does not break the request.
    request.PLCType = plcs->PLCs.front().Name;
    auto definition = definitions.Generate(request);
    ASSERT_TRUE(definition) << definition.error().text;
    // The task list is looked up under the name given in the request.
    EXPECT_FALSE(definition->PLCTaskLists.at("DemoPLC").empty());
    for (const auto& task : definition->Tasks) {
        EXPECT_FALSE(task->Cycle.empty()) << task->Name;
        EXPECT_FALSE(task->Programs.empty()) << task->Name;
    }
}

}  // namespace
}  // namespace kodrun::catalogue
