// The Request/Response operations; the records are written and read by their field tables.
#include "common/json_depth.hpp"
#include "common/json_fields.hpp"
#include "dms/dms_messages.hpp"

namespace kodrun::dms {

namespace {

template <typename T>
void Append(std::vector<T>& list, std::vector<T> more) {
    if (list.empty()) {
        list = std::move(more);
        return;
    }
    list.insert(list.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
}

}  // namespace

void Request::AddGet(std::vector<ReqGet> requests) {
    Append(Get, std::move(requests));
}
void Request::AddSet(std::vector<ReqSet> requests) {
    Append(Set, std::move(requests));
}
void Request::AddSubscribe(std::vector<ReqSubscribe> requests) {
    Append(Subscribe, std::move(requests));
}
void Request::AddUnsubscribe(std::vector<ReqUnsubscribe> requests) {
    Append(Unsubscribe, std::move(requests));
}
void Request::AddRename(std::vector<ReqRename> requests) {
    Append(Rename, std::move(requests));
}
void Request::AddDelete(std::vector<ReqDelete> requests) {
    Append(Delete, std::move(requests));
}
void Request::AddCopy(std::vector<ReqCopy> requests) {
    Append(Copy, std::move(requests));
}

void Request::AddVersion() {
    Version.emplace_back("");
}

void Request::SetUser(const std::string& whois, const std::string& user) {
    Whois = whois;
    User = user;
}

void Request::SetTagToken(const std::string& token) {
    Tag = EnvelopeTag{};
    Tag->Token = token;
}

Result<std::string> Request::Encode() const {
    return json_fields::EncodeDocument(static_cast<const ReqDms&>(*this));
}

Result<void> Request::Decode(std::string_view text) {
    static_cast<ReqDms&>(*this) = {};
    if (auto shallow = CheckJsonNesting(text, "dms request"); !shallow) return shallow;
    return json_fields::DecodeDocument(text, static_cast<ReqDms&>(*this));
}

Result<std::string> Response::Encode() const {
    return json_fields::EncodeDocument(static_cast<const ResDms&>(*this));
}

Result<void> Response::Decode(std::string_view text) {
    static_cast<ResDms&>(*this) = {};
    if (auto shallow = CheckJsonNesting(text, "dms answer", ErrorKind::Remote); !shallow) return shallow;
    return json_fields::DecodeDocument(text, static_cast<ResDms&>(*this));
}

}  // namespace kodrun::dms
