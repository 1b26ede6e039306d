#pragma once
// Tasks of a generated PLC definition: the task of a program no definition task names, the protocol's
// task, and the forms of a task's cycle text ("10ms") that the PLC project needs.
#include <memory>
#include <string>

#include "catalogue/plc_definition.hpp"
#include "catalogue/plc_general.hpp"
#include "catalogue/protocols.hpp"
#include "common/result.hpp"

namespace kodrun::catalogue {

// The task made for a program that no task of the definition names.
namespace automatic_task {
inline constexpr const char* kNameFormat = "Norvik{}";
inline constexpr const char* kCycle = "10ms";
inline constexpr int kPriority = 15;
inline constexpr const char* kDescription = "automatic generated Task";
inline constexpr const char* kLanguage = "st";
}  // namespace automatic_task

// "Norvik<program>", 10ms, priority 15, calling only that program.
std::shared_ptr<PLCTask> MakeAutomaticTask(const std::string& program);

// Appends the task to the application's list, creating the list when absent.
void AddNewTask(PLCDefinition& definition, const std::string& application, std::shared_ptr<PLCTask> task);

// Appends the program to the task's call list.
void AddProgram(PLCTask& task, std::shared_ptr<PLCProgram> program);

// For a PLC that speaks "Modbus": one task made from the platform's "Modbus" protocol, calling the
// protocol's program, appended to every application's list (the same record in each). Nothing for
// other protocols.
Result<void> AddModbusTaskToDefinition(const PLCGeneral& general, const PlatformProtocols& protocols,
                                       PLCDefinition& definition);

// The cycle of a task in the forms of the PLC project.
struct CodesysTaskTime {
    // Seconds as the task interval of the PLCopen XML is built from; empty for an unknown unit.
    std::string Seconds;
    std::string Unit;
    // "t#10ms" for milliseconds and seconds, the bare number for microseconds, empty otherwise.
    std::string TimeLiteral;
};

// Reads the cycle text ("10ms", "1s", "500us", "500µs"). An unknown unit is no error: its seconds and
// literal stay empty.
Result<CodesysTaskTime> GetCodesysTasktime(const PLCTask& task);

// The task's own kind when it has one, else "Cyclic" for a cycle above zero and "Freewheeling" otherwise.
std::string GetKindOfTask(const PLCTask& task);

// True when the first number of the cycle text is above zero.
bool CycleTimeGreaterZero(const PLCTask& task);

}  // namespace kodrun::catalogue
