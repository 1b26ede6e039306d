#include "dms/source_system.hpp"

#include <algorithm>
#include <functional>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "common/http_client.hpp"
#include "common/huge_pages.hpp"
#include "dms/read_answers.hpp"
#include "dms/value_text.hpp"

namespace kodrun::dms {
namespace {

// The next page's offset, which must lie beyond the current one (and within 64 bits): a DMS that names
// the same page again would otherwise keep the reading going for ever.
Result<int64_t> NextPageOffset(const Any& next_offset, int64_t offset) {
    const double next = next_offset.get<double>();
    if (!(next >= static_cast<double>(offset) + 1) || next >= 9.2e18) {
        return fail(ErrorKind::Remote, "dms paging does not advance: nextOffset {} after offset {}",
                    FormatAnyValue(next_offset), offset);
    }
    return static_cast<int64_t>(next);
}

size_t PathHash(const ResSet& result) {
    return std::hash<std::string_view>{}(result.Path);
}

size_t PathHash(const WriteAnswer& result) {
    return result.Path.value;
}

// Only a ResSet carries what an error names; a WriteAnswer list holds none.
template <typename Entry>
Result<void> FirstFailedWrite(const std::vector<Entry>& results) {
    if constexpr (std::is_same_v<Entry, ResSet>) {
        for (const ResSet& result : results) {
            if (result.Code == "error") {
                return fail(ErrorKind::Remote, "error set request: '{}' in path '{}'", result.Message,
                            result.Path);
            }
        }
    }
    return {};
}

// The writes of the Modbus write-back, by the hashes of their paths, and the check that the DMS
// confirmed them.
struct WriteConfirmation {
    std::hash<std::string_view> hash;
    std::vector<size_t> path_hashes;
    // Where each point's writes end in `path_hashes`.
    std::vector<size_t> point_ends;

    template <typename Entry>
    Result<void> Check(const std::vector<Entry>& results, const std::vector<ModBusPoint>& points) const {
        // Writes nobody confirmed are not taken for done.
        if (results.empty()) return fail(ErrorKind::Remote, "dms respond empty");
        if (auto failed = FirstFailedWrite(results); !failed) return failed;
        if (ConfirmedInOrder(results)) return {};
        std::unordered_map<size_t, size_t> confirmed;
        confirmed.reserve(results.size());
        for (const Entry& result : results) {
            if (result.Code == "ok") ++confirmed[PathHash(result)];
        }
        // A point is written when every one of its writes is confirmed, matched by path.
        size_t unconfirmed = 0;
        const ModBusPoint* first_unconfirmed = nullptr;
        size_t begin = 0;
        for (size_t i = 0; i < points.size(); ++i) {
            bool complete = true;
            for (size_t k = begin; k < point_ends[i]; ++k) {
                auto found = confirmed.find(path_hashes[k]);
                if (found != confirmed.end() && found->second > 0) {
                    --found->second;
                } else {
                    complete = false;
                }
            }
            begin = point_ends[i];
            if (complete) continue;
            ++unconfirmed;
            if (!first_unconfirmed) first_unconfirmed = &points[i];
        }
        if (unconfirmed > 0) {
            return fail(
                ErrorKind::Remote,
                "dms confirmed the modbus write-back of only {} of {} points; first unconfirmed: '{}'",
                points.size() - unconfirmed, points.size(), first_unconfirmed->AKSName);
        }
        return {};
    }

