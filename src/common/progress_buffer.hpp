#pragma once
// A Progress that keeps every call to hand it on later: work done on another thread reports here, and
// its rows and log lines reach the reporter in the order a serial run gives them.
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "common/progress.hpp"

namespace kodrun {

class ProgressBuffer final : public Progress {
  public:
    void UpdateStatus(const std::string& status, const std::string& status_word, const std::string& info,
                      const std::string& info_word) override;
    void AddState(const std::string& message, const std::string& error) override;
    void SetError(const std::string& text, const Error& error, Where where) override;
    void UpdateError(const std::string& text, const std::string& detail, Where where) override;
    void UpdateWarning(const std::string& text, const std::string& detail, Where where) override;
    void ResetStates() override;
    void EmitStates() override;
    void EmitCurrentStatus() override;
    void LogInfo(const std::string& text, Where where) override;
    void LogIWarn(const std::string& text, Where where) override;
    void LogErrorText(const std::string& text, Where where) override;
    void LogDebug(const std::string& text, Where where) override;

    // Makes every kept call on the target, in the order they came, and forgets them.
    void ReplayTo(Progress& target);

  private:
    using Call = std::function<void(Progress&)>;
    void Keep(Call call);

    std::mutex mutex_;
    std::vector<Call> calls_;
};

}  // namespace kodrun
