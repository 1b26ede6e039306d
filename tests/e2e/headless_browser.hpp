#pragma once
// A headless browser driven over its DevTools protocol: loads pages, runs script in them and waits for
// what they show. Every wait is bounded.
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "child_process.hpp"
#include "common/result.hpp"
#include "running_service.hpp"

namespace kodrun::test_support {
class WsTestClient;
}

namespace kodrun::e2e {

// The browser program: KODRUNX_CHROMIUM when set, else chromium on PATH; empty when there is none.
std::filesystem::path FindChromium();

class HeadlessBrowser {
  public:
    // Starts the browser with a fresh profile and attaches to its page.
    static Result<std::unique_ptr<HeadlessBrowser>> Start(const std::filesystem::path& program);
    ~HeadlessBrowser();

    // Script run in every document loaded from now on, before the document's own.
    Result<void> AddScriptOnNewDocument(const std::string& source);
    // Loads the address and waits until the document has loaded.
    Result<void> Navigate(const std::string& url, std::chrono::milliseconds limit = std::chrono::seconds(30));
    // The value of a script expression in the page; a promise is awaited. A thrown exception is an error.
    Result<nlohmann::json> Evaluate(const std::string& expression,
                                    std::chrono::milliseconds limit = std::chrono::seconds(10));
    // Checks the expression in the page until it is true; an error when the limit passed first.
    Result<void> WaitFor(const std::string& condition, std::chrono::milliseconds limit);
    // The page as it is drawn now, as PNG bytes.
    Result<std::string> Screenshot();

    HeadlessBrowser(TempDir profile, std::unique_ptr<ServiceProcess> process,
                    std::unique_ptr<test_support::WsTestClient> devtools);

  private:
    Result<nlohmann::json> Call(const std::string& method, const nlohmann::json& params,
                                std::chrono::milliseconds limit);

    TempDir profile_;
    std::unique_ptr<ServiceProcess> process_;
    std::unique_ptr<test_support::WsTestClient> devtools_;
    int next_id_ = 1;
};

}  // namespace kodrun::e2e
