// The Request/Response operations; the records are written and read by their field tables.
#include <fmt/format.h>

#include "common/huge_pages.hpp"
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

// The record is reset by the caller. The tree codec reads only texts shallow enough for it.
template <typename T>
Result<void> DecodeRecord(std::string_view text, T& record, std::string_view what, ErrorKind kind) {
    if (json_fields::direct::Decode(text, record)) return {};
    // The direct read may have filled some fields before it gave up, and the tree read must start
    // from an empty record.
    record = T{};
    if (auto shallow = CheckJsonNesting(text, what, kind); !shallow) return shallow;
    return json_fields::DecodeDocument(text, record);
}

}  // namespace

// The Add methods lengthen their list and keep the order of the calls; a caller that passes its
// list with std::move need not copy it.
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
    // A new tag first, so nothing set on an earlier one is carried along.
    Tag = EnvelopeTag{};
    Tag->Token = token;
}

Result<std::string> Request::Encode() const {
    return EncodeRecord(static_cast<const ReqDms&>(*this));
}

Result<void> Request::Decode(std::string_view text) {
    // DecodeRecord counts on an empty record; without this, fields missing from text could keep
    // their old values.
    static_cast<ReqDms&>(*this) = ReqDms{};
    return DecodeRecord(text, static_cast<ReqDms&>(*this), "dms request", ErrorKind::InvalidInput);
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
    // Cleared on each call so that it speaks only of the latest text: set after a failure, empty
    // after a success.
    Undecoded.reset();
    auto decoded = DecodeRecord(text, static_cast<ResDms&>(*this), "dms answer", ErrorKind::Remote);
    if (!decoded) Undecoded = decoded.error().text;
    return decoded;
}

namespace {

// The envelope encoded around one marker entry in the list, whose place the entries take.
template <typename Entry>
Result<std::string> EncodedAroundMarker(const Request& envelope, std::vector<Entry> ReqDms::*list,
                                        std::string& marker) {
    ReqDms head = envelope;
    (head.*list).assign(1, Entry{});
    (head.*list).front().Path = "\x01";
    // Encoded alone, the entry must come out byte for byte as it does inside head, because Split
    // searches for this text.
    auto entry = EncodeRecord((head.*list).front());
    if (!entry) return fail(entry.error());
    marker = *entry;
    return EncodeRecord(head);
}

}  // namespace

RequestListEncoder::RequestListEncoder(const Request& envelope, std::vector<ReqGet> ReqDms::*list) {
    std::string marker;
    auto encoded = EncodedAroundMarker(envelope, list, marker);
    // The name must be the JSON key of the list given above, as Split looks for it in the text.
    Split(std::move(encoded), "get", marker);
}

RequestListEncoder::RequestListEncoder(const Request& envelope, std::vector<ReqSet> ReqDms::*list) {
    std::string marker;
    auto encoded = EncodedAroundMarker(envelope, list, marker);
    Split(std::move(encoded), "set", marker);
}

void RequestListEncoder::Split(Result<std::string> encoded, std::string_view list, std::string_view marker) {
    list_ = list;
    list_key_ = fmt::format("\"{}\":[", list);
    if (!encoded) {
        failed_ = fail(encoded.error());
        return;
    }
    const std::string placed = list_key_ + std::string(marker) + "]";
    const size_t at = encoded->find(placed);
    if (at == std::string::npos) {
        failed_ = fail(ErrorKind::Internal, "cannot place the {} list in the request", list);
        return;
    }
    parts_.push_back(encoded->substr(0, at + list_key_.size()));
    tail_ = encoded->substr(at + placed.size() - 1);
}

// Gives the string to which the caller appends exactly one entry; the comma before it is already
// there. Use the pointer before the next call, which may add a part and move the others.
std::string* RequestListEncoder::Next() {
    constexpr size_t kPartSize = size_t{4} << 20;
    // failed_ holds a Result, so this is true once an error is stored. It has to come first: Split
    // adds no part when it fails, and back() needs one.
    if (!failed_) return nullptr;
    // Looked at only between entries, so an entry is never cut; a part can grow past 4194304 bytes
    // by its last entry.
    if (parts_.back().size() >= kPartSize) parts_.emplace_back();
    if (parts_.back().capacity() < kPartSize) {
        // An entry may run past the part's size; a few of them fit in the room left.
        parts_.back().reserve(kPartSize + kPartSize / 8);
        PreferHugePages(parts_.back().data(), parts_.back().capacity());
    }
    // count_ runs across parts, so the comma between two parts opens the later one and the parts
    // join into valid JSON.
    if (count_++ > 0) parts_.back() += ',';
    return &parts_.back();
}

template <typename Entry>
void RequestListEncoder::FailedOn(const Entry& entry) {
    auto encoded = json_fields::EncodeDocument(entry);
    failed_ = encoded ? fail(ErrorKind::Internal, "cannot encode a {} entry as JSON", list_)
                      : fail(encoded.error());
}

void RequestListEncoder::Failed(const ReqGet& entry) {
    FailedOn(entry);
}

void RequestListEncoder::Failed(const ReqSet& entry) {
    FailedOn(entry);
}

// Ends the encoding: the parts are moved out, so call this or Finish only once.
Result<std::vector<std::string>> RequestListEncoder::FinishParts() {
    if (!failed_) return fail(failed_.error());
    if (count_ == 0) {
        // An empty list is left out, as by Request::Encode.
        std::string& body = parts_.front();
        // No entry was added, so the first part still ends with the list's key. Of {"a":1,"get":[
        // and ],"b":2} this leaves {"a":1, and ,"b":2}; one of the two commas goes, giving
        // {"a":1,"b":2}. With the list first, the comma of the rest goes.
        body.resize(body.size() - list_key_.size());
        std::string_view rest = std::string_view(tail_).substr(1);
        if (body.back() == ',')
            body.pop_back();
        else if (rest.front() == ',')
            rest.remove_prefix(1);
        body += rest;
        return std::move(parts_);
    }
    parts_.back() += tail_;
    return std::move(parts_);
}

Result<std::string> RequestListEncoder::Finish() {
    auto parts = FinishParts();
    if (!parts) return fail(parts.error());
    if (parts->size() == 1) return std::move(parts->front());
    size_t size = 0;
    for (const std::string& part : *parts) size += part.size();
    std::string body;
    body.reserve(size);
    for (const std::string& part : *parts) body += part;
    return body;
}

SetListEncoder::SetListEncoder(const Request& envelope) : RequestListEncoder(envelope, &ReqDms::Set) {}

void SetListEncoder::Add(const ReqSet& set) {
    std::string* out = Next();
    // A null out means an earlier failure; the set is dropped, and FinishParts reports that error.
    if (!out || json_fields::direct::Put(*out, set)) return;
    Failed(set);
}

}  // namespace kodrun::dms