    // The usual answer: one confirmation per write, in request order.
    template <typename Entry>
    bool ConfirmedInOrder(const std::vector<Entry>& results) const {
        if (results.size() != path_hashes.size()) return false;
        for (size_t i = 0; i < results.size(); ++i) {
            if (results[i].Code != "ok" || PathHash(results[i]) != path_hashes[i]) return false;
        }
        return true;
    }
};

}  // namespace

std::string ProjectNameFromFolder(std::string folder) {
    std::replace(folder.begin(), folder.end(), '\\', '/');
    if (folder.empty()) return ".";
    const size_t last_kept = folder.find_last_not_of('/');
    if (last_kept == std::string::npos) return "/";
    folder.erase(last_kept + 1);
    const size_t slash = folder.rfind('/');
    return slash == std::string::npos ? folder : folder.substr(slash + 1);
}

SourceSystemHandler::SourceSystemHandler(Progress& progress, std::chrono::milliseconds time_limit,
                                         const std::atomic<bool>* cancel)
    : progress_(progress), time_limit_(time_limit), cancel_(cancel) {}

Result<void> SourceSystemHandler::Init(const catalogue::SourceSystem& source) {
    const std::string endpoint = source.Endpoint.empty() ? default_endpoint_ : source.Endpoint;
    progress_.LogInfo(fmt::format("dms endpoint {}", UrlForMessages(endpoint)));
    // Nothing of the previous generation survives, not even a failed start.
    project_ = dms::Project{};
    project_.Whois = kSourceSystemWhois;
    project_.ProjectPath = kProjectPointPath;
    project_.HTTPEndpoint = endpoint;
    project_.TimeLimit = time_limit_;
    project_.Reporter = &progress_;
    project_.Cancel = cancel_;
    project_name_.clear();
    if (auto opened = project_.GetProject(); !opened) return fail(opened.error());
    project_name_ = ProjectNameFromFolder(project_.ProjectDir);
    return {};
}

Result<Response> SourceSystemHandler::DMSGetRequest(ReqGet request, int64_t limit) const {
    if (!request.Query) request.Query.emplace();
    request.Query->Limit = limit != 0 ? limit : kDefaultPageLimit;
    Response all;
    int64_t offset = 0;
    while (true) {
        request.Query->Offset = offset;
        Request page_request;
        page_request.AddGet({request});
        auto page = project_.Send(page_request);
        if (!page) return fail(page.error());
        if (page->Get.empty()) return fail(ErrorKind::Remote, "dms respond empty");
        const ResGet& head = page->Get.front();
        if (head.Code != "ok") return fail(ErrorKind::Remote, "Error:{{{} {}}}", head.Code, head.Message);
        const Any next_offset = std::move(page->Get.back().NextOffset);
        all.Get.insert(all.Get.end(), std::make_move_iterator(page->Get.begin()),
                       std::make_move_iterator(page->Get.end()));
        if (!next_offset.is_number()) return all;
        auto next = NextPageOffset(next_offset, offset);
        if (!next) return fail(next.error());
        offset = *next;
    }
}

Result<void> SourceSystemHandler::DMSSetModbusData(const std::string& whois, const std::string& user,
                                                   const std::vector<ModBusPoint>& points, int port) {
    if (points.empty()) return {};
    Request request;
    request.SetUser(whois, user);
    // Written as made: held as records, the list was the largest thing a generation kept. Of each write
    // only the hash of its path is kept, to match the confirmations.
    SetListEncoder sets(request);
    WriteConfirmation confirmation;
    confirmation.point_ends.reserve(points.size());
    // Ten writes at most per point.
    confirmation.path_hashes.reserve(points.size() * 10);
    const std::function<void(const ReqSet&)> add = [&](const ReqSet& set) {
        sets.Add(set);
        confirmation.path_hashes.push_back(confirmation.hash(set.Path));
    };
    for (const ModBusPoint& point : points) {
        point.ForEachModbusWrite(user, port, add);
        confirmation.point_ends.push_back(confirmation.path_hashes.size());
    }
    Result<std::string> text = fail(ErrorKind::Internal, "no answer");
    {
        auto body = sets.FinishParts();
        if (!body) return fail(body.error());
        text = project_.SendText(*body);
    }
    if (!text) return fail(text.error());
    progress_.LogDebug(fmt::format("dms answered the {} writes with {} bytes", sets.Count(), text->size()));
    std::vector<WriteAnswer> answers;
    answers.reserve(sets.Count());
    PreferHugePages(answers.data(), answers.capacity() * sizeof(WriteAnswer));
    if (DecodeWriteAnswers(*text, answers)) {
        text = std::string();
        return confirmation.Check(answers, points);
    }
    Response room;
    room.Set.reserve(sets.Count());
    const Response response = project_.DecodeAnswer(*text, std::move(room));
    text = std::string();
    return confirmation.Check(response.Set, points);
}

}  // namespace kodrun::dms
