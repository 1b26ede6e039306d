/*
 * Decodes the answers to reads and writes directly into the caller's vector. Both entry points
 * choose a record type for the list they want and share DecodeInto, which lends the vector to the
 * decoder and takes it back.
 */
#include "dms/read_answers.hpp"

#include <algorithm>
#include <utility>

namespace kodrun::dms {
namespace {

// An answer's keys of a kind that can be refused (ResDms), its result lists of the given records; the
// passed-through ones take any value and are skipped.
template <typename GetResult, typename SetResult>
struct AnswerLists {
    std::vector<GetResult> Get;
    std::vector<SetResult> Set;
    std::optional<EnvelopeTag> Tag;
};

template <typename GetResult, typename SetResult>
constexpr auto Fields(fields::For<AnswerLists<GetResult, SetResult>>) {
    using R = AnswerLists<GetResult, SetResult>;
    return std::make_tuple(fields::OmitEmpty("get", &R::Get), fields::OmitEmpty("set", &R::Set),
                           fields::OmitEmpty("tag", &R::Tag));
}

template <typename Lists, typename Result>
bool DecodeInto(std::string_view text, std::vector<Result> Lists::*list, std::vector<Result>& results) {
    results.clear();
    Lists lists;
    // Moving the cleared vector in lets the decoder fill the room the caller reserved.
    lists.*list = std::move(results);
    const bool read = json_fields::direct::Decode(text, lists);
    results = std::move(lists.*list);
    // clear() would keep the capacity; swapping with a fresh vector releases it along with any
    // partly decoded results.
    if (!read) std::vector<Result>().swap(results);
    return read;
}

}  // namespace

bool DecodeReadAnswers(std::string_view text, std::vector<ReadAnswer>& answers) {
    using Lists = AnswerLists<ReadAnswer, ResSet>;
    return DecodeInto(text, &Lists::Get, answers);
}

bool DecodeWriteAnswers(std::string_view text, std::vector<WriteAnswer>& answers) {
    using Lists = AnswerLists<ResGet, WriteAnswer>;
    if (!DecodeInto(text, &Lists::Set, answers)) return false;
    // Only "error" is refused here; a result with another code than "ok" stays in the list for the
    // caller to judge.
    const bool failed = std::any_of(answers.begin(), answers.end(),
                                    [](const WriteAnswer& answer) { return answer.Code == "error"; });
    if (failed) std::vector<WriteAnswer>().swap(answers);
    return !failed;
}

}  // namespace kodrun::dms
