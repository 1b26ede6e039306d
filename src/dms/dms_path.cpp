/*
 * Cuts, searches and rewrites ":"-separated paths. The cutting functions return views into the
 * caller's text, which must outlive them, while the rewriting functions take a copy and return
 * their own string. A part that does not exist shows as an empty view, npos or an empty optional,
 * never as an error.
 */
#include "dms/dms_path.hpp"

#include <algorithm>
#include <charconv>

namespace kodrun::dms::dms_path {

std::string_view FirstElement(std::string_view path) {
    // Without ":" find gives npos and substr returns the whole path, so a single element is both
    // the first and the last.
    return path.substr(0, path.find(':'));
}

std::string_view WithoutFirstElement(std::string_view path) {
    const auto colon = path.find(':');
    return colon == std::string_view::npos ? std::string_view() : path.substr(colon + 1);
}

std::string_view LastElement(std::string_view path) {
    const auto colon = path.rfind(':');
    return colon == std::string_view::npos ? path : path.substr(colon + 1);
}

// Moves the end leftwards one ":" at a time. "A:B:C" with count 2 goes from end 5 to 3 to 1 and
// gives "A"; count 3 finds no further ":" and gives an empty view.
std::string_view WithoutLastElements(std::string_view path, size_t count) {
    size_t end = path.size();
    for (size_t cut = 0; cut < count; ++cut) {
        // A leading ":" can bring the end to 0, where end - 1 would wrap around and search the
        // whole path again.
        if (end == 0) return {};
        const auto colon = path.rfind(':', end - 1);
        if (colon == std::string_view::npos) return {};
        end = colon;
    }
    return path.substr(0, end);
}

size_t CountColons(std::string_view text) {
    return static_cast<size_t>(std::count(text.begin(), text.end(), ':'));
}

std::string ReplaceAll(std::string text, std::string_view from, std::string_view to) {
    // An empty search text matches at every position, so the loop might never end.
    if (from.empty()) return text;
    size_t pos = 0;
    while ((pos = text.find(from, pos)) != std::string::npos) {
        text.replace(pos, from.size(), to);
        // Continues behind the inserted text, so a replacement that contains the searched text is
        // not replaced again.
        pos += to.size();
    }
    return text;
}

std::string VariableToPathPart(std::string name) {
    std::replace(name.begin(), name.end(), '_', ':');
    return name;
}

bool ContainsFollowedByColon(std::string_view path, std::string_view part) {
    // Goes on after a match with the wrong successor: for "Pump" in "Pump1:Pump:On" the first hit
    // is followed by "1", the second by ":".
    for (size_t at = path.find(part); at != std::string_view::npos; at = path.find(part, at + 1)) {
        if (at + part.size() < path.size() && path[at + part.size()] == ':') return true;
    }
    return false;
}

size_t LastAfterColon(std::string_view path, std::string_view part) {
    // A match at position 0 has no ":" before it, and at - 1 would wrap around. "Pump" in
    // "Area:Pump:Out" gives 4.
    for (size_t at = path.rfind(part); at != std::string_view::npos && at > 0;
         at = path.rfind(part, at - 1)) {
        if (path[at - 1] == ':') return at - 1;
    }
    return std::string_view::npos;
}

std::string DotFirstColon(std::string path) {
    const auto first = path.find(':');
    if (first == std::string::npos) return path;
    path[first] = '.';
    std::replace(path.begin(), path.end(), ':', '_');
    return path;
}

std::string DotFirstAndLastColon(std::string path) {
    // A single ":" is not enough for a dot here: "Area:Boiler" becomes "Area_Boiler", whereas
    // DotFirstColon gives "Area.Boiler".
    if (CountColons(path) >= 2) {
        path[path.find(':')] = '.';
        path[path.rfind(':')] = '.';
    }
    std::replace(path.begin(), path.end(), ':', '_');
    return path;
}

std::optional<int64_t> SingleIndex(std::string_view path) {
    const auto open = path.find('[');
    if (open == std::string_view::npos || path.find('[', open + 1) != std::string_view::npos)
        return std::nullopt;
    const auto close = path.find(']', open);
    if (close == std::string_view::npos || path.find(']', close + 1) != std::string_view::npos)
        return std::nullopt;
    // The search for the closing bracket began at the opening one, so a "]" in front of it, as in
    // "a]b[2]", is caught here.
    if (path.find(']') < open) return std::nullopt;
    const std::string_view content = path.substr(open + 1, close - open - 1);
    // from_chars would accept a minus sign, so "[-1]" has to be refused before it.
    if (!IsAllDigits(content)) return std::nullopt;
    int64_t index = 0;
    const auto [end, ec] = std::from_chars(content.data(), content.data() + content.size(), index);
    // Digits too many for 64 bits end here as no index.
    if (ec != std::errc() || end != content.data() + content.size()) return std::nullopt;
    return index;
}

bool IsAllDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace kodrun::dms::dms_path
