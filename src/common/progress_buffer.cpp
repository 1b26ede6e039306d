/*
 * Each reporting method packs its arguments into a closure and appends it to one list under a
 * mutex. ReplayTo takes the whole list and runs the closures against another Progress, so the
 * target sees nothing until then.
 */
#include "common/progress_buffer.hpp"

#include <utility>

namespace kodrun {

void ProgressBuffer::UpdateStatus(const std::string& status, const std::string& status_word,
                                  const std::string& info, const std::string& info_word) {
    // Capturing by value copies the strings; references would dangle by the time of the replay,
    // when the caller's arguments may be gone.
    Keep([=](Progress& target) { target.UpdateStatus(status, status_word, info, info_word); });
}

void ProgressBuffer::AddState(const std::string& message, const std::string& error) {
    Keep([=](Progress& target) { target.AddState(message, error); });
}

void ProgressBuffer::SetError(const std::string& text, const Error& error, Where where) {
    // The caller's location is passed on explicitly, because the default argument would name this
    // line instead.
    Keep([=](Progress& target) { target.SetError(text, error, where); });
}

void ProgressBuffer::UpdateError(const std::string& text, const std::string& detail, Where where) {
    Keep([=](Progress& target) { target.UpdateError(text, detail, where); });
}

void ProgressBuffer::UpdateWarning(const std::string& text, const std::string& detail, Where where) {
    Keep([=](Progress& target) { target.UpdateWarning(text, detail, where); });
}

void ProgressBuffer::ResetStates() {
    Keep([](Progress& target) { target.ResetStates(); });
}

void ProgressBuffer::EmitStates() {
    Keep([](Progress& target) { target.EmitStates(); });
}

void ProgressBuffer::EmitCurrentStatus() {
    Keep([](Progress& target) { target.EmitCurrentStatus(); });
}

void ProgressBuffer::LogInfo(const std::string& text, Where where) {
    Keep([=](Progress& target) { target.LogInfo(text, where); });
}

void ProgressBuffer::LogIWarn(const std::string& text, Where where) {
    Keep([=](Progress& target) { target.LogIWarn(text, where); });
}

void ProgressBuffer::LogErrorText(const std::string& text, Where where) {
    Keep([=](Progress& target) { target.LogErrorText(text, where); });
}

void ProgressBuffer::LogDebug(const std::string& text, Where where) {
    Keep([=](Progress& target) { target.LogDebug(text, where); });
}

void ProgressBuffer::ReplayTo(Progress& target) {
    std::vector<Call> calls;
    {
        std::lock_guard lock(mutex_);
        // The swap empties the list under the lock, and the calls then run without it, so a slow
        // target does not block reporting threads. A call kept in the meantime waits for the next
        // replay. If the target throws, the calls not yet made are dropped with the local list.
        calls.swap(calls_);
    }
    for (const Call& call : calls) call(target);
}

// Calls from several threads are kept in the order in which they get the lock.
void ProgressBuffer::Keep(Call call) {
    std::lock_guard lock(mutex_);
    calls_.push_back(std::move(call));
}

}  // namespace kodrun
