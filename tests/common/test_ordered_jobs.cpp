/*
 * Checks that jobs run side by side look to the caller like the same jobs run one after another.
 * ProgressBuffer is tested first, by comparing a replay with the same calls made directly on a
 * CallLog. The job tests then run a table of outcomes with one worker and with two, and compare
 * the reported rows, the failure and the exception with what the serial run gives. In the
 * two-worker runs a promise forces the second job to end before the first, so the order of
 * finishing is the reverse of the order expected in the report.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/ordered_jobs.hpp"
#include "common/progress_buffer.hpp"
#include "common/progress_recorder.hpp"

namespace kodrun {
namespace {

using namespace std::chrono_literals;

// Every argument of every call, status words and call sites included.
class CallLog final : public Progress {
  public:
    void UpdateStatus(const std::string& s, const std::string& sw, const std::string& i,
                      const std::string& iw) override {
        calls.push_back("status " + s + "|" + sw + "|" + i + "|" + iw);
    }
    void AddState(const std::string& m, const std::string& e) override {
        calls.push_back("state " + m + "|" + e);
    }
    // Just the text of the error is logged, so a kind lost on the way would not show in the
    // comparison.
    void SetError(const std::string& t, const Error& e, Where w) override {
        calls.push_back("error " + t + "|" + e.text + At(w));
    }
    void UpdateError(const std::string& t, const std::string& d, Where w) override {
        calls.push_back("uerror " + t + "|" + d + At(w));
    }
    void UpdateWarning(const std::string& t, const std::string& d, Where w) override {
        calls.push_back("warning " + t + "|" + d + At(w));
    }
    void ResetStates() override { calls.push_back("reset"); }
    void EmitStates() override { calls.push_back("emit states"); }
    void EmitCurrentStatus() override { calls.push_back("emit status"); }
    void LogInfo(const std::string& t, Where w) override { calls.push_back("info " + t + At(w)); }
    void LogIWarn(const std::string& t, Where w) override { calls.push_back("warn " + t + At(w)); }
    void LogErrorText(const std::string& t, Where w) override { calls.push_back("logerror " + t + At(w)); }
    void LogDebug(const std::string& t, Where w) override { calls.push_back("debug " + t + At(w)); }

    // The line number stands for the whole call site. It is enough here because both logs are
    // filled through CallEverything, where each call has a line of its own.
    static std::string At(Where w) { return "@" + std::to_string(w.line()); }
    std::vector<std::string> calls;
};

// Each call once, on the given progress; the lines are where the call sites are.
void CallEverything(Progress& progress) {
    progress.UpdateStatus("Generating...", "none", "Step", "ok");
    progress.AddState("state", "err");
    progress.SetError("Label", Error{"broken"});
    progress.UpdateError("Changes", "detail");
    progress.UpdateWarning("Warn", "detail");
    progress.ResetStates();
    progress.EmitStates();
    progress.EmitCurrentStatus();
    progress.LogInfo("i");
    progress.LogIWarn("w");
    progress.LogError(Error{"e"});
    progress.LogDebug("d");
}

TEST(ProgressBuffer, HandsOnEveryCallWithItsArgumentsAndCallSiteInOrderOnce) {
    CallLog direct;
    CallEverything(direct);
    ProgressBuffer buffer;
    CallEverything(buffer);
    CallLog replayed;
    buffer.ReplayTo(replayed);
    // The same calls from the same call sites, so the replay must match them exactly.
    EXPECT_EQ(replayed.calls, direct.calls);
    // A buffer that kept its calls would append them again and double the size of the log.
    buffer.ReplayTo(replayed);
    EXPECT_EQ(replayed.calls.size(), direct.calls.size()) << "a replay forgets what it handed on";
}

enum class Outcome { Ok, Fails, Throws };

struct Case {
    const char* name;
    std::vector<Outcome> outcomes;
    std::optional<std::size_t> failed;  // the index RunJobsInOrder reports
    // In the cases below this is never true together with a value in failed: a run ends either
    // with a reported failure or with an exception.
    bool throws;
    std::vector<std::string> rows;        // what reaches the reporter
    std::set<std::size_t> never_started;  // one at a time; two at a time a job may start as one fails
};

// Each job reports a row before it ends as its outcome says. With two workers the first job waits until
// the second has ended, so the later job always ends first; the outcome must still be the serial run's.
std::vector<OrderedJob> Jobs(const Case& c, unsigned workers, std::promise<void>& second_ended,
                             std::atomic<bool>& first_saw_second_end,
                             std::vector<std::atomic<bool>>& started) {
    std::vector<OrderedJob> jobs;
    // A promise gives out its future just once, so it is shared here and each job keeps a copy.
    std::shared_future<void> ended = second_ended.get_future().share();
    for (std::size_t index = 0; index < c.outcomes.size(); ++index) {
        // The index, the worker count and the future are locals of this function and are copied
        // into the job. The case, the promise and the flags are held by reference, so the caller
        // must keep them alive until the jobs have run.
        jobs.push_back([&, ended, index, workers](Progress& reporter) -> Result<void> {
            // Set before anything can fail or throw, so a false flag means that the job was never
            // entered.
            started[index] = true;
            reporter.AddState("job " + std::to_string(index), "");
            // With one worker the second job cannot start before the first returns, so waiting
            // here would just use up the time limit.
            if (index == 0 && workers > 1 && c.outcomes.size() > 1) {
                // The limit turns a run that is not parallel into a failed expectation instead of
                // a test that hangs.
                first_saw_second_end = ended.wait_for(20s) == std::future_status::ready;
            }
            // A destructor signals the end on each way out, the throw included. Just job 1 does
            // so, because a promise can be set once and a second set_value would throw.
            struct SignalEnd {
                std::size_t index;
                std::promise<void>& promise;
                ~SignalEnd() {
                    if (index == 1) promise.set_value();
                }
            } signal{index, second_ended};
            switch (c.outcomes[index]) {
                case Outcome::Ok:
                    return {};
                case Outcome::Fails:
                    return fail(ErrorKind::InvalidInput, "job {} failed", index);
                case Outcome::Throws:
                    throw std::runtime_error("job " + std::to_string(index) + " threw");
            }
            return {};
        });
    }
    return jobs;
}

TEST(RunJobsInOrder, OneOrTwoAtATimeGiveTheRowsAndTheFirstFailureOfTheSerialRun) {
    using enum Outcome;
    // The failure of the lowest index wins, not the earliest in time. In the case {Fails, Fails,
    // Ok} with two workers, job 1 fails while job 0 still waits, yet the report is index 0 and the
    // row of job 1 is dropped.
    const Case cases[] = {
        {"all succeed", {Ok, Ok, Ok}, std::nullopt, false, {"job 0", "job 1", "job 2"}, {}},
        {"the second fails", {Ok, Fails, Ok}, 1, false, {"job 0", "job 1"}, {2}},
        {"the first fails after the second failed", {Fails, Fails, Ok}, 0, false, {"job 0"}, {2}},
        {"the second throws", {Ok, Throws, Ok}, std::nullopt, true, {"job 0", "job 1"}, {2}},
        {"the first fails after the second threw", {Fails, Throws, Ok}, 0, false, {"job 0"}, {2}},
        {"the last fails", {Ok, Ok, Fails}, 2, false, {"job 0", "job 1", "job 2"}, {}},
        {"no jobs", {}, std::nullopt, false, {}, {}},
    };
    for (const Case& c : cases) {
        for (unsigned workers : {1u, 2u}) {
            SCOPED_TRACE(std::string(c.name) + ", workers " + std::to_string(workers));
            // The promise and the flags are made anew for each run, since a promise that has been
            // set cannot serve a second one.
            std::promise<void> second_ended;
            std::atomic<bool> first_saw_second_end{false};
            // Atomics can be neither copied nor moved, so the vector gets its full size at once
            // and must not grow.
            std::vector<std::atomic<bool>> started(c.outcomes.size());
            const std::vector<OrderedJob> jobs =
                Jobs(c, workers, second_ended, first_saw_second_end, started);
            ProgressRecorder reporter;
            std::optional<JobFailure> failure;
            bool threw = false;
            try {
                // When this throws, failure stays empty, which is what the throwing cases expect
                // in their failed field.
                failure = RunJobsInOrder(jobs, reporter, workers);
            } catch (const std::runtime_error& error) {
                threw = true;
                EXPECT_EQ(std::string(error.what()), "job 1 threw");
            }
            EXPECT_EQ(threw, c.throws);
            ASSERT_EQ(failure.has_value(), c.failed.has_value());
            if (failure) {
                EXPECT_EQ(failure->Index, *c.failed);
                EXPECT_EQ(failure->Failure.text, "job " + std::to_string(*c.failed) + " failed");
            }
            std::vector<std::string> rows;
            for (const auto& entry : reporter.Entries()) rows.push_back(entry.text);
            EXPECT_EQ(rows, c.rows);
            // With two workers a later job may already be running when an earlier one fails, so
            // its flag proves nothing there.
            if (workers == 1) {
                for (std::size_t index : c.never_started) EXPECT_FALSE(started[index]) << "job " << index;
            }
            if (workers > 1 && c.outcomes.size() > 1) {
                EXPECT_TRUE(first_saw_second_end) << "the first two jobs did not run at the same time";
            }
        }
    }
}

}  // namespace
}  // namespace kodrun
