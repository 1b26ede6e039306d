// Two views of the same bits (a word and the bits inside it) are read and written past each other, and
// an output written from two tasks flickers between them.
#include <algorithm>
#include <map>

#include <fmt/format.h>

#include "common/text_case.hpp"
#include "projectcheck/direct_address.hpp"
#include "projectcheck/rules.hpp"
#include "projectcheck/st_scan.hpp"

namespace kodrun::projectcheck {
namespace {

// All uses of one canonical address within one application. Programs is never empty once the entry
// is filled, while writers stays empty for an address that is only read.
struct AddressUsers {
    DirectAddress address;
    std::vector<std::string> programs;  // in the order met
    std::vector<std::string> writers;
};

void AddOnce(std::vector<std::string>& names, const std::string& name) {
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
}

std::string Quoted(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) text += (text.empty() ? "'" : ", '") + name + "'";
    return text;
}

void CheckOverlaps(std::vector<const AddressUsers*> users, Findings& findings) {
    // By place, the wider view first, so a word is named before the bits it holds.
    std::sort(users.begin(), users.end(), [](const AddressUsers* a, const AddressUsers* b) {
        // Area comes first, so that addresses which could share bits stand next to each other in
        // order of their start.
        const DirectAddress &x = a->address, &y = b->address;
        if (x.area != y.area) return x.area < y.area;
        if (x.first_bit != y.first_bit) return x.first_bit < y.first_bit;
        return x.bits > y.bits;
    });
    for (size_t i = 0; i < users.size(); ++i) {
        // The scan can stop at the first miss: starts only rise within an area, so later ones lie
        // beyond the end too. With "%QW0" (bits 0 to 15), "%QX0.3" and "%QX2.0" sorted in that
        // order, it reports the first bit and stops at the second, which starts at 16.
        for (size_t j = i + 1; j < users.size() && Overlap(users[i]->address, users[j]->address); ++j) {
            findings.push_back({rule::kOverlappingAddress, users[i]->programs.front(),
                                users[i]->address.canonical,
                                fmt::format("overlaps '{}' of program {}", users[j]->address.canonical,
                                            Quoted(users[j]->programs))});
        }
    }
}

}  // namespace

void CheckAddresses(const ProjectView& view, Findings& findings) {
    // All tables are built anew for each application, so addresses are compared only within one.
    for (const ResourceView& resource : view.resources) {
        std::map<std::string, std::vector<std::string>> tasks_of;  // lower program name
        for (const TaskView& task : resource.tasks) {
            for (const std::string& program : task.programs)
                AddOnce(tasks_of[AsciiLower(program)], task.name);
        }
        std::map<std::string, AddressUsers> users;  // by canonical text
        std::vector<std::string> order;
        for (const ProgramView& program : resource.programs) {
            for (const AddressUse& use : AddressUses(program.Code())) {
                const auto address = ParseDirectAddress(use.address);
                if (!address) continue;
                // Keyed by the canonical text, so "%QX3" and "%QX0.3" share one entry and are not
                // reported as overlapping each other.
                auto [entry, added] = users.try_emplace(address->canonical, AddressUsers{*address, {}, {}});
                if (added) order.push_back(address->canonical);
                AddOnce(entry->second.programs, program.Name());
                if (use.written) AddOnce(entry->second.writers, program.Name());
            }
        }
        std::vector<const AddressUsers*> all;
        // Taken only after the scan has filled the map; its entries do not move, so the pointers
        // hold. The separate order keeps findings in document order, not sorted by text.
        for (const std::string& canonical : order) all.push_back(&users.at(canonical));
        CheckOverlaps(all, findings);
        for (const AddressUsers* entry : all) {
            std::vector<std::string> tasks;
            for (const std::string& writer : entry->writers) {
                // A writer that no task calls gets an empty list here and adds nothing.
                for (const std::string& task : tasks_of[AsciiLower(writer)]) AddOnce(tasks, task);
            }
            // Tasks are counted, not programs: one program called by two tasks is reported, two
            // programs in the same task are not. Two tasks also imply a writer, so front() below
            // has an element.
            if (tasks.size() < 2) continue;
            findings.push_back({rule::kAddressWrittenByTasks, entry->writers.front(),
                                entry->address.canonical,
                                "written from more than one task: " + Quoted(tasks)});
        }
    }
}

}  // namespace kodrun::projectcheck
