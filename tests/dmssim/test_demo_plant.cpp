// The demo plant fits the bundled demo catalogue: every object is declared and holds every point its
// declaration reads, and every link names an item of an object of the plant.
#include <set>

#include <gtest/gtest.h>

#include "catalogue/plc_lib_handler.hpp"
#include "common/progress_recorder.hpp"
#include "dms/lib_requests.hpp"
#include "sim_fixture.hpp"

namespace kodrun::dmssim {
namespace {

using namespace test;

const std::string kDemoLibs = std::string(KODRUN_SOURCE_DIR) + "/cfg/KodrunX/PLCLibs";
const std::string kOBJECT = ":OBJECT";

// An object as the plant states it. The path is that of its OBJECT point without the suffix;
// version and type together are the key for the catalogue lookup.
struct DemoObject {
    std::string path;
    std::string type;
    std::string version;
};

// Works in three passes: collect the objects, check them against the catalogue, then resolve the
// links. The link pass needs the complete object list, so it cannot be merged into the first walk.
TEST(DemoPlant, MatchesTheDemoCatalogue) {
    auto plant = Plant::Load(kDemoPlant);
    ASSERT_TRUE(plant) << plant.error().text;
    ProgressRecorder progress;
    catalogue::PLCGeneral general;
    general.LibraryName = "NorvikLib";
    auto libs = catalogue::PLCLibsHandler(kDemoLibs, progress).InitGen(general);
    ASSERT_TRUE(libs) << libs.error().text;

    const Point* project = plant->Find("System:Project");
    ASSERT_NE(project, nullptr);
    EXPECT_EQ(project->Value, "C:\\Projects\\DemoPlant");

    std::vector<DemoObject> objects;
    std::set<std::string> programs;
    plant->VisitSubtree("PLC1", [&](const std::string& path, const Point& point) {
        if (!path.ends_with(kOBJECT)) return;
        // PLC1:Heating:Pump1:OBJECT gives PLC1:Heating:Pump1, from which the sibling points are
        // looked up.
        const std::string object_path = path.substr(0, path.size() - kOBJECT.size());
        const Point* version = plant->Find(object_path + ":Vers_");
        const Point* program = plant->Find(object_path + ":Program");
        // Inside the lambda a failed ASSERT returns from this one call, so the null pointers are
        // not dereferenced while the walk goes on with the next point.
        ASSERT_TRUE(version && program) << object_path;
        EXPECT_FALSE(point.Name.empty()) << object_path;
        // Two colons mean at least three segments, as in PLC1:Heating:Pump1.
        EXPECT_GE(std::count(object_path.begin(), object_path.end(), ':'), 2) << object_path;
        programs.insert(program->Value.get<std::string>());
        objects.push_back({object_path, point.Value.get<std::string>(), version->Value.get<std::string>()});
    });
    EXPECT_GE(objects.size(), 6u);
    EXPECT_LE(objects.size(), 10u);
    // Comparing sets demands that the three programs each occur at least once and that no other
    // name does.
    EXPECT_EQ(programs, (std::set<std::string>{"Background", "Fast", "Normal"}));

    std::set<std::string> types;
    for (const auto& object : objects) {
        const catalogue::PLCLib* lib = libs->Find(object.version, object.type);
        ASSERT_NE(lib, nullptr) << object.path;
        types.insert(object.type);
        auto reads = dms::GetAllObjectRequests(*lib, object.path, "CODESYS");
        ASSERT_TRUE(reads) << reads.error().text;
        for (const auto& read : *reads) EXPECT_NE(plant->Find(read.Path), nullptr) << "missing " << read.Path;
    }
    // Types are counted once by name, however many objects use them, and the count is held against
    // the number of types in version 1.0.0.
    EXPECT_EQ(types.size(), libs->Versions.at("1.0.0").size()) << "every demo type is used";

    // Link values name an item of an object: the longest object path in front of them.
    size_t links = 0;
    plant->VisitSubtree("PLC1", [&](const std::string& path, const Point& point) {
        // A text value that begins with "PLC1:" counts as a link; other values are skipped.
        if (!point.Value.is_string() || !point.Value.get<std::string>().starts_with("PLC1:")) return;
        const std::string target = point.Value.get<std::string>();
        const DemoObject* owner = nullptr;
        for (const auto& object : objects) {
            // The added colon keeps Pump1 from owning a target below Pump10. When objects are
            // nested, both paths fit and the longer one wins, since the item belongs to the inner
            // object.
            if (target.starts_with(object.path + ":") && (!owner || object.path.size() > owner->path.size()))
                owner = &object;
        }
        ASSERT_NE(owner, nullptr) << path << " -> " << target;
        EXPECT_TRUE(libs->GetVariable(owner->version, owner->type, owner->path, target))
            << path << " -> " << target;
        ++links;
    });
    // Without a minimum the link checks would also pass on a plant that has no links.
    EXPECT_GE(links, 3u);
}

}  // namespace
}  // namespace kodrun::dmssim
