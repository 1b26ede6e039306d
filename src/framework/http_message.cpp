/*
 * Looks up header fields and splits comma-separated header values, ignoring letter case in names
 * and tokens. Both parts compare through EqualsIgnoreCase, and HeaderListHas works on the trimmed
 * items from SplitHeaderList.
 */
#include "framework/http_message.hpp"

#include <algorithm>
#include <cctype>

namespace kodrun::framework {

namespace {

char Lower(char c) {
    // std::tolower is undefined for negative values other than EOF, which a plain char above 127
    // can be.
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

std::string_view Trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

}  // namespace

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Lower(x) == Lower(y); });
}

void HttpHeaders::Set(std::string name, std::string value) {
    // Erasing comes first, while name is still intact; Add then moves it away. The replaced field
    // ends up last in the order.
    std::erase_if(fields_, [&](const Field& field) { return EqualsIgnoreCase(field.first, name); });
    Add(std::move(name), std::move(value));
}

std::optional<std::string> HttpHeaders::Get(std::string_view name) const {
    for (const auto& [field_name, value] : fields_) {
        // With duplicate fields, the first one added wins.
        if (EqualsIgnoreCase(field_name, name)) return value;
    }
    return std::nullopt;
}

std::vector<std::string> SplitHeaderList(std::string_view list) {
    std::vector<std::string> items;
    while (!list.empty()) {
        const auto comma = list.find(',');
        const auto item = Trim(list.substr(0, comma));
        if (!item.empty()) items.emplace_back(item);
        // Without this break, npos + 1 would wrap to 0, nothing would be removed and the loop
        // would never end.
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
    }
    return items;
}

bool HeaderListHas(std::string_view list, std::string_view token) {
    const auto items = SplitHeaderList(list);
    return std::any_of(items.begin(), items.end(),
                       [&](const std::string& item) { return EqualsIgnoreCase(item, token); });
}

}  // namespace kodrun::framework
