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

// The URL without its user information ("user:secret@"), for messages and logs.
std::string UrlForMessages(std::string_view url);

// Initialises the transport library once per process. Every request calls it; start-up may call it
// early, before other threads exist.
void InitHttpClient();

// One exchange. `limit` bounds the whole exchange (kNoTimeLimit: unbounded). When `cancel` is given and
// becomes true, the exchange is abandoned within about a second. Any answer, whatever its status, is a
// success; only a transport failure is an error, with the transport's own text.
Result<HttpResponse> HttpPost(const std::string& url, const std::string& body, const HttpHeaders& headers,
                              std::chrono::milliseconds limit, const std::atomic<bool>* cancel = nullptr);
// The same with the body given in parts, sent in their order: a body of tens of megabytes is never
// joined into one.
Result<HttpResponse> HttpPost(const std::string& url, const std::vector<std::string>& body_parts,
                              const HttpHeaders& headers, std::chrono::milliseconds limit,
                              const std::atomic<bool>* cancel = nullptr);
// Receives an answer body part by part as it arrives, with the answer's status; false abandons the
// exchange.
using BodySink = std::function<bool(long status, std::string_view part)>;
// The same with the answer given to `sink` as it arrives instead of being held (the response's Body stays
// empty), and each body part freed once sent.
Result<HttpResponse> HttpPost(const std::string& url, std::vector<std::string>&& body_parts,
                              const HttpHeaders& headers, std::chrono::milliseconds limit,
                              const std::atomic<bool>* cancel, const BodySink& sink);
Result<HttpResponse> HttpGet(const std::string& url, const HttpHeaders& headers,
                             std::chrono::milliseconds limit, const std::atomic<bool>* cancel = nullptr);

}  // namespace kodrun
