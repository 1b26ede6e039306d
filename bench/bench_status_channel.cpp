// Many clients on the status channel's generator table while the demo PLC is generated against the DMS
// and CODESYS stand-ins: does every row reach every client, and how long after it was published?
//
// During each generation the benchmark posts a state every 2 ms through the state route, its send time
// (steady clock, this process) in the message; a client's latency for such a row is its receive time minus
// that send time, an upper bound of the time from publishing since the post itself is included. The
// generation's own rows carry the service's publishing time in milliseconds (system clock, same machine),
// measured apart. After each generation every client must have received the service's whole state list,
// in its order.
//
// Each client takes a descriptor here and one in the service, which inherits this process's limit: the
// benchmark raises its own soft limit as far as it needs (the service's defaults stay as they are).
//
// The service and the stand-ins keep the CPUs the benchmark was started on; the clients move to the CPUs
// in KODRUNX_BENCH_CLIENT_CPUS (for example "2-5") when set.

#include <sched.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <random>
#include <thread>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "dms_stand_in.hpp"
#include "running_service.hpp"
#include "test_client.hpp"

namespace kodrun::e2e {
namespace {

using json = nlohmann::json;
using namespace std::chrono_literals;
using Steady = std::chrono::steady_clock;
using Wall = std::chrono::system_clock;

constexpr auto kPostEvery = 2ms;
constexpr auto kWaitLimit = 60s;
constexpr const char* kGenerationStart = "Generating... - Initialisation";
// "bench mark N" rows separate the phases; "bench row S sent T" rows are the measured ones.
constexpr std::string_view kMark = "bench mark ";
constexpr std::string_view kRow = "bench row ";

struct Arrival {
    Steady::time_point steady;
    Wall::time_point wall;
    std::string message;
};

// What the clients have seen so far, for the main thread to wait on.
class Sightings {
  public:
    explicit Sightings(size_t clients) : marks_(clients, -1) {}
    void Mark(size_t client, long mark) {
        std::lock_guard lock(mutex_);
        marks_[client] = std::max(marks_[client], mark);
        changed_.notify_all();
    }
    void Start(size_t client) {
        std::lock_guard lock(mutex_);
        if (client == 0) ++starts_;
        changed_.notify_all();
    }
    void Failed(std::string text) {
        std::lock_guard lock(mutex_);
        if (failure_.empty()) failure_ = std::move(text);
        changed_.notify_all();
    }
    // Whether every client saw the mark within the limit (and none failed).
    bool AwaitMark(long mark) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, kWaitLimit, [&] {
            return !failure_.empty() ||
                   std::all_of(marks_.begin(), marks_.end(), [&](long m) { return m >= mark; });
        }) && failure_.empty();
    }
    // Whether the first client saw the start of the generation numbered `count` (from 1).
    bool AwaitStart(int count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, kWaitLimit, [&] { return !failure_.empty() || starts_ >= count; }) &&
               failure_.empty();
    }
    std::string Failure() {
        std::lock_guard lock(mutex_);
        return failure_;
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<long> marks_;
    int starts_ = 0;
    std::string failure_;
};

// The marks named in a raw message, without decoding it (the clients only store what arrives).
long HighestMark(std::string_view message) {
    long highest = -1;
    for (size_t at = message.find(kMark); at != std::string_view::npos; at = message.find(kMark, at + 1)) {
        highest = std::max(highest, std::strtol(message.data() + at + kMark.size(), nullptr, 10));
    }
    return highest;
}

// One subscribed client reading on its own thread until it has seen the last mark.
class Watcher {
  public:
    Watcher(size_t index, std::unique_ptr<test_support::WsTestClient> ws, Sightings& sightings,
            long last_mark)
        : index_(index), ws_(std::move(ws)) {
        thread_ = std::thread([this, &sightings, last_mark] { Read(sightings, last_mark); });
    }
    ~Watcher() {
        if (thread_.joinable()) thread_.join();
    }
    void Join() { thread_.join(); }
    const std::vector<Arrival>& Arrivals() const { return arrivals_; }

