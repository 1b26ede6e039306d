#include "dms/read_answer_filing.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include <fmt/format.h>

#include "dms/dms_data.hpp"
#include "dms/source_system.hpp"

namespace kodrun::dms {
namespace {

// Numbers arrive as doubles: an "int" point's value is its number truncated toward zero. A number out of
// the 64-bit range is left as it came.
void TruncateIntValue(const std::string& type, Any& value) {
    if (type != "int" || !value.is_number_float()) return;
    const double number = value.get<double>();
    constexpr double kLimit = 9223372036854775808.0;  // 2^63
    if (std::isfinite(number) && number > -kLimit && number < kLimit) value = static_cast<int64_t>(number);
}

// "dms answered no value for 2 of 195 reads: A, B"; the first few paths are enough to look the rest up.
std::string UnansweredText(const std::vector<std::string>& missing, size_t read_count) {
    constexpr size_t kPathsShown = 5;
    const size_t shown = std::min(missing.size(), kPathsShown);
    return fmt::format("dms answered no value for {} of {} reads: {}{}", missing.size(), read_count,
                       fmt::join(missing.begin(), missing.begin() + static_cast<std::ptrdiff_t>(shown), ", "),
                       missing.size() > shown ? ", ..." : "");
}

// A result decoded with its tag, as DMSData.
void TakeAnswer(ReadAnswer& result, DMSData& answer) {
    answer.Response.Code = std::move(result.Code);
    answer.Response.Message = std::move(result.Message);
    answer.Response.Readonly = result.Readonly;
    answer.Response.Path = std::move(result.Path);
    answer.Response.Value = std::move(result.Value);
    answer.Response.Type = std::move(result.Type);
    answer.Response.HasChild = result.HasChild;
    answer.Response.ExtInfos = std::move(result.ExtInfos);
    answer.Tag = std::move(result.Tag.value);
}

Result<void> TakeAnswer(ResGet& result, DMSData& answer) {
    answer.Response = std::move(result);
    auto tag = answer.UnmarshalTag();
    if (!tag) return fail(tag.error());
    answer.Tag = std::move(*tag);
    return {};
}

}  // namespace

bool ReadAnswerFiling::Match(const std::string& code, const std::string& path) {
    const size_t index = results_++;
    // A result without a code (a null entry, say) answers nothing.
    const bool answered = !code.empty();
    if (answered) ++answered_;
    if (!out_of_place_ && answered && index < reads_.size() && path == reads_[index]) {
        ++in_place_;
    } else {
        out_of_place_ = true;
        if (answered) ++later_answers_[path];
    }
    return answered;
}

std::vector<std::string> ReadAnswerFiling::Unanswered() const {
    // Results are matched by path, so their order does not matter; each answers one read of its path.
    std::unordered_map<std::string, size_t> left = later_answers_;
    std::vector<std::string> missing;
    for (size_t i = in_place_; i < reads_.size(); ++i) {
        const std::string path(reads_[i]);
        auto found = left.find(path);
        if (found != left.end() && found->second > 0) {
            --found->second;
        } else {
            missing.push_back(path);
        }
    }
    return missing;
}

bool ReadAnswerFiling::Usable(const std::string& code, const std::string& path, const std::string& message) {
    if (!Match(code, path) || failed_) return false;
    if (code == "ok") return true;
    notes_.push_back({false, fmt::format("dms path:{} message: {}", path, message)});
    ++not_found_;
    return false;
}

void ReadAnswerFiling::Filed(const Result<void>& filed) {
    if (filed) return;
    // A parameter answer that lost its tag cannot be placed; the others still can.
    if (filed.error().kind != ErrorKind::MissingTag) {
        failed_ = filed.error();
        return;
    }
    notes_.push_back({true, filed.error().text});
}

void ReadAnswerFiling::File(ReadAnswer& result) {
    if (!Usable(result.Code, result.Path, result.Message)) return;
    TruncateIntValue(result.Type, result.Value);
    DMSData answer;
    TakeAnswer(result, answer);
    Filed(objects_.AddObject(answer));
}

void ReadAnswerFiling::File(ResGet& result) {
    if (!Usable(result.Code, result.Path, result.Message)) return;
    TruncateIntValue(result.Type, result.Value);
    DMSData answer;
    if (auto taken = TakeAnswer(result, answer); !taken) {
        failed_ = taken.error();
        return;
    }
    Filed(objects_.AddObject(answer));
}

void ReadAnswerFiling::Drop() {
    results_ = answered_ = in_place_ = not_found_ = 0;
    out_of_place_ = false;
    later_answers_.clear();
    notes_.clear();
    failed_.reset();
}

Result<void> ReadAnswerFiling::Finish(Progress& progress, const std::optional<std::string>& undecoded) {
    const size_t read_count = reads_.size();
    // An empty or unreadable answer to real reads would leave every value unset without a word; when the
    // body was not read, the reason is the useful part.
    if (read_count > 0 && results_ == 0) {
        if (!undecoded) return fail(ErrorKind::Remote, "dms respond empty");
        return fail(ErrorKind::Remote,
                    "dms respond empty: the answer to the value reads could not be read: {}", *undecoded);
    }
    if (read_count > 0 && answered_ == 0)
        return fail(ErrorKind::Remote, "dms answered none of {} reads", read_count);
    // Reads left unanswered leave their values unset in every file: the status table says so.
    const std::vector<std::string> missing = Unanswered();
    if (!missing.empty()) progress.UpdateWarning(kGetValuesStep, UnansweredText(missing, read_count));
    for (const Note& note : notes_) {
        if (note.debug)
            progress.LogDebug(note.text);
        else
            progress.LogInfo(note.text);
    }
    if (failed_) return fail(*failed_);
    if (not_found_ > 0) progress.LogInfo(fmt::format("total: {} dms path(s) not found", not_found_));
    return {};
}

}  // namespace kodrun::dms
