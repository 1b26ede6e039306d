// The IO tasks of a resource: one task per distinct device task, running the device's program.
#include <fmt/format.h>

#include <set>

#include "iomap/io_map_document.hpp"
#include "plcopen/vendor_names.hpp"

namespace kodrun::iomap {

using plcopen::CodesysDataName;
namespace payload_path = plcopen::payload_path;

// Tasks go straight into the resource of the current document, so AddDifference has to come first
// if they are meant for the PLC's document. An error in the middle leaves the tasks added so far
// in place.
Result<void> PLCOpenXMLCodesys::AddNewTasks(const std::string& resource_name,
                                            const std::vector<IODevice>& devices) {
    Result<plcopen::PLCOpenXML*> doc = Document("AddNewTasks");
    if (!doc) return fail(doc.error());
    plcopen::Resource* resource = (*doc)->FindResource(resource_name);
    if (resource == nullptr) return {};
    // Kept outside the loop, so a task without a priority takes the last one set before it: 5
    // followed by none gives 5 and 5.
    int64_t priority = kDefaultTaskPriority;
    std::set<std::string> met;
    for (const IODevice& device : devices) {
        // The first device with a task name decides the time, priority and program of that task;
        // later devices with the same name are passed over entirely.
        if (!met.insert(device.Task.Name).second) continue;
        auto time = device.Task.GetCodesysTasktime();
        if (!time) return fail(time.error());
        if (device.Task.Priority) priority = *device.Task.Priority;
        // The interval is written as an ISO 8601 duration in seconds, so 0.01 seconds reads
        // "PT0.01S".
        plcopen::Task& task = resource->AddTask(kNamePrefix + device.Task.Name, "",
                                                fmt::format("PT{}S", time->Seconds), priority);
        auto program = device.GetProgramName();
        if (!program) return fail(program.error());
        task.AddPOU(*program);

        plcopen::TaskSettings& settings =
            *task.addData
                 .AddTaskData(CodesysDataName(payload_path::kTaskSettings), plcopen::kHandleImplementation)
                 .PayloadAs<plcopen::TaskSettings>();
        // A cycle time of zero selects a freewheeling task, whose interval stays empty while the
        // unit is still written.
        const bool cyclic = device.Task.CycleTimeGreaterZero();
        settings.KindOfTask = cyclic ? "Cyclic" : "Freewheeling";
        settings.Interval = cyclic ? time->TimeLiteral : "";
        settings.IntervalUnit = time->Unit;
        settings.WithinSPSTimeSlicing = true;
        settings.watchdog = plcopen::TaskWatchDog{false, time->Unit, 1};
        if (auto id = AddObjectId(task.addData, "io:application:" + resource_name + "/task:" + task.name);
            !id) {
            return id;
        }
    }
    return {};
}

}  // namespace kodrun::iomap