  private:
    void Read(Sightings& sightings, long last_mark) {
        for (;;) {
            auto message = ws_->ReadMessage(kWaitLimit);
            const auto steady = Steady::now();
            const auto wall = Wall::now();
            if (!message)
                return sightings.Failed("client " + std::to_string(index_) + ": " + message.error().text);
            if (message->find(kGenerationStart) != std::string::npos) sightings.Start(index_);
            const long mark = HighestMark(*message);
            arrivals_.push_back({steady, wall, std::move(*message)});
            if (mark >= 0) sightings.Mark(index_, mark);
            if (mark >= last_mark) return;
        }
    }

    size_t index_;
    std::unique_ptr<test_support::WsTestClient> ws_;
    std::vector<Arrival> arrivals_;
    std::thread thread_;
};

// Sec-WebSocket-Key is the client's token on the server, so every client needs its own.
std::string RandomKey(std::mt19937_64& random) {
    static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string key;
    for (int i = 0; i < 21; ++i) key += kDigits[random() % 64];
    return key + "A==";  // 16 bytes in base64
}

bool PostState(uint16_t port, const std::string& message) {
    auto posted = test_support::SendHttp(
        "127.0.0.1", port, {"POST", "/v1/external/generate/state", {}, json{{"Message", message}}.dump()});
    return posted && posted->status == 200;
}

// The clients move off the service's CPUs; the processes already started keep them.
bool MoveToClientCpus() {
    const char* cpus = std::getenv("KODRUNX_BENCH_CLIENT_CPUS");
    if (!cpus || !*cpus) return true;
    cpu_set_t set;
    CPU_ZERO(&set);
    for (std::string_view list = cpus; !list.empty();) {
        const auto comma = list.find(',');
        const std::string part(list.substr(0, comma));
        list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
        const auto dash = part.find('-');
        const size_t first = std::strtoul(part.c_str(), nullptr, 10);
        const size_t last =
            dash == std::string::npos ? first : std::strtoul(part.c_str() + dash + 1, nullptr, 10);
        for (size_t cpu = first; cpu <= last && cpu < size_t{CPU_SETSIZE}; ++cpu) CPU_SET(cpu, &set);
    }
    return sched_setaffinity(0, sizeof(set), &set) == 0;
}

// Room for every client on both ends, with some to spare for files, posts and the stand-ins.
bool RaiseDescriptorLimit(size_t clients) {
    const rlim_t needed = static_cast<rlim_t>(2 * clients + 256);
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return false;
    if (limit.rlim_cur >= needed) return true;
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < needed) return false;
    limit.rlim_cur = needed;
    return setrlimit(RLIMIT_NOFILE, &limit) == 0;
}

struct Row {
    int64_t timestamp = 0;
    std::string message;
    std::string error;
    bool operator==(const Row&) const = default;
};

// The generator table's rows of one message, in order.
std::vector<Row> RowsOf(const std::string& message) {
    std::vector<Row> rows;
    const auto parsed = json::parse(message);
    for (const auto& event : parsed.at("events")) {
        if (event.value("event", "") != "rows" || event.value("statusId", "") != "generator") continue;
        for (const auto& row : event.at("rows")) {
            const auto& cells = row.at("cells");
            rows.push_back({cells.at(0).at("content").get<int64_t>(),
                            cells.at(1).at("content").get<std::string>(),
                            cells.at(2).at("content").get<std::string>()});
        }
    }
    return rows;
}

std::vector<Row> ServiceStates(uint16_t port) {
    std::vector<Row> rows;
    auto reply = test_support::HttpGet("127.0.0.1", port, "/v1/external/generate/state");
    if (!reply || reply->status != 200) return rows;
    const auto states = json::parse(reply->body);
    for (const auto& state : states.at("Result")) {
        rows.push_back(
            {state.value("Timestamp", int64_t(0)), state.value("Message", ""), state.value("Error", "")});
    }
    return rows;
}

