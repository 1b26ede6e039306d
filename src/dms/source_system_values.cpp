// Reading the data points of all objects in one request and filing the answers into the object map.
#include <cmath>
#include <cstdint>
#include <utility>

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
    // An empty or unreadable answer to real reads would leave every value unset without a word.
    if (read_count > 0 && response->Get.empty()) return fail(ErrorKind::Remote, "dms respond empty");
    if (response->Get.size() < read_count) {
        progress_.LogInfo(fmt::format("dms answered {} of {} reads", response->Get.size(), read_count));
    }

    size_t not_found = 0;
    for (ResGet& result : response->Get) {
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
