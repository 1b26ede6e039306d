/*
 * Compares two states of a project's elements and reports the differences as text and JSON.
 * CompareElements turns a before and an after map into Change records, ChangeList collects them in
 * the order they are added, and Summary and ToJson read that list without altering it. The name
 * functions supply the fixed words of both outputs.
 */
#include "stcode/change_list.hpp"

#include <map>
#include <utility>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace kodrun::stcode {
namespace {

// Singular and plural of each kind as the summary writes it.
std::pair<const char*, const char*> Nouns(ChangeKind kind) {
    switch (kind) {
        case ChangeKind::Program:
            return {"program", "programs"};
        case ChangeKind::GlobalList:
            return {"global list", "global lists"};
        case ChangeKind::Variable:
            return {"variable", "variables"};
        case ChangeKind::Task:
            return {"task", "tasks"};
        case ChangeKind::Library:
            return {"library", "libraries"};
        case ChangeKind::ModbusAddress:
            return {"Modbus address", "Modbus addresses"};
    }
    return {"element", "elements"};
}

}  // namespace

// These names go into the JSON, so whoever reads it depends on their spelling. A new kind needs a
// case here and in Nouns; without one it gets an empty name here and counts as "element" there.
const char* KindName(ChangeKind kind) {
    switch (kind) {
        case ChangeKind::Program:
            return "program";
        case ChangeKind::GlobalList:
            return "globalList";
        case ChangeKind::Variable:
            return "variable";
        case ChangeKind::Task:
            return "task";
        case ChangeKind::Library:
            return "library";
        case ChangeKind::ModbusAddress:
            return "modbusAddress";
    }
    return "";
}

const char* ActionName(ChangeAction action) {
    switch (action) {
        case ChangeAction::Added:
            return "added";
        case ChangeAction::Removed:
            return "removed";
        case ChangeAction::Changed:
            return "changed";
        case ChangeAction::Moved:
            return "moved";
    }
    return "";
}

// Walks the after map first, giving added and changed elements mixed in key order, then the before
// map for the removed ones. Both maps are sorted by application and name, so equal input gives an
// equal list.
std::vector<Change> CompareElements(ChangeKind kind, const ElementMap& before, const ElementMap& after,
                                    bool with_texts) {
    std::vector<Change> changes;
    auto make = [kind](const std::pair<std::string, std::string>& key, ChangeAction action) {
        return Change{kind, action, key.first, key.second, {}};
    };
    for (const auto& [key, parts] : after) {
        auto old = before.find(key);
        if (old == before.end()) {
            changes.push_back(make(key, ChangeAction::Added));
            continue;
        }
        // Equal part maps are skipped here, so a Changed entry has at least one detail.
        if (old->second == parts) continue;
        Change change = make(key, ChangeAction::Changed);
        auto text = [with_texts](const ElementParts& of, const std::string& item) {
            auto found = of.find(item);
            return with_texts && found != of.end() ? found->second : std::string();
        };
        // The union of both sides' part names, in sorted order; the bool carries no meaning. With
        // before {body: "a", type: "INT"} and after {body: "b"}, the details are body from "a" to
        // "b", then type from "INT" to an empty text.
        std::map<std::string, bool> items;
        for (const auto& [item, value] : old->second) items[item] = true;
        for (const auto& [item, value] : parts) items[item] = true;
        for (const auto& [item, unused] : items) {
            auto was = old->second.find(item);
            auto now = parts.find(item);
            // A part found on one side only counts as different even if its text is empty;
            // comparing the texts alone would lose it.
            const bool same = was != old->second.end() && now != parts.end() && was->second == now->second;
            if (!same) change.Details.push_back({item, text(old->second, item), text(parts, item)});
        }
        changes.push_back(std::move(change));
    }
    for (const auto& [key, parts] : before) {
        if (!after.contains(key)) changes.push_back(make(key, ChangeAction::Removed));
    }
    return changes;
}

void ChangeList::Add(std::vector<Change> changes) {
    for (Change& change : changes) changes_.push_back(std::move(change));
}

std::string ChangeList::Summary() const {
    if (changes_.empty()) return "nothing changed";
    std::map<std::pair<ChangeKind, ChangeAction>, size_t> counts;
    // The map sorts by the enums' declaration order, which thereby fixes the order of the summary.
    // Two changed programs and one added give "1 program added, 2 programs changed".
    for (const Change& change : changes_) ++counts[{change.Kind, change.Action}];
    std::string summary;
    for (const auto& [key, count] : counts) {
        const auto [singular, plural] = Nouns(key.first);
        if (!summary.empty()) summary += ", ";
        summary += fmt::format("{} {} {}", count, count == 1 ? singular : plural, ActionName(key.second));
    }
    return summary;
}

nlohmann::ordered_json ChangeList::ToJson() const {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const Change& change : changes_) {
        // A braced list of pairs that each begin with a string becomes a JSON object, and
        // ordered_json keeps the keys in the order written here.
        nlohmann::ordered_json entry = {{"kind", KindName(change.Kind)},
                                        {"change", ActionName(change.Action)},
                                        {"application", change.Application},
                                        {"name", change.Name}};
        if (!change.Details.empty()) {
            nlohmann::ordered_json details = nlohmann::ordered_json::array();
            for (const ChangeDetail& detail : change.Details) {
                nlohmann::ordered_json item = {{"item", detail.Item}};
                // An empty text leaves its key out, so with texts switched off a detail names just
                // the item.
                if (!detail.From.empty()) item["from"] = detail.From;
                if (!detail.To.empty()) item["to"] = detail.To;
                details.push_back(std::move(item));
            }
            entry["details"] = std::move(details);
        }
        list.push_back(std::move(entry));
    }
    return {{"summary", Summary()}, {"changes", std::move(list)}};
}

}  // namespace kodrun::stcode
