/*
 * Defines the records that the YAML files are read into, plus one table per record that ties file
 * keys to members. Most records are plain data; std::optional marks the keys whose absence can be
 * told from an empty or zero value. The device is the centre: its methods derive the names that
 * IOMapping then uses to collect tasks and libraries over the whole document. The Fields overloads
 * are told apart by their tag type alone, so a new member that must be read also needs an entry in
 * its record's table.
 */
#pragma once
// The IO mapping configuration: the IO mapping document of an application (its devices), the
// declaration files of the remote-IO libraries and the extra-library files, with the names derived from
// them (programs, tasks, namespaces, library folders).
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <yaml-cpp/yaml.h>

#include "catalogue/task_assignment.hpp"
#include "common/field_table.hpp"
#include "common/result.hpp"

namespace kodrun::iomap {

// Prefix of every generated program and task name.
inline constexpr const char* kNamePrefix = "Norvik";
// Priority of a device task that names none, and of the first IO task of a resource.
inline constexpr int64_t kDefaultTaskPriority = 15;

// Names the type and the variable of a global structure; Declaration hands them out as the struct
// type and the struct prefix.
struct GlobalStruct {
    std::string StructureName;
    std::string VariableName;
};

// Shared by the mapping document and the declaration files. For a declaration, Name is the key
// under which it is cached.
struct General {
    std::string PLCName;
    std::string Name;
    std::optional<std::string> Comment;
    std::string Type;
    // The type is written with iomap:: because the member has the same name. Unqualified, the name
    // would mean the type first and the member afterwards within one class, which the language
    // does not allow. The same holds for the other members named after their type.
    std::optional<iomap::GlobalStruct> GlobalStruct;
    std::optional<std::vector<std::string>> Platform;
};

struct Config {
    std::string Name;
    std::string Variable;
    std::optional<std::string> Description;
};

// Despite the plural this is a single slot; a device holds a vector of them.
struct IOSlots {
    int64_t IOSlot = 0;
    std::string FunctionName;
    std::string BaseType;
    std::optional<std::vector<iomap::Config>> Config;
};

// The numbers start at 0, so a key left out cannot be told from a 0 in the file. Whether the
// device has RTU settings at all is told by the optional around this record.
struct ModbusRTU {
    int64_t Baudrate = 0;
    int64_t Databit = 0;
    int64_t Stopbit = 0;
    int64_t Parity = 0;
    // Not read: the reference to the RTU master, set while the programs are generated.
    std::string RTUMasterCall;

    std::string SetRTUMasterCall(const std::string& name);
};

struct Task {
    std::string Name;
    // Stays text here; it is passed to the catalogue's functions as the cycle of the task.
    std::string Interval;
    // Empty when the file gives none. GetAllTasks fills in the default, but only for the first
    // device of each task name.
    std::optional<int64_t> Priority;
    // Not read: the (prefixed) program the task runs, set by GetAllTasks.
    std::string Program;

    Result<std::string> GetTaskName() const;
    bool CycleTimeGreaterZero() const;
    Result<catalogue::CodesysTaskTime> GetCodesysTasktime() const;
};

// The library name, version and vendor belong together: GetAllLibraries and AddNewLibrary pass
// over a device that lacks one of them, while GetGenDir reports an error.
struct IODevice {
    std::string Name;
    std::optional<std::string> Brand;
    std::optional<std::string> Protocol;
    std::optional<std::string> LibraryName;
    std::optional<std::string> LibraryVendor;
    std::optional<std::string> LibraryVersion;
    std::optional<std::string> FunctionName;
    std::optional<std::vector<iomap::IOSlots>> IOSlots;
    // Decides between the two Modbus templates: with an IP address the device gets the TCP one,
    // otherwise a slave address is needed for the serial one.
    std::optional<std::string> IPAddress;
    std::optional<int64_t> SlaveAddress;
    std::optional<int64_t> Port;
    std::optional<iomap::ModbusRTU> ModbusRTU;
    // The name as written in the file, without prefix. Code that needs the generated name must go
    // through GetProgramName, which also refuses an empty one.
    std::string Program;
    iomap::Task Task;

