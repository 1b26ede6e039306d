/*
 * Turns reporting calls into entries of a kind and up to two texts, appended to one list that a
 * mutex guards, so several threads may share a recorder. Readers get copies, which later reports
 * do not change. Status words and source locations are dropped, so comparing entries says nothing
 * about them.
 */
#pragma once
// A Progress that only records, for stages tested without a server.
#include <mutex>
#include <string>
#include <vector>

#include "common/progress.hpp"

namespace kodrun {

class ProgressRecorder final : public Progress {
  public:
    struct Entry {
        // Similar kinds differ by origin: SetError gives "error", UpdateError "uerror" and
        // LogErrorText "logerror"; UpdateWarning gives "warning" and LogIWarn "warn".
        std::string kind;  // "status", "state", "error", "warning", "uerror", "reset", "info", "warn",
                           // "logerror", "debug"
        std::string text;
        // The info of a status, the error of a state, or the detail of an error or warning; empty
        // for resets and log lines.
        std::string detail;
        bool operator==(const Entry&) const = default;
    };

    void UpdateStatus(const std::string& status, const std::string&, const std::string& info,
                      const std::string&) override {
        Add("status", status, info);
    }
    void AddState(const std::string& message, const std::string& error) override {
        Add("state", message, error);
    }
    void SetError(const std::string& text, const Error& error, Where) override {
        Add("error", text, error.text);
    }
    void UpdateError(const std::string& text, const std::string& detail, Where) override {
        Add("uerror", text, detail);
    }
    void UpdateWarning(const std::string& text, const std::string& detail, Where) override {
        Add("warning", text, detail);
    }
    // A reset is one more entry and removes nothing, so states added before it can still be read.
    void ResetStates() override { Add("reset", "", ""); }
    // Emits leave no entry, so the list does not show whether they were called.
    void EmitStates() override {}
    void EmitCurrentStatus() override {}
    void LogInfo(const std::string& text, Where) override { Add("info", text, ""); }
    void LogIWarn(const std::string& text, Where) override { Add("warn", text, ""); }
    void LogErrorText(const std::string& text, Where) override { Add("logerror", text, ""); }
    void LogDebug(const std::string& text, Where) override { Add("debug", text, ""); }

    std::vector<Entry> Entries() const {
        std::lock_guard lock(mutex_);
        return entries_;
    }
    std::vector<Entry> OfKind(const std::string& kind) const {
        std::vector<Entry> out;
        // Entries() takes the lock itself; holding mutex_ around this call would deadlock, as
        // std::mutex is not recursive.
        for (auto& e : Entries())
            if (e.kind == kind) out.push_back(e);
        return out;
    }

  private:
    void Add(std::string kind, std::string text, std::string detail) {
        std::lock_guard lock(mutex_);
        entries_.push_back({std::move(kind), std::move(text), std::move(detail)});
    }

    mutable std::mutex mutex_;
    std::vector<Entry> entries_;
};

}  // namespace kodrun
