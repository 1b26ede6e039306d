#pragma once
// What a regeneration changed, at the level a PLC engineer reviews: programs, global lists and their
// variables, tasks, libraries and Modbus addresses. The stages record what they compare before they
// write; the pipeline shows the summary and keeps the full list in "<project>/cfg/changes.json".
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace kodrun::stcode {

// Kinds of element, in the order the summary names them.
enum class ChangeKind { Program, GlobalList, Variable, Task, Library, ModbusAddress };
// What happened to the element; Moved is a Modbus point at another address.
enum class ChangeAction { Added, Removed, Changed, Moved };

// One part of a changed element and its texts before and after; an empty text was not there.
struct ChangeDetail {
    std::string Item;
    std::string From;
    std::string To;
};

struct Change {
    ChangeKind Kind = ChangeKind::Program;
    ChangeAction Action = ChangeAction::Changed;
    std::string Application;
    // The program, list, task or library name; "List.Variable" for a variable; the DMS path below the
    // application for a Modbus address.
    std::string Name;
    std::vector<ChangeDetail> Details;
};

class ChangeList {
  public:
    void Add(Change change) { changes_.push_back(std::move(change)); }
    void Add(std::vector<Change> changes);
    const std::vector<Change>& Changes() const { return changes_; }

    // "3 programs changed, 1 variable added, 12 Modbus addresses moved": counts by kind, then by
    // action; "nothing changed" for an empty list.
    std::string Summary() const;
    // {"summary": ..., "changes": [{"kind", "change", "application", "name", "details"?}...]}.
    nlohmann::ordered_json ToJson() const;

  private:
    std::vector<Change> changes_;
};

// The parts of one element by name ("type", "body", "Cfg.Setpoint") as they are compared.
using ElementParts = std::map<std::string, std::string>;
// The elements of one kind by application and name.
using ElementMap = std::map<std::pair<std::string, std::string>, ElementParts>;

// Elements only after are added, only before removed; elements whose parts differ are changed, with a
// detail per differing part (its texts left out when with_texts is false, as for program bodies).
std::vector<Change> CompareElements(ChangeKind kind, const ElementMap& before, const ElementMap& after,
                                    bool with_texts = true);

const char* KindName(ChangeKind kind);
const char* ActionName(ChangeAction action);

}  // namespace kodrun::stcode
