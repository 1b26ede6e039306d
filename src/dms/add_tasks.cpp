#include "dms/add_tasks.hpp"

#include <algorithm>

#include "catalogue/task_assignment.hpp"

namespace kodrun::dms {
namespace {

using catalogue::PLCTask;
using catalogue::PLCTaskList;

bool CallsProgram(const PLCTaskList& tasks, const std::string& program) {
    return std::any_of(tasks.begin(), tasks.end(), [&](const std::shared_ptr<PLCTask>& task) {
        return std::any_of(task->Programs.begin(), task->Programs.end(),
                           [&](const auto& called) { return called->Name == program; });
    });
}

// A task is kept while one of its programs has objects: dropping it would leave that program uncalled.
bool IsUnused(const PLCTask& task, const DMSObjects& by_program) {
    if (task.Programs.empty() || task.Name.find("Init") != std::string::npos) return false;
    return std::none_of(task.Programs.begin(), task.Programs.end(),
                        [&](const auto& called) { return by_program.Items.count(called->Name) != 0; });
}

}  // namespace

Result<void> AddTasks(catalogue::PLCDefinition& definition, const DMSObjects& objects,
                      const std::vector<catalogue::Application>& applications) {
    if (applications.empty()) return {};
    // The grouping is the same for every application: all objects read, not only the application's.
    auto by_program = objects.GetObjectsByProgram();
    if (!by_program) return fail(by_program.error());
    for (const catalogue::Application& application : applications) {
        PLCTaskList& tasks = definition.PLCTaskLists[application.Name];
        for (const auto& [program, list] : by_program->Items) {
            if (!CallsProgram(tasks, program))
                catalogue::AddNewTask(definition, application.Name, catalogue::MakeAutomaticTask(program));
        }
        std::erase_if(tasks,
                      [&](const std::shared_ptr<PLCTask>& task) { return IsUnused(*task, *by_program); });
    }
    return {};
}

}  // namespace kodrun::dms
