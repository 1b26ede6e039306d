// The status page: its files as the service answers them, and the page itself in a headless browser
// against the real service and the DMS stand-in.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <regex>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "dms_stand_in.hpp"
#include "headless_browser.hpp"
#include "running_service.hpp"
#include "test_client.hpp"

namespace kodrun::e2e {
namespace {

using json = nlohmann::json;
using namespace std::chrono_literals;

constexpr const char* kContentPolicy =
    "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self'; connect-src 'self' ws: wss:; "
    "base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

// Reads in binary mode so that line endings are not translated and the text can be compared with a
// response body byte for byte. A file that cannot be opened gives an empty string, not an error.
std::string FileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Waits for two discovery requests before reading the port from them. The check is an EXPECT
// because a function that returns a value cannot use ASSERT, so callers have to test the port for
// 0 themselves.
uint16_t StartedPort(RunningService& service, test_support::FakeHttpServer& discovery) {
    EXPECT_TRUE(discovery.WaitForRequests(2, 20s)) << "the service did not register: " << service.Stderr();
    return PortOfRegistration(discovery);
}

TEST(StatusPageFiles, AnswerWithTheirTypeAndTheContentPolicyAndNothingElse) {
    auto discovery = DiscoveryStandIn();
    RunningService service("page-files", {}, discovery->Port());
    const uint16_t port = StartedPort(service, *discovery);
    ASSERT_NE(port, 0);
    const auto web = SourceDir() / "cfg" / "KodrunX" / "web";
    struct Case {
        std::string target;
        int status;
        std::string content_type;  // with the file's text for a 200
        std::string file;
    };
    // Besides the four good targets, the rows try a near miss of a name, the folder's own name as
    // a prefix, and a step to the parent folder, both plain and percent-encoded (%2e%2e decodes to
    // two dots). Each of these has to give 404.
    const Case cases[] = {
        {"/", 200, "text/html; charset=utf-8", "index.html"},
        {"/index.html", 200, "text/html; charset=utf-8", "index.html"},
        {"/app.js", 200, "text/javascript; charset=utf-8", "app.js"},
        {"/style.css", 200, "text/css; charset=utf-8", "style.css"},
        {"/index.htm", 404, "", ""},
        {"/web/app.js", 404, "", ""},
        {"/%2e%2e/README.md", 404, "", ""},
        {"/../README.md", 404, "", ""},
        {"/favicon.ico", 404, "", ""},
    };
    for (const auto& c : cases) {
        auto reply = test_support::HttpGet("127.0.0.1", port, c.target);
        ASSERT_TRUE(reply) << c.target << ": " << reply.error().text;
        EXPECT_EQ(reply->status, c.status) << c.target;
        // The 404 rows leave content_type and file empty, so only their status is compared.
        if (c.status != 200) continue;
        EXPECT_EQ(reply->Header("Content-Type").value_or(""), c.content_type) << c.target;
        EXPECT_EQ(reply->Header("Content-Security-Policy").value_or(""), kContentPolicy) << c.target;
        EXPECT_EQ(reply->Header("X-Content-Type-Options").value_or(""), "nosniff") << c.target;
        EXPECT_EQ(reply->body, FileText(web / c.file)) << c.target;
    }
}

// Started where no configuration folder is, as an installed service may be: the page and the interface
// description still come from the program itself.
TEST(StatusPageFiles, AreBuiltIntoTheProgram) {
    // The empty folder becomes the place the process starts in, so no page file can be found there
    // by a relative path.
    TempDir empty("page-built-in");
    auto discovery = DiscoveryStandIn();
    // With port 0 the system picks a free port, which is why the test has to learn the number from
    // the registration.
    ServiceProcess service(
        {"-port", "0", "-discovery", "http://127.0.0.1:" + std::to_string(discovery->Port())}, empty.Path());
    ASSERT_TRUE(discovery->WaitForRequests(2, 60s)) << "the service did not register";
    const uint16_t port = PortOfRegistration(*discovery);
    ASSERT_NE(port, 0);
    const struct {
        std::string target;
        std::filesystem::path file;
        std::string content_type;
    } cases[] = {
        {"/", SourceDir() / "cfg/KodrunX/web/index.html", "text/html; charset=utf-8"},
        {"/app.js", SourceDir() / "cfg/KodrunX/web/app.js", "text/javascript; charset=utf-8"},
        {"/v1/openapi.yaml", SourceDir() / "docs/openapi.yaml", "application/yaml; charset=utf-8"},
    };
    for (const auto& c : cases) {
        auto reply = test_support::HttpGet("127.0.0.1", port, c.target);
        ASSERT_TRUE(reply) << c.target << ": " << reply.error().text;
        EXPECT_EQ(reply->status, 200) << c.target;
        EXPECT_EQ(reply->Header("Content-Type").value_or(""), c.content_type) << c.target;
        // The expected text is read from the source tree, so a page or description edited without
        // rebuilding the program fails here.
        EXPECT_EQ(reply->body, FileText(c.file)) << c.target;
    }
}

// The named folder holds only index.html. That /app.js then gives 404 shows that the folder
// replaces the built-in files as a whole and that a file it lacks is not filled in from them.
TEST(StatusPageFiles, ComeFromTheFolderTheOptionNames) {
    TempDir web("web");
    // The temporary stream is destroyed at the end of this statement, so the file is written and
    // closed before the service starts.
    std::ofstream(web.Path() / "index.html") << "<!DOCTYPE html><title>another page</title>";
    auto discovery = DiscoveryStandIn();
    RunningService service("page-option", {"-web", web.Path().string()}, discovery->Port());
    const uint16_t port = StartedPort(service, *discovery);
    ASSERT_NE(port, 0);
    auto page = test_support::HttpGet("127.0.0.1", port, "/");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_EQ(page->body, "<!DOCTYPE html><title>another page</title>");
    auto missing = test_support::HttpGet("127.0.0.1", port, "/app.js");
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->status, 404);
    EXPECT_NE(service.Log().find("status page: "), std::string::npos);
}

// What a strict content policy would block, and what would reach outside the service.
TEST(StatusPageFiles, HoldNoInlineCodeAndNoOutsideAddress) {
    const auto web = SourceDir() / "cfg" / "KodrunX" / "web";
    const std::string html = FileText(web / "index.html");
    // An unreadable file would come back as empty text, in which none of the searches below could
    // find anything, so the test has to stop here.
    ASSERT_FALSE(html.empty());
    // Matches an event attribute inside one tag, such as <button onclick=; excluding ">" keeps the
    // match from running on into the text after the tag. Case is ignored because HTML attribute
    // names ignore it too.
    const std::regex inline_handler(R"(<[^>]*\son[a-z]+\s*=)", std::regex::icase);
    // The lookahead rejects a tag that has a src attribute: <script> and <script defer> match,
    // <script src="app.js"> does not.
    const std::regex inline_script(R"(<script(?![^>]*\ssrc=)[^>]*>)", std::regex::icase);
    EXPECT_FALSE(std::regex_search(html, inline_handler));
    EXPECT_FALSE(std::regex_search(html, inline_script));
    EXPECT_EQ(html.find("<style"), std::string::npos);
    EXPECT_EQ(html.find("style=\""), std::string::npos);
    EXPECT_EQ(html.find("javascript:"), std::string::npos);
    for (const char* name : {"index.html", "app.js", "style.css"}) {
        const std::string text = FileText(web / name);
        EXPECT_EQ(text.find("http://"), std::string::npos) << name;
        EXPECT_EQ(text.find("https://"), std::string::npos) << name;
        EXPECT_EQ(text.find("innerHTML"), std::string::npos) << name;
        EXPECT_EQ(text.find("eval("), std::string::npos) << name;
    }
}

// Collects what the content policy blocked and what the page's script threw, from before the page's own
// script runs.
constexpr const char* kWatchPage = R"(
window.__blocked = [];
window.__thrown = [];
document.addEventListener('securitypolicyviolation', (e) => __blocked.push(e.violatedDirective + ' ' + e.blockedURI));
window.addEventListener('error', (e) => __thrown.push(String(e.message)));
window.addEventListener('unhandledrejection', (e) => __thrown.push(String(e.reason)));
)";

