// The status page with 10,000 state rows, in a headless browser against the real service:
// - loaded while the service holds them: the time from the start of loading until the page shows every
//   row, the longest task that blocked the page meanwhile, and how long the page then takes to answer a
//   scroll to its end and a click;
// - open while they arrive one by one: how far the page lags behind the last one, and the longest task.

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "headless_browser.hpp"
#include "running_service.hpp"
#include "test_client.hpp"

namespace kodrun::e2e {
namespace {

using json = nlohmann::json;
using namespace std::chrono_literals;

constexpr size_t kRows = 10'000;

// Long tasks are recorded from before the page's own script runs.
constexpr const char* kWatchTasks = R"(
window.__longest = 0;
new PerformanceObserver((list) => {
  for (const entry of list.getEntries()) __longest = Math.max(__longest, entry.duration);
}).observe({type: 'longtask', buffered: true});
)";

// Resolves with the time since the start of loading at the first frame that shows all rows.
std::string WhenRowsShown(size_t rows) {
    return "new Promise((resolve) => { const check = () => { "
           "if (document.querySelectorAll('#state-rows .row').length >= " +
           std::to_string(rows) +
           ") resolve(performance.now()); else requestAnimationFrame(check); }; check(); })";
}

// A scroll to the last row and a click on the form, each until the next frame is drawn.
constexpr const char* kInteraction = R"(new Promise((resolve) => {
  const frame = () => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
  const scroller = document.getElementById('state-scroll');
  const started = performance.now();
  scroller.scrollTop = scroller.scrollHeight;
  frame().then(() => {
    const scrolled = performance.now() - started;
    const clicked = performance.now();
    document.getElementById('f-name').focus();
    document.getElementById('f-name').click();
    return frame().then(() => resolve({scroll: scrolled, click: performance.now() - clicked}));
  });
}))";

// A refused generation empties the service's state list and leaves its two states.
bool ResetStates(uint16_t port) {
    auto refused = test_support::SendHttp(
        "127.0.0.1", port,
        {"POST", "/v1/platforms/generatePLC", {}, R"({"platform":"NONE","name":"P","ip":"1",
"subnet":"1","gateway":"1","port":1,"plcType":"T","protocol":"Modbus","libraryVersion":"1.0.0"})"});
    return refused && refused->status == 400;
}

// Posts states from outside until the service's list holds kRows of them.
bool FillStates(uint16_t port) {
    for (size_t i = 0;; ++i) {
        const json state = {{"Message", "external state " + std::to_string(i) + " of the render measure"},
                            {"Error", i % 10 == 0 ? "every tenth state carries an error text" : ""}};
        auto posted = test_support::SendHttp("127.0.0.1", port,
                                             {"POST", "/v1/external/generate/state", {}, state.dump()});
        if (!posted) return false;
        if (posted->status != 200) break;  // the list is full
    }
    auto states = test_support::HttpGet("127.0.0.1", port, "/v1/external/generate/state");
    return states && json::parse(states->body)["Result"].size() == kRows;
}

void BM_StatusPageRenders10000Rows(benchmark::State& state) {
    const auto chromium = FindChromium();
    if (chromium.empty())
        return state.SkipWithError("chromium not found (scripts/install-deps.sh installs it)");
    auto discovery = DiscoveryStandIn();
    RunningService service("bench-page", {}, discovery->Port());
    if (!discovery->WaitForRequests(2, 20s)) return state.SkipWithError("the service did not start");
    const uint16_t port = PortOfRegistration(*discovery);
    if (!FillStates(port)) return state.SkipWithError("the service did not take 10,000 states");
    auto browser = HeadlessBrowser::Start(chromium);
    if (!browser) return state.SkipWithError(browser.error().text.c_str());
    if (!(*browser)->AddScriptOnNewDocument(kWatchTasks)) return state.SkipWithError("cannot watch the page");
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/";
    // The browser's own first-load work is not the page's: one untimed load first.
    if (!(*browser)->Navigate(url)) return state.SkipWithError("the page did not load");

    double longest = 0, scroll = 0, click = 0;
    for (auto _ : state) {
        if (!(*browser)->Navigate(url)) return state.SkipWithError("the page did not load");
        auto shown = (*browser)->Evaluate(WhenRowsShown(kRows), 60s);
        if (!shown) return state.SkipWithError(shown.error().text.c_str());
        state.SetIterationTime(shown->get<double>() / 1000);
        auto interaction = (*browser)->Evaluate(kInteraction, 30s);
        auto blocked = (*browser)->Evaluate("__longest");
        if (!interaction) return state.SkipWithError(interaction.error().text.c_str());
        if (!blocked) return state.SkipWithError(blocked.error().text.c_str());
        longest = std::max(longest, blocked->get<double>());
        scroll = std::max(scroll, (*interaction)["scroll"].get<double>());
        click = std::max(click, (*interaction)["click"].get<double>());
    }
    state.counters["longest_task_ms"] = longest;
    state.counters["scroll_to_end_ms"] = scroll;
    state.counters["click_ms"] = click;
}
BENCHMARK(BM_StatusPageRenders10000Rows)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// The time is the lag: from the service's answer to the last state until the page shows it.
void BM_StatusPageFollows10000LiveRows(benchmark::State& state) {
    const auto chromium = FindChromium();
    if (chromium.empty())
        return state.SkipWithError("chromium not found (scripts/install-deps.sh installs it)");
    auto discovery = DiscoveryStandIn();
    RunningService service("bench-page-live", {}, discovery->Port());
    if (!discovery->WaitForRequests(2, 20s)) return state.SkipWithError("the service did not start");
    const uint16_t port = PortOfRegistration(*discovery);
    auto browser = HeadlessBrowser::Start(chromium);
    if (!browser) return state.SkipWithError(browser.error().text.c_str());
    if (!(*browser)->AddScriptOnNewDocument(kWatchTasks)) return state.SkipWithError("cannot watch the page");
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/";
    // The browser's own first-load work is not the page's: one untimed load first.
    if (!(*browser)->Navigate(url)) return state.SkipWithError("the page did not load");

    double longest = 0;
    for (auto _ : state) {
        if (!ResetStates(port)) return state.SkipWithError("the state list was not emptied");
        if (!(*browser)->Navigate(url)) return state.SkipWithError("the page did not load");
        if (!(*browser)->WaitFor("document.getElementById('state-count').textContent === '2'", 20s)) {
            return state.SkipWithError("the page did not show the states");
        }
        if (!FillStates(port)) return state.SkipWithError("the service did not take 10,000 states");
        const auto posted = std::chrono::steady_clock::now();
        auto shown = (*browser)->Evaluate(WhenRowsShown(kRows), 60s);
        if (!shown) return state.SkipWithError(shown.error().text.c_str());
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - posted).count());
        auto blocked = (*browser)->Evaluate("__longest");
        if (!blocked) return state.SkipWithError(blocked.error().text.c_str());
        longest = std::max(longest, blocked->get<double>());
    }
    state.counters["longest_task_ms"] = longest;
}
BENCHMARK(BM_StatusPageFollows10000LiveRows)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace kodrun::e2e

BENCHMARK_MAIN();
