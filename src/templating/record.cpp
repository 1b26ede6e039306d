/*
 * Keeps members in binding order and finds them by name through a hash table of indexes, which Add
 * rebuilds for each new member.
 */
#include "templating/record.hpp"

#include <cassert>

namespace kodrun::templating {

const RecordType::Member* RecordType::Find(std::string_view name, std::size_t hash) const {
    if (table_.empty()) return nullptr;
    std::size_t mask = table_.size() - 1;
    // Steps to the next slot on a collision; the table is at least half empty, so a missing name
    // reaches a -1.
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        int index = table_[i];
        if (index < 0) return nullptr;
        auto member = static_cast<std::size_t>(index);
        if (hashes_[member] == hash && members_[member].name == name) return &members_[member];
    }
}

void RecordType::Add(Member member) {
    assert(Find(member.name) == nullptr && "record member bound twice");
    hashes_.push_back(HashName(member.name));
    // May move the members in memory, so pointers from an earlier Find no longer hold.
    members_.push_back(std::move(member));
    // Rebuilt at twice the member count or more, so that probes stay short and always end.
    std::size_t size = 8;
    while (size < 2 * members_.size()) size *= 2;
    table_.assign(size, -1);
    for (std::size_t m = 0; m < members_.size(); ++m) {
        std::size_t i = hashes_[m] & (size - 1);
        while (table_[i] >= 0) i = (i + 1) & (size - 1);
        table_[i] = static_cast<int>(m);
    }
}

}  // namespace kodrun::templating