// Holds what is slow to start in static members, so the service's list of states carries over from
// one test to the next. Tests therefore look at the last state and never expect a fresh list. Each
// test loads the page anew, which also gives it new violation and error arrays.
class StatusPageTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        chromium_ = FindChromium();
        if (chromium_.empty()) return;
        dms_ = new DmsStandIn();
        ASSERT_NE(dms_->Port(), 0) << "the DMS stand-in did not start";
        // Ownership passes from the smart pointer to the static member; TearDownTestSuite deletes
        // it.
        discovery_ = DiscoveryStandIn().release();
        // Cross-origin calls are allowed from elsewhere only: the page works as the service's own origin.
        service_ =
            new RunningService("page", {"-allow-origins", "https://panel.example"}, discovery_->Port());
        port_ = StartedPort(*service_, *discovery_);
        auto browser = HeadlessBrowser::Start(chromium_);
        ASSERT_TRUE(browser) << browser.error().text;
        browser_ = browser->release();
        // Has to be registered before the first Navigate, since it takes effect only in documents
        // created afterwards.
        ASSERT_TRUE(browser_->AddScriptOnNewDocument(kWatchPage));
    }
    static void TearDownTestSuite() {
        delete browser_;
        delete service_;
        delete discovery_;
        delete dms_;
        browser_ = nullptr;
    }
    // A machine without Chromium skips the tests, while a browser or service that failed to start
    // makes them fail.
    void SetUp() override {
        if (chromium_.empty()) GTEST_SKIP() << "chromium not found (scripts/install-deps.sh installs it)";
        ASSERT_NE(browser_, nullptr);
        ASSERT_NE(port_, 0);
    }
    // GoogleTest calls this after a skipped SetUp too, hence the null check. A failed evaluation
    // turns into JSON null, which differs from the empty array, so it counts as a failure and not
    // as a page without errors.
    void TearDown() override {
        if (!browser_) return;
        auto blocked = browser_->Evaluate("window.__blocked || []");
        auto thrown = browser_->Evaluate("window.__thrown || []");
        EXPECT_EQ(blocked.value_or(json()), json::array()) << "blocked by the content policy";
        EXPECT_EQ(thrown.value_or(json()), json::array()) << "thrown by the page";
    }

    static std::string PageUrl() { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

    // A failed evaluation is recorded and gives JSON null, so the test goes on and the caller's
    // own comparison normally fails as well.
    static json Eval(const std::string& expression) {
        auto value = browser_->Evaluate(expression);
        EXPECT_TRUE(value) << value.error().text;
        return value ? *value : json();
    }
    // A timeout marks the test as failed but does not end it; the steps after the call still run.
    static void WaitFor(const std::string& condition, std::chrono::milliseconds limit = 20s) {
        auto met = browser_->WaitFor(condition, limit);
        EXPECT_TRUE(met) << met.error().text;
    }

    // Loads the page, waits for the catalogue, fills the form from a generation request and submits it;
    // returns once the page shows the service's answer.
    static void GenerateFromTheForm(const json& request) {
        ASSERT_TRUE(browser_->Navigate(PageUrl()));
        WaitFor("document.getElementById('connection').dataset.state === 'live'");
        // dump() writes the value as a quoted and escaped JSON string, which is also a valid
        // JavaScript literal: CODESYS becomes "CODESYS". Waiting for the options matters because a
        // select does not accept a value it has no option for.
        const auto has_option = [](const std::string& id, const json& value) {
            return "[...document.querySelectorAll('#" + id +
                   " option')].some((o) => o.value === " + value.dump() + ")";
        };
        WaitFor(has_option("f-platform", request["platform"]) + " && " +
                has_option("f-plcType", request["plcType"]) + " && " +
                has_option("f-libraryVersion", request["libraryVersion"]));
        json fields = json::object();
        for (const char* key : {"platform", "plcType", "libraryName", "libraryVersion", "name", "ip",
                                "subnet", "gateway", "protocol"}) {
            fields[std::string("f-") + key] = request[key];
        }
        // The form's values are strings and the script compares them strictly, so the number 11740
        // has to be sent as "11740" to count as taken.
        fields["f-port"] = std::to_string(request["port"].get<int>());
        fields["f-endpoint"] = request["source"]["endpoint"];
        // Sets every field, reads it back and collects the ids whose value did not stick; a select
        // without the wanted option, for example, reads back as empty. The button is clicked in
        // any case, and the check after it reports the ids.
        const json unset = Eval("(() => { const fields = " + fields.dump() +
                                "; const unset = []; for (const [id, value] of Object.entries(fields)) { "
                                "const e = document.getElementById(id); e.value = value; "
                                "if (e.value !== value) unset.push(id); } "
                                "document.getElementById('f-submit').click(); return unset; })()");
        EXPECT_EQ(unset, json::array()) << "fields the form did not take";
        // Holds for a refusal as well as for a success, so callers look at form-error to tell them
        // apart. The long limit covers a whole generation.
        WaitFor(
            "!document.getElementById('f-submit').disabled && "
            "(!document.getElementById('form-error').hidden || "
            "!document.getElementById('form-result').hidden)",
            120s);
    }

    // The state the service reports last, once the page shows it as its last row.
    static json LastStateAsRendered() {
        // Asks the service first and then waits for the page to catch up. Call it only once the
        // generation has ended, because a state added after this request would push the expected
        // row out of last place.
        auto states = test_support::HttpGet("127.0.0.1", port_, "/v1/external/generate/state");
        EXPECT_TRUE(states);
        const json list = states ? json::parse(states->body)["Result"] : json::array();
        EXPECT_FALSE(list.empty());
        // back() on an empty list is undefined, so an empty object stands in and the defaults
        // below apply.
        const json last = list.empty() ? json::object() : list.back();
        const std::string rendered_last =
            "(() => { const row = [...document.querySelectorAll('#state-rows .row')].pop(); if (!row) return "
            "null; "
            "const cells = row.querySelectorAll('.cell'); return {error: cells[2].textContent, "
            "message: cells[1].textContent, ms: Number(cells[0].dataset.ms)}; })()";
        // Keys in the order JSON.stringify writes the page's object.
        const json expected = {{"ms", last.value("Timestamp", int64_t{0})},
                               {"message", last.value("Message", "")},
                               {"error", last.value("Error", "")}};
        // The comparison is between strings, so key order counts: the JSON library sorts keys as
        // error, message, ms, and the script builds its object in that same order.
        WaitFor("JSON.stringify(" + rendered_last + ") === JSON.stringify(" + expected.dump() + ")");
        // Repeats the comparison on values so that a timeout above is followed by a message
        // showing both sides.
        EXPECT_EQ(Eval(rendered_last), expected);
        // One row for each state: the page neither drops a state nor shows one twice.
        EXPECT_EQ(Eval("document.querySelectorAll('#state-rows .row').length"), list.size());
        return last;
    }

    // The picture is kept in the binary folder for a person to look at; nothing compares it.
    static void WriteScreenshot(const std::string& name) {
        auto png = browser_->Screenshot();
        ASSERT_TRUE(png) << png.error().text;
        const auto path = BinaryDir() / name;
        std::ofstream(path, std::ios::binary) << *png;
        std::cerr << "screenshot of the page: " << path.string() << "\n";
    }

    // Raw pointers keep the teardown in TearDownTestSuite's hands; smart pointers would run theirs
    // at program exit if left alone. A port_ of 0 means that the service was not reached.
    static inline std::filesystem::path chromium_;
    static inline DmsStandIn* dms_ = nullptr;
    static inline test_support::FakeHttpServer* discovery_ = nullptr;
    static inline RunningService* service_ = nullptr;
    static inline HeadlessBrowser* browser_ = nullptr;
    static inline uint16_t port_ = 0;
};

