#include "dms/dms_project.hpp"

#include <utility>

#include <fmt/format.h>

#include "common/http_client.hpp"

namespace kodrun::dms {

Result<void> Project::GetProject() {
    Request request;
    request.SetUser(Whois, Whois);
    ReqGet get;
    get.Path = ProjectPath;
    request.AddGet({std::move(get)});
    auto response = Send(request);
    if (!response) return fail(response.error());
    if (response->Get.empty()) return {};
    const Any& value = response->Get.front().Value;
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
    auto answer = HttpPost(HTTPEndpoint, body, {{"Content-Type", "application/json"}}, TimeLimit, Cancel);
    if (!answer) return fail(answer.error());
    Response response = std::move(into);
    if (auto decoded = response.Decode(answer->Body); !decoded && Reporter) {
        Reporter->LogDebug(
            fmt::format("dms answer (http status {}) not decoded: {}", answer->Status, decoded.error().text));
    }
    return response;
}

}  // namespace kodrun::dms
