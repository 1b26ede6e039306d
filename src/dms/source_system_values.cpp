// Reading the data points of all objects in one request and filing the answers into the object map.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "common/huge_pages.hpp"
#include "common/printable_text.hpp"
#include "dms/dms_data.hpp"
#include "dms/lib_requests.hpp"
#include "dms/parameter_links.hpp"
#include "dms/read_answers.hpp"
#include "dms/source_system.hpp"
#include "dms/value_text.hpp"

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

// A result without a code (a null entry, say) answers nothing.
template <typename Entry>
bool Answered(const Entry& result) {
    return !result.Code.empty();
}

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

// The reads no result answers, in request order; results are matched by path, so their order does not
// matter.
template <typename Entry>
std::vector<std::string> UnansweredPaths(const ReadPaths& reads, const std::vector<Entry>& results) {
    // The usual answer: one result per read, in request order.
    if (results.size() == reads.size()) {
        size_t answered = 0;
        while (answered < results.size() && Answered(results[answered]) &&
               results[answered].Path == reads[answered])
            ++answered;
        if (answered == results.size()) return {};
    }
    std::unordered_map<std::string_view, size_t> answers;
    answers.reserve(results.size());
    for (const Entry& result : results) {
        if (Answered(result)) ++answers[result.Path];
    }
    std::vector<std::string> missing;
    for (size_t i = 0; i < reads.size(); ++i) {
        auto found = answers.find(reads[i]);
        if (found != answers.end() && found->second > 0) {
            --found->second;
        } else {
            missing.emplace_back(reads[i]);
        }
    }
    return missing;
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

// Checks the answer against the reads and files its results in answer order. `undecoded` is why the
// answer's body could not be read, if it could not.
template <typename Entry>
Result<void> FileAnswer(std::vector<Entry>& results, const ReadPaths& reads, DMSObjects& objects,
                        Progress& progress, const std::optional<std::string>& undecoded) {
    const size_t read_count = reads.size();
    // An empty or unreadable answer to real reads would leave every value unset without a word; when the
    // body was not read, the reason is the useful part.
    if (read_count > 0 && results.empty()) {
        if (!undecoded) return fail(ErrorKind::Remote, "dms respond empty");
        return fail(ErrorKind::Remote,
                    "dms respond empty: the answer to the value reads could not be read: {}", *undecoded);
    }
    if (read_count > 0 && std::none_of(results.begin(), results.end(), Answered<Entry>))
        return fail(ErrorKind::Remote, "dms answered none of {} reads", read_count);
    // Reads left unanswered leave their values unset in every file: the status table says so.
    const std::vector<std::string> missing = UnansweredPaths(reads, results);
    if (!missing.empty()) progress.UpdateWarning(kGetValuesStep, UnansweredText(missing, read_count));

    size_t not_found = 0;
    for (Entry& result : results) {
        if (!Answered(result)) continue;
        if (result.Code != "ok") {
            progress.LogInfo(fmt::format("dms path:{} message: {}", result.Path, result.Message));
            ++not_found;
            continue;
        }
        TruncateIntValue(result.Type, result.Value);
        DMSData answer;
        if constexpr (std::is_same_v<Entry, ResGet>) {
            if (auto taken = TakeAnswer(result, answer); !taken) return taken;
        } else {
            TakeAnswer(result, answer);
        }
        if (auto filed = objects.AddObject(answer); !filed) {
            // A parameter answer that lost its tag cannot be placed; the others still can.
            if (filed.error().kind != ErrorKind::MissingTag) return filed;
            progress.LogDebug(filed.error().text);
        }
    }
    if (not_found > 0) progress.LogInfo(fmt::format("total: {} dms path(s) not found", not_found));
    return {};
}

// A plain value that reads as an address or a link is never an initial value (the documents leave it
// out); without a parameter tag that made it one, the plant meant something else by it.
void WarnOfValuesLeftOut(const DMSObjects& objects, Progress& progress) {
    for (const auto& [key, list] : objects.Items) {
        for (const DMSObjectPtr& object : list.Objects) {
            for (const Value& value : object->Values) {
                if (value.IsParameter || value.NoInit || !IsAddressOrLink(value.Value)) continue;
                progress.UpdateWarning(
                    kGetValuesStep,
                    fmt::format("object '{}' point '{}': value '{}' reads as an address or a link, not as an "
                                "initial value; it is left out",
                                PrintableText(object->Path, kQuotedTextLength),
                                PrintableText(value.Name, kQuotedTextLength),
                                PrintableText(value.Value.get_ref<const std::string&>(), kQuotedTextLength)));
            }
        }
    }
}

}  // namespace

Result<DMSObjects> SourceSystemHandler::GetDMSValues(const catalogue::PLCLibs& catalogue,
                                                     const std::string& platform, DMSObjects objects) {
    auto by_path = objects.GetObjectsByPath();
    if (!by_path) return fail(by_path.error());

    // The reads are written into the request as they are made; of each only its path is kept, to tell
    // which went unanswered.
    ReadListEncoder reads;
    ReadPaths read_paths;
    const ReadSink sink = [&](const std::string& path, const Tag& tag) {
        reads.Add(path, tag);
        read_paths.Add(path);
    };
    for (const auto& [type, list] : objects.GetObjectsByName().Items) {
        for (const DMSObjectPtr& object : list.Objects) {
            if (auto valid = object->ValidatePath(); !valid) return fail(valid.error());
            if (auto valid = object->ValidateProgram(); !valid) return fail(valid.error());
            const catalogue::PLCLib* lib = object->Version ? catalogue.Find(*object->Version, type) : nullptr;
            if (!lib) {
                progress_.LogDebug(fmt::format("object '{}' not found in PLCLib", type));
                continue;
            }
            if (auto added = AppendAllObjectReads(*lib, object->Path, platform, sink); !added)
                return fail(added.error());
            object->Type = lib->General.Type;
            object->Namespace = lib->LibraryName;
            object->HasGlobalStruct = lib->General.GlobalStruct;
            object->NonPersistent = lib->General.NonPersistent;
        }
    }

    Result<std::string> text = fail(ErrorKind::Internal, "no answer");
    {
        auto body = reads.FinishParts();
        if (!body) return fail(body.error());
        text = project_.SendText(*body);
    }
    if (!text) return fail(text.error());
    Result<void> filed;
    {
        // Room for the results expected: a list of 300,000 results grown by doubling needs three times
        // its size at the last step.
        std::vector<ReadAnswer> answers;
        answers.reserve(read_paths.size());
        PreferHugePages(answers.data(), answers.capacity() * sizeof(ReadAnswer));
        if (DecodeReadAnswers(*text, answers)) {
            text = std::string();
            filed = FileAnswer(answers, read_paths, *by_path, progress_, std::nullopt);
        } else {
            Response room;
            room.Get.reserve(read_paths.size());
            Response response = project_.DecodeAnswer(*text, std::move(room));
            text = std::string();
            filed = FileAnswer(response.Get, read_paths, *by_path, progress_, response.Undecoded);
        }
    }
    if (!filed) return fail(filed.error());

    WarnOfValuesLeftOut(*by_path, progress_);
    ResolveParameterLinks(*by_path, catalogue, progress_);
    return std::move(*by_path);
}

}  // namespace kodrun::dms