TEST_F(StatusPageTest, DemoGenerationStartedFromTheFormEndsWithGenerateFinished) {
    GenerateFromTheForm(DemoRequest(dms_->Endpoint()));
    const json last = LastStateAsRendered();
    WaitFor("document.getElementById('result').dataset.outcome !== 'none'");
    const std::string form_error = Eval("document.getElementById('form-error').textContent");
    EXPECT_EQ(form_error, "") << "the service answered 400";
    EXPECT_EQ(Eval("document.getElementById('result').dataset.outcome"), "ok");
    EXPECT_EQ(Eval("document.getElementById('result').textContent.startsWith('Generate finished')"), true)
        << Eval("document.getElementById('result').textContent");
    // rfind with position 0 can only match at the very start, so a result of 0 means that the text
    // begins with this prefix.
    EXPECT_EQ(last.value("Message", "").rfind("Generate finished in ", 0), 0u) << last;

    // Every stage the generation went through, in order, and none of them failed.
    const json stages = Eval(
        "[...document.querySelectorAll('#stages li')].map((li) => "
        "[li.querySelector('.stage-name').textContent, li.dataset.state])");
    // Guards the indexing below, as reading past the end of a const JSON array is undefined. Each
    // entry is a pair of stage name and state; stages beyond the five named ones are allowed.
    ASSERT_GE(stages.size(), 5u) << stages;
    const std::vector<std::string> first_stages = {"Initialisation", "Reading objects", "Reading values",
                                                   "Precompiling", "Generate PLCOpenXML"};
    for (size_t i = 0; i < first_stages.size(); ++i) EXPECT_EQ(stages[i][0], first_stages[i]) << stages;
    for (const auto& stage : stages) EXPECT_NE(stage[1], "error") << stages;
    // After a failed generation this text would never appear, and the wait would only add its full
    // limit to a failure already recorded above.
    if (last.value("Message", "").starts_with("Generate finished in ")) {
        WaitFor("document.getElementById('overview').textContent.includes('Generate finished in')");
    }
    EXPECT_EQ(Eval("/^\\d/.test(document.getElementById('elapsed').textContent)"), true);
    WriteScreenshot("status_page_finished.png");
}

