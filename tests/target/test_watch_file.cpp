/*
 * Checks the record that the service and CODESYS exchange as lines of JSON, in both directions.
 * Requests are built with NewWatchFileLog, filled in and compared as dumped text, which covers
 * member order, spelling and what is left out. Answer lines go through ReadAnswer together with
 * the expected messages and, where one is awaited, a request id. The result is either an error or
 * a verdict on whether the line answers the request. Tests that compare a time stamp must set the
 * clock before the record is built.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "common/clock.hpp"
#include "common/time_text.hpp"
#include "target/watch_file.hpp"
#include "target_fixture.hpp"

namespace kodrun::target {
namespace {

using Json = nlohmann::ordered_json;

// Replaces the program's clock for one scope, so that time stamps can be predicted. The setting is
// global, so two of these must not overlap: the first to go would reset the clock for both.
class FixedNow {
  public:
    explicit FixedNow(TimePoint at) : clock_(at) { SetClock(&clock_); }
    // The destructor body runs before clock_ is destroyed, so the global pointer is withdrawn
    // while its target still exists.
    ~FixedNow() { SetClock(nullptr); }

  private:
    FixedClock clock_;
};

TEST(WatchFileRecord, RequestKeepsMemberOrderMixedCaseAndAscendingKeys) {
    const TimePoint at = std::chrono::sys_days{std::chrono::year{2024} / 5 / 13} + std::chrono::hours{8};
    // This must come before NewWatchFileLog, which sets the time stamp.
    FixedNow now(at);
    CodesysWatchFileContent request =
        NewWatchFileLog("tpl/codesys/T.project", "PersistenceList", fixture::Definition());
    request.Id = "4f1c";
    request.ProjectName = "Plant";
    request.ProjectPath = "/proj/Plant";
    // The second library has no vendor and no path, and its expected object holds just the name
    // and version.
    request.LibraryInfos = {{"NorvikLib", "3.5.19", "Maker", "/libs/codesys/lib_3.5.19"},
                            {"Rio", "1.0", "", ""}};
    catalogue::ProtocolItem modbus{"ModbusServer", "", 502,
                                   catalogue::Task{"NorvikModbus", 5, "20ms", "Cyclic"}};
    // The counterpart of the Modbus item: the empty template, port 0 and the absent task are all
    // dropped, which leaves only the description.
    catalogue::ProtocolItem bacnet{std::string(), "BACnet server", 0, std::nullopt};
    // Modbus is given first, yet Bacnet comes first in the expected text, because the protocols
    // are written in ascending order of their keys.
    request.Protocols = catalogue::PlatformProtocols{{{"Modbus", modbus}, {"Bacnet", bacnet}}};

    // JSON member names are case sensitive, so the mixture of "Subnet", "ip", "Description" and
    // "description" has to be kept exactly. The applications array keeps its given order, AppB
    // before AppA, while the keys of tasks ascend.
    const std::string expected =
        R"({"timeStamp":")" + FormatDayMonthYear(at) +
        R"(","writer":"codegenerator","functionCall":"generate","id":"4f1c","projectName":"Plant",)"
        R"("projectPath":"/proj/Plant",)"
        R"("template":"tpl/codesys/T.project","plc":{"name":"PLC1","ip":"10.0.0.2","Subnet":"255.255.255.0",)"
        R"("Gateway":"10.0.0.1","Port":11740,"PLCType":"DemoControl S","persistentMode":"PersistenceList",)"
        R"("protocol":"Modbus","tasks":{"AppA":[{"name":"A","Description":"A task","priority":1,"cycle":"10ms",)"
        R"("programs":[{"name":"P_A","Description":"","language":"ST"}]}],"AppB":[{"name":"B",)"
        R"("Description":"B task","priority":2,"cycle":"10ms","programs":[{"name":"P_B","Description":"",)"
        R"("language":"ST"}]}]},"applications":["AppB","AppA"]},"libraries":[{"name":"NorvikLib",)"
        R"("version":"3.5.19","vendor":"Maker","path":"/libs/codesys/lib_3.5.19"},{"name":"Rio","version":"1.0"}],)"
        R"("protocols":{"Bacnet":{"description":"BACnet server"},"Modbus":{"programTemplate":"ModbusServer",)"
        R"("port":502,"task":{"name":"NorvikModbus","priority":5,"cycle":"20ms","kindOfTask":"Cyclic"}}}})";
    EXPECT_EQ(Json(request).dump(), expected);
}

TEST(WatchFileRecord, EmptyTextsAndAbsentMembersAreLeftOut) {
    CodesysWatchFileContent request = NewWatchFileLog("", "", catalogue::PLCDefinition{});
    // No fixed clock is set here, so the time stamp is cleared to keep the text predictable. Being
    // empty, it is then left out.
    request.TimeStamp.clear();
    EXPECT_EQ(Json(request).dump(), R"({"writer":"codegenerator","functionCall":"generate","plc":{}})");

    CodesysWatchFileContent answer;
    answer.CodesysMessage = "idle";
    // An error that is set but empty is still written, unlike one that was never set. The same
    // holds for the library list, which emplace makes present with no entries.
    answer.CodesysError = "";
    answer.LibraryInfos.emplace();
    EXPECT_EQ(Json(answer).dump(), R"({"libraries":[],"message":"idle","error":""})");
}

// Answers that echo the request's id are matched by it; those without one by order.
TEST(WatchFileRecord, AnAnswerWithTheIdOfAnotherRequestIsNone) {
    struct Case {
        std::string line;
        std::string id;
        bool answered;
    };
    // An id that differs makes the line no answer, even when it carries an error. Otherwise a late
    // failure of r0 would end the request r1.
    const Case cases[] = {
        {R"({"id":"r1","message":"idle"})", "r1", true},
        {R"({"id":"r0","message":"idle"})", "r1", false},
        {R"({"id":"r0","message":"idle","error":"failed earlier"})", "r1", false},
        {R"({"message":"idle"})", "r1", true},
        // Waiting for readiness, no request is out: an answer to one is not the ready line.
        {R"({"id":"r0","message":"idle"})", "", false},
        {R"({"message":"idle"})", "", true},
    };
    for (const Case& c : cases) {
        auto answer = CodesysWatchFileContent::ReadAnswer(c.line, {"idle"}, c.id);
        ASSERT_TRUE(answer) << c.line;
        EXPECT_EQ(answer->answered, c.answered) << c.line << " for " << c.id;
    }
    // A numeric id is refused and not converted, although its digits match the awaited "5".
    auto not_text = CodesysWatchFileContent::ReadAnswer(R"({"id":5,"message":"idle"})", {"idle"}, "5");
    ASSERT_FALSE(not_text);
    EXPECT_EQ(not_text.error().text, "watch file line: member 'id' is not a text");
}

TEST(WatchFileRecord, ReadAnswerDecidesEachLine) {
    struct Case {
        std::string line;
        std::vector<std::string> expected;
        // When this is set, ReadAnswer must return an error, and the two flags below are not
        // looked at.
        bool failed;
        std::string error;  // the error's start
        bool answered;
        // Set when the message matched the second of the expected texts, which tells the caller
        // which answer came.
        bool second;
    };
    const std::vector<std::string> idle = {"idle"};
    const std::vector<std::string> both = {"idle", "export file"};
    // An error outranks a matching message: "idle" together with "project locked" fails. A null
    // error counts as none, an empty one as a failure. Messages are compared with case, so "Idle"
    // is no answer, and neither is a matching line whose writer is the service itself. The row
    // with 100000 brackets must be refused by the nesting limit.
    const Case cases[] = {
        {"", idle, true, "watch file line: ", false, false},
        {"{\"message\":\"idle\"", idle, true, "watch file line: ", false, false},
        {"[\"idle\"]", idle, true, "watch file line: not a JSON object", false, false},
        {"{\"message\":" + std::string(100000, '['), idle, true,
         "watch file line nests deeper than 64 levels", false, false},
        {R"({"message":5})", idle, true, "watch file line: member 'message' is not a text", false, false},
        {R"({"writer":"codesys","message":"idle","error":"project locked"})", idle, true, "project locked",
         false, false},
        {R"({"writer":"codegenerator","error":""})", idle, true,
         "codesys reported an error without a message", false, false},
        {R"({"writer":"codegenerator","message":"idle"})", idle, false, "", false, false},
        {R"({"writer":"codesys","message":"idle"})", idle, false, "", true, false},
        {R"({"message":"idle","error":null})", both, false, "", true, false},
        {R"({"message":"export file"})", both, false, "", true, true},
        {R"({"message":"export file"})", idle, false, "", false, false},
        {R"({"message":"Idle"})", idle, false, "", false, false},
        {R"({"writer":"codesys"})", idle, false, "", false, false},
    };
    for (const Case& c : cases) {
        auto answer = CodesysWatchFileContent::ReadAnswer(c.line, c.expected);
        // Asserted first, because the error may be read only on failure and the value only on
        // success.
        ASSERT_EQ(!answer, c.failed) << c.line;
        if (c.failed) {
            EXPECT_EQ(answer.error().text.rfind(c.error, 0), 0u) << c.line << ": " << answer.error().text;
            // A line that is no record is told from a failure that CODESYS reports.
            const bool reported = c.error.rfind("watch file line", 0) != 0;
            // The kind follows from the expected text: "project locked" is Remote, while a text
            // that starts with "watch file line" is InvalidInput.
            EXPECT_EQ(answer.error().kind, reported ? ErrorKind::Remote : ErrorKind::InvalidInput) << c.line;
            continue;
        }
        EXPECT_EQ(answer->answered, c.answered) << c.line;
        EXPECT_EQ(answer->second, c.second) << c.line;
    }
}

}  // namespace
}  // namespace kodrun::target
