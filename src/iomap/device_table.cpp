/*
 * Groups the devices of a document into programs in a single pass and gives up at the first device
 * that fails a check. For each device it settles the template, finds or creates the entry of its
 * program and appends one object to it. The template must be settled first, because a new entry
 * copies it.
 */
#include "iomap/device_table.hpp"

#include <set>

#include "common/path_guard.hpp"
#include "common/text_case.hpp"
#include "common/time_text.hpp"
#include "common/utf8_path.hpp"

namespace kodrun::iomap {

Result<DeviceData> GetDeviceData(IOMapping& document, const std::string& application,
                                 const std::string& platform, const std::filesystem::path& template_folder,
                                 const WrittenTime& written) {
    // Only the folder uses the lower-case form; the table keeps the platform as the caller spelled
    // it.
    const std::string platform_folder = AsciiLower(platform);
    auto template_dir = GuardedPath(template_folder, {platform_folder});
    if (!template_dir) return fail(template_dir.error());

    DeviceData programs;
    std::set<std::string> device_names;
    // A device of another protocol gets no template of its own and keeps the one chosen before it.
    std::string template_name;
    for (IODevice& device : document.IOMapping) {
        // Names must be unique over the whole document, not just within a program; the comparison
        // is case-sensitive.
        if (!device_names.insert(device.Name).second)
            return fail(ErrorKind::InvalidInput, "device name '{}' exists already", device.Name);
        auto program = device.GetProgramName();
        if (!program) return fail(program.error());
        if (device.ModbusProtocol()) {
            // The IP address wins when both are set. A slave address of 0 still counts as present.
            if (device.IPAddress) {
                template_name = kModbusTCPTemplate;
            } else if (device.SlaveAddress) {
                template_name = kSerialModbusTemplate;
            } else {
                return fail(ErrorKind::InvalidInput,
                            "either ip-address or slaveaddress parameter needed, both are missing");
            }
        }
        // With two devices of program "Main", the first creates "NorvikMain"; the second finds it,
        // so its own template and namespace are ignored and only its object is added.
        auto [entry, added] = programs.try_emplace(*program);
        Data& data = entry->second;
        if (added) {
            data.Namespace = device.GetNamespace();
            data.Platform = platform;
            data.ProgramName = *program;
            data.TemplateDir = Utf8Of(*template_dir);
            data.TemplateFile = Utf8Of(*template_dir / PathFromUtf8(template_name));
            data.Meta["PLCName"] = application;
            data.Meta["CreatedAt"] = FormatDayMonthYear(written);
        }
        Object object;
        object.Prefix = device.Name;
        object.FunctionName = device.FunctionName;
        object.IOSlots = device.IOSlots ? &*device.IOSlots : nullptr;
        // The loop runs by reference, so this is the address of the document's own device and not
        // of a copy that ends with the iteration.
        object.IODevice = &device;
        object.Version = device.LibraryVersion;
        data.Objects.push_back(std::move(object));
    }
    return programs;
}

}  // namespace kodrun::iomap
