/*
 * Starts a headless Chromium with remote debugging, finds its page over HTTP and drives it over a
 * WebSocket with DevTools commands. The setup has a fixed order: process, port file, target list,
 * connection. After that everything goes through Call, which sends one numbered command and reads
 * until its answer arrives; Navigate ends in WaitFor, which polls through Evaluate. Where steps
 * share a limit, Left turns the common deadline into the time that remains.
 */
#include "headless_browser.hpp"

#include <unistd.h>
#include <cstdlib>
#include <fstream>
#include <thread>

#include <restinio/utils/base64.hpp>

#include "test_client.hpp"
#include "test_program.hpp"

namespace kodrun::e2e {
namespace {

using json = nlohmann::json;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Gives 0 rather than a negative time once the deadline has passed, so the result can be handed on
// as a limit.
std::chrono::milliseconds Left(Clock::time_point deadline) {
    return std::max(0ms, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()));
}

// The browser writes its DevTools port into the profile once it listens.
Result<uint16_t> WaitForDevToolsPort(const std::filesystem::path& profile, ServiceProcess& process,
                                     std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    while (Clock::now() < deadline && process.Running()) {
        std::ifstream file(profile / "DevToolsActivePort");
        std::string port, path;
        // The file can be seen half written. A readable second line proves that the first one
        // ended with its newline, so "41235" is not taken as "412"; until then the loop opens the
        // file afresh.
        if (file && std::getline(file, port) && std::getline(file, path) && !port.empty()) {
            return static_cast<uint16_t>(std::stoi(port));
        }
        std::this_thread::sleep_for(50ms);
    }
    return fail(ErrorKind::InvalidInput, "the browser did not open its DevTools port within {} ms",
                limit.count());
}

}  // namespace

std::filesystem::path FindChromium() {
    // A variable set to an empty string counts as unset. A set path is returned without a check
    // that the program exists.
    if (const char* set = std::getenv("KODRUNX_CHROMIUM"); set && *set) return set;
    return test_support::FindProgram("chromium");
}

HeadlessBrowser::HeadlessBrowser(TempDir profile, std::unique_ptr<ServiceProcess> process,
                                 std::unique_ptr<test_support::WsTestClient> devtools)
    : profile_(std::move(profile)), process_(std::move(process)), devtools_(std::move(devtools)) {}

// Waits up to 5 s for the exit only when the browser answered the close command within 2 s;
// without an answer there is no wait here.
HeadlessBrowser::~HeadlessBrowser() {
    // The process's destructor ends what is still running after a short chance to close by itself.
    if (devtools_ && Call("Browser.close", json::object(), 2s)) process_->WaitExit(5s);
    devtools_.reset();
}

Result<std::unique_ptr<HeadlessBrowser>> HeadlessBrowser::Start(const std::filesystem::path& program) {
    TempDir profile("browser");
    // Port 0 lets the browser choose a free port, so runs side by side do not collide.
    // WaitForDevToolsPort reads the choice from the folder that --user-data-dir names, so the two
    // paths must agree.
    std::vector<std::string> args = {"--headless",
                                     "--disable-gpu",
                                     "--no-first-run",
                                     "--no-default-browser-check",
                                     "--disable-background-networking",
                                     "--disable-component-update",
                                     "--disable-sync",
                                     "--disable-dev-shm-usage",
                                     "--window-size=1400,1000",
                                     "--user-data-dir=" + (profile.Path() / "profile").string(),
                                     "--remote-debugging-port=0"};
#ifndef _WIN32
    if (::geteuid() == 0) args.push_back("--no-sandbox");  // the sandbox refuses to run as root
#endif
    args.push_back("about:blank");
    auto process = std::make_unique<ServiceProcess>(args, profile.Path(), program.string());

    auto port = WaitForDevToolsPort(profile.Path() / "profile", *process, 30s);
    if (!port) return fail(port.error());
    // One deadline covers the target list and the connection: if the page shows up after 3 s,
    // Connect has about 17 s left.
    const auto deadline = Clock::now() + 20s;
    std::string page_path;
    while (page_path.empty() && Clock::now() < deadline) {
        auto targets = test_support::HttpGet("127.0.0.1", *port, "/json/list", Left(deadline));
        if (!targets) return fail(ErrorKind::InvalidInput, "DevTools target list: {}", targets.error().text);
        for (const auto& target : json::parse(targets->body, nullptr, false)) {
            if (target.value("type", "") != "page") continue;
            const std::string url = target.value("webSocketDebuggerUrl", "");
            page_path = url.substr(url.find("/devtools/"));
            break;
        }
        if (page_path.empty()) std::this_thread::sleep_for(50ms);
    }
    if (page_path.empty()) return fail(ErrorKind::InvalidInput, "the browser shows no page");
    auto devtools = test_support::WsTestClient::Connect("127.0.0.1", *port, page_path, {}, Left(deadline));
    if (!devtools) return fail(ErrorKind::InvalidInput, "DevTools connection: {}", devtools.error().text);
    return std::make_unique<HeadlessBrowser>(std::move(profile), std::move(process), std::move(*devtools));
}

