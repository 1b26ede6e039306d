// The Request/Response operations; the records are written and read by their field tables.
#include "common/json_depth.hpp"
#include "common/json_direct.hpp"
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

// The direct codec handles what the exchanges carry; whatever it leaves is read or refused by the tree
// codec, so both paths give the same record and the same error.
template <typename T>
Result<std::string> EncodeRecord(const T& record) {
    if (auto text = json_fields::direct::Encode(record)) return std::move(*text);
    return json_fields::EncodeDocument(record);
}

// The record is reset by the caller.
template <typename T>
Result<void> DecodeRecord(std::string_view text, T& record) {
    if (json_fields::direct::Decode(text, record)) return {};
    return json_fields::DecodeDocument(text, record);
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
    return EncodeRecord(static_cast<const ReqDms&>(*this));
}

Result<void> Request::Decode(std::string_view text) {
    static_cast<ReqDms&>(*this) = ReqDms{};
    if (auto shallow = CheckJsonNesting(text, "dms request"); !shallow) return shallow;
    return DecodeRecord(text, static_cast<ReqDms&>(*this));
}

Result<std::string> Response::Encode() const {
    return EncodeRecord(static_cast<const ResDms&>(*this));
}

Result<void> Response::Decode(std::string_view text) {
    // Room made for the results is kept: a list of 300,000 results grown by doubling needs three times
    // its size at the last step.
    std::vector<ResGet> get = std::move(Get);
    std::vector<ResSet> set = std::move(Set);
    get.clear();
    set.clear();
    static_cast<ResDms&>(*this) = ResDms{};
    Get = std::move(get);
    Set = std::move(set);
    Undecoded.reset();
    auto decoded = CheckJsonNesting(text, "dms answer", ErrorKind::Remote);
    if (decoded) decoded = DecodeRecord(text, static_cast<ResDms&>(*this));
    if (!decoded) Undecoded = decoded.error().text;
    return decoded;
}

SetListEncoder::SetListEncoder(const Request& envelope) {
    // The envelope is encoded around one marker entry, whose place the list takes.
    ReqDms head = envelope;
    head.Set.assign(1, ReqSet{});
    head.Set.front().Path = "\x01";
    auto encoded = EncodeRecord(head);
    if (!encoded) {
        failed_ = fail(encoded.error());
        return;
    }
    constexpr std::string_view kSetKey = "\"set\":[";
    constexpr std::string_view kMarker = "\"set\":[{\"path\":\"\\u0001\",\"value\":null}]";
    const size_t at = encoded->find(kMarker);
    if (at == std::string::npos) {
        failed_ = fail("cannot place the set list in the request");
        return;
    }
    body_ = encoded->substr(0, at + kSetKey.size());
    tail_ = encoded->substr(at + kMarker.size() - 1);
}

void SetListEncoder::Add(const ReqSet& set) {
    if (!failed_) return;
    if (count_++ > 0) body_ += ',';
    if (json_fields::direct::Put(body_, set)) return;
    // Worded by the tree codec, as the whole body's encoding would have failed on this entry first.
    auto encoded = json_fields::EncodeDocument(set);
    if (encoded)
        failed_ = fail("cannot encode a set entry as JSON");
    else
        failed_ = fail(encoded.error());
}

Result<std::string> SetListEncoder::Finish() {
    if (!failed_) return fail(failed_.error());
    if (count_ == 0) {
        // An empty list is left out, as by Request::Encode.
        body_.resize(body_.size() - std::string_view("\"set\":[").size());
        std::string_view rest = std::string_view(tail_).substr(1);
        if (body_.back() == ',')
            body_.pop_back();
        else if (rest.front() == ',')
            rest.remove_prefix(1);
        body_ += rest;
        return std::move(body_);
    }
    body_ += tail_;
    return std::move(body_);
}

}  // namespace kodrun::dms