double Percentile(std::vector<double>& values, double share) {
    if (values.empty()) return 0;
    const auto at = static_cast<size_t>(share * static_cast<double>(values.size() - 1));
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(at), values.end());
    return values[at];
}

// Matches one client's rows of a generation against the service's list: the number of the list's rows
// found in order. Collects the latencies of the measured rows and of the generation's own ones.
size_t Deliveries(const std::vector<std::pair<const Arrival*, Row>>& received,
                  const std::vector<Row>& expected, std::vector<double>& posted_ms,
                  std::vector<double>& generation_ms) {
    size_t matched = 0;
    for (const auto& [arrival, row] : received) {
        if (matched < expected.size() && row == expected[matched]) ++matched;
        if (row.message.starts_with(kRow)) {
            const auto sent = row.message.find(" sent ");
            const Steady::time_point at{std::chrono::nanoseconds(std::stoll(row.message.substr(sent + 6)))};
            posted_ms.push_back(std::chrono::duration<double, std::milli>(arrival->steady - at).count());
        } else if (!row.message.starts_with(kMark)) {
            const Wall::time_point at{std::chrono::milliseconds(row.timestamp)};
            generation_ms.push_back(std::chrono::duration<double, std::milli>(arrival->wall - at).count());
        }
    }
    return matched;
}