Result<json> HeadlessBrowser::Call(const std::string& method, const json& params,
                                   std::chrono::milliseconds limit) {
    const int id = next_id_++;
    if (auto sent = devtools_->SendText(json{{"id", id}, {"method", method}, {"params", params}}.dump());
        !sent) {
        return fail(ErrorKind::InvalidInput, "{}: {}", method, sent.error().text);
    }
    const auto deadline = Clock::now() + limit;
    for (;;) {
        auto message = devtools_->ReadMessage(Left(deadline));
        if (!message) return fail(ErrorKind::InvalidInput, "{}: {}", method, message.error().text);
        auto answer = json::parse(*message, nullptr, false);
        // Ids start at 1 and events carry none, so the default 0 never matches. If call 4 timed
        // out, its late answer is dropped while call 5 waits. Text that is not JSON parses to a
        // discarded value, which is no object, and is skipped too.
        if (!answer.is_object() || answer.value("id", 0) != id) continue;  // events and older answers
        if (answer.contains("error"))
            return fail(ErrorKind::InvalidInput, "{}: {}", method, answer["error"].dump());
        return answer["result"];
    }
}

// The limit covers the script and a promise it returns, as the answer comes only once the promise
// settles. returnByValue asks for the result as JSON instead of a handle to an object in the page.
Result<json> HeadlessBrowser::Evaluate(const std::string& expression, std::chrono::milliseconds limit) {
    auto result = Call("Runtime.evaluate",
                       {{"expression", expression}, {"returnByValue", true}, {"awaitPromise", true}}, limit);
    if (!result) return fail(result.error());
    if (result->contains("exceptionDetails")) {
        const auto& details = (*result)["exceptionDetails"];
        return fail(ErrorKind::InvalidInput, "script failed: {}",
                    details.contains("exception") ? details["exception"].value("description", details.dump())
                                                  : details.dump());
    }
    const auto& value = (*result)["result"];
    // A script result of undefined has no "value" member and becomes a JSON null, so a caller
    // cannot tell it from a real null.
    return value.contains("value") ? value["value"] : json();
}

Result<void> HeadlessBrowser::AddScriptOnNewDocument(const std::string& source) {
    // The page domain runs such scripts only once it is enabled.
    if (auto enabled = Call("Page.enable", json::object(), 10s); !enabled) return fail(enabled.error());
    auto added = Call("Page.addScriptToEvaluateOnNewDocument", {{"source", source}}, 10s);
    if (!added) return fail(added.error());
    return {};
}

Result<void> HeadlessBrowser::Navigate(const std::string& url, std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    auto navigated = Call("Page.navigate", {{"url", url}}, limit);
    if (!navigated) return fail(navigated.error());
    // A failed load, such as a refused connection, is still answered with a result; errorText is
    // what marks it.
    if (navigated->contains("errorText"))
        return fail(ErrorKind::InvalidInput, "loading {}: {}", url, (*navigated)["errorText"].dump());
    // The blank start page is already complete, so the ready state alone could be met before the
    // new document replaces it.
    return WaitFor("document.readyState === 'complete' && location.href !== 'about:blank'", Left(deadline));
}

Result<void> HeadlessBrowser::WaitFor(const std::string& condition, std::chrono::milliseconds limit) {
    // The page checks the condition itself every 20 ms, so that a check does not wait on a round trip.
    const std::string poll = "new Promise((resolve) => { const end = performance.now() + " +
                             std::to_string(limit.count()) +
                             "; const check = () => { let met = false; try { met = !!(" + condition +
                             "); } catch (e) {} if (met || performance.now() > end) resolve(met); " +
                             "else setTimeout(check, 20); }; check(); })";
    // The page gives up by itself at the limit; the extra 5 s let its false arrive, so that "not
    // met" is reported rather than a timed-out call. A limit of 10 s gives a deadline of 15 s,
    // which also bounds a check restarted with the full limit after a navigation.
    const auto deadline = Clock::now() + limit + 5s;
    std::string last_error;
    while (Clock::now() < deadline) {
        auto met = Evaluate(poll, Left(deadline));
        if (met && met->is_boolean()) {
            if (met->get<bool>()) return {};
            return fail(ErrorKind::InvalidInput, "not met within {} ms: {}", limit.count(), condition);
        }
        // A navigation replaced the document while it was checked: check in the new one.
        last_error = met ? met->dump() : met.error().text;
        // Only an error that mentions a context is tried again. Others end the loop, such as a
        // syntax error in the condition, which the poll's own try cannot catch.
        if (!met && met.error().text.find("context") == std::string::npos) break;
    }
    return fail(ErrorKind::InvalidInput, "cannot check {}: {}", condition, last_error);
}

Result<std::string> HeadlessBrowser::Screenshot() {
    auto shot = Call("Page.captureScreenshot", {{"format", "png"}, {"captureBeyondViewport", true}}, 30s);
    if (!shot) return fail(shot.error());
    // Both a missing "data" and text that is not base64 throw; the catch turns them into an error
    // result like those of the other methods.
    try {
        return restinio::utils::base64::decode((*shot)["data"].get<std::string>());
    } catch (const std::exception& e) {
        return fail(ErrorKind::InvalidInput, "screenshot: {}", e.what());
    }
}

}  // namespace kodrun::e2e
