// A start-up step that fails leaves a configuration every route can still use: the catalogue lookups answer
// from what loaded and a generation fails with the start-up error, never with a crash.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "common/progress_recorder.hpp"
#include "common/utf8_path.hpp"
#include "service/arguments.hpp"
#include "service/command_line.hpp"
#include "service/kodrun_config.hpp"
#include "temp_folder.hpp"

namespace kodrun::service {
namespace {

namespace fs = std::filesystem;
using catalogue::test_support::TempFolder;

// The bundled configuration with one thing taken away.
struct Case {
    const char* name;
    std::function<void(Options&, const fs::path& scratch)> spoil;
    const char* error;  // part of the error Init returns
};

TEST(StartUpFailures, EveryRouteAnswersAfterAnyFailedStep) {
    const fs::path cfg = PathFromUtf8(KODRUN_SOURCE_DIR) / "cfg" / "KodrunX";
    const Case cases[] = {
        {"no definitions", [](Options& o, const fs::path& s) { o.plcdef = Utf8Of(s / "missing"); },
         "missing"},
        {"no types", [](Options& o, const fs::path& s) { o.plctype = Utf8Of(s / "missing"); }, "missing"},
        {"no protocols", [](Options& o, const fs::path& s) { o.protocols = Utf8Of(s / "missing"); },
         "missing"},
        {"no platform file", [](Options& o, const fs::path& s) { o.platforms = Utf8Of(s / "missing.yaml"); },
         "missing.yaml"},
#ifndef _WIN32
        // The working folder removed under the service: no default project folder can be made.
        {"no working folder",
         [](Options& o, const fs::path& s) {
             o.project.clear();
             fs::create_directories(s / "gone");
             fs::current_path(s / "gone");
             fs::remove(s / "gone");
         },
         "getwd"},
#endif
    };
    const fs::path here = fs::current_path();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder scratch;
        Options options;
        options.plcdef = Utf8Of(cfg / "PLCDefinitions");
        options.plctype = Utf8Of(cfg / "PLCTypes");
        options.protocols = Utf8Of(cfg / "PLCProtocols");
        options.platforms = Utf8Of(cfg / "platforms.yaml");
        options.plclibs = Utf8Of(cfg / "PLCLibs");
        options.templates = Utf8Of(cfg / "templates");
        options.project = Utf8Of(scratch.Path() / "proj");
        c.spoil(options, scratch.Path());
        std::string url = ":0";
        Arguments arguments = MakeArguments(options, url);
        ProgressRecorder progress;
        KodrunConfig kodrun(progress);
        auto init = kodrun.Init(arguments);
        fs::current_path(here);
        ASSERT_FALSE(init);
        EXPECT_NE(init.error().text.find(c.error), std::string::npos) << init.error().text;

        // What the routes call; none may reach a handler that was never made.
        (void)kodrun.Platforms->GetPlatforms();
        (void)kodrun.PLCDefintion->GetDefinitionByPlatform("CODESYS");
        (void)kodrun.ProtocolHandler->GetProtocolsByPlatform("CODESYS");
        (void)kodrun.PLCTypes->GetPLCsJson("CODESYS");
        (void)kodrun.PLCLibs->GetPLCLibGenVersions();
        catalogue::PLCGeneral request;
        request.Platform = "CODESYS";
        request.PLCType = "DemoControl S";
        request.Name = "PLC1";
        request.LibraryVersion = "1.0.0";
        request.Source.Endpoint = "http://127.0.0.1:1/json_data";
        EXPECT_FALSE(kodrun.Generate(request));
    }
}

}  // namespace
}  // namespace kodrun::service
