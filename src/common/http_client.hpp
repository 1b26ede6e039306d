#pragma once
// A small blocking HTTP client for the services this one talks to (DMS, discovery).
// TLS peers are always verified against the system's trusted certificates; redirects are not followed.
#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/result.hpp"

namespace kodrun {

struct HttpResponse {
    long Status = 0;
    std::string Body;
};

// Request headers in the order they are sent. Only these are added: no default content type.
using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

// No time limit at all: the exchange waits as long as the peer takes.
inline constexpr std::chrono::milliseconds kNoTimeLimit{0};

// How long an exchange may take. A peer that accepts and then goes silent, or trickles, is ended by the
// stall limit long before a whole-exchange bound generous enough for a large answer would end it.
struct HttpLimits {
    HttpLimits() = default;
    // The whole exchange bounded as given (kNoTimeLimit: unbounded); connect and stall limits as default.
    template <typename Rep, typename Period>
    HttpLimits(std::chrono::duration<Rep, Period> whole)
        : Whole(std::chrono::duration_cast<std::chrono::milliseconds>(whole)) {}

    std::chrono::milliseconds Whole = kNoTimeLimit;
    std::chrono::milliseconds Connect = std::chrono::seconds(10);
    // Ended when less than one byte a second moved, either way, over this time (whole seconds).
    std::chrono::seconds Stall = std::chrono::seconds(30);
};

// The URL without its user information ("user:secret@"), for messages and logs.
std::string UrlForMessages(std::string_view url);

// Initialises the transport library once per process. Every request calls it; start-up may call it
// early, before other threads exist.
void InitHttpClient();

// One exchange within `limits`. When `cancel` is given and becomes true, the exchange is abandoned within
// about a second. Any answer, whatever its status, is a
// success; only a transport failure is an error, with the transport's own text.
Result<HttpResponse> HttpPost(const std::string& url, const std::string& body, const HttpHeaders& headers,
                              const HttpLimits& limits, const std::atomic<bool>* cancel = nullptr);
// The same with the body given in parts, sent in their order: a body of tens of megabytes is never
// joined into one.
Result<HttpResponse> HttpPost(const std::string& url, const std::vector<std::string>& body_parts,
                              const HttpHeaders& headers, const HttpLimits& limits,
                              const std::atomic<bool>* cancel = nullptr);
// Receives an answer body part by part as it arrives, with the answer's status; false abandons the
// exchange.
using BodySink = std::function<bool(long status, std::string_view part)>;
// The same with the answer given to `sink` as it arrives instead of being held (the response's Body stays
// empty), and each body part freed once sent.
Result<HttpResponse> HttpPost(const std::string& url, std::vector<std::string>&& body_parts,
                              const HttpHeaders& headers, const HttpLimits& limits,
                              const std::atomic<bool>* cancel, const BodySink& sink);
Result<HttpResponse> HttpGet(const std::string& url, const HttpHeaders& headers, const HttpLimits& limits,
                             const std::atomic<bool>* cancel = nullptr);

}  // namespace kodrun
