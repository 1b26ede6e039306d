#pragma once
// The narrow interface every generation stage reports through: status changes, states, warnings and
// log lines. The framework's progress reporter implements it; tests pass a recorder.
#include <optional>
#include <string>

#include "common/result.hpp"
#include "common/source_location.hpp"

namespace kodrun {

// Cell status words of the status tables.
namespace status_word {
inline constexpr const char* kNone = "none";
inline constexpr const char* kOk = "ok";
inline constexpr const char* kWarning = "warning";
inline constexpr const char* kError = "error";
}  // namespace status_word

class Progress {
  public:
    using Where = SourceLocation;

    virtual ~Progress() = default;

    virtual void UpdateStatus(const std::string& status, const std::string& status_word,
                              const std::string& info, const std::string& info_word) = 0;
    virtual void AddState(const std::string& message, const std::string& error) = 0;
    // A failure that ends the current work: "label: error".
    virtual void SetError(const std::string& text, const Error& error, Where where = Where::current()) = 0;
    virtual void UpdateError(const std::string& text, const std::string& detail,
                             Where where = Where::current()) = 0;
    virtual void UpdateWarning(const std::string& text, const std::string& detail,
                               Where where = Where::current()) = 0;
    virtual void ResetStates() = 0;
    virtual void EmitStates() = 0;
    virtual void EmitCurrentStatus() = 0;

    // Log lines name the caller's file and line, so each operation takes the call site.
    virtual void LogInfo(const std::string& text, Where where = Where::current()) = 0;
    virtual void LogIWarn(const std::string& text, Where where = Where::current()) = 0;
    virtual void LogErrorText(const std::string& text, Where where = Where::current()) = 0;
    virtual void LogDebug(const std::string& text, Where where = Where::current()) = 0;
    // Logs the error's text at error level; nothing without an error.
    void LogError(const std::optional<Error>& error, Where where = Where::current()) {
        if (error) LogErrorText(error->text, where);
    }
};

}  // namespace kodrun