    Result<std::string> GetProgramName() const;
    std::string GetNamespace() const;
    std::string GetLibraryVersion() const;
    std::string GetLibraryVersionWitoutLetters() const;
    bool ModbusProtocol() const;
    bool IsModbusRTU() const;
    // True for a list that is present but empty as well, so GetIOSlot(0) can still return null.
    bool HasIOSlots() const { return IOSlots.has_value(); }
    // Null past the end of the list.
    const iomap::IOSlots* GetIOSlot(std::size_t position) const;
};

// The declaration folder of a device's library version: "<root>/<libraryName>/gen_<libraryVersion>";
// the root itself without a device.
Result<std::filesystem::path> GetGenDir(const IODevice* device, const std::filesystem::path& rio_libs_dir);

// The IO mapping side of a library the target project must have.
struct LibraryInfos {
    // GetAllLibraries fills this record with designated initializers, which must follow the order
    // of declaration; reordering members here breaks that code.
    std::string Name;
    std::string Version;
    std::string Vendor;
    std::string Namespace;
    std::string LibraryPath;
};

// GetAllTasks changes the devices in place, so copies of a device made before it still hold the
// unprefixed task name.
struct IOMapping {
    std::optional<iomap::General> General;
    // A data member may share the name of its class only while the class declares no constructor,
    // so adding one to this struct means renaming this member. GetDeviceData hands out pointers to
    // these elements; adding or removing devices afterwards can leave them dangling.
    std::vector<IODevice> IOMapping;

    // One task per distinct (prefixed) task name, in device order; renames the devices' tasks.
    Result<std::vector<Task>> GetAllTasks();
    // One library per distinct namespace, in device order; a library name or version that is no plain
    // folder name is refused.
    Result<std::vector<LibraryInfos>> GetAllLibraries(const std::string& platform) const;
};

// Each part is optional, so a reader must test a member before using it.
struct Attribute {
    std::optional<std::string> Name;
    std::optional<std::string> Value;
    std::optional<std::vector<std::string>> Platform;
};

// A value together with a count; Quantity is 0 when the file gives none.
struct InitialValues {
    std::string Value;
    int64_t Quantity = 0;
};

struct Array {
    int64_t Size = 0;
    // The lower bound of a declared ARRAY type; not read from files.
    int64_t Lower = 0;
    // An empty vector stands both for a missing key and for an empty list.
    std::vector<iomap::InitialValues> InitialValues;
};

// Type and Variable contain each other. A std::vector may be declared with an element type that is
// still incomplete, so Type comes first with only this declaration, and Variable, which holds a
// Type by value, follows once Type is complete.
struct Variable;

// Describes a type by parts that may each be absent. Through Variables it can nest to any depth,
// as each variable may carry a Type of its own.
struct Type {
    std::optional<std::string> BaseType;
    std::optional<std::vector<Variable>> Variables;
    std::optional<iomap::Array> Array;
    std::optional<std::string> InitialValue;
};

struct Variable {
    std::string Name;
    std::optional<iomap::Type> Type;
    std::vector<iomap::Attribute> Attribute;
    std::optional<std::string> Comment;
    std::optional<std::vector<std::string>> Platform;
    std::optional<std::vector<std::string>> Parameters;
};

// One variable of a declaration. Unlike the nested Variable, it can carry a prefix set during
// generation and parameters of free shape.
struct Vars {
    std::string Name;
    // Not read: for a global the list it goes into, for a local the name it is declared under.
    std::string Prefix;
    std::optional<iomap::Type> Type;
    std::string Comment;
    std::vector<iomap::Attribute> Attribute;
    // A YAML::Node is a handle to shared data: copying a Vars does not copy the tree, and a change
    // made through one copy shows in the other. YAML::Clone gives a separate tree.
    YAML::Node Parameters;
    std::optional<std::vector<std::string>> Platforms;

    // Gives the empty text both when there is no type and when the type has no base type.
    std::string GetBaseType() const { return Type && Type->BaseType ? *Type->BaseType : ""; }
    bool CheckPlatform(const std::string& platform) const;
    // Tests presence, not content: an initial value that is present but empty still counts.
    bool HasInitialValue() const { return Type && Type->InitialValue; }
};

// The lists keep the variables apart by role, and each variable's position in its list is the
// order in which it was read.
struct Declaration {
    iomap::General General;
    std::vector<Vars> InputVars;
    std::vector<Vars> InOutVars;
    std::vector<Vars> OutputVars;
    std::vector<Vars> TempVars;
    std::vector<Vars> LocalVars;

    // Uses no member of the declaration. The sum must fit into int64_t, since signed overflow is
    // undefined.
    int64_t Add(int64_t a, int64_t b) const { return a + b; }
    // Returns a reference that lives no longer than the declaration. The two accessors below
    // return copies, because they need an empty text to fall back on when there is no global
    // structure.
    const std::string& GetType() const { return General.Type; }
    std::string GetGlobalStructPrefix() const {
        return General.GlobalStruct ? General.GlobalStruct->VariableName : "";
    }
    std::string GetGlobalStructType() const {
        return General.GlobalStruct ? General.GlobalStruct->StructureName : "";
    }
};

struct LibraryParameter {
    std::string Name;
    std::string Value;
};

// Used for libraries read from files and for those built from devices. AddNewLibrary sets the four
// flags explicitly, while a file may leave them out.
struct Library {
    std::string Name;
    std::optional<std::string> Namespace;
    std::optional<bool> HideWhenReferencedAsDependency;
    std::optional<bool> PublishSymbolsInContainer;
    std::optional<bool> SystemLibrary;
    std::optional<bool> LinkAllContent;
    std::optional<std::string> DefaultResolution;
    std::optional<std::string> ResolverGuid;
    std::optional<std::vector<LibraryParameter>> Parameters;
    std::optional<std::string> Comment;
    // Empty means valid for every platform; see CheckPlatform.
    std::vector<std::string> Platform;

