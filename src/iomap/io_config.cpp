// The operations of the IO mapping records: derived names of devices and tasks, the tasks and libraries
// of a document, and the library set.
#include "iomap/io_config.hpp"

#include <algorithm>
#include <cctype>
#include <set>

#include <fmt/format.h>

#include "common/path_guard.hpp"
#include "common/text_case.hpp"

namespace kodrun::iomap {
namespace {

// Makes a version usable inside a namespace: "1.2.0" becomes "1_2_0".
std::string Underscored(std::string text) {
    std::replace(text.begin(), text.end(), '.', '_');
    return text;
}

std::string DigitsAndDots(const std::string& text) {
    std::string kept;
    for (char c : text) {
        // The cast matters: std::isdigit is undefined for negative values, which a plain char can
        // hold for bytes outside ASCII.
        if (std::isdigit(static_cast<unsigned char>(c)) || c == '.') kept += c;
    }
    return kept;
}

bool Contains(const std::vector<std::string>& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

// Carries over the name and the interval only, so the catalogue's functions see neither priority
// nor program.
catalogue::PLCTask AsPLCTask(const Task& task) {
    catalogue::PLCTask plc_task;
    plc_task.Name = task.Name;
    plc_task.Cycle = task.Interval;
    return plc_task;
}

}  // namespace

// "Master" is stored as "Master.Client". The returned text is empty, so an expression that prints
// the result adds nothing.
std::string ModbusRTU::SetRTUMasterCall(const std::string& name) {
    RTUMasterCall = name + ".Client";
    return "";
}

// Prefixes whatever Name holds now. GetAllTasks writes the result back into Name, so calling this
// afterwards adds the prefix a second time.
Result<std::string> Task::GetTaskName() const {
    if (Name.empty()) return fail(ErrorKind::InvalidInput, "missing task name of device: {}", Name);
    return kNamePrefix + Name;
}

bool Task::CycleTimeGreaterZero() const {
    return catalogue::CycleTimeGreaterZero(AsPLCTask(*this));
}

Result<catalogue::CodesysTaskTime> Task::GetCodesysTasktime() const {
    return catalogue::GetCodesysTasktime(AsPLCTask(*this));
}

// Leaves Program as it was read, so repeated calls agree: "Main" gives "NorvikMain" each time.
Result<std::string> IODevice::GetProgramName() const {
    if (Program.empty()) return fail(ErrorKind::InvalidInput, "missing program name of device: {}", Name);
    return kNamePrefix + Program;
}

// "RemoteIO" at version "v1.2.0" gives "RemoteIO_v1_2_0"; letters in the version are kept here,
// unlike in the version handed to the target.
std::string IODevice::GetNamespace() const {
    if (!LibraryName) return "";
    return fmt::format("{}_{}", *LibraryName, GetLibraryVersion());
}

std::string IODevice::GetLibraryVersion() const {
    return LibraryVersion ? Underscored(*LibraryVersion) : "";
}

// Drops everything but digits and dots: "v1.2.0" gives "1.2.0".
std::string IODevice::GetLibraryVersionWitoutLetters() const {
    return LibraryVersion ? DigitsAndDots(*LibraryVersion) : "";
}

bool IODevice::ModbusProtocol() const {
    return Protocol && EqualsIgnoringCase(*Protocol, "modbus");
}

// An IP address rules RTU out even when the device has RTU settings, in line with GetDeviceData,
// which also looks at the IP address first.
bool IODevice::IsModbusRTU() const {
    return ModbusProtocol() && !IPAddress && ModbusRTU;
}

// Positions count from 0. The pointer goes into the device's own list and is valid only until that
// list changes.
const iomap::IOSlots* IODevice::GetIOSlot(std::size_t position) const {
    if (!IOSlots || position >= IOSlots->size()) return nullptr;
    return &(*IOSlots)[position];
}

// The vendor is required although it is no part of the path. Without a device the root is returned
// without checking that it exists.
Result<std::filesystem::path> GetGenDir(const IODevice* device, const std::filesystem::path& rio_libs_dir) {
    if (device == nullptr) return rio_libs_dir;
    if (!device->LibraryName && !device->LibraryVersion) {
        return fail(ErrorKind::InvalidInput,
                    "device '{}': parameters 'libraryName' and 'libraryVersion' missing in IOMapping file",
                    device->Name);
    }
    if (!device->LibraryName)
        return fail(ErrorKind::InvalidInput, "parameter 'libraryName' missing in IOMapping file");
    if (!device->LibraryVersion)
        return fail(ErrorKind::InvalidInput, "parameter 'libraryVersion' missing in IOMapping file");
    if (!device->LibraryVendor)
        return fail(ErrorKind::InvalidInput, "parameter 'libraryVendor' missing in IOMapping file");
    // Both parts come from the mapping file, so they are joined through GuardedPath and its
    // refusal is passed on.
    auto folder = GuardedPath(rio_libs_dir, {*device->LibraryName, "gen_" + *device->LibraryVersion});
    if (!folder) return fail(folder.error());
    std::error_code code;
    // The overload with an error code does not throw; a query that fails reads as "no directory"
    // and ends in NotFound.
    if (!std::filesystem::is_directory(*folder, code))
        return fail(ErrorKind::NotFound, "gen folder '{}' not found", folder->string());
    return folder;
}

// Two devices with the task "Fast" both end up with "NorvikFast", and one task is returned. Run it
// once per document, as a second run would prefix the names again. After an error, the devices
// already visited stay renamed.
Result<std::vector<Task>> IOMapping::GetAllTasks() {
    std::vector<Task> tasks;
    std::set<std::string> listed;
    for (IODevice& device : IOMapping) {
        auto name = device.Task.GetTaskName();
        if (!name) return fail(name.error());
        device.Task.Name = *name;
        // The rename above comes first so that devices sharing a task get the new name too. The
        // default priority and the program below are set on the first of them only.
        if (!listed.insert(*name).second) continue;
        if (!device.Task.Priority) device.Task.Priority = kDefaultTaskPriority;
        auto program = device.GetProgramName();
        if (!program) return fail(program.error());
        device.Task.Program = *program;
        // The copy is taken last, so it carries the final name, priority and program.
        tasks.push_back(device.Task);
    }
    return tasks;
}

// For "RemoteIO" at "v1.2.0" the version is "1.2.0" and the path is "RemoteIO/", the lower-case
// platform, then "/lib_v1.2.0". Devices lacking a library name, version or vendor are skipped
// without an error.
Result<std::vector<LibraryInfos>> IOMapping::GetAllLibraries(const std::string& platform) const {
    std::vector<LibraryInfos> libraries;
    std::set<std::string> namespaces;
    for (const IODevice& device : IOMapping) {
        if (!device.LibraryName || !device.LibraryVersion || !device.LibraryVendor) continue;
        const std::string name_space = device.GetNamespace();
        // The first device with a namespace supplies the vendor and the path; later ones are not
        // compared with it.
        if (!namespaces.insert(name_space).second) continue;
        // The path is handed to the target, which copies from it: its parts must be plain names.
        const std::string version_folder = "lib_" + *device.LibraryVersion;
        if (auto checked = CheckName(*device.LibraryName, "library name"); !checked)
            return fail(checked.error());
        if (auto checked = CheckName(version_folder, "library folder"); !checked)
            return fail(checked.error());
        libraries.push_back(LibraryInfos{
            .Name = *device.LibraryName,
            .Version = device.GetLibraryVersionWitoutLetters(),
            .Vendor = *device.LibraryVendor,
            .Namespace = name_space,
            .LibraryPath = fmt::format("{}/{}/{}", *device.LibraryName, AsciiLower(platform), version_folder),
        });
    }
    return libraries;
}

// An absent list allows every platform, but a list that is present and empty allows none. Names
// must match exactly, including case.
bool Vars::CheckPlatform(const std::string& platform) const {
    return !Platforms || Contains(*Platforms, platform);
}

// Here an empty list means every platform, unlike for Vars, because the member cannot be absent.
bool Library::CheckPlatform(const std::string& platform) const {
    return Platform.empty() || Contains(Platform, platform);
}

void Libraries::AddNewLibrary(const IODevice& device) {
    if (!device.LibraryName || !device.LibraryVersion || !device.LibraryVendor) return;
    // The key is the library name without its version, so the first entry stays, whether it came
    // from a file or a device, and another version of the same library adds nothing.
    if (Items.contains(*device.LibraryName)) return;
    Library library;
    // The display name differs from the key: "RemoteIO" at "v1.2.0" from vendor "Maker" reads
    // "RemoteIO, 1.2.0 (Maker)".
    library.Name = fmt::format("{}, {} ({})", *device.LibraryName, device.GetLibraryVersionWitoutLetters(),
                               *device.LibraryVendor);
    library.Namespace = device.GetNamespace();
    library.HideWhenReferencedAsDependency = false;
    library.PublishSymbolsInContainer = false;
    library.SystemLibrary = true;
    library.LinkAllContent = true;
    Items.emplace(*device.LibraryName, std::move(library));
}

}  // namespace kodrun::iomap
