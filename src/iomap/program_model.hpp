#pragma once
// What the IO mapping programs are generated from: the devices of each program, the generated programs
// with their locals and globals, the declaration cache and the serial gateway of a run.
#include <filesystem>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "common/result.hpp"
#include "iomap/io_config.hpp"

namespace kodrun::iomap {

// A meta value: one text or a list of texts.
using MetaValue = std::variant<std::string, std::vector<std::string>>;
using MetaMap = std::map<std::string, MetaValue>;

// The value as text, empty when absent (a list in brackets).
std::string GetMetaValue(const MetaMap& meta, const std::string& key);
// The value as a list of texts, empty when absent.
std::vector<std::string> GetMetaSlice(const MetaMap& meta, const std::string& key);

// One device inside a program. The device and its slots belong to the run's document; the run changes
// them (slot base types, the RTU master reference).
struct Object {
    std::string Prefix;
    std::optional<std::string> FunctionName;
    std::optional<std::string> FunctionType;
    std::string Comment;
    std::vector<iomap::IOSlots>* IOSlots = nullptr;
    iomap::IODevice* IODevice = nullptr;
    std::optional<std::string> Version;
    MetaMap Meta;

    std::string GetPrefix() const { return Prefix.empty() ? "" : Prefix + "."; }
    bool HasFunctionName() const { return FunctionName.has_value(); }
    bool HasIOSlots() const { return IOSlots != nullptr; }
    std::optional<std::string> GetIOSlotZeroFunctionName() const;
    const iomap::IOSlots* GetIOSlot(std::size_t position) const;
    std::string GetFunctionBlockCall() const { return "FB_" + FunctionName.value_or(""); }
    std::string MergePrefixAndFBName() const { return "fb_" + Prefix + "_" + FunctionName.value_or(""); }
    bool HasKey(const std::string& key) const { return Meta.contains(key); }
};

// One program and the data its template sees as ObjectData.
struct Data {
    std::vector<Object> Objects;
    std::string Namespace;
    std::string Platform;
    std::string ProgramName;
    std::string TemplateDir;
    std::string TemplateFile;
    std::string Description;
    MetaMap Meta;

    std::string GetMetaValue(const std::string& key) const { return iomap::GetMetaValue(Meta, key); }
    std::vector<std::string> GetMetaSlice(const std::string& key) const {
        return iomap::GetMetaSlice(Meta, key);
    }
    const Object* GetObject(std::size_t position) const {
        return position < Objects.size() ? &Objects[position] : nullptr;
    }
    std::string AddObject(const Object& object) {
        Objects.push_back(object);
        return "";
    }
};

// Program name (with prefix) to its data; walked in ascending name order, so the output of a run is
// reproducible and the serial gateway always lands in the same program.
using DeviceData = std::map<std::string, Data>;

struct STCode {
    std::string Name;
    std::string Type;
    std::vector<Vars> Declaration;
    std::string Code;
    std::vector<Vars> Globals;
};
using STCodeList = std::vector<STCode>;

// Library version to POU name to its declaration.
using Declarations = std::map<std::string, std::map<std::string, Declaration>>;

struct ModbusRTUGateway {
    std::string Name;
    std::string Type;
    std::string RTUMasterCall;
    std::string Version;
    // The program (without prefix) whose global list holds a gateway made in this run.
    std::string Program;

    std::string AddNewModbusRTUGateway(const std::string& version);
    bool TypeEmpty() const { return Type.empty(); }
    std::string GetFBPrefixOnType() const { return "FB_" + Type; }
    std::string SetRTUMasterCall(const std::string& call) {
        RTUMasterCall = call;
        return "";
    }
};

// The gateway's member initialisations from the serial line settings, in the order Baudrate, Databit,
// Stopbit, Parity.
std::vector<Variable> GetDeclarationInit(const ModbusRTU& settings);

// Declaration files below a folder, for templates that read one themselves.
struct DeclarationHandler {
    std::filesystem::path BaseDir;
    iomap::Declaration Declaration;

    Result<std::string> GetFilename(const std::string& name) const;
    Result<std::string> GetFilenameByObject(const Object& object) const;
    // Keeps the declaration read; the template gets an empty text.
    Result<std::string> ReadDeclaration(const std::string& path);
};

}  // namespace kodrun::iomap
