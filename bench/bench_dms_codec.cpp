// The DMS exchanges of a 10,000-object plant on their own: its 300,000 reads written into one request,
// the answer decoded for filing (and through the general response codec, for comparison), filed whole or
// as it streams in, and the 280,000 writes of its Modbus write-back with their confirmations.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "common/json_scan.hpp"
#include "common/progress_recorder.hpp"
#include "dms/dms_messages.hpp"
#include "dms/lib_requests.hpp"
#include "dms/read_answer_filing.hpp"
#include "dms/read_answer_stream.hpp"
#include "dms/read_answers.hpp"

namespace kodrun::dms {
namespace {

// Times encoding, decoding and filing of large synthetic message bodies with Google Benchmark.
// PointPath and PointTag derive every path and tag from an index alone, so requests, answers and
// path lists built separately line up entry by entry. ReadAnswerBody and WriteAnswerBody turn them
// into encoded answers. Each benchmark prepares its input before the state loop, so only the codec
// or filing work is timed, and reports throughput in bytes of the body. The read decoders, the
// filing runs and the bare scan all work on the same read answer, which makes their figures
// comparable.
constexpr size_t kReads = 300'000;
constexpr size_t kWrites = 280'000;

// Index 6301 gives PLC1:Area01:Unit0021:Pump2:Cmd:Auto1. Paths are not unique: i % 30 already
// fixes i % 3, so a block of 300 indexes holds 30 different paths, each ten times.
std::string PointPath(size_t i) {
    return fmt::format("PLC1:Area{:02}:Unit{:04}:Pump{}:Cmd:Auto{}", i / 6000, i / 300 % 1000, i % 3 + 1,
                       i % 30);
}

// The type and parameter patterns overlap: index 20 is a "real" and carries the PAR_IN parameter,
// index 4 is only a "real" and index 5 a "bool" with the parameter.
Tag PointTag(size_t i) {
    Tag tag;
    tag.Path = PointPath(i);
    tag.BaseType = i % 4 == 0 ? "real" : "bool";
    tag.PLCVarName = fmt::format("Cmd_Auto{}", i % 30);
    if (i % 5 == 0) {
        tag.Parameter = "PAR_IN";
        tag.VariableType = "Input";
    }
    return tag;
}

// The order of the tests matters where they overlap: index 20 becomes a double, not an address.
// That leaves 75,000 doubles, 45,000 address strings and 180,000 booleans.
std::string ReadAnswerBody() {
    Response response;
    response.Get.reserve(kReads);
    for (size_t i = 0; i < kReads; ++i) {
        ResGet result;
        result.Code = "ok";
        result.Tag = Any(PointTag(i));
        result.Path = PointPath(i);
        if (i % 4 == 0) {
            result.Value = 25.5;
            result.Type = "double";
        } else if (i % 5 == 0) {
            // Eight bits to a byte: index 25 becomes %IX3.1.
            result.Value = fmt::format("%IX{}.{}", i / 8, i % 8);
            result.Type = "string";
        } else {
            result.Value = false;
            result.Type = "bool";
        }
        // Copies the type chosen above, so it has to follow the branches.
        result.ExtInfos = Any::object({{"accType", result.Type}});
        response.Get.push_back(std::move(result));
    }
    return response.Encode().value();
}

std::string WriteAnswerBody() {
    Response response;
    response.Set.reserve(kWrites);
    for (size_t i = 0; i < kWrites; ++i) {
        ResSet result;
        result.Code = "ok";
        result.Path = PointPath(i) + ":MODBUS:MB_ADDRESS";
        // The number is held as a double although the type beside it says "int".
        result.Value = static_cast<double>(i);
        result.Type = "int";
        response.Set.push_back(std::move(result));
    }
    return response.Encode().value();
}

void BM_EncodeReads(benchmark::State& state) {
    std::vector<Tag> tags;
    std::vector<std::string> paths;
    for (size_t i = 0; i < kReads; ++i) {
        tags.push_back(PointTag(i));
        paths.push_back(PointPath(i));
    }
    size_t bytes = 0;
    for (auto _ : state) {
        // A new encoder per pass, so its set-up and the growth of its buffer are part of the time.
        ReadListEncoder reads;
        for (size_t i = 0; i < kReads; ++i) reads.Add(paths[i], tags[i]);
        auto body = reads.Finish();
        // Every pass encodes the same input, so the last size stands for all of them when it is
        // multiplied by the iterations below.
        bytes = body->size();
        benchmark::DoNotOptimize(body);
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes) * state.iterations());
}

void BM_DecodeReadAnswers(benchmark::State& state) {
    const std::string body = ReadAnswerBody();
    for (auto _ : state) {
        std::vector<ReadAnswer> answers;
        // Reserved up front so that regrowing the list does not blur the decoding time; the
        // allocation itself is still timed.
        answers.reserve(kReads);
        if (!DecodeReadAnswers(body, answers)) state.SkipWithError("not decoded");
        benchmark::DoNotOptimize(answers);
    }
    state.SetBytesProcessed(static_cast<int64_t>(body.size()) * state.iterations());
}

void BM_DecodeReadResponse(benchmark::State& state) {
    const std::string body = ReadAnswerBody();
    for (auto _ : state) {
        // Built anew in each pass, like the list in BM_DecodeReadAnswers, so both decoders pay for
        // allocating and freeing their results.
        Response response;
        response.Get.reserve(kReads);
        if (!response.Decode(body)) state.SkipWithError("not decoded");
        benchmark::DoNotOptimize(response);
    }
    state.SetBytesProcessed(static_cast<int64_t>(body.size()) * state.iterations());
}

// Adds the paths in the index order of ReadAnswerBody, so entry i of the list belongs to result i
// of the answer.
ReadPaths ReadPathList() {
    ReadPaths reads;
    for (size_t i = 0; i < kReads; ++i) reads.Add(PointPath(i));
    return reads;
}

// Filed into a map without objects: every result is looked up, none is kept.
void FileWhole(const std::string& body, const ReadPaths& reads, Progress& progress) {
    DMSObjects objects;
    ReadAnswerFiling filing(reads, objects);
    std::vector<ReadAnswer> answers;
    answers.reserve(kReads);
    // A failed decode is reported through progress and does not return: whatever the list holds by
    // then is still filed.
    if (!DecodeReadAnswers(body, answers))
        progress.SetError("not decoded", Error::Of(ErrorKind::Internal, ""));
    for (ReadAnswer& answer : answers) filing.File(answer);
    benchmark::DoNotOptimize(filing.Finish(progress, std::nullopt));
}

void FileStreamed(const std::string& body, const ReadPaths& reads, Progress& progress) {
    DMSObjects objects;
    ReadAnswerStream stream(reads, objects, progress);
    // The transfer's parts as the HTTP client receives them.
    constexpr size_t kPart = size_t{512} << 10;
    // The view's substr copies nothing and cuts the last part to what is left: a body of 1,300,000
    // bytes is fed as 524,288, 524,288 and 251,424.
    for (size_t at = 0; at < body.size(); at += kPart) stream.Feed(std::string_view(body).substr(at, kPart));
    // Finish comes after the last part, as only then has the stream been given the whole answer.
    benchmark::DoNotOptimize(stream.Finish());
}

// The answer held whole and decoded into a list of all results before filing, against filed as it
// streams in; run alternately so that both see the same machine.
void BM_FileReadAnswers(benchmark::State& state) {
    const std::string body = ReadAnswerBody();
    const ReadPaths reads = ReadPathList();
    // One recorder serves all passes of a run, while the object map and the filing state are new
    // in each.
    ProgressRecorder progress;
    for (auto _ : state) {
        if (state.range(0))
            FileStreamed(body, reads, progress);
        else
            FileWhole(body, reads, progress);
    }
    state.SetBytesProcessed(static_cast<int64_t>(body.size()) * state.iterations());
}

void BM_EncodeWrites(benchmark::State& state) {
    std::vector<ReqSet> sets;
    for (size_t i = 0; i < kWrites; ++i) {
        ReqSet set;
        set.Path = PointPath(i) + ":MODBUS:MB_ADDRESS";
        // Odd indexes write the index as an integer, even ones a text ending in it, so both kinds
        // of value are encoded in equal numbers. The type set next follows the same test and must
        // stay in step with it.
        set.Value = i % 2 ? Any(static_cast<int64_t>(i)) : Any(fmt::format("10.0.0.1:502 [{}]", i));
        set.Type = i % 2 ? "int" : "string";
        set.Create = true;
        sets.push_back(std::move(set));
    }
    Request envelope;
    envelope.SetUser("KodrunX", "PLC1");
    size_t bytes = 0;
    for (auto _ : state) {
        // The envelope is filled once outside the loop; each pass starts a new encoder from it.
        SetListEncoder encoder(envelope);
        for (const ReqSet& set : sets) encoder.Add(set);
        auto body = encoder.Finish();
        bytes = body->size();
        benchmark::DoNotOptimize(body);
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes) * state.iterations());
}

