/*
 * Tracks one running generation at a time by number and tells why it must stop. Begin hands out
 * the next number and clears the stop flag, the run's hook sets it for that number only, and the
 * end of the run clears it again. Shutdown is permanent: both resets store shutting_down_ rather
 * than false, so the flag stays up.
 */
#include "service/generation_cancel.hpp"

namespace kodrun::service {

std::optional<Error> GenerationCancel::Reason() const {
    std::lock_guard lock(mutex_);
    // Shutdown outranks a client that left when both hold.
    if (shutting_down_) return Error::Of(ErrorKind::Cancelled, kGenerationCancelled);
    if (reason_) return Error::Of(ErrorKind::Cancelled, reason_);
    return std::nullopt;
}

void GenerationCancel::ShutDown() {
    std::lock_guard lock(mutex_);
    shutting_down_ = true;
    stop_.store(true);
}

std::unique_ptr<GenerationCancel::Run> GenerationCancel::Begin() {
    uint64_t number = 0;
    {
        std::lock_guard lock(mutex_);
        number = ++last_;
        running_ = number;
        reason_ = nullptr;
        stop_.store(shutting_down_);
    }
    return std::make_unique<Run>(shared_from_this(), number);
}

void GenerationCancel::Stop(uint64_t run, const char* reason) {
    std::lock_guard lock(mutex_);
    // A late hook of run 1 may fire while run 2 runs: 1 != 2, so run 2 goes on.
    if (run != running_ || reason_) return;
    reason_ = reason;
    stop_.store(true);
}

void GenerationCancel::End(uint64_t run) {
    std::lock_guard lock(mutex_);
    if (run != running_) return;
    running_ = 0;
    reason_ = nullptr;
    stop_.store(shutting_down_);
}

bool GenerationCancel::StoppedForClient(uint64_t run) const {
    std::lock_guard lock(mutex_);
    // Compares pointers, not text: the hook stores this very constant.
    return run == running_ && reason_ == kGenerationClientGone;
}

GenerationCancel::Run::Run(std::shared_ptr<GenerationCancel> owner, uint64_t number)
    : owner_(std::move(owner)), number_(number) {}

GenerationCancel::Run::~Run() {
    owner_->End(number_);
}

bool GenerationCancel::Run::StoppedForClient() const {
    return owner_->StoppedForClient(number_);
}

std::function<void()> GenerationCancel::Run::ClientGoneHook() const {
    return [owner = owner_, number = number_] { owner->Stop(number, kGenerationClientGone); };
}

}  // namespace kodrun::service
