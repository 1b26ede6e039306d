/*
 * Turns one read request into results appended to the caller's vector. An unknown path yields a
 * single error result, and a read without a query yields one result for its own path. A query is
 * first turned into filters, then run over the subtree, and the matches are cut to one page. A
 * query that cannot be read also ends as one error result, so failures travel in the result list
 * and not as a return value.
 */
#include "kodrunx-dms-sim/get_answer.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <utility>

#include <fmt/format.h>

#include "kodrunx-dms-sim/regex_pattern.hpp"

namespace kodrun::dmssim {

namespace {

using dms::Any;
using dms::ResGet;

ResGet ErrorResult(const dms::ReqGet& request, std::string message) {
    ResGet result;
    result.Code = "error";
    result.Message = std::move(message);
    result.Tag = request.Tag;
    result.Path = request.Path;
    return result;
}

// An object keyed by the requested names; names the stand-in does not know get null.
Any ExtInfos(const Any& requested, const Point* point) {
    // Without requested names the answer is null, not an empty object. A null point still gets its
    // known names, as empty strings.
    if (!requested.is_array() || requested.empty()) return nullptr;
    Any infos = Any::object();
    for (const auto& name : requested) {
        if (!name.is_string()) continue;
        const auto& key = name.get_ref<const std::string&>();
        if (key == "name")
            infos[key] = point ? point->Name : "";
        else if (key == "accType")
            infos[key] = point ? point->AccessType() : "";
        else
            infos[key] = nullptr;
    }
    return infos;
}

// The point may be null for a path that exists without one; value and type then keep their
// defaults. The path is passed apart from the request because a query answers with paths below the
// requested one.
ResGet PointResult(const Plant& plant, const dms::ReqGet& request, const std::string& path,
                   const Point* point) {
    ResGet result;
    result.Code = "ok";
    result.Tag = request.Tag;
    result.Path = path;
    if (point) {
        result.Value = point->Value;
        result.Type = point->Type;
    }
    result.HasChild = plant.HasChildren(path);
    result.ExtInfos = ExtInfos(request.ShowExtInfos, point);
    return result;
}

// A count from the query: absent is 0, numbers are truncated (negative ones to 0), anything else is refused.
Result<size_t> Count(const Any& value, const char* key) {
    if (value.is_null()) return 0;
    if (!value.is_number() || !std::isfinite(value.get<double>()))
        return fail(ErrorKind::InvalidInput, "query key '{}' must be a number", key);
    // Clamped before the cast, as converting a double outside the range of size_t is undefined: -3
    // gives 0, 2.9 gives 2.
    const double number = std::clamp(value.get<double>(), 0.0, 1e15);  // far beyond any plant
    return static_cast<size_t>(number);
}

// Text is matched without JSON quotes. For the rest, the replace handler keeps dump from throwing
// on invalid UTF-8 inside arrays or objects.
std::string ValueText(const Any& value) {
    return value.is_string() ? value.get<std::string>()
                             : value.dump(-1, ' ', false, Any::error_handler_t::replace);
}

// Levels of `path` below `base`: the base itself is 0, its children 1.
size_t Depth(std::string_view base, std::string_view path) {
    // Needs `path` to begin with `base`. For base "A" and path "A:B:C" the rest ":B:C" holds two
    // separators, so the depth is 2. With an empty base, "A:B" has no leading separator, so one is
    // added and the depth is 2 as well.
    const auto below = path.substr(base.size());
    const auto separators = static_cast<size_t>(std::count(below.begin(), below.end(), ':'));
    return base.empty() && !path.empty() ? separators + 1 : separators;
}

struct Filters {
    std::optional<RegexPattern> path;
    std::optional<RegexPattern> value;
    std::string type;
    size_t max_depth = 0;
    size_t offset = 0;
    size_t limit = 0;
};

Result<Filters> ReadQuery(const dms::Query& query, size_t page_limit) {
    Filters filters;
    if (!query.RegExPath.empty()) {
        auto pattern = RegexPattern::Compile(query.RegExPath);
        if (!pattern) return fail(ErrorKind::InvalidInput, "regExPath: {}", pattern.error().text);
        filters.path = std::move(*pattern);
    }
    if (!query.RegExValue.empty()) {
        auto pattern = RegexPattern::Compile(query.RegExValue);
        if (!pattern) return fail(ErrorKind::InvalidInput, "regExValue: {}", pattern.error().text);
        filters.value = std::move(*pattern);
    }
    filters.type = query.IsType;
    for (auto [value, key, count] : {std::tuple(&query.MaxDepth, "maxDepth", &filters.max_depth),
                                     std::tuple(&query.Offset, "offset", &filters.offset),
                                     std::tuple(&query.Limit, "limit", &filters.limit)}) {
        auto read = Count(*value, key);
        if (!read) return fail(read.error());
        *count = *read;
    }
    // The cap also stands in for an absent limit: with a cap of 100, limits 0 and 500 both become
    // 100, while 20 stays.
    if (page_limit > 0 && (filters.limit == 0 || filters.limit > page_limit)) filters.limit = page_limit;
    return filters;
}

// All given filters must hold. The value is turned into text last, so only for points that passed
// the others.
bool Passes(const Filters& filters, std::string_view base, const std::string& path, const Point& point) {
    if (filters.max_depth > 0 && Depth(base, path) > filters.max_depth) return false;
    if (!filters.type.empty() && point.Type != filters.type) return false;
    if (filters.path && !filters.path->Matches(path)) return false;
    if (filters.value && (point.Value.is_null() || !filters.value->Matches(ValueText(point.Value))))
        return false;
    return true;
}

void AnswerQuery(const Plant& plant, const dms::ReqGet& request, size_t page_limit,
                 std::vector<ResGet>& out) {
    auto filters = ReadQuery(*request.Query, page_limit);
    if (!filters) {
        out.push_back(ErrorResult(request, filters.error().text));
        return;
    }
    // Holds addresses, not copies, so only the points of the page are copied. This relies on
    // VisitSubtree handing out references to the plant's own entries and on the plant staying
    // unchanged until the loop below ends.
    std::vector<std::pair<const std::string*, const Point*>> selected;
    plant.VisitSubtree(request.Path, [&](const std::string& path, const Point& point) {
        if (Passes(*filters, request.Path, path, point)) selected.emplace_back(&path, &point);
    });
    // An offset beyond the selection is cut to its size, which gives an empty page and keeps the
    // subtraction from wrapping. Ten matches with offset 8 and limit 5 give first 8 and count 2.
    const size_t first = std::min(filters->offset, selected.size());
    const size_t count =
        filters->limit == 0 ? selected.size() - first : std::min(filters->limit, selected.size() - first);
    // Grown geometrically still, as a request may hold many queries.
    if (out.capacity() < out.size() + count) out.reserve(std::max(2 * out.capacity(), out.size() + count));
    for (size_t i = first; i < first + count; ++i)
        out.push_back(PointResult(plant, request, *selected[i].first, selected[i].second));
    // Ten matches with offset 4 and limit 3 fill a page with 4 to 6, and its last result carries
    // 7.
    if (count > 0 && first + count < selected.size())
        out.back().NextOffset = static_cast<int64_t>(first + count);
}

}  // namespace

void AnswerGet(const Plant& plant, const dms::ReqGet& request, size_t page_limit,
               std::vector<dms::ResGet>& out) {
    if (!plant.Exists(request.Path)) {
        out.push_back(ErrorResult(request, fmt::format("path '{}' not found", request.Path)));
        return;
    }
    if (request.Query) {
        AnswerQuery(plant, request, page_limit, out);
        return;
    }
    out.push_back(PointResult(plant, request, request.Path, plant.Find(request.Path)));
}

}  // namespace kodrun::dmssim
