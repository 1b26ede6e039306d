#include "framework/http_cors.hpp"

#include <algorithm>

namespace kodrun::framework {

namespace {

constexpr const char* kAllowedMethods = "GET,POST,PUT,PATCH,DELETE,HEAD,OPTIONS";
constexpr const char* kAllowedHeaders = "Origin,Content-Length,Content-Type,Authorization";
constexpr const char* kMaxAgeSeconds = "43200";  // 12 hours

// '*' stands for any run of characters, so "https://*.example" matches every subdomain.
bool GlobMatches(std::string_view pattern, std::string_view text) {
    size_t p = 0, t = 0;
    size_t star = std::string_view::npos, resume = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = t;
        } else if (p < pattern.size() && pattern[p] == text[t]) {
            ++p;
            ++t;
        } else if (star != std::string_view::npos) {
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

Result<CorsPolicy> CorsPolicy::New(const std::vector<std::string>& allow_origins) {
    for (const auto& origin : allow_origins) {
        const bool has_scheme = origin.starts_with("http://") || origin.starts_with("https://");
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
    // Credentials are allowed, and browsers refuse "*" together with credentials: echo the origin.
    decision.headers.Set("Access-Control-Allow-Origin", *origin);
    decision.headers.Set("Access-Control-Allow-Credentials", "true");
    const bool preflight =
        request.Method == "OPTIONS" && request.Headers.Has("Access-Control-Request-Method");
    if (!preflight) {
        decision.verdict = Verdict::Allowed;
        decision.headers.Set("Vary", "Origin");
        return decision;
    }
    decision.verdict = Verdict::Preflight;
    decision.headers.Set("Access-Control-Allow-Methods", kAllowedMethods);
    decision.headers.Set("Access-Control-Allow-Headers", kAllowedHeaders);
    decision.headers.Set("Access-Control-Max-Age", kMaxAgeSeconds);
    decision.headers.Set("Vary", "Origin, Access-Control-Request-Method, Access-Control-Request-Headers");
    return decision;
}

}  // namespace kodrun::framework
