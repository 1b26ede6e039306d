/*
 * Turns request records into the JSON objects of the watch file, fills in the service's own
 * generate request and judges the lines that come back. Writing runs through the two to_json
 * functions, which nlohmann finds by argument type, so the request's conversion reaches the PLC's
 * by plain assignment. Reading is separate: ReadAnswer picks four members out of a parsed line and
 * does not rebuild a request record. The functions share no state, and ordered_json keeps members
 * in the order the code assigns them.
 */
#include "target/watch_file.hpp"

#include <nlohmann/json.hpp>

#include "common/json_depth.hpp"
#include "common/json_fields.hpp"
#include "common/time_text.hpp"

namespace kodrun::target {
namespace {

using Json = nlohmann::ordered_json;

// The watch file leaves out what is empty or absent, with the record forms of the common writer.
template <typename T>
void OmitEmpty(Json& j, const char* key, const T& value) {
    if (!json_fields::IsEmpty(value)) j[key] = json_fields::ToJson(value);
}

// Tests presence only: an optional that holds an empty text is still written, so a CodesysError of
// "" becomes "error": "", which ReadAnswer counts as a failure.
template <typename T>
void OmitAbsent(Json& j, const char* key, const std::optional<T>& value) {
    if (value) j[key] = *value;
}

// Kept local rather than as the record's to_json: the IO mapping writes these records in its own form.
Json LibraryJson(const catalogue::LibraryInfos& library) {
    // Started as an object because a default Json is null: a library with nothing filled in is
    // written as {}.
    Json j = Json::object();
    OmitEmpty(j, "name", library.Name);
    OmitEmpty(j, "version", library.Version);
    OmitEmpty(j, "vendor", library.Vendor);
    OmitEmpty(j, "path", library.SourcePath);
    return j;
}

// The watch file leaves out every empty member of a protocol, the program template too.
Json ProtocolJson(const catalogue::ProtocolItem& item) {
    Json j = Json::object();
    OmitEmpty(j, "programTemplate", item.ProgramTemplate.value_or(""));
    OmitEmpty(j, "description", item.Description);
    OmitEmpty(j, "port", item.Port);
    OmitAbsent(j, "task", item.Task);
    return j;
}

// A member that is present must be a text; absent or null reads as empty.
Result<std::optional<std::string>> TextMember(const nlohmann::json& record, const char* key) {
    auto found = record.find(key);
    if (found == record.end() || found->is_null()) return std::optional<std::string>();
    if (!found->is_string())
        return fail(ErrorKind::InvalidInput, "watch file line: member '{}' is not a text", key);
    // A present empty text comes back as a filled optional, distinct from the empty one for an
    // absent member; the id check in ReadAnswer rests on that difference.
    return std::optional<std::string>(found->get<std::string>());
}

}  // namespace

void to_json(Json& j, const PLCInfos& plc) {
    j = Json::object();
    OmitEmpty(j, "name", plc.Name);
    OmitEmpty(j, "ip", plc.IP);
    // JSON keys are case-sensitive, so the mix of "ip" and "Subnet" is part of the format and
    // cannot be evened out on this side alone.
    OmitEmpty(j, "Subnet", plc.Subnet);
    OmitEmpty(j, "Gateway", plc.Gateway);
    OmitEmpty(j, "Port", plc.Port);
    OmitEmpty(j, "PLCType", plc.PLCType);
    OmitEmpty(j, "persistentMode", plc.PersistentMode);
    OmitEmpty(j, "protocol", plc.Protocol);
    OmitEmpty(j, "tasks", plc.PLCTasks);
    if (!plc.Applications.empty()) j["applications"] = plc.Applications;
}

void to_json(Json& j, const CodesysWatchFileContent& record) {
    j = Json::object();
    OmitEmpty(j, "timeStamp", record.TimeStamp);
    OmitEmpty(j, "writer", record.Writer);
    OmitEmpty(j, "functionCall", record.FunctionCall);
    OmitEmpty(j, "id", record.Id);
    OmitEmpty(j, "projectName", record.ProjectName);
    OmitEmpty(j, "projectPath", record.ProjectPath);
    OmitEmpty(j, "template", record.Template);
    OmitAbsent(j, "plc", record.PLC);
    // Presence decides here, not content: a set but empty list is written as [], an unset one
    // leaves the member out. Protocols below follow the same rule with {}.
    if (record.LibraryInfos) {
        Json libraries = Json::array();
        for (const auto& library : *record.LibraryInfos) libraries.push_back(LibraryJson(library));
        j["libraries"] = std::move(libraries);
    }
    if (record.Protocols) {
        Json protocols = Json::object();
        for (const auto& [name, item] : record.Protocols->Items) protocols[name] = ProtocolJson(item);
        j["protocols"] = std::move(protocols);
    }
    OmitEmpty(j, "message", record.CodesysMessage);
    OmitAbsent(j, "error", record.CodesysError);
}

CodesysWatchFileContent NewWatchFileLog(const std::string& template_path, const std::string& persistence_mode,
                                        const catalogue::PLCDefinition& definition) {
    const catalogue::PLCGeneral& general = definition.General;
    // Designated initializers must follow the declaration order of PLCInfos, so a new member goes
    // in at the same place in both.
    PLCInfos plc{
        .Name = general.Name,
        .IP = general.IP,
        .Subnet = general.Subnet,
        .Gateway = general.Gateway,
        .Port = general.Port,
        .PLCType = general.PLCType,
        .PersistentMode = persistence_mode,
        .Protocol = general.Protocol,
        .PLCTasks = definition.PLCTaskLists,
        .Applications = {},
    };
    for (const auto& application : general.Applications) plc.Applications.push_back(application.Name);
    CodesysWatchFileContent record;
    record.TimeStamp = FormatDayMonthYear(Now());
    // ReadAnswer passes over records with this writer, which keeps the service from taking its own
    // request for an answer.
    record.Writer = kWriterCodegenerator;
    record.FunctionCall = kFunctionGenerate;
    record.Template = template_path;
    record.PLC = std::move(plc);
    return record;
}

Result<CodesysWatchFileContent::Answer> CodesysWatchFileContent::ReadAnswer(
    std::string_view line, const std::vector<std::string>& expected, const std::string& id) {
    // Looks at the raw text, so a line nested too deeply is turned away before the parser builds
    // anything from it.
    if (auto shallow = CheckJsonNesting(line, "watch file line", ErrorKind::InvalidInput); !shallow)
        return fail(shallow.error());
    nlohmann::json record;
    try {
        record = nlohmann::json::parse(line);
    } catch (const nlohmann::json::exception& error) {
        return fail(ErrorKind::InvalidInput, "watch file line: {}", error.what());
    }
    // A line such as 5 is valid JSON; without this check its members would all read as absent and
    // it would pass as "no answer" instead of failing.
    if (!record.is_object()) return fail(ErrorKind::InvalidInput, "watch file line: not a JSON object");
    auto answered_id = TextMember(record, "id");
    if (!answered_id) return fail(answered_id.error());
    // Comes before the other members are looked at, so a late error for request "6" does not fail
    // the wait for request "7".
    if (*answered_id && **answered_id != id) return Answer{};
    auto writer = TextMember(record, "writer");
    if (!writer) return fail(writer.error());
    auto message = TextMember(record, "message");
    if (!message) return fail(message.error());
    auto error = TextMember(record, "error");
    if (!error) return fail(error.error());

    // A present "error" member is a failure even when empty; only a null one is as good as absent.
    if (record.contains("error") && !record["error"].is_null()) {
        if (error->value_or("").empty()) return fail(ErrorKind::Remote, "{}", kEmptyCodesysError);
        return fail(Error::Of(ErrorKind::Remote, **error));
    }
    // Checked after the error member, so a record with an error fails whoever wrote it.
    if (writer->value_or("") == kWriterCodegenerator) return Answer{};
    const std::string text = message->value_or("");
    // With "idle" and "export file" expected, "idle" gives {true, false} and "export file" gives
    // {true, true}. The second text counts only in a list of exactly two, and an empty list
    // matches nothing.
    if (!expected.empty() && text == expected[0]) return Answer{true, false};
    if (expected.size() == 2 && text == expected[1]) return Answer{true, true};
    return Answer{};
}

}  // namespace kodrun::target
