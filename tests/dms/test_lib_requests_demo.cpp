// The bundled demo catalogue loads and yields reads of every item kind.
#include <algorithm>

#include <gtest/gtest.h>

#include "catalogue/plc_lib_handler.hpp"
#include "common/progress_recorder.hpp"
#include "dms/lib_requests.hpp"

namespace kodrun::dms {
namespace {

// Loads the demo libraries from the source tree, derives the reads of each declared type for two
// platforms and looks for one chosen path per kind of item. The reads of all types and platforms
// go into one list of paths, against which presence and absence are checked at the end. The folder
// is built from KODRUN_SOURCE_DIR, so the test does not depend on the directory it is started in.
const std::string kDemoLibs = std::string(KODRUN_SOURCE_DIR) + "/cfg/KodrunX/PLCLibs";

TEST(DemoLibraryCatalogue, LoadsAndDerivesReadsOfEveryItemKind) {
    ProgressRecorder progress;
    catalogue::PLCLibsHandler handler(kDemoLibs, progress);
    catalogue::PLCGeneral general;
    general.LibraryName = "NorvikLib";
    auto libs = handler.InitGen(general);
    ASSERT_TRUE(libs) << libs.error().text;
    // Fatal on purpose: Versions.at() below needs this version to exist.
    ASSERT_TRUE(libs->HasVersion("1.0.0"));
    std::vector<std::string> types;
    for (const auto& [type, lib] : libs->Versions.at("1.0.0")) types.push_back(type);
    // An exact comparison in iteration order, so a type added to or removed from the demo
    // catalogue has to be changed here too.
    EXPECT_EQ(types, (std::vector<std::string>{"AirValve", "AnalogInput", "Pump", "TimeSchedule"}));

    std::vector<std::string> paths;
    for (const auto& platform : {"CODESYS", "TWINCAT"}) {
        for (const auto& [type, lib] : libs->Versions.at("1.0.0")) {
            EXPECT_FALSE(lib.General.Type.empty()) << type;
            auto reads = GetAllObjectRequests(lib, "DemoPLC:Ahu1:" + type, platform);
            ASSERT_TRUE(reads) << type << ": " << reads.error().text;
            // The platform in front keeps the two runs apart. Without it, a read found under
            // CODESYS would hide that TWINCAT lacks it.
            for (const auto& read : *reads) paths.push_back(std::string(platform) + " " + read.Path);
        }
    }
    // Matches whole entries, not prefixes: finding Raw:PAR_IN says nothing about a read of Raw
    // itself.
    const auto read = [&](const std::string& path) {
        return std::find(paths.begin(), paths.end(), path) != paths.end();
    };
    EXPECT_TRUE(read("CODESYS DemoPLC:Ahu1:AnalogInput:Limits:Hi"));                    // structure member
    EXPECT_TRUE(read("CODESYS DemoPLC:Ahu1:AnalogInput:Raw:PAR_IN"));                   // parameter
    EXPECT_TRUE(read("CODESYS DemoPLC:Ahu1:AirValve:Curve:Curve[4]"));                  // array element
    EXPECT_TRUE(read("CODESYS DemoPLC:Ahu1:AirValve:Stroke_Limits:Stroke_Limits[1]"));  // "_" kept
    EXPECT_TRUE(read("CODESYS DemoPLC:Ahu1:AirValve:Source"));                          // map PAR_DATA
    EXPECT_TRUE(read("CODESYS DemoPLC:Ahu1:TimeSchedule:Release:PAR_OUT"));             // output parameter
    EXPECT_TRUE(read("CODESYS DemoPLC:Ahu1:Pump:Diag:Enable"));                         // platform filter
    EXPECT_FALSE(read("TWINCAT DemoPLC:Ahu1:Pump:Diag:Enable"));
    EXPECT_FALSE(read("CODESYS DemoPLC:Ahu1:TimeSchedule:Holidays"));  // ignored
    EXPECT_FALSE(read("CODESYS DemoPLC:Ahu1:Pump:Running"));           // output value
}

}  // namespace
}  // namespace kodrun::dms