// The same failure shows up in two forms: the form gives the bare error beginning with Post, while
// the state list puts "SourceSystem.Init: " in front of it. Only the beginnings are compared,
// since the port differs from run to run.
TEST_F(StatusPageTest, GenerationWithTheDmsDownShowsTheErrorAtTheFormAndInTheTables) {
    const ReservedPort refusing;
    auto request = DemoRequest("http://127.0.0.1:" + std::to_string(refusing.Port()) + "/json_data");
    GenerateFromTheForm(request);
    const std::string form_error = Eval("document.getElementById('form-error').textContent");
    EXPECT_EQ(form_error.rfind("Post \"http://127.0.0.1:", 0), 0u) << form_error;

    const json last = LastStateAsRendered();
    EXPECT_EQ(last.value("Message", ""), "Finished with error");
    WaitFor("document.getElementById('result').dataset.outcome === 'error'");
    EXPECT_EQ(Eval("document.getElementById('result').textContent"),
              "Finished with error: " + last.value("Error", ""));
    EXPECT_EQ(last.value("Error", "").rfind("SourceSystem.Init: Post", 0), 0u) << last;
    EXPECT_EQ(
        Eval("[...document.querySelectorAll('#state-rows .row')].pop().classList.contains('row-error')"),
        true);
    // Comparing with a one-element array also proves that no second stage was begun.
    EXPECT_EQ(Eval("[...document.querySelectorAll('#stages li')].map((li) => li.dataset.state)"),
              json({"error"}));
    WaitFor("document.querySelector('#overview .status-error') !== null");
    WriteScreenshot("status_page_dms_down.png");
}

