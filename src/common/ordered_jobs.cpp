/*
 * Workers draw job indexes from one shared counter, and each writes only to the outcome slot of
 * the index it drew, so the slots need no lock. A second atomic holds the lowest failed index and
 * keeps later jobs from starting. Once the helpers are joined, the calling thread walks the slots
 * in order, replays their rows and stops at the first failure.
 */
#include "common/ordered_jobs.hpp"

#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>
#include <system_error>
#include <thread>

#include "common/progress_buffer.hpp"

namespace kodrun {
namespace {

struct JobOutcome {
    ProgressBuffer rows;
    std::optional<Error> error;
    std::exception_ptr thrown;
};

}  // namespace

std::optional<JobFailure> RunJobsInOrder(const std::vector<OrderedJob>& jobs, Progress& reporter,
                                         unsigned workers) {
    const std::size_t count = jobs.size();
    const auto outcomes = std::make_unique<JobOutcome[]>(count);
    std::atomic<std::size_t> next{0};
    // count means that nothing has failed yet, as it is above every valid index.
    std::atomic<std::size_t> first_failed{count};

    auto work = [&] {
        // Indexes are handed out in rising order and first_failed only falls, so a worker may quit
        // at the first index it cannot run: its later draws would be larger still.
        for (std::size_t index = next++; index < count && index < first_failed.load(); index = next++) {
            JobOutcome& outcome = outcomes[index];
            try {
                if (Result<void> done = jobs[index](outcome.rows); !done) outcome.error = done.error();
            } catch (...) {
                outcome.thrown = std::current_exception();
            }
            if (!outcome.error && !outcome.thrown) continue;
            std::size_t failed = first_failed.load();
            // Lowers first_failed and never raises it: a failed exchange reloads failed. If jobs 5
            // and 2 both fail, 2 remains whichever ends first.
            while (index < failed && !first_failed.compare_exchange_weak(failed, index)) {
            }
        }
    };
    {
        // Leaving this block joins the threads, so the outcomes are complete before the loop below
        // reads them.
        std::vector<std::jthread> threads;
        const std::size_t running = std::min<std::size_t>(std::max(workers, 1u), count);
        const std::size_t helpers = running > 0 ? running - 1 : 0;
        for (std::size_t i = 0; i < helpers; ++i) {
            try {
                threads.emplace_back(work);
            } catch (const std::system_error&) {
                break;  // the calling thread takes what the missing thread would have taken
            }
        }
        work();
    }

    for (std::size_t index = 0; index < count; ++index) {
        JobOutcome& outcome = outcomes[index];
        outcome.rows.ReplayTo(reporter);
        if (outcome.thrown) std::rethrow_exception(outcome.thrown);
        if (outcome.error) return JobFailure{index, std::move(*outcome.error)};
    }
    return std::nullopt;
}

}  // namespace kodrun
