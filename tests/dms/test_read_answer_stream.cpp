// The answer to the reads filed as it streams in: wherever the text is cut into parts, the same values
// are filed and the same lines logged, and a body that turns out unreadable fails saying why (its
// objects are then dropped by the caller).
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "common/progress_recorder.hpp"
#include "dms/read_answer_stream.hpp"
#include "object_model_fixture.hpp"

namespace kodrun::dms {
namespace {

constexpr const char* kPump = "PLC1:Area:Pump1";

struct Filed {
    friend void PrintTo(const Filed& filed, std::ostream* out) {
        *out << filed.error << " | " << filed.values;
        for (const auto& entry : filed.entries)
            *out << " | " << entry.kind << ": " << entry.text << ": " << entry.detail;
    }

    std::vector<ProgressRecorder::Entry> entries;
    std::string values;
    std::string error;
    bool operator==(const Filed&) const = default;
};

Filed StreamInParts(std::string_view body, size_t part_size, const std::vector<std::string>& read_paths) {
    DMSObjects objects;
    objects.Append(fixture::Object(kPump));
    ReadPaths reads;
    for (const std::string& path : read_paths) reads.Add(path);
    ProgressRecorder progress;
    ReadAnswerStream stream(reads, objects, progress);
    for (size_t at = 0; at < body.size(); at += part_size) stream.Feed(body.substr(at, part_size));
    Filed filed;
    if (auto finished = stream.Finish(); !finished) filed.error = finished.error().text;
    filed.entries = progress.Entries();
    for (const Value& value : objects.GetObject(kPump)->Values)
        filed.values += value.Name + "=" + value.Value.dump() + ";";
    return filed;
}

const std::vector<std::string> kReads = {"PLC1:Area:Pump1:Speed", "PLC1:Area:Pump1:Label",
                                         "PLC1:Area:Pump1:Mode", "PLC1:Area:Pump1:Gone"};

TEST(ReadAnswerStream, ResultsAreFiledAlikeWhereverThePartsEnd) {
    // A result with a \u escape and one with a repeated key go to the tree codec; the null entry answers
    // nothing; the not-found result is logged (it answers its read); the last read is left unanswered.
    const std::string body =
        R"({"get":[ {"code":"ok","path":"PLC1:Area:Pump1:Label","value":"caf\u00e9, [x]","type":"string"},)"
        R"({"code":"ok","path":"PLC1:Area:Pump1:Speed","value":7.9,"type":"int","type":"int"}, null,)"
        R"({"code":"error","message":"datapoint not found","path":"PLC1:Area:Pump1:Mode"}],"tag":{"token":"t"}})";
    const Filed whole = StreamInParts(body, body.size(), kReads);
    EXPECT_EQ(whole.error, "");
    EXPECT_EQ(whole.values, R"(Label="café, [x]";Speed=7;)");
    EXPECT_EQ(whole.entries, (std::vector<ProgressRecorder::Entry>{
                                 {"warning", "SourceSystem.GetDMSValues",
                                  "dms answered no value for 1 of 4 reads: PLC1:Area:Pump1:Gone"},
                                 {"info", "dms path:PLC1:Area:Pump1:Mode message: datapoint not found", ""},
                                 {"info", "total: 1 dms path(s) not found", ""}}));
    for (size_t part_size = 1; part_size < 40; ++part_size)
        EXPECT_EQ(StreamInParts(body, part_size, kReads), whole) << "parts of " << part_size;
}

TEST(ReadAnswerStream, AnUnreadableBodyFailsSayingWhy) {
    const std::string ok = R"({"code":"ok","path":"PLC1:Area:Pump1:Speed","value":1,"type":"int"})";
    const std::string prefix = "dms respond empty: the answer to the value reads could not be read: ";
    struct Case {
        std::string body;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {R"({"get":[)" + ok, "body is not JSON: its result list ends early"},
        {R"({"get":[)" + ok + R"(,{"code":tru}]})", "body is not JSON: result 1: "},
        {R"({"get":[)" + ok + R"(]} x)", "body is not JSON: "},
        {R"({"get":[)" + ok + R"(],"get":[]})", "the answer holds more than one get list"},
        {R"({"get":[)" + ok + "," + std::string(70, '[') + std::string(70, ']') + "]}",
         "dms answer nests deeper than 64 levels"},
    };
    for (const Case& c : cases) {
        for (size_t part_size : {size_t{3}, c.body.size()}) {
            const Filed filed = StreamInParts(c.body, part_size, kReads);
            EXPECT_EQ(filed.error.substr(0, prefix.size() + c.reason.size()), prefix + c.reason) << c.body;
            // Only the debug line naming the reason.
            ASSERT_EQ(filed.entries.size(), 1u) << c.body;
            EXPECT_EQ(filed.entries[0].kind, "debug") << c.body;
        }
    }
}

}  // namespace
}  // namespace kodrun::dms