void BM_DecodeWriteAnswers(benchmark::State& state) {
    const std::string body = WriteAnswerBody();
    for (auto _ : state) {
        std::vector<WriteAnswer> answers;
        answers.reserve(kWrites);
        if (!DecodeWriteAnswers(body, answers)) state.SkipWithError("not decoded");
        benchmark::DoNotOptimize(answers);
    }
    state.SetBytesProcessed(static_cast<int64_t>(body.size()) * state.iterations());
}

// The plain reader alone over the read answer, its events dropped: the floor of any decoding.
struct DroppedEvents {
    // Gives the scan a visible result, which the benchmark passes to DoNotOptimize so that the
    // work is not optimised away.
    size_t count = 0;
    // The incremented count is at least 1 and so converts to true; a post-increment would return
    // false for the first event.
    bool null() { return ++count; }
    bool boolean(bool) { return ++count; }
    bool number_integer(int64_t) { return ++count; }
    bool number_unsigned(uint64_t) { return ++count; }
    bool number_float(double, const std::string&) { return ++count; }
    bool text(std::string_view) { return ++count; }
    bool key_text(std::string_view) { return ++count; }
    bool start_object(size_t) { return ++count; }
    bool start_array(size_t) { return ++count; }
    bool end_object() { return ++count; }
    bool end_array() { return ++count; }
};

// Set against BM_DecodeReadAnswers on the same body, the difference shows what building the
// answers costs beyond reading the JSON.
void BM_ScanReadAnswer(benchmark::State& state) {
    const std::string body = ReadAnswerBody();
    for (auto _ : state) {
        DroppedEvents events;
        if (!json_fields::ScanPlainJson(body, events)) state.SkipWithError("not read");
        benchmark::DoNotOptimize(events.count);
    }
    state.SetBytesProcessed(static_cast<int64_t>(body.size()) * state.iterations());
}

BENCHMARK(BM_EncodeReads)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeReadAnswers)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeReadResponse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FileReadAnswers)
    ->Unit(benchmark::kMillisecond)
    ->ArgName("streamed")
    ->Arg(0)
    ->Arg(1)
    ->Arg(0)
    ->Arg(1);
BENCHMARK(BM_EncodeWrites)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeWriteAnswers)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanReadAnswer)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kodrun::dms

// Expands to main, so it has to stand outside the namespaces.
BENCHMARK_MAIN();
