#pragma once
// Jobs that a serial run does one after the other, run several at a time with the outcome of the serial
// run: the calling thread and up to workers - 1 threads take the jobs in their order; each job reports
// into a buffer of its own, and the buffers reach the reporter in job order once all have ended, up to
// and with the first job that failed. A job is not started once an earlier one has failed (the serial
// run never reaches it); every job before the first failure runs to its end.
#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include "common/progress.hpp"
#include "common/result.hpp"

namespace kodrun {

using OrderedJob = std::function<Result<void>(Progress& reporter)>;

struct JobFailure {
    std::size_t Index = 0;
    Error Failure;
};

// The first failed job in job order, or none. An exception of a job is thrown again here, after the rows
// of the jobs before it and its own, as the serial run would throw it. With workers of 1 (or a thread
// that cannot be started) the calling thread runs every job itself.
std::optional<JobFailure> RunJobsInOrder(const std::vector<OrderedJob>& jobs, Progress& reporter,
                                         unsigned workers);

}  // namespace kodrun
