// Building the definition of a generation request from a platform's task layout.
#include <gtest/gtest.h>

#include "catalogue/plc_definition_handler.hpp"
#include "common/progress_recorder.hpp"
#include "temp_folder.hpp"

namespace kodrun::catalogue {
namespace {

// Loads one task layout from a temporary folder and checks what PLCDefinitionHandler::Generate
// makes of it for different requests. SetUp writes the file and then runs Init, so the test bodies
// start with a loaded catalogue. A test builds its request with Request, hands it to Generate and
// compares task names, in order, through Names. Several tests then edit the returned definition,
// because its records are shared pointers and such edits could otherwise reach the loaded layout.
class Generate : public ::testing::Test {
  protected:
    void SetUp() override {
        folder_.Write("CODESYS.yaml", R"(
general:
  name: FromFile
  applications: [{name: FileApp}]
tasks:
  - name: Fast
    cycle: 10ms
    programs: [{name: Heating, language: st}]
  - name: Slow
    cycle: 100ms
    programs: [{name: Lighting, language: st}]
plcTasks:
  FileApp: [{name: FromFileOnly}]
)");
        // Init reads the folder, so the file has to be written first. When this assertion fails,
        // gtest skips the test body, which would otherwise run on an empty catalogue.
        ASSERT_TRUE(handler_.Init());
    }

    // Callers keep the result in a named variable, because Generate can change the request it is
    // given and the tests look at it afterwards.
    static PLCGeneral Request(std::vector<Application> applications = {}) {
        PLCGeneral request;
        request.Platform = "CODESYS";
        request.Name = "PLC1";
        request.Applications = std::move(applications);
        return request;
    }

    static std::vector<std::string> Names(const PLCTaskList& tasks) {
        std::vector<std::string> names;
        for (const auto& task : tasks) names.push_back(task->Name);
        return names;
    }

    // Members are built from top to bottom, so the folder and the recorder must stand above the
    // handler that takes them in its initialiser.
    test_support::TempFolder folder_;
    ProgressRecorder progress_;
    PLCDefinitionHandler handler_{folder_.Path(), progress_};
};

TEST_F(Generate, RequestWithoutApplicationsGetsOneNamedLikeThePLC) {
    auto request = Request();
    auto definition = handler_.Generate(request);
    ASSERT_TRUE(definition) << definition.error().text;

    // The caller's request stays as it was; the definition holds the completed one.
    EXPECT_TRUE(request.Applications.empty());
    ASSERT_EQ(definition->General.Applications.size(), 1u);
    EXPECT_EQ(definition->General.Applications[0].Name, "PLC1");
    EXPECT_EQ(definition->General.Applications[0].Delimiter, "");
    // The stored file's own general and plcTasks sections play no part.
    EXPECT_EQ(definition->General.Name, "PLC1");
    ASSERT_EQ(definition->PLCTaskLists.size(), 1u);
    EXPECT_EQ(Names(definition->PLCTaskLists.at("PLC1")), (std::vector<std::string>{"Fast", "Slow"}));
    EXPECT_EQ(Names(definition->Tasks), (std::vector<std::string>{"Fast", "Slow"}));
}

TEST_F(Generate, ApplicationListsAreSeparateFromEachOtherAndFromTheCatalogue) {
    auto request = Request({{"App1", ""}, {"App2", "Plant:"}, {"App1", "again"}});
    auto definition = handler_.Generate(request);
    ASSERT_TRUE(definition) << definition.error().text;
    // Three applications but two names: the second "App1" shares the list of the first, while
    // General keeps all three entries as they came.
    ASSERT_EQ(definition->PLCTaskLists.size(), 2u);
    EXPECT_EQ(definition->General.Applications.size(), 3u);

    auto& app1 = definition->PLCTaskLists.at("App1");
    auto& app2 = definition->PLCTaskLists.at("App2");
    // Within one definition a task record stands in every list; it is not the catalogue's record.
    EXPECT_EQ(app1[0], definition->Tasks[0]);
    EXPECT_EQ(app2[0], definition->Tasks[0]);
    EXPECT_NE(app1[0], handler_.Definitions().at("CODESYS").Tasks[0]);

    // The first two edits change one vector of pointers each. The third goes through a pointer
    // into a shared record, so it would show up in the catalogue if the record were the loaded
    // one.
    app1.erase(app1.begin());
    app2.push_back(std::make_shared<PLCTask>(PLCTask{"Extra", "", 0, "1s", std::nullopt, {}}));
    definition->Tasks[1]->Programs.clear();

    EXPECT_EQ(Names(app1), (std::vector<std::string>{"Slow"}));
    EXPECT_EQ(Names(app2), (std::vector<std::string>{"Fast", "Slow", "Extra"}));
    EXPECT_EQ(Names(definition->Tasks), (std::vector<std::string>{"Fast", "Slow"}));
    const auto& stored = handler_.Definitions().at("CODESYS");
    EXPECT_EQ(Names(stored.Tasks), (std::vector<std::string>{"Fast", "Slow"}));
    // Slow has lost its programs in the definition, yet the loaded Slow still holds Lighting.
    EXPECT_EQ(stored.Tasks[1]->Programs.size(), 1u);
}

TEST_F(Generate, SecondGenerationStartsFromTheLoadedLayout) {
    auto first_request = Request();
    auto first = handler_.Generate(first_request);
    ASSERT_TRUE(first);
    auto& list = first->PLCTaskLists.at("PLC1");
    list.front()->Programs.push_back(std::make_shared<PLCProgram>(PLCProgram{"Added", "", "st"}));
    // The rename changes the task record itself, whereas pop_back below only shortens this one
    // list.
    list.front()->Name = "Renamed";
    list.pop_back();
    first->Tasks.clear();

    auto second_request = Request();
    auto second = handler_.Generate(second_request);
    ASSERT_TRUE(second);
    const auto& tasks = second->PLCTaskLists.at("PLC1");
    EXPECT_EQ(Names(tasks), (std::vector<std::string>{"Fast", "Slow"}));
    EXPECT_EQ(tasks.front()->Programs.size(), 1u);
    EXPECT_EQ(Names(second->Tasks), (std::vector<std::string>{"Fast", "Slow"}));
}

TEST_F(Generate, RefusesColonsInTheNameAndUnknownPlatforms) {
    auto with_colon = Request();
    with_colon.Name = "Plant:PLC1";
    auto refused = handler_.Generate(with_colon);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text, "invalid character in Plant:PLC1");
    // The refusal comes before the default application is added, so the request is left as it was.
    EXPECT_TRUE(with_colon.Applications.empty());

    auto lower_case = Request();
    // Platform names match by exact letter case, so this one is not found although CODESYS is
    // loaded.
    lower_case.Platform = "codesys";
    auto missing = handler_.Generate(lower_case);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().text, "platform 'codesys' for tasks not found");
}

}  // namespace
}  // namespace kodrun::catalogue
