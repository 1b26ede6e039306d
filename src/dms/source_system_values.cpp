// Reading the data points of all objects in one request and filing the answers into the object map.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "dms/dms_data.hpp"
#include "dms/lib_requests.hpp"
#include "dms/parameter_links.hpp"
#include "dms/source_system.hpp"

namespace kodrun::dms {
namespace {

// Numbers arrive as doubles: an "int" point's value is its number truncated toward zero. A number out of
// the 64-bit range is left as it came.
void TruncateIntValue(ResGet& result) {
    if (result.Type != "int" || !result.Value.is_number_float()) return;
    const double value = result.Value.get<double>();
    constexpr double kLimit = 9223372036854775808.0;  // 2^63
    if (std::isfinite(value) && value > -kLimit && value < kLimit) result.Value = static_cast<int64_t>(value);
}

// A result without a code (a null entry, say) answers nothing.
bool Answered(const ResGet& result) {
    return !result.Code.empty();
}

// The reads no result answers, in request order; results are matched by path, so their order does not
// matter.
std::vector<std::string> UnansweredPaths(const std::vector<std::string>& reads,
                                         const std::vector<ResGet>& results) {
    std::unordered_map<std::string, size_t> answers;
    for (const ResGet& result : results) {
        if (Answered(result)) ++answers[result.Path];
    }
    std::vector<std::string> missing;
    for (const std::string& read : reads) {
        auto found = answers.find(read);
        if (found != answers.end() && found->second > 0) {
            --found->second;
        } else {
            missing.push_back(read);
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

}  // namespace

Result<DMSObjects> SourceSystemHandler::GetDMSValues(const catalogue::PLCLibs& catalogue,
                                                     const std::string& platform) {
    auto by_path = objects_.GetObjectsByPath();
    if (!by_path) return fail(by_path.error());

    Request request;
    for (const auto& [type, list] : objects_.GetObjectsByName().Items) {
        for (const DMSObjectPtr& object : list.Objects) {
            if (auto valid = object->ValidatePath(); !valid) return fail(valid.error());
            const catalogue::PLCLib* lib = object->Version ? catalogue.Find(*object->Version, type) : nullptr;
            if (!lib) {
                progress_.LogDebug(fmt::format("object '{}' not found in PLCLib", type));
                continue;
            }
            auto reads = GetAllObjectRequests(*lib, object->Path, platform);
            if (!reads) return fail(reads.error());
            request.AddGet(std::move(*reads));
            object->Type = lib->General.Type;
            object->Namespace = lib->LibraryName;
            object->HasGlobalStruct = lib->General.GlobalStruct;
            object->NonPersistent = lib->General.NonPersistent;
        }
    }

    const size_t read_count = request.Get.size();
    // Only the paths outlive the request: they tell which reads went unanswered.
    std::vector<std::string> read_paths;
    read_paths.reserve(read_count);
    for (const ReqGet& read : request.Get) read_paths.push_back(read.Path);
    Result<Response> response = fail("no answer");
    {
        auto body = request.Encode();
        if (!body) return fail(body.error());
        // The reads are not needed past their text; held while the answer is decoded, they were the bulk
        // of the memory peak.
        request = Request{};
        Response room;
        room.Get.reserve(read_count);
        response = project_.SendBody(*body, std::move(room));
    }
    if (!response) return fail(response.error());
    // An empty or unreadable answer to real reads would leave every value unset without a word; when the
    // body was not read, the reason is the useful part.
    if (read_count > 0 && response->Get.empty()) {
        if (!response->Undecoded) return fail(ErrorKind::Remote, "dms respond empty");
        return fail(ErrorKind::Remote,
                    "dms respond empty: the answer to the value reads could not be read: {}",
                    *response->Undecoded);
    }
    if (read_count > 0 && std::none_of(response->Get.begin(), response->Get.end(), Answered))
        return fail(ErrorKind::Remote, "dms answered none of {} reads", read_count);
    // Reads left unanswered leave their values unset in every file: the status table says so.
    const std::vector<std::string> missing = UnansweredPaths(read_paths, response->Get);
    if (!missing.empty()) progress_.UpdateWarning(kGetValuesStep, UnansweredText(missing, read_count));

    size_t not_found = 0;
    for (ResGet& result : response->Get) {
        if (!Answered(result)) continue;
        if (result.Code != "ok") {
            progress_.LogInfo(fmt::format("dms path:{} message: {}", result.Path, result.Message));
            ++not_found;
            continue;
        }
        TruncateIntValue(result);
        DMSData answer;
        answer.Response = std::move(result);
        auto tag = answer.UnmarshalTag();
        if (!tag) return fail(tag.error());
        answer.Tag = std::move(*tag);
        if (auto filed = by_path->AddObject(answer); !filed) {
            // A parameter answer that lost its tag cannot be placed; the others still can.
            if (filed.error().kind != ErrorKind::MissingTag) return fail(filed.error());
            progress_.LogDebug(filed.error().text);
        }
    }
    if (not_found > 0) progress_.LogInfo(fmt::format("total: {} dms path(s) not found", not_found));

    ResolveParameterLinks(*by_path, catalogue, progress_);
    return std::move(*by_path);
}

}  // namespace kodrun::dms