    bool CheckPlatform(const std::string& platform) const;
    // The getters from here on flatten an absent value to empty text or false. Code that must tell
    // "not given" from "given as false" has to read the member itself.
    std::string GetNamespace() const { return Namespace.value_or(""); }
    std::string GetDefaultResolution() const { return DefaultResolution.value_or(""); }
    std::string GetResolverGuid() const { return ResolverGuid.value_or(""); }
    bool GetHideWhenReferencedAsDependency() const { return HideWhenReferencedAsDependency.value_or(false); }
    bool GetPublishSymbolsInContainer() const { return PublishSymbolsInContainer.value_or(false); }
    bool GetSystemLibrary() const { return SystemLibrary.value_or(false); }
    bool GetLinkAllContent() const { return LinkAllContent.value_or(false); }
};

// The tables of the records, in the files' key order. Names shown to templates that are not the key
// with a capital are given; fields filled while generating are shown only.
constexpr auto Fields(fields::For<GlobalStruct>) {
    // The string is the key in the file and the pointer names the member it belongs to; both must
    // be changed together when a key is renamed.
    return std::make_tuple(fields::Always("structureName", &GlobalStruct::StructureName),
                           fields::Always("variableName", &GlobalStruct::VariableName));
}

constexpr auto Fields(fields::For<General>) {
    // The key "plcName" with a capital would be shown as "PlcName", so the name is given to keep
    // "PLCName" for the templates.
    return std::make_tuple(
        fields::Always("plcName", &General::PLCName).Named("PLCName"), fields::Always("name", &General::Name),
        fields::Always("comment", &General::Comment), fields::Always("type", &General::Type),
        fields::Always("globalStruct", &General::GlobalStruct),
        fields::Always("platform", &General::Platform));
}

constexpr auto Fields(fields::For<Config>) {
    return std::make_tuple(fields::Always("name", &Config::Name),
                           fields::Always("variable", &Config::Variable),
                           fields::Always("description", &Config::Description));
}

constexpr auto Fields(fields::For<IOSlots>) {
    // The given name is needed for "ioSlot" only; the other keys match their members once
    // capitalised.
    return std::make_tuple(fields::Always("ioSlot", &IOSlots::IOSlot).Named("IOSlot"),
                           fields::Always("functionName", &IOSlots::FunctionName),
                           fields::Always("baseType", &IOSlots::BaseType),
                           fields::Always("config", &IOSlots::Config));
}

constexpr auto Fields(fields::For<ModbusRTU>) {
    // The master reference is listed as shown only: templates can print it, but a value in the
    // file does not set it.
    return std::make_tuple(
        fields::Always("baudrate", &ModbusRTU::Baudrate), fields::Always("databit", &ModbusRTU::Databit),
        fields::Always("stopbit", &ModbusRTU::Stopbit), fields::Always("parity", &ModbusRTU::Parity),
        fields::Shown("RTUMasterCall", &ModbusRTU::RTUMasterCall));
}

constexpr auto Fields(fields::For<Task>) {
    // Program is shown only, because GetAllTasks computes it from the device.
    return std::make_tuple(fields::Always("name", &Task::Name), fields::Always("interval", &Task::Interval),
                           fields::Always("priority", &Task::Priority),
                           fields::Shown("Program", &Task::Program));
}

constexpr auto Fields(fields::For<IODevice>) {
    using D = IODevice;
    // The key "slaveaddress" is all lower case, unlike "ipAddress", so its template name has to be
    // given as well.
    return std::make_tuple(fields::Always("name", &D::Name), fields::Always("brand", &D::Brand),
                           fields::Always("protocol", &D::Protocol),
                           fields::Always("libraryName", &D::LibraryName),
                           fields::Always("libraryVendor", &D::LibraryVendor),
                           fields::Always("libraryVersion", &D::LibraryVersion),
                           fields::Always("functionName", &D::FunctionName),
                           fields::Always("ioSlots", &D::IOSlots).Named("IOSlots"),
                           fields::Always("ipAddress", &D::IPAddress).Named("IPAddress"),
                           fields::Always("slaveaddress", &D::SlaveAddress).Named("SlaveAddress"),
                           fields::Always("port", &D::Port), fields::Always("modbusRTU", &D::ModbusRTU),
                           fields::Always("program", &D::Program), fields::Always("task", &D::Task));
}

constexpr auto Fields(fields::For<IOMapping>) {
    // The device list is read from "ioMapping", and templates see it as "IOMapping".
    return std::make_tuple(fields::Always("general", &IOMapping::General),
                           fields::Always("ioMapping", &IOMapping::IOMapping).Named("IOMapping"));
}

constexpr auto Fields(fields::For<Attribute>) {
    return std::make_tuple(fields::Always("name", &Attribute::Name),
                           fields::Always("value", &Attribute::Value),
                           fields::Always("platform", &Attribute::Platform));
}

constexpr auto Fields(fields::For<InitialValues>) {
    return std::make_tuple(fields::Always("value", &InitialValues::Value),
                           fields::Always("quantity", &InitialValues::Quantity));
}

constexpr auto Fields(fields::For<Array>) {
    // Lower has no entry, so arrays read from a file keep the lower bound 0 and templates do not
    // get it from this table.
    return std::make_tuple(fields::Always("size", &Array::Size),
                           fields::Always("initialValues", &Array::InitialValues));
}

constexpr auto Fields(fields::For<Type>) {
    // The entry for "variables" leads to the table of Variable, whose "type" entry leads back
    // here; that is how nested structures are read.
    return std::make_tuple(
        fields::Always("baseType", &Type::BaseType), fields::Always("variables", &Type::Variables),
        fields::Always("array", &Type::Array), fields::Always("initialValue", &Type::InitialValue));
}

constexpr auto Fields(fields::For<Variable>) {
    return std::make_tuple(
        fields::Always("name", &Variable::Name), fields::Always("type", &Variable::Type),
        fields::Always("attribute", &Variable::Attribute), fields::Always("comment", &Variable::Comment),
        fields::Always("platform", &Variable::Platform), fields::Always("parameters", &Variable::Parameters));
}

// Parameters are kept as read, whatever their shape.
constexpr auto Fields(fields::For<Vars>) {
    // The platform key is the plural "platforms" here, while the other records with such a list
    // use "platform".
    return std::make_tuple(fields::Always("name", &Vars::Name), fields::Shown("Prefix", &Vars::Prefix),
                           fields::Always("type", &Vars::Type), fields::Always("comment", &Vars::Comment),
                           fields::Always("attribute", &Vars::Attribute),
                           fields::Always("parameters", &Vars::Parameters),
                           fields::Always("platforms", &Vars::Platforms));
}

constexpr auto Fields(fields::For<Declaration>) {
    using D = Declaration;
    // Keys and members differ: "inputs" fills InputVars. The given names keep the member names for
    // the templates, which would otherwise see "Inputs".
    return std::make_tuple(fields::Always("general", &D::General),
                           fields::Always("inputs", &D::InputVars).Named("InputVars"),
                           fields::Always("inOutputs", &D::InOutVars).Named("InOutVars"),
                           fields::Always("outputs", &D::OutputVars).Named("OutputVars"),
                           fields::Always("temps", &D::TempVars).Named("TempVars"),
                           fields::Always("locals", &D::LocalVars).Named("LocalVars"));
}

constexpr auto Fields(fields::For<LibraryParameter>) {
    return std::make_tuple(fields::Always("name", &LibraryParameter::Name),
                           fields::Always("value", &LibraryParameter::Value));
}

constexpr auto Fields(fields::For<Library>) {
    using L = Library;
    // These keys are what an extra-library file may contain. ReadExtraLibraries refuses a library
    // whose "name" is empty, since that name becomes its key in the set.
    return std::make_tuple(
        fields::Always("name", &L::Name), fields::Always("namespace", &L::Namespace),
        fields::Always("hideWhenReferencedAsDependency", &L::HideWhenReferencedAsDependency),
        fields::Always("publishSymbolsInContainer", &L::PublishSymbolsInContainer),
        fields::Always("systemLibrary", &L::SystemLibrary),
        fields::Always("linkAllContent", &L::LinkAllContent),
        fields::Always("defaultResolution", &L::DefaultResolution),
        fields::Always("resolverGuid", &L::ResolverGuid), fields::Always("parameters", &L::Parameters),
        fields::Always("comment", &L::Comment), fields::Always("platform", &L::Platform));
}

// The library set of a generation: extra libraries under their name, device libraries under the
// device's libraryName.
struct Libraries {
    // Ordered by key, so walking the set gives the same order whatever the order of insertion. For
    // a device library the key is the bare library name, while Library::Name holds the longer text
    // with version and vendor.
    std::map<std::string, Library> Items;

    // Does nothing when the device lacks a library name, version or vendor, or when its library
    // name is taken already. Extra libraries put in beforehand therefore take precedence.
    void AddNewLibrary(const IODevice& device);
};

}  // namespace kodrun::iomap
