#include "framework/discovery_client.hpp"

#include <exception>
#include <utility>

#include <nlohmann/json.hpp>

#include "common/http_client.hpp"
#include "common/json_depth.hpp"
#include "common/text_form.hpp"

namespace kodrun::framework {
namespace {

bool IsSuccess(long status) {
    return status >= 200 && status <= 299;
}

Result<nlohmann::json> ParseJson(const std::string& text) {
    if (auto shallow = CheckJsonNesting(text, "discovery answer", ErrorKind::Remote); !shallow)
        return fail(shallow.error());
    try {
        return nlohmann::json::parse(text);
    } catch (const std::exception& e) {
        return fail(ErrorKind::Remote, "{}", e.what());
    }
}

// The text of an "error" member: a text as it is, a number or boolean in its default form, anything else as
// compact JSON.
std::string ErrorValueText(const nlohmann::json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_boolean()) return FormatValue(value.get<bool>());
    if (value.is_number()) return FormatValue(value.get<double>());
    return value.dump();
}

Result<DiscoveryResponse> DecodeLoginAnswer(const std::string& body) {
    auto parsed = ParseJson(body);
    if (!parsed) return fail(parsed.error());
    DiscoveryResponse answer;
    if (parsed->is_null()) return answer;
    if (!parsed->is_object()) return fail(ErrorKind::Remote, "login answer is not a JSON object");
    for (auto [key, target] : {std::pair{"token", &answer.Token}, std::pair{"error", &answer.Error}}) {
        auto found = parsed->find(key);
        if (found == parsed->end() || found->is_null()) continue;
        if (!found->is_string())
            return fail(ErrorKind::Remote, "login answer member '{}' is not a text", key);
        *target = found->get<std::string>();
    }
    return answer;
}

}  // namespace

std::string EncodeDiscoveryBucket(const DiscoveryBucket& bucket) {
    nlohmann::ordered_json json;
    json["slug"] = bucket.Slug;
    json["url"] = bucket.URL;
    json["modifier"] =
        bucket.Modifier ? nlohmann::ordered_json(*bucket.Modifier) : nlohmann::ordered_json(nullptr);
    json["authenticator"] = bucket.Authenticator;
    json["public"] = nlohmann::ordered_json::array();
    for (const auto& entry : bucket.Public) json["public"].push_back(entry);
    json["type"] = bucket.Type;
    return json.dump();
}

DiscoveryClient::DiscoveryClient(Discovery access, const std::atomic<bool>* cancel)
    : access_(std::move(access)), cancel_(cancel) {}

Result<void> DiscoveryClient::Login() {
    nlohmann::json account = {
        {"password", access_.Password}, {"provider", 0}, {"username", access_.Username}};
    auto answer = HttpPost(access_.Endpoint + "/login", account.dump(), {}, kDiscoveryTimeLimit, cancel_);
    if (!answer) return fail(answer.error());
    if (!IsSuccess(answer->Status))
        return fail(ErrorKind::Remote, "authentication error with status {}", answer->Status);
    auto decoded = DecodeLoginAnswer(answer->Body);
    if (!decoded) return fail(decoded.error());
    last_login_ = std::move(*decoded);
    if (!last_login_.Error.empty()) return fail(ErrorKind::Remote, "{}", last_login_.Error);
    token_ = last_login_.Token;
    return {};
}

Result<void> DiscoveryClient::RegisterService(const DiscoveryBucket& bucket,
                                              const std::function<bool()>& wait_before_retry) {
    const std::string body = EncodeDiscoveryBucket(bucket);
    HttpResponse answer;
    while (true) {
        if (Login()) {
            auto posted = HttpPost(access_.Endpoint + "/discovery", body, {{"Authorization", token_}},
                                   kDiscoveryTimeLimit, cancel_);
            if (posted) {
                answer = std::move(*posted);
                break;
            }
        }
        if (!wait_before_retry()) return fail(ErrorKind::Internal, "discovery registration stopped");
    }
    auto parsed = ParseJson(answer.Body);
    if (!parsed) return fail(parsed.error());
    if (!parsed->is_object() && !parsed->is_null())
        return fail(ErrorKind::Remote, "registration answer is not a JSON object");
    if (parsed->is_object()) {
        auto error = parsed->find("error");
        if (error != parsed->end() && !error->is_null())
            return fail(ErrorKind::Remote, "{}", ErrorValueText(*error));
    }
    if (!IsSuccess(answer.Status))
        return fail(ErrorKind::Remote, "service registry error with status {}", answer.Status);
    return {};
}

}  // namespace kodrun::framework
