/*
 * Builds tasks for a PLC definition and translates their cycle texts into what the PLC project
 * needs. Tasks and programs are shared records: a task holds the programs it calls, and the
 * definition holds a task list per application. The cycle text is read in two ways, strictly for
 * the interval and its unit, and leniently for choosing the kind of task, where only the first
 * number counts.
 */
#include "catalogue/task_assignment.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <vector>

#include <fmt/format.h>

#include "catalogue/number_text.hpp"
#include "common/text_case.hpp"
#include "common/text_form.hpp"

namespace kodrun::catalogue {
namespace {

constexpr std::string_view kMicroSign = "\u00b5";

bool IsAsciiLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The letters of a cycle text, one text per letter (the micro sign is one letter of two bytes).
std::vector<std::string> LettersOf(std::string_view cycle) {
    std::vector<std::string> letters;
    // Digits, spaces and other characters are skipped, so "500µs" gives "µ" and "s". Counting the
    // micro sign as one letter is what keeps this unit within the two-letter limit of
    // GetCodesysTasktime.
    for (size_t pos = 0; pos < cycle.size(); ++pos) {
        if (IsAsciiLetter(cycle[pos])) {
            letters.emplace_back(1, cycle[pos]);
        } else if (cycle.substr(pos, kMicroSign.size()) == kMicroSign) {
            letters.emplace_back(kMicroSign);
            // The loop's own increment covers the last byte of the sign.
            pos += kMicroSign.size() - 1;
        }
    }
    return letters;
}

// The first number of the cycle text, none when it has no readable number.
std::optional<int64_t> FirstCycleNumber(const PLCTask& task) {
    auto numbers = ExtractNumbers(task.Cycle);
    if (!numbers) return std::nullopt;
    return numbers->front();
}

}  // namespace

// KindOfTask is not set here, so GetKindOfTask derives it from the cycle: 10 is above zero, which
// gives "Cyclic".
std::shared_ptr<PLCTask> MakeAutomaticTask(const std::string& program) {
    auto task = std::make_shared<PLCTask>();
    task->Name = fmt::format(automatic_task::kNameFormat, program);
    task->Description = automatic_task::kDescription;
    task->Priority = automatic_task::kPriority;
    task->Cycle = automatic_task::kCycle;
    auto called = std::make_shared<PLCProgram>();
    called->Name = program;
    called->Language = automatic_task::kLanguage;
    AddProgram(*task, std::move(called));
    return task;
}

void AddNewTask(PLCDefinition& definition, const std::string& application, std::shared_ptr<PLCTask> task) {
    // Indexing creates the entry for a new application. AddModbusTaskToDefinition reaches only
    // applications that already have one.
    definition.PLCTaskLists[application].push_back(std::move(task));
}

void AddProgram(PLCTask& task, std::shared_ptr<PLCProgram> program) {
    task.Programs.push_back(std::move(program));
}

// Checks everything before touching the definition, so an error leaves it unchanged. The
// application lists must exist by then: with none, the call succeeds and adds nothing. Each
// further call appends another task.
Result<void> AddModbusTaskToDefinition(const PLCGeneral& general, const PlatformProtocols& protocols,
                                       PLCDefinition& definition) {
    if (general.Protocol != "Modbus") return {};
    auto protocol = protocols.GetProtocol("Modbus");
    // Replaces the NotFound error of the lookup with InvalidInput.
    if (!protocol) return fail(ErrorKind::InvalidInput, "protocol modbus return pointer nil");
    // Without these the protocol's program has no task to run in or no name to be called by.
    if (!protocol->Task)
        return fail(ErrorKind::InvalidInput, "protocol 'Modbus' of platform '{}' has no task",
                    general.Platform);
    if (!protocol->ProgramTemplate) {
        return fail(ErrorKind::InvalidInput, "protocol 'Modbus' of platform '{}' has no programTemplate",
                    general.Platform);
    }
    auto task = std::make_shared<PLCTask>();
    task->Name = protocol->Task->Name;
    task->Priority = protocol->Task->Priority;
    task->Cycle = protocol->Task->Cycle;
    // Copied as an optional, so a protocol without a kind leaves the choice to GetKindOfTask.
    task->KindOfTask = protocol->Task->KindOfTask;
    auto program = std::make_shared<PLCProgram>();
    program->Name = *protocol->ProgramTemplate;
    program->Description = general.Platform;
    program->Language = "st";
    AddProgram(*task, std::move(program));
    // All lists receive the same pointer, so a later change to this task shows in every
    // application.
    for (auto& [application, tasks] : definition.PLCTaskLists) tasks.push_back(task);
    return {};
}

Result<CodesysTaskTime> GetCodesysTasktime(const PLCTask& task) {
    const std::vector<std::string> letters = LettersOf(task.Cycle);
    if (letters.empty()) return fail(ErrorKind::InvalidInput, "no letters found");
    // The longest known units have two letters, so "10min" fails here, and so does "t#10ms" with
    // its leading t.
    if (letters.size() > 2) {
        return fail(ErrorKind::InvalidInput, "error more than two letters for task time unit found '{}'",
                    FormatValue(letters));
    }
    auto numbers = ExtractNumbers(task.Cycle);
    if (!numbers) return fail(numbers.error());
    if (numbers->size() > 1)
        return fail(ErrorKind::InvalidInput, "more than one number found '{}'", FormatValue(*numbers));
    // Relies on ExtractNumbers reporting a text without numbers as an error rather than as an
    // empty list.
    const int64_t n = numbers->front();

    std::string unit;
    for (const std::string& letter : letters) unit += letter;
    // Case is ignored for matching only; an unknown unit is returned below as it was written.
    const std::string lower = AsciiLower(unit);
    // Seconds are also expressed in milliseconds: "2s" gives "2", "ms" and "t#2000ms".
    if (lower == "s") return CodesysTaskTime{std::to_string(n), "ms", fmt::format("t#{}ms", n * 1000)};
    if (lower == "ms") {
        // For "10ms" the seconds are 10 / 1000 = 0.01, and the literal keeps the 10.
        return CodesysTaskTime{FormatFloat32(static_cast<float>(n) / 1000.0f), "ms",
                               fmt::format("t#{}ms", n)};
    }
    if (lower == "us" || lower == "\u00b5s") {
        // For "500us" the seconds are 500 / 1000000 = 0.0005 and the literal is "500". Both
        // spellings return the unit with the micro sign.
        return CodesysTaskTime{FormatFloat32(static_cast<float>(n) / 1000000.0f), "\u00b5s",
                               std::to_string(n)};
    }
    return CodesysTaskTime{"", unit, ""};
}

std::string GetKindOfTask(const PLCTask& task) {
    if (task.KindOfTask) return *task.KindOfTask;
    // No unit is needed here: "0ms" and a text without a readable number both give "Freewheeling".
    return CycleTimeGreaterZero(task) ? "Cyclic" : "Freewheeling";
}

bool CycleTimeGreaterZero(const PLCTask& task) {
    const auto first = FirstCycleNumber(task);
    return first && *first > 0;
}

}  // namespace kodrun::catalogue
