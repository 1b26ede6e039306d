#include "common/http_client.hpp"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <string_view>

#include <curl/curl.h>

#include "common/huge_pages.hpp"

namespace kodrun {
namespace {

struct CurlEasyDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct CurlListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using CurlEasy = std::unique_ptr<CURL, CurlEasyDeleter>;
using CurlList = std::unique_ptr<curl_slist, CurlListDeleter>;

// The answer body being received. Room for the length the peer announced is made once, up to a bound,
// so that a DMS answer of tens of megabytes is not copied at every doubling.
struct BodyReceiver {
    // 256 MiB. It limits only the reservation made on the peer's word; a longer body still arrives
    // and grows the string as usual.
    static constexpr curl_off_t kMaxReserved = curl_off_t{256} << 20;

    CURL* handle = nullptr;
    std::string* body = nullptr;
    bool sized = false;
    // When set, the body goes here instead.
    const BodySink* sink = nullptr;
};

size_t AppendBody(char* data, size_t size, size_t count, void* target) {
    auto& receiver = *static_cast<BodyReceiver*>(target);
    if (receiver.sink) {
        long status = 0;
        curl_easy_getinfo(receiver.handle, CURLINFO_RESPONSE_CODE, &status);
        return (*receiver.sink)(status, std::string_view(data, size * count)) ? size * count : 0;
    }
    if (!receiver.sized) {
        receiver.sized = true;
        curl_off_t length = -1;
        if (curl_easy_getinfo(receiver.handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK &&
            length > 0) {
            receiver.body->reserve(static_cast<size_t>(std::min(length, BodyReceiver::kMaxReserved)));
            PreferHugePages(receiver.body->data(), receiver.body->capacity());
        }
    }
    receiver.body->append(data, size * count);
    return size * count;
}

// A non-zero return makes curl_easy_perform end with CURLE_ABORTED_BY_CALLBACK, which Exchange
// reports as a cancelled request.
int CheckCancel(void* cancel, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<const std::atomic<bool>*>(cancel)->load() ? 1 : 0;
}

// User information in a URL ("user:secret@host") never reaches an error text.

bool HasLineBreak(std::string_view text) {
    return text.find_first_of("\r\n") != std::string_view::npos;
}

// A request body given in parts, sent one after the other.
struct BodySender {
    const std::vector<std::string>* parts = nullptr;
    size_t part = 0;
    size_t offset = 0;
    // The same parts when they are the sender's own: each is freed once sent.
    std::vector<std::string>* owned = nullptr;
};

size_t SendBody(char* buffer, size_t size, size_t count, void* source) {
    auto& sender = *static_cast<BodySender*>(source);
    const size_t room = size * count;
    size_t given = 0;
    while (given < room && sender.part < sender.parts->size()) {
        const std::string& part = (*sender.parts)[sender.part];
        const size_t n = std::min(room - given, part.size() - sender.offset);
        std::memcpy(buffer + given, part.data() + sender.offset, n);
        given += n;
        sender.offset += n;
        if (sender.offset == part.size()) {
            if (sender.owned) std::string().swap((*sender.owned)[sender.part]);
            ++sender.part;
            sender.offset = 0;
        }
    }
    return given;
}

Result<CurlList> BuildHeaderList(const HttpHeaders& headers, bool has_body) {
    curl_slist* list = nullptr;
    auto append = [&list](const std::string& line) {
        curl_slist* grown = curl_slist_append(list, line.c_str());
        if (grown) list = grown;
        return grown != nullptr;
    };
    bool content_type_given = false;
    bool ok = true;
    for (const auto& [name, value] : headers) {
        if (name.empty() || HasLineBreak(name) || HasLineBreak(value) ||
            name.find(':') != std::string::npos) {
            curl_slist_free_all(list);
            return fail(ErrorKind::InvalidInput, "invalid http header '{}'", name);
        }
        if (curl_strequal(name.c_str(), "Content-Type")) content_type_given = true;
        // "Name;" is how the transport sends a header with an empty value.
        ok = ok && append(value.empty() ? name + ";" : name + ": " + value);
    }
    // Only the caller's headers: drop the transport's default form content type and the 100-continue wait.
    if (has_body && !content_type_given) ok = ok && append("Content-Type:");
    ok = ok && append("Expect:");
    if (!ok) {
        curl_slist_free_all(list);
        return fail(ErrorKind::Internal, "out of memory building http headers");
    }
    return CurlList(list);
}

// `body` is the whole body, or `parts` the body in parts; neither for a request without one.
// `sink`, when given, receives the answer body; `owned_parts`, the body parts, are freed as sent.
struct BodyHandling {
    const BodySink* sink = nullptr;
    std::vector<std::string>* owned_parts = nullptr;
};

Result<HttpResponse> Exchange(const char* method, const std::string& url, const std::string* body,
                              const std::vector<std::string>* parts, const HttpHeaders& headers,
                              const HttpLimits& limits, const std::atomic<bool>* cancel,
                              BodyHandling handling = {}) {
    InitHttpClient();
    auto failure = [&](std::string_view reason, ErrorKind kind = ErrorKind::Internal) {
        return fail(kind, "{} \"{}\": {}", method, UrlForMessages(url), reason);
    };
    CurlEasy handle(curl_easy_init());
    if (!handle) return failure("cannot create an http transfer");
    auto header_list = BuildHeaderList(headers, body != nullptr || parts != nullptr);
    if (!header_list) return failure(header_list.error().text, header_list.error().kind);

    HttpResponse response;
    char error_text[CURL_ERROR_SIZE] = {0};
    CURL* h = handle.get();
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    // Nothing is taken from the environment, proxy variables included.
    curl_easy_setopt(h, CURLOPT_PROXY, "");
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(limits.Whole.count()));
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.Connect.count()));
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, static_cast<long>(limits.Stall.count()));
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error_text);
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, header_list->get());
    BodyReceiver receiver{h, &response.Body, false, handling.sink};
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, AppendBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &receiver);
    // Larger transfer buffers: a whole plant's reads go in one request and come back in one answer.
    curl_easy_setopt(h, CURLOPT_BUFFERSIZE, 512L * 1024L);
    curl_easy_setopt(h, CURLOPT_UPLOAD_BUFFERSIZE, 512L * 1024L);
    BodySender sender{parts, 0, 0, handling.owned_parts};
    if (body) {
        curl_easy_setopt(h, CURLOPT_POST, 1L);
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, body->data());
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
    } else if (parts) {
        size_t total = 0;
        for (const std::string& part : *parts) total += part.size();
        curl_easy_setopt(h, CURLOPT_POST, 1L);
        curl_easy_setopt(h, CURLOPT_READFUNCTION, SendBody);
        curl_easy_setopt(h, CURLOPT_READDATA, &sender);
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(total));
    } else {
        curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    }
    if (cancel) {
        curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, CheckCancel);
        curl_easy_setopt(h, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(cancel));
    }

    CURLcode code = curl_easy_perform(h);
    if (code == CURLE_ABORTED_BY_CALLBACK) return failure("request cancelled");
    if (code != CURLE_OK) {
        const ErrorKind kind = code == CURLE_OPERATION_TIMEDOUT ? ErrorKind::Timeout : ErrorKind::Remote;
        return failure(error_text[0] ? error_text : curl_easy_strerror(code), kind);
    }
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &response.Status);
    return response;
}

}  // namespace

