#pragma once
// The records exchanged with the CODESYS watcher script, one compact JSON line each in the watch file.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "catalogue/library_infos.hpp"
#include "catalogue/plc_definition.hpp"
#include "catalogue/protocols.hpp"
#include "common/result.hpp"

namespace kodrun::target {

inline constexpr const char* kWriterCodegenerator = "codegenerator";
inline constexpr const char* kFunctionGenerate = "generate";
inline constexpr const char* kFunctionImportFile = "import file";
inline constexpr const char* kMessageIdle = "idle";
inline constexpr const char* kMessageExportFile = "export file";
inline constexpr const char* kEmptyCodesysError = "codesys reported an error without a message";

// The PLC as CODESYS needs it.
struct PLCInfos {
    std::string Name;
    std::string IP;
    std::string Subnet;
    std::string Gateway;
    int Port = 0;
    std::string PLCType;
    std::string PersistentMode;
    std::string Protocol;
    std::map<std::string, catalogue::PLCTaskList> PLCTasks;
    std::vector<std::string> Applications;
};

struct CodesysWatchFileContent {
    std::string TimeStamp;
    std::string Writer;
    std::string FunctionCall;
    // Tells this request's answers from late answers to earlier ones; the watcher script echoes it.
    std::string Id;
    std::string ProjectName;
    std::string ProjectPath;
    std::string Template;
    std::optional<PLCInfos> PLC;
    std::optional<std::vector<catalogue::LibraryInfos>> LibraryInfos;
    std::optional<catalogue::PlatformProtocols> Protocols;
    std::string CodesysMessage;
    std::optional<std::string> CodesysError;

    struct Answer {
        bool answered = false;
        bool second = false;
    };
    // Decodes the line into a fresh record and tells whether it answers the request `id` with one of the
    // expected texts. A record with an "id" of another request is none (with an empty `id`, the wait for
    // readiness, any record with an "id" is none); one without an "id" is taken by order. An "error" member,
    // even an empty one, makes the answer a failure with its text (ErrorKind::Remote); a line that is no
    // record fails with ErrorKind::InvalidInput.
    static Result<Answer> ReadAnswer(std::string_view line, const std::vector<std::string>& expected,
                                     const std::string& id = {});
};

// The "generate" request of the service, stamped now; the generator adds project, libraries and protocols.
CodesysWatchFileContent NewWatchFileLog(const std::string& template_path, const std::string& persistence_mode,
                                        const catalogue::PLCDefinition& definition);

void to_json(nlohmann::ordered_json& j, const PLCInfos& plc);
void to_json(nlohmann::ordered_json& j, const CodesysWatchFileContent& record);

}  // namespace kodrun::target
