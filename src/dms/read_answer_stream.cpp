#include "dms/read_answer_stream.hpp"

#include <utility>
#include <vector>

#include <fmt/format.h>

#include "common/json_depth.hpp"
#include "common/json_direct.hpp"
#include "common/json_fields.hpp"

namespace kodrun::dms {
namespace {

constexpr const char* kTooDeep = "dms answer nests deeper than {} levels";

}  // namespace

ReadAnswerStream::ReadAnswerStream(const ReadPaths& reads, DMSObjects& objects, Progress& progress)
    : filing_(reads, objects),
      progress_(progress),
      splitter_("get", [this](std::string_view text) { TakeResult(text); }) {}

void ReadAnswerStream::TakeResult(std::string_view text) {
    if (unreadable_) return;
    const size_t index = index_++;
    // Counted up to the end of this result: one nested too deep is not read at all.
    if (splitter_.MaxDepth() > kMaxJsonNesting) {
        unreadable_ = fmt::format(kTooDeep, kMaxJsonNesting);
        return;
    }
    answer_ = ReadAnswer{};
    if (json_fields::direct::Decode(text, answer_)) {
        filing_.File(answer_);
        return;
    }
    json_fields::Json json;
    try {
        json = json_fields::Json::parse(text);
    } catch (const json_fields::Json::exception& e) {
        unreadable_ = fmt::format("body is not JSON: result {}: {}", index, e.what());
        return;
    }
    ResGet result;
    json_fields::Problems problems;
    const json_fields::Where list{nullptr, "get"};
    json_fields::FromJson(json, result, json_fields::Where{&list, {}, index, true}, problems);
    if (problems.first && !undecoded_) undecoded_ = problems.first->text;
    filing_.File(result);
}

void ReadAnswerStream::ReadRest() {
    std::string rest = std::move(splitter_.Rest());
    const bool split = splitter_.Split();
    if (split && !json_fields::Json::accept(rest)) {
        // Only the members around the results are left to read: what is wrong with them is all there is
        // to say.
        Response response;
        (void)response.Decode(rest);
        unreadable_ = response.Undecoded.value_or("body is not JSON");
        return;
    }
    std::vector<ReadAnswer> answers;
    if (DecodeReadAnswers(rest, answers)) {
        for (ReadAnswer& answer : answers) filing_.File(answer);
        return;
    }
    Response response;
    const bool decoded = static_cast<bool>(response.Decode(rest));
    rest = std::string();
    if (!decoded && !undecoded_) undecoded_ = response.Undecoded;
    for (ResGet& result : response.Get) filing_.File(result);
}

Result<void> ReadAnswerStream::Finish() {
    splitter_.Finish();
    // The nesting is checked before anything is read, as for a whole answer.
    if (splitter_.MaxDepth() > kMaxJsonNesting) {
        unreadable_ = fmt::format(kTooDeep, kMaxJsonNesting);
    } else if (!unreadable_ && splitter_.Broken()) {
        unreadable_ = "body is not JSON: its result list ends early or its results cannot be told apart";
    } else if (!unreadable_ && splitter_.KeyRepeated()) {
        // Which of the lists counts would be a guess.
        unreadable_ = "the answer holds more than one get list";
    }
    if (!unreadable_) ReadRest();
    if (unreadable_) {
        filing_.Drop();
        undecoded_ = unreadable_;
    }
    if (undecoded_) progress_.LogDebug(fmt::format("dms answer not decoded: {}", *undecoded_));
    return filing_.Finish(progress_, undecoded_);
}

}  // namespace kodrun::dms