void BM_StatusChannelClientsDuringGeneration(benchmark::State& state) {
    const auto clients = static_cast<size_t>(state.range(0));
    if (!RaiseDescriptorLimit(clients))
        return state.SkipWithError("the descriptor limit cannot be raised far enough for the clients");
    DmsStandIn dms;
    if (dms.Port() == 0) return state.SkipWithError("the DMS stand-in did not start");
    auto discovery = DiscoveryStandIn();
    // At the level the service runs at by default: no log line per request. Every client comes from
    // loopback, so one address may hold them all, and the cap on all connections leaves room for the posts.
    const std::string connections = std::to_string(clients + 16);
    RunningService service(
        "bench-status-channel",
        {"-log-type", "info", "-connections-per-address", connections, "-max-connections", connections},
        discovery->Port());
    if (!discovery->WaitForRequests(2, 20s)) return state.SkipWithError("the service did not start");
    const uint16_t port = PortOfRegistration(*discovery);
    const auto cfg = service.Root() / "proj" / "DemoPlant" / "cfg";
    std::filesystem::create_directories(cfg);
    std::filesystem::copy_file(SourceDir() / "demo" / "iomapping" / "PLC1_IOMapping.yaml",
                               cfg / "PLC1_IOMapping.yaml");
    if (!MoveToClientCpus()) return state.SkipWithError("KODRUNX_BENCH_CLIENT_CPUS names no usable CPU");

    const long generations = static_cast<long>(state.max_iterations);
    // Mark 0: every client subscribed; mark i: generation i ended; the last mark ends the reading.
    const long last_mark = generations;
    Sightings sightings(clients);
    std::vector<std::unique_ptr<Watcher>> watchers;
    std::mt19937_64 random(42);
    for (size_t i = 0; i < clients; ++i) {
        test_support::WsOptions options;
        options.key = RandomKey(random);
        auto ws = test_support::WsTestClient::Connect("127.0.0.1", port, "/v1/status", options);
        if (!ws) return state.SkipWithError(("client did not connect: " + ws.error().text).c_str());
        if (!(*ws)->SendText(R"({"command":"subscribe","statusId":"generator"})"))
            return state.SkipWithError("a client could not subscribe");
        watchers.push_back(std::make_unique<Watcher>(i, std::move(*ws), sightings, last_mark));
    }
    if (!PostState(port, std::string(kMark) + "0") || !sightings.AwaitMark(0))
        return state.SkipWithError(("the clients did not all subscribe: " + sightings.Failure()).c_str());

    const std::string request = DemoRequest(dms.Endpoint()).dump();
    std::vector<std::vector<Row>> lists;
    size_t posted_rows = 0;
    std::vector<double> post_ms;  // the round trips of the posts, part of every measured latency
    for (auto _ : state) {
        const auto started = Steady::now();
        std::optional<Result<test_support::HttpReply>> answer;
        std::atomic<bool> ended = false;
        std::thread generation([&] {
            answer = test_support::SendHttp("127.0.0.1", port,
                                            {"POST", "/v1/platforms/generatePLC", {}, request}, 120s);
            ended = true;
        });
        // Posted only once the generation has emptied the state list, so that all of them stay in it.
        const bool began = sightings.AwaitStart(static_cast<int>(lists.size()) + 1);
        auto next = Steady::now();
        while (began && !ended) {
            const auto sent = Steady::now();
            const auto stamp = std::chrono::duration_cast<std::chrono::nanoseconds>(sent.time_since_epoch());
            if (!PostState(port, std::string(kRow) + std::to_string(posted_rows) + " sent " +
                                     std::to_string(stamp.count())))
                break;
            post_ms.push_back(std::chrono::duration<double, std::milli>(Steady::now() - sent).count());
            ++posted_rows;
            next += kPostEvery;
            std::this_thread::sleep_until(next);
        }
        generation.join();
        state.SetIterationTime(std::chrono::duration<double>(Steady::now() - started).count());
        if (!began)
            return state.SkipWithError(
                ("the generation's rows did not arrive: " + sightings.Failure()).c_str());
        if (!*answer || (**answer).status != 200) {
            return state.SkipWithError(
                ("the generation failed: " + (*answer ? (**answer).body : answer->error().text)).c_str());
        }
        const long mark = static_cast<long>(lists.size()) + 1;
        if (!PostState(port, std::string(kMark) + std::to_string(mark)) || !sightings.AwaitMark(mark))
            return state.SkipWithError(
                ("not every client received the rows: " + sightings.Failure()).c_str());
        lists.push_back(ServiceStates(port));
    }
    for (auto& watcher : watchers) watcher->Join();

    // Each client's rows of generation i lie after mark i-1, up to mark i, which ends the service's list.
    size_t delivered = 0;
    std::vector<double> posted_ms, generation_ms;
    for (const auto& watcher : watchers) {
        std::vector<std::pair<const Arrival*, Row>> segment;
        long generation = 0;  // 0 while the clients subscribe: those rows are not measured
        for (const auto& arrival : watcher->Arrivals()) {
            for (auto& row : RowsOf(arrival.message)) {
                const long mark =
                    row.message.starts_with(kMark) ? std::stol(row.message.substr(kMark.size())) : -1;
                if (generation > 0) segment.emplace_back(&arrival, std::move(row));
                if (mark < 0) continue;
                if (mark >= 1 && mark == generation) {
                    delivered +=
                        Deliveries(segment, lists[static_cast<size_t>(mark - 1)], posted_ms, generation_ms);
                }
                segment.clear();
                generation = mark + 1;
            }
        }
    }
    size_t expected = 0;
    for (const auto& list : lists) expected += list.size() * clients;

    state.counters["clients"] = static_cast<double>(clients);
    state.counters["rows_expected"] = static_cast<double>(expected);
    state.counters["rows_delivered"] = static_cast<double>(delivered);
    state.counters["posted_rows"] = static_cast<double>(posted_rows);
    state.counters["post_p50_ms"] = Percentile(post_ms, 0.50);
    state.counters["p50_ms"] = Percentile(posted_ms, 0.50);
    state.counters["p99_ms"] = Percentile(posted_ms, 0.99);
    state.counters["max_ms"] = posted_ms.empty() ? 0 : *std::max_element(posted_ms.begin(), posted_ms.end());
    state.counters["generation_rows_p99_ms"] = Percentile(generation_ms, 0.99);
    state.counters["generation_rows_max_ms"] =
        generation_ms.empty() ? 0 : *std::max_element(generation_ms.begin(), generation_ms.end());
    if (expected == 0 || delivered != expected) state.SkipWithError("not every row reached every client");
}
BENCHMARK(BM_StatusChannelClientsDuringGeneration)
    ->Arg(200)
    ->Arg(1000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

}  // namespace
}  // namespace kodrun::e2e

BENCHMARK_MAIN();
