/*
 * Sends requests to the DMS as JSON over HTTP POST and turns the answers into responses. Transport
 * failures are reported first, then a status outside 2xx, and only then is a body decoded.
 * GetProject treats an undecodable answer as an error, while Send and SendBody return whatever
 * could be read. Only GetProject changes the project, by setting ProjectDir; the other calls just
 * read its endpoint, time limit and cancel flag.
 */
#include "dms/dms_project.hpp"

#include <utility>

#include <fmt/format.h>

#include "common/http_client.hpp"

namespace kodrun::dms {
namespace {

const HttpHeaders kJsonBody = {{"Content-Type", "application/json"}};

bool IsSuccess(long status) {
    return status >= 200 && status <= 299;
}

// A status outside 2xx is a failure of the DMS, not an empty answer.
Result<void> CheckStatus(const Project& project, long status) {
    if (IsSuccess(status)) return {};
    return fail(ErrorKind::Remote, "dms at {} answered with http status {}",
                UrlForMessages(project.HTTPEndpoint), status);
}

// The answer body of one POST.
template <typename Body>
Result<std::string> Exchange(const Project& project, const Body& body) {
    auto answer = HttpPost(project.HTTPEndpoint, body, kJsonBody, project.TimeLimit, project.Cancel);
    if (!answer) return fail(answer.error());
    if (auto status = CheckStatus(project, answer->Status); !status) return fail(status.error());
    // A member of a local is not moved on return by itself; without the move the whole body would
    // be copied.
    return std::move(answer->Body);
}

}  // namespace

Result<void> Project::GetProject() {
    Request request;
    request.SetUser(Whois, Whois);
    ReqGet get;
    get.Path = ProjectPath;
    request.AddGet({std::move(get)});
    auto encoded = request.Encode();
    if (!encoded) return fail(encoded.error());
    auto body = Exchange(*this, *encoded);
    if (!body) return fail(body.error());
    // The first exchange: an endpoint that is no DMS is told now, not as empty reads later.
    Response response;
    if (auto decoded = response.Decode(*body); !decoded) {
        return fail(ErrorKind::Remote, "project read: {} gave no dms answer: {}",
                    UrlForMessages(HTTPEndpoint), decoded.error().text);
    }
    // Leaves before front() is called on an empty list, and ProjectDir keeps the value it had.
    if (response.Get.empty()) return {};
    const Any& value = response.Get.front().Value;
    if (!value.is_string()) return fail(ErrorKind::Remote, "wrong type in response value");
    ProjectDir = value.get<std::string>();
    return {};
}

Result<void> Project::Run() {
    return GetProject();
}

Result<Response> Project::Send(const Request& request) const {
    auto body = request.Encode();
    if (!body) return fail(body.error());
    return SendBody(*body);
}

Result<Response> Project::SendBody(const std::string& body, Response into) const {
    auto answer = Exchange(*this, body);
    if (!answer) return fail(answer.error());
    return DecodeAnswer(*answer, std::move(into));
}

Result<std::string> Project::SendText(const std::string& body) const {
    return Exchange(*this, body);
}

Result<std::string> Project::SendText(const std::vector<std::string>& body_parts) const {
    return Exchange(*this, body_parts);
}

Result<void> Project::SendStreamed(std::vector<std::string> body_parts,
                                   const std::function<void(std::string_view)>& receive) const {
    const BodySink sink = [&receive](long status, std::string_view part) {
        // The body of a failed status is withheld, so that an error page is not taken for answer
        // data.
        if (IsSuccess(status)) receive(part);
        return true;
    };
    // The parts are moved away here and must not be read afterwards.
    auto answer = HttpPost(HTTPEndpoint, std::move(body_parts), kJsonBody, TimeLimit, Cancel, sink);
    if (!answer) return fail(answer.error());
    // Parts may already have reached the receiver when an exchange fails, so the caller can rely
    // on them only after success is returned.
    return CheckStatus(*this, answer->Status);
}

Response Project::DecodeAnswer(std::string_view text, Response into) const {
    Response response = std::move(into);
    // Decode stands first in the condition so that it runs without a Reporter too; only the note
    // depends on one.
    if (auto decoded = response.Decode(text); !decoded && Reporter) {
        Reporter->LogDebug(fmt::format("dms answer not decoded: {}", decoded.error().text));
    }
    return response;
}

}  // namespace kodrun::dms
