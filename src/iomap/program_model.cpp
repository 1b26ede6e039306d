/*
 * Holds the lookups and small actions used while programs are generated. Lookups answer an absent
 * key, slot or list with an empty value or null, while access to declaration files reports errors
 * through Result. Calls made for their effect return an empty text, so that they can stand in a
 * template without adding output.
 */
#include "iomap/program_model.hpp"

#include "common/path_guard.hpp"
#include "common/text_form.hpp"
#include "common/utf8_path.hpp"
#include "iomap/io_config_yaml.hpp"

namespace kodrun::iomap {

std::string GetMetaValue(const MetaMap& meta, const std::string& key) {
    auto found = meta.find(key);
    if (found == meta.end()) return "";
    return std::visit([](const auto& value) { return FormatValue(value); }, found->second);
}

std::vector<std::string> GetMetaSlice(const MetaMap& meta, const std::string& key) {
    auto found = meta.find(key);
    if (found == meta.end()) return {};
    if (const auto* list = std::get_if<std::vector<std::string>>(&found->second)) return *list;
    // A MetaValue has just two alternatives, so what is not a list must be a text and std::get
    // cannot throw; the text becomes a list of one.
    return {std::get<std::string>(found->second)};
}

std::optional<std::string> Object::GetIOSlotZeroFunctionName() const {
    if (IOSlots == nullptr || IOSlots->empty()) return std::nullopt;
    return IOSlots->front().FunctionName;
}

const iomap::IOSlots* Object::GetIOSlot(std::size_t position) const {
    if (IOSlots == nullptr || position >= IOSlots->size()) return nullptr;
    return &(*IOSlots)[position];
}

std::string ModbusRTUGateway::AddNewModbusRTUGateway(const std::string& version) {
    Name = "Gateway";
    // With the type set, TypeEmpty turns false and GetFBPrefixOnType gives "FB_RQL04".
    Type = "RQL04";
    Version = version;
    return "";
}

std::vector<Variable> GetDeclarationInit(const ModbusRTU& settings) {
    std::vector<Variable> members;
    // The first entry spells out the pair type, which the other braced entries take over.
    for (const auto& [name, value] : {std::pair<const char*, int64_t>{"Baudrate", settings.Baudrate},
                                      {"Databit", settings.Databit},
                                      {"Stopbit", settings.Stopbit},
                                      {"Parity", settings.Parity}}) {
        Variable member;
        member.Name = name;
        member.Type.emplace().InitialValue = std::to_string(value);
        members.push_back(std::move(member));
    }
    return members;
}

Result<std::string> DeclarationHandler::GetFilename(const std::string& name) const {
    auto path = GuardedPath(BaseDir, {name + ".yaml"});
    if (!path) return fail(path.error());
    return path->string();
}

Result<std::string> DeclarationHandler::GetFilenameByObject(const Object& object) const {
    if (!object.FunctionName)
        return fail(ErrorKind::InvalidInput, "functionName of '{}' is nil", object.Prefix);
    return GetFilename(*object.FunctionName);
}

Result<std::string> DeclarationHandler::ReadDeclaration(const std::string& path) {
    auto read = iomap::ReadDeclaration(PathFromUtf8(path));
    if (!read) return fail(read.error());
    // Stored only after a successful read, so a failure keeps the previous declaration.
    Declaration = std::move(*read);
    return "";
}

}  // namespace kodrun::iomap