// Empty values read back as empty, so the form counts as filled and is submitted. The options
// GenerateFromTheForm waits for come from fields left unchanged here.
TEST_F(StatusPageTest, ARefusedRequestShowsTheErrorAndStartsNothing) {
    auto request = DemoRequest(dms_->Endpoint());
    request["name"] = "";
    request["ip"] = "";
    GenerateFromTheForm(request);
    // Both missing fields are reported in one answer, one to a line, with the name before the
    // address.
    EXPECT_EQ(Eval("document.getElementById('form-error').textContent"),
              "Key: 'PLCGeneral.Name' Error:Field validation for 'Name' failed on the 'required' tag\n"
              "Key: 'PLCGeneral.IP' Error:Field validation for 'IP' failed on the 'required' tag");
    EXPECT_EQ(Eval("document.getElementById('form-result').hidden"), true);
}

TEST_F(StatusPageTest, ShowsTheDisconnectAndReconnectsWhenTheServiceRestarts) {
    auto discovery = DiscoveryStandIn();
    auto service =
        std::make_unique<RunningService>("page-restart", std::vector<std::string>{}, discovery->Port());
    ASSERT_TRUE(discovery->WaitForRequests(2, 20s)) << "the service did not register";
    // The second start takes the port the first one bound, as a restarted service would.
    const uint16_t port = service->WaitServingPort(20s);
    ASSERT_NE(port, 0);
    const std::vector<std::string> args = {"-port", std::to_string(port)};
    // The only navigation in this test: the page has to find its way back by itself. TearDown
    // later reads this same document, so a failed connection attempt that ends as an unhandled
    // rejection fails the test.
    ASSERT_TRUE(browser_->Navigate("http://127.0.0.1:" + std::to_string(port) + "/"));
    WaitFor(
        "document.getElementById('connection').dataset.state === 'live' && "
        "document.getElementById('overview').textContent.includes('Idle')");

    service->Process().Interrupt();
    ASSERT_TRUE(service->Process().WaitExit(10s));
    // The old instance is destroyed before the next one is created under the same name.
    service.reset();
    // Waited for before the restart, since a service that came back quickly could hide the
    // disconnected state.
    WaitFor(
        "document.getElementById('connection').dataset.state === 'disconnected' && "
        "document.getElementById('connection').textContent.startsWith('Disconnected')");

    service = std::make_unique<RunningService>("page-restart", args, discovery->Port());
    // The count includes the first start: two requests from then and two more from the second.
    ASSERT_TRUE(discovery->WaitForRequests(4, 20s)) << "the service did not start again";
    WaitFor(
        "document.getElementById('connection').dataset.state === 'live' && "
        "document.getElementById('overview').textContent.includes('Idle')",
        30s);
}

}  // namespace
}  // namespace kodrun::e2e
