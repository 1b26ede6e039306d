#pragma once
// The connection to a DMS project: the project folder it names and the one HTTP exchange per request.
#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/http_client.hpp"
#include "common/progress.hpp"
#include "common/result.hpp"
#include "dms/dms_messages.hpp"

namespace kodrun::dms {

// No bound on the whole exchange, since a whole plant is read in one request: a DMS that hangs or
// trickles is ended by the HTTP client's connect and stall limits instead.
inline constexpr std::chrono::milliseconds kDefaultDmsTimeLimit = kNoTimeLimit;

struct Project {
    // The caller's name put into requests.
    std::string Whois;
    // The DMS path of the point whose value is the project folder.
    std::string ProjectPath;
    std::string HTTPEndpoint;
    // Filled by GetProject.
    std::string ProjectDir;
    // Bounds each exchange; kNoTimeLimit of common/http_client.hpp waits without end.
    std::chrono::milliseconds TimeLimit = kDefaultDmsTimeLimit;
    // Notes answers that could not be decoded, at debug level; none when null.
    Progress* Reporter = nullptr;
    // When set and true, a running exchange is abandoned (the service is shutting down).
    const std::atomic<bool>* Cancel = nullptr;

    // Reads the project folder; an answer without results leaves ProjectDir empty, a value that is not
    // text fails, and so does an answer that is not a readable DMS answer.
    Result<void> GetProject();
    Result<void> Run();
    // One POST of the encoded request. An HTTP status outside 2xx fails with the status. A body that
    // cannot be decoded gives a response holding whatever could be read and why the rest was not (its
    // Undecoded), noted at debug level.
    Result<Response> Send(const Request& request) const;
    // The same for a body encoded already; the answer is read into `into`, whose lists may have room
    // reserved for the results expected.
    Result<Response> SendBody(const std::string& body, Response into = {}) const;
    // The POST alone: the answer body as it came, for a caller that reads it in its own way first.
    Result<std::string> SendText(const std::string& body) const;
    Result<std::string> SendText(const std::vector<std::string>& body_parts) const;
    // The POST of a body in parts, each freed once sent, with the answer body handed to `receive` as it
    // arrives; an HTTP status outside 2xx fails as for SendText, its body unread.
    Result<void> SendStreamed(std::vector<std::string> body_parts,
                              const std::function<void(std::string_view)>& receive) const;
    // The answer as SendBody reads it.
    Response DecodeAnswer(std::string_view text, Response into = {}) const;
};

}  // namespace kodrun::dms
