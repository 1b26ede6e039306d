// Read and write semantics the source-system reader relies on.
#include <gtest/gtest.h>

#include "sim_fixture.hpp"

namespace kodrun::dmssim {
namespace {

using namespace test;
using Paths = std::vector<std::string>;

// The look-ahead is tested only at the start of the path, so it drops paths whose first element
// begins with BMO or System. The rest may match at any depth: "PLC1:Area:Pump1:Vers_" passes
// through its ":Vers_".
constexpr const char* kObjectQuery = "^(?!(BMO|System)).*(:OBJECT|:Vers_)";
constexpr const char* kProgramQuery = "^(?!(BMO|System)).*:Program";

// An empty pattern, an empty type or a depth of 0 leaves that filter open, so each case shows the
// effect of the filters it sets. The expected order compares whole path strings:
// "PLC1:Area:Pump10:OBJECT" comes before "PLC1:Area:Pump1:OBJECT" because the character 0 sorts
// before the colon.
TEST(SimulatorQuery, SelectsBelowThePathThroughEveryFilterSortedByPath) {
    const struct {
        const char* name;
        // Where the selection starts; empty means the root of the tree.
        std::string path;
        std::string path_pattern;
        std::string value_pattern;
        // Compared with the point's type, not its accType: "int" selects Mode, whose accType is
        // "int16".
        std::string type;
        // Levels below path, 0 for no limit. With an empty path and 2, "System:Project" is just
        // within reach and "PLC1:Area:Pump1:Mode" is too deep.
        double max_depth;
        Paths expected;
    } cases[] = {
        {"object query: PLC10 is not below PLC1, Pump10 sorts before Pump1",
         "PLC1",
         kObjectQuery,
         "",
         "",
         0,
         {"PLC1:Area:Pump10:OBJECT", "PLC1:Area:Pump10:Vers_", "PLC1:Area:Pump1:OBJECT",
          "PLC1:Area:Pump1:Vers_", "PLC1:Area:Valve:OBJECT", "PLC1:Area:Valve:Vers_"}},
        {"program query over the whole tree leaves out BMO",
         "",
         kProgramQuery,
         "",
         "",
         0,
         {"PLC1:Area:Pump10:Program", "PLC1:Area:Pump1:Program", "PLC1:Area:Valve:Program"}},
        {"value pattern on texts", "PLC1", "", "^1\\.1", "", 0, {"PLC1:Area:Valve:Vers_"}},
        {"value pattern on a number's text", "PLC1:Area:Pump1", "", "^1$", "", 0, {"PLC1:Area:Pump1:Mode"}},
        {"value pattern on a boolean's text", "", "", "false", "", 0, {"PLC1:Area:Pump1:Cmd:On"}},
        {"type filter", "", "", "", "int", 0, {"PLC1:Area:Pump1:Mode"}},
        {"one level below the path",
         "PLC1:Area:Pump1",
         "",
         "",
         "",
         1,
         {"PLC1:Area:Pump1:Mode", "PLC1:Area:Pump1:OBJECT", "PLC1:Area:Pump1:Program",
          "PLC1:Area:Pump1:Vers_"}},
        {"depth below the root counts from the first element", "", "", "", "", 2, {"System:Project"}},
        {"a point selects itself", "PLC1:Area:Pump1:Mode", "", "", "", 0, {"PLC1:Area:Pump1:Mode"}},
        {"nothing passes", "PLC1", "^nothing", "", "", 0, {}},
    };
    // The cases only read, so they can share one simulator; the write cases further down need a
    // fresh one each.
    Simulator simulator(FixturePlant());
    for (const auto& c : cases) {
        dms::ReqGet read = QueryRead(c.path, c.path_pattern);
        read.Query->RegExValue = c.value_pattern;
        read.Query->IsType = c.type;
        read.Query->MaxDepth = c.max_depth;
        const auto results = Ask(simulator, read);
        // Comparing the whole list checks order and count as well as the selection, so a duplicate
        // or a stray point fails too.
        EXPECT_EQ(PathsOf(results), c.expected) << c.name;
        for (const auto& result : results) EXPECT_EQ(result.Code, "ok") << c.name;
    }
}

// Follows nextOffset as the reader does and returns the pages' paths.
std::vector<Paths> Pages(Simulator& simulator, const Json& limit) {
    // Each round asks for the same selection, starting at the offset the previous page ended with.
    // With three matches and a limit of 2 the first page holds two paths and an offset, and the
    // second holds the last path and a null offset, which ends the loop.
    std::vector<Paths> pages;
    double offset = 0;
    // The bound turns an offset that never becomes null into a wrong list of pages instead of an
    // endless loop.
    for (int page = 0; page < 10; ++page) {
        dms::ReqGet read = QueryRead("PLC1", "OBJECT$");
        read.Query->Limit = limit;
        read.Query->Offset = offset;
        const auto results = Ask(simulator, read);
        pages.push_back(PathsOf(results));
        // Only the last result of a page may carry the offset. Writing i + 1 on the left keeps an
        // empty page from wrapping size() - 1 around to a huge unsigned number.
        for (size_t i = 0; i + 1 < results.size(); ++i) EXPECT_TRUE(results[i].NextOffset.is_null());
        // The check for an empty page has to come first, since back() on an empty vector is
        // undefined.
        if (results.empty() || results.back().NextOffset.is_null()) break;
        offset = results.back().NextOffset.get<double>();
    }
    return pages;
}

// A limit equal to the number of matches must give a single page: an offset sent after the third
// of three results would add an empty page and fail the comparison.
TEST(SimulatorQuery, PagesCarryNextOffsetOnTheirLastResultWhileMoreRemain) {
    const Paths all{"PLC1:Area:Pump10:OBJECT", "PLC1:Area:Pump1:OBJECT", "PLC1:Area:Valve:OBJECT"};
    Simulator unlimited(FixturePlant());
    EXPECT_EQ(Pages(unlimited, nullptr), (std::vector<Paths>{all}));
    EXPECT_EQ(Pages(unlimited, 3.0), (std::vector<Paths>{all}));
    // The parentheses around the expected value keep the commas inside its braces from splitting
    // the macro's arguments.
    EXPECT_EQ(Pages(unlimited, 2.0), (std::vector<Paths>{{all[0], all[1]}, {all[2]}}));
    // A DMS with a page cap of its own pages even when the client asks for 100000.
    Simulator capped(FixturePlant(), 1);
    // The smaller of the two limits wins: a cap of 1 against a requested 100000 gives three pages
    // of one path.
    EXPECT_EQ(Pages(capped, 100000.0), (std::vector<Paths>{{all[0]}, {all[1]}, {all[2]}}));

    // Offsets count matches from 0, so 3 is just past the last of three. That is answered with no
    // results at all, not with an error.
    dms::ReqGet beyond = QueryRead("PLC1", "OBJECT$");
    beyond.Query->Offset = 3.0;
    EXPECT_TRUE(Ask(unlimited, beyond).empty());
}

// The tag is free-form JSON that comes back unchanged on each result, for queries and plain reads
// alike. Infos come back as an object with one key for each requested name, even where the point
// has nothing to give.
TEST(SimulatorQuery, ResultsEchoTheTagAndCarryTheRequestedExtInfos) {
    Simulator simulator(FixturePlant());
    const Json tag = {{"Path", "PLC1:Area:Pump1:Mode"}, {"plcVarName", "Mode"}};
    const auto objects =
        Ask(simulator, QueryRead("PLC1:Area:Pump1", kObjectQuery, Json::array({"name"}), tag));
    // Stops the test here on a wrong count, because the next lines index both results.
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(objects[0].ExtInfos, (Json{{"name", "Pump 1"}}));
    EXPECT_EQ(objects[1].ExtInfos, (Json{{"name", ""}}));
    for (const auto& result : objects) EXPECT_EQ(result.Tag, tag);

    const struct {
        const char* path;
        Json ext_infos;
        // A missing name is an empty string and a missing unit is null. Requesting null or an
        // empty array gives null rather than an empty object.
        Json expected;
    } cases[] = {
        {"PLC1:Area:Pump1:Mode", Json::array({"accType"}), {{"accType", "int16"}}},
        {"PLC1:Area:Pump1:Program",
         Json::array({"accType", "name", "unit"}),
         {{"accType", "string"}, {"name", ""}, {"unit", nullptr}}},
        {"PLC1:Area:Pump1:Program", nullptr, nullptr},
        {"PLC1:Area:Pump1:Program", Json::array(), nullptr},
    };
    for (const auto& c : cases) {
        const auto results = Ask(simulator, Read(c.path, c.ext_infos, tag));
        ASSERT_EQ(results.size(), 1u) << c.path;
        EXPECT_EQ(results[0].ExtInfos, c.expected) << c.path << " " << c.ext_infos.dump();
        EXPECT_EQ(results[0].Tag, tag);
    }
}

// A failed read still gives exactly one result, with the requested path and tag, so the caller can
// match it to its question. An inner node is no failure: it answers "ok" with a null value, an
// empty type and the child flag set.
TEST(SimulatorRead, AnswersThePointItselfAnInnerNodeOrAnErrorCode) {
    Simulator simulator(FixturePlant());
    const Json tag = {{"plcVarName", "X"}};
    const struct {
        dms::ReqGet read;
        const char* code;
        const char* message;
        Json value;
        const char* type;
        bool has_child;
    } cases[] = {
        {Read("System:Project"), "ok", "", "C:\\Plants\\Hall7", "string", false},
        {Read("PLC1:Area:Pump1:Mode", nullptr, tag), "ok", "", 1, "int", false},
        {Read("PLC1:Area:Pump1:Cmd"), "ok", "", nullptr, "", true},  // an inner node
        {Read("PLC1:Area:Pump1:Cmd:Off", nullptr, tag), "error", "path 'PLC1:Area:Pump1:Cmd:Off' not found",
         nullptr, "", false},
        {QueryRead("PLC2", kObjectQuery, nullptr, tag), "error", "path 'PLC2' not found", nullptr, "", false},
        {QueryRead("PLC1", "("), "error", "regExPath: invalid regular expression '(': ", nullptr, "", false},
    };
    for (const auto& c : cases) {
        const auto results = Ask(simulator, c.read);
        ASSERT_EQ(results.size(), 1u) << c.read.Path;
        const auto& result = results[0];
        EXPECT_EQ(result.Code, c.code) << c.read.Path;
        // Only as many characters as the case states are compared, so the regex case can end
        // before the part of the message that comes from the regex library.
        EXPECT_EQ(result.Message.substr(0, std::string(c.message).size()), c.message) << result.Message;
        EXPECT_EQ(result.Path, c.read.Path);
        EXPECT_EQ(result.Value, c.value) << c.read.Path;
        EXPECT_EQ(result.Type, c.type) << c.read.Path;
        EXPECT_EQ(result.HasChild, c.has_child) << c.read.Path;
        EXPECT_EQ(result.Tag, c.read.Tag) << c.read.Path;
    }

    // The limit is a JSON value, so a text can be put in it; the answer is an error that names the
    // key.
    dms::ReqGet bad_limit = QueryRead("PLC1", "");
    bad_limit.Query->Limit = "many";
    EXPECT_EQ(Ask(simulator, bad_limit).at(0).Message, "query key 'limit' must be a number");
}

// The failing read in the middle must neither stop the third one nor shift its place. The paths
// are deliberately not in sorted order, as sorting applies to the points of a query and not to the
// reads of a request.
TEST(SimulatorRead, AnswersEveryReadOfARequestInOrder) {
    Simulator simulator(FixturePlant());
    dms::Request request;
    request.AddGet({Read("PLC1:Area:Valve:Vers_"), Read("PLC1:Nope"), Read("PLC1:Area:Pump1:Vers_")});
    const auto results = simulator.Handle(request).Response.Get;
    EXPECT_EQ(PathsOf(results), (Paths{"PLC1:Area:Valve:Vers_", "PLC1:Nope", "PLC1:Area:Pump1:Vers_"}));
    EXPECT_EQ(results[1].Code, "error");
}

// Without create the path must already exist. An empty type states none, and the fixed tag lets
// the tests check that it is echoed.
dms::ReqSet Write(std::string path, Json value, std::string type = "", bool create = false) {
    dms::ReqSet set;
    set.Path = std::move(path);
    set.Value = std::move(value);
    set.Type = std::move(type);
    set.Create = create;
    set.Tag = "t";
    return set;
}

// Each write is checked twice, in its own answer and by a separate read, so an answer that merely
// repeats the request is not enough.
TEST(SimulatorSet, StoresWritesAndAnswersThem) {
    const struct {
        dms::ReqSet set;
        const char* code;
        const char* message;
        Json stored;  // read back afterwards; null: nothing stored
        const char* type;
    } cases[] = {
        // Numbers arrive as doubles; an "int" point keeps integers.
        {Write("PLC1:Area:Pump1:Mode", 2.0), "ok", "", 2, "int"},
        {Write("PLC1:Area:Pump1:Cmd:On", true), "ok", "", true, "bool"},
        {Write("PLC1:Area:Pump1:Mode:MODBUS", "192.168.1.10:502 [4]", "string", true), "ok", "",
         "192.168.1.10:502 [4]", "string"},
        {Write("PLC1:Area:Pump1:Mode:MODBUS:MB_ADDRESS", 4.0, "int", true), "ok", "", 4, "int"},
        {Write("PLC1:Area:Pump1:Mode:MODBUS:MB_PLC_HI", 1.0, "double", true), "ok", "", 1.0, "double"},
        {Write("PLC1:Area:Pump1:Missing", 1.0), "error", "path 'PLC1:Area:Pump1:Missing' not found", nullptr,
         ""},
        {Write("", 1.0), "error", "empty path", nullptr, ""},
    };
    for (const auto& c : cases) {
        // A fresh plant for each case keeps an earlier write from helping a later one: the
        // MB_ADDRESS case has to create its missing MODBUS parent itself.
        Simulator simulator(FixturePlant());
        dms::Request request;
        request.AddSet({c.set});
        const auto answer = simulator.Handle(request);
        ASSERT_EQ(answer.Response.Set.size(), 1u);
        const auto& result = answer.Response.Set[0];
        EXPECT_EQ(result.Code, c.code) << c.set.Path;
        EXPECT_EQ(result.Message, c.message) << c.set.Path;
        EXPECT_EQ(result.Path, c.set.Path);
        EXPECT_EQ(result.Tag, "t");
        // Changed must be true exactly when something was stored; a rejected write leaves it
        // false.
        EXPECT_EQ(answer.Changed, c.stored != nullptr) << c.set.Path;
        if (c.stored == nullptr) continue;
        EXPECT_EQ(result.Value, c.stored);
        EXPECT_EQ(result.Type, c.type);
        const auto read = Ask(simulator, Read(c.set.Path));
        EXPECT_EQ(read.at(0).Value, c.stored) << c.set.Path;
        // JSON numbers compare equal across kinds, 2 with 2.0, so the kind needs its own check.
        // The 2.0 written to the int point must read back as an integer, while the 1.0 written as
        // double stays a float.
        EXPECT_EQ(read.at(0).Value.is_number_float(), c.stored.is_number_float()) << c.set.Path;
        EXPECT_EQ(read.at(0).Type, c.type) << c.set.Path;
    }
}

// The dump goes back through Plant::Parse, so it has to stay in the form the parser reads. Mode
// keeps its accType "int16" although the write named no type.
TEST(SimulatorSet, ADumpHoldsTheWrittenValues) {
    Simulator simulator(FixturePlant());
    dms::Request request;
    request.AddSet({Write("PLC1:Area:Pump1:Mode", 3.0), Write("PLC1:New", "x", "", true)});
    ASSERT_TRUE(simulator.Handle(request).Changed);
    auto reloaded = Plant::Parse(simulator.Dump());
    ASSERT_TRUE(reloaded) << reloaded.error().text;
    EXPECT_EQ(reloaded->Find("PLC1:Area:Pump1:Mode")->Value, 3);
    EXPECT_EQ(reloaded->Find("PLC1:Area:Pump1:Mode")->AccType, "int16");
    EXPECT_EQ(reloaded->Find("PLC1:New")->Value, "x");
}

}  // namespace
}  // namespace kodrun::dmssim