std::string UrlForMessages(std::string_view url) {
    size_t scheme_end = url.find("://");
    size_t authority_begin = scheme_end == std::string_view::npos ? 0 : scheme_end + 3;
    size_t authority_end = url.find_first_of("/?#", authority_begin);
    std::string_view authority = url.substr(authority_begin, authority_end == std::string_view::npos
                                                                 ? std::string_view::npos
                                                                 : authority_end - authority_begin);
    size_t at = authority.rfind('@');
    if (at == std::string_view::npos) return std::string(url);
    return std::string(url.substr(0, authority_begin)) + std::string(url.substr(authority_begin + at + 1));
}

void InitHttpClient() {
    static std::once_flag once;
    // Threads arriving together wait here until the first has finished, so none creates a handle
    // before the library is ready.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

Result<HttpResponse> HttpPost(const std::string& url, const std::string& body, const HttpHeaders& headers,
                              const HttpLimits& limits, const std::atomic<bool>* cancel) {
    return Exchange("Post", url, &body, nullptr, headers, limits, cancel);
}

Result<HttpResponse> HttpPost(const std::string& url, const std::vector<std::string>& body_parts,
                              const HttpHeaders& headers, const HttpLimits& limits,
                              const std::atomic<bool>* cancel) {
    return Exchange("Post", url, nullptr, &body_parts, headers, limits, cancel);
}

Result<HttpResponse> HttpPost(const std::string& url, std::vector<std::string>&& body_parts,
                              const HttpHeaders& headers, const HttpLimits& limits,
                              const std::atomic<bool>* cancel, const BodySink& sink) {
    std::vector<std::string> parts = std::move(body_parts);
    return Exchange("Post", url, nullptr, &parts, headers, limits, cancel, {&sink, &parts});
}

Result<HttpResponse> HttpGet(const std::string& url, const HttpHeaders& headers, const HttpLimits& limits,
                             const std::atomic<bool>* cancel) {
    return Exchange("Get", url, nullptr, nullptr, headers, limits, cancel);
}

}  // namespace kodrun
