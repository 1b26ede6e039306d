#pragma once
// The answer to the plant's reads, read as it arrives: each result is decoded and filed into the object
// map as soon as its text is complete, so that neither the answer's text nor a list of all its results
// is held. A result the direct reader declines is read by the tree codec, as a whole answer's would be;
// an answer whose result list is not where a DMS puts it is kept and read whole, as before.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "common/json_list_split.hpp"
#include "common/progress.hpp"
#include "common/result.hpp"
#include "dms/read_answer_filing.hpp"
#include "dms/read_answers.hpp"

namespace kodrun::dms {

class ReadAnswerStream {
  public:
    ReadAnswerStream(const ReadPaths& reads, DMSObjects& objects, Progress& progress);

    // The next part of the answer's body.
    void Feed(std::string_view part) { splitter_.Feed(part); }
    // After the last part: the filing's checks, warnings and log lines (ReadAnswerFiling::Finish).
    Result<void> Finish();

  private:
    void TakeResult(std::string_view text);
    // The answer without its results: its other members, or all of it when the list was not split off.
    void ReadRest();

    ReadAnswerFiling filing_;
    Progress& progress_;
    json_fields::JsonListSplitter splitter_;
    // The results handed over so far.
    size_t index_ = 0;
    ReadAnswer answer_;
    // Why the body is no readable answer: it then gives no results.
    std::optional<std::string> unreadable_;
    // The first problem the tree codec noted, as Response::Decode notes it.
    std::optional<std::string> undecoded_;
};

}  // namespace kodrun::dms
