#include "templating/record.hpp"

#include <algorithm>
#include <cassert>

namespace kodrun::templating {

const RecordType::Member* RecordType::Find(std::string_view name) const {
    auto it = std::lower_bound(by_name_.begin(), by_name_.end(), name,
                               [this](std::size_t index, std::string_view key) { return members_[index].name < key; });
    if (it == by_name_.end() || members_[*it].name != name) return nullptr;
    return &members_[*it];
}

void RecordType::Add(Member member) {
    auto it = std::lower_bound(by_name_.begin(), by_name_.end(), member.name,
                               [this](std::size_t index, const std::string& key) { return members_[index].name < key; });
    assert((it == by_name_.end() || members_[*it].name != member.name) && "record member bound twice");
    by_name_.insert(it, members_.size());
    members_.push_back(std::move(member));
}

}  // namespace kodrun::templating
