/*
 * Runs submitted jobs one after another on one thread, first in, first out, until Stop.
 */
#include "service/generation_worker.hpp"

namespace kodrun::service {

GenerationWorker::GenerationWorker() : thread_([this] { Run(); }) {}

GenerationWorker::~GenerationWorker() {
    Stop();
}

void GenerationWorker::Stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        jobs_.clear();
    }
    wake_.notify_all();
    // Stop can run twice, by call and by the destructor; the second caller waits here and then
    // finds nothing to join.
    std::lock_guard join(join_mutex_);
    if (thread_.joinable()) thread_.join();
}

void GenerationWorker::Submit(std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

size_t GenerationWorker::Waiting() const {
    std::lock_guard lock(mutex_);
    return jobs_.size();
}

void GenerationWorker::Run() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            if (stopping_) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        // Outside the lock, so Submit and Waiting do not block while a job runs.
        job();
    }
}

}  // namespace kodrun::service
