#pragma once
// Filing the results of the answer to the plant's reads into the object map, one at a time as they are
// read: results are matched with the reads to tell which went unanswered, those that found no point are
// counted, and the log lines and warnings come out at the end in the order of a whole answer's filing.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/progress.hpp"
#include "common/result.hpp"
#include "dms/dms_messages.hpp"
#include "dms/dms_object.hpp"
#include "dms/read_answers.hpp"

namespace kodrun::dms {

// The paths of the reads in request order, kept in one block of text.
class ReadPaths {
  public:
    void Add(std::string_view path) {
        text_ += path;
        ends_.push_back(text_.size());
    }
    size_t size() const { return ends_.size(); }
    std::string_view operator[](size_t i) const {
        const size_t begin = i == 0 ? 0 : ends_[i - 1];
        return std::string_view(text_).substr(begin, ends_[i] - begin);
    }

  private:
    std::string text_;
    std::vector<size_t> ends_;
};

class ReadAnswerFiling {
  public:
    ReadAnswerFiling(const ReadPaths& reads, DMSObjects& objects) : reads_(reads), objects_(objects) {}

    // One result in answer order, read directly or by the tree codec. Filing stops at the first result
    // that cannot be filed; the later ones are still matched with the reads.
    void File(ReadAnswer& result);
    void File(ResGet& result);
    // Forgets every result: the answer turned out unreadable.
    void Drop();

    // The checks of the whole answer, its warning and log lines; `undecoded` is why the answer's body
    // could not be read, if it could not. An answer without results to real reads fails, and so does one
    // that answers none of them, or a result that could not be filed.
    Result<void> Finish(Progress& progress, const std::optional<std::string>& undecoded);

  private:
    struct Note {
        bool debug = false;
        std::string text;
    };

    // Matches the result with the reads; false when it answers nothing.
    bool Match(const std::string& code, const std::string& path);
    // The reads no result answered, in request order.
    std::vector<std::string> Unanswered() const;
    // False when the result is not filed (not found, or filing stopped).
    bool Usable(const std::string& code, const std::string& path, const std::string& message);
    void Filed(const Result<void>& filed);

    const ReadPaths& reads_;
    DMSObjects& objects_;
    size_t results_ = 0;
    size_t answered_ = 0;
    // The leading results that answered the read at their own place, as a DMS usually answers.
    size_t in_place_ = 0;
    bool out_of_place_ = false;
    // From the first result out of place on: how often each path was answered.
    std::unordered_map<std::string, size_t> later_answers_;
    std::vector<Note> notes_;
    size_t not_found_ = 0;
    std::optional<Error> failed_;
};

}  // namespace kodrun::dms
