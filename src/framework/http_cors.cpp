/*
 * Decides whether a cross-origin request may go on and which CORS headers its answer needs. New
 * checks the configured patterns and builds the policy. Evaluate then returns the default decision
 * for requests without an Origin or from the service's own one, forbids origins that no pattern
 * matches, and tells a preflight from an ordinary request. IsUnpreflightedPagePost is a separate
 * test that needs no policy and looks only at the method and headers.
 */
#include "framework/http_cors.hpp"

#include <algorithm>

#include "common/text_case.hpp"

namespace kodrun::framework {

namespace {

constexpr const char* kAllowedMethods = "GET,POST,PUT,PATCH,DELETE,HEAD,OPTIONS";
constexpr const char* kAllowedHeaders = "Origin,Content-Length,Content-Type,Authorization";
constexpr const char* kMaxAgeSeconds = "43200";  // 12 hours

// '*' stands for any run of characters, so "https://*.example" matches every subdomain.
bool GlobMatches(std::string_view pattern, std::string_view text) {
    size_t p = 0, t = 0;
    // star remembers the last '*' seen and resume where the text after its run begins, which
    // allows a retry without recursion.
    size_t star = std::string_view::npos, resume = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = t;
        } else if (p < pattern.size() && pattern[p] == text[t]) {
            ++p;
            ++t;
        } else if (star != std::string_view::npos) {
            // On a mismatch the last '*' swallows one more character and matching restarts behind
            // it. For "a*c" against "abcc" the first 'c' matches too early, so the run grows from
            // "b" to "bc" and the second 'c' completes the match.
            p = star + 1;
            t = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

bool IsOwnOrigin(std::string_view origin, const HttpRequest& request) {
    const auto host = request.Headers.Get("Host");
    if (!host || host->empty()) return false;
    return origin == "http://" + *host || origin == "https://" + *host;
}

}  // namespace

CorsPolicy::CorsPolicy(std::vector<std::string> patterns)
    : patterns_(std::move(patterns)),
      any_origin_(std::find(patterns_.begin(), patterns_.end(), "*") != patterns_.end()) {}

Result<CorsPolicy> CorsPolicy::New(const std::vector<std::string>& allow_origins) {
    for (const auto& origin : allow_origins) {
        const bool has_scheme = origin.starts_with("http://") || origin.starts_with("https://");
        // A pattern without '*' is compared literally, and browsers send origins with their
        // scheme, so a bare "example.com" would match none of them.
        if (origin.find('*') == std::string::npos && !has_scheme) {
            return fail(ErrorKind::InvalidInput,
                        "allowed origin '{}' must contain '*' or begin with http:// or https://", origin);
        }
    }
    return CorsPolicy(allow_origins);
}

bool CorsPolicy::Allows(std::string_view origin) const {
    return std::any_of(patterns_.begin(), patterns_.end(),
                       [&](const std::string& pattern) { return GlobMatches(pattern, origin); });
}

CorsPolicy::Decision CorsPolicy::Evaluate(const HttpRequest& request) const {
    Decision decision;
    const auto origin = request.Headers.Get("Origin");
    if (!origin || IsOwnOrigin(*origin, request)) return decision;
    if (!Allows(*origin)) {
        decision.verdict = Verdict::Forbidden;
        return decision;
    }
    // Every site may call the service, so none may do so with the user's credentials: an echoed origin
    // with credentials would let any page act as the user.
    if (any_origin_) {
        decision.headers.Set("Access-Control-Allow-Origin", "*");
    } else {
        decision.headers.Set("Access-Control-Allow-Origin", *origin);
        decision.headers.Set("Access-Control-Allow-Credentials", "true");
    }
    // An OPTIONS request without Access-Control-Request-Method is treated as an ordinary request.
    const bool preflight =
        request.Method == "OPTIONS" && request.Headers.Has("Access-Control-Request-Method");
    if (!preflight) {
        decision.verdict = Verdict::Allowed;
        // The echoed origin differs between callers, so caches must keep the answers apart; with
        // "*" the header is the same for each.
        if (!any_origin_) decision.headers.Set("Vary", "Origin");
        return decision;
    }
    decision.verdict = Verdict::Preflight;
    decision.headers.Set("Access-Control-Allow-Methods", kAllowedMethods);
    decision.headers.Set("Access-Control-Allow-Headers", kAllowedHeaders);
    decision.headers.Set("Access-Control-Max-Age", kMaxAgeSeconds);
    decision.headers.Set(
        "Vary", any_origin_ ? "Access-Control-Request-Method, Access-Control-Request-Headers"
                            : "Origin, Access-Control-Request-Method, Access-Control-Request-Headers");
    return decision;
}

// Browsers send some cross-origin POSTs, such as form or plain text ones, without a preflight,
// whereas application/json requires one. A missing Content-Type reads as empty and so returns
// true.
bool IsUnpreflightedPagePost(const HttpRequest& request) {
    if (request.Method != "POST" || !request.Headers.Has("Origin")) return false;
    // The media type without its parameters ("application/json; charset=utf-8").
    const std::string type = request.Headers.Get("Content-Type").value_or("");
    // Without a ';' find gives npos and substr keeps the whole text. "Application/JSON ;
    // charset=utf-8" is cut to "Application/JSON " and trimmed, then equals the JSON type with
    // case ignored.
    std::string_view media = std::string_view(type).substr(0, type.find(';'));
    const auto is_blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!media.empty() && is_blank(media.back())) media.remove_suffix(1);
    while (!media.empty() && is_blank(media.front())) media.remove_prefix(1);
    return !EqualsIgnoringCase(media, "application/json");
}

}  // namespace kodrun::framework
