#pragma once
// Cross-origin handling at the router root: which origins may call the service, and the headers that tell
// the browser so.
#include <string>
#include <string_view>
#include <vector>

#include "common/result.hpp"
#include "framework/http_message.hpp"

namespace kodrun::framework {

class CorsPolicy {
  public:
    // Entries are origins ("https://panel.example"), patterns with "*" ("https://*.example") or "*" for
    // every origin. An entry that neither contains "*" nor begins with "http://" or "https://" is refused.
    // Named origins and patterns may send credentials; with "*" among the entries no origin may, and the
    // answers name no origin ("Access-Control-Allow-Origin: *").
    static Result<CorsPolicy> New(const std::vector<std::string>& allow_origins);

    enum class Verdict {
        NotCrossOrigin,  // no Origin header, or the service's own origin: nothing to add
        Allowed,         // answer normally, with the headers
        Preflight,       // answer 204 with the headers at once
        Forbidden,       // answer 403 at once
    };
    struct Decision {
        Verdict verdict = Verdict::NotCrossOrigin;
        HttpHeaders headers;
    };
    Decision Evaluate(const HttpRequest& request) const;

    bool Allows(std::string_view origin) const;

  private:
    explicit CorsPolicy(std::vector<std::string> patterns);

    std::vector<std::string> patterns_;
    bool any_origin_ = false;
};

// A POST from a web page (it carries an Origin header) whose body is not declared JSON: a browser sends
// such a request from any site without asking the server first, so it must not reach a handler.
bool IsUnpreflightedPagePost(const HttpRequest& request);

}  // namespace kodrun::framework
