#pragma once
// The DMS JSON data protocol: one request record with lists of operations, answered by one response
// record with a list of results per operation kind. Fields are declared in their JSON key order; the
// field table after each record gives that order to the codec and says which empty ones the protocol
// allows to leave out.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/field_table.hpp"
#include "common/result.hpp"

namespace kodrun::dms {

// A value of any JSON kind, passed through untouched; null stands for "not set". Numbers in decoded
// values are doubles.
using Any = nlohmann::ordered_json;

// The tag of a whole request or response (not the per-read request tag of dms_tag.hpp).
struct EnvelopeTag {
    std::string Token;
    std::string Topic;
    std::string Hash;  // key "_hash"
    bool Process = false;
    Any Cmd;
    Any Opts;
};

constexpr auto Fields(fields::For<EnvelopeTag>) {
    return std::make_tuple(
        fields::OmitEmpty("token", &EnvelopeTag::Token), fields::OmitEmpty("topic", &EnvelopeTag::Topic),
        fields::OmitEmpty("_hash", &EnvelopeTag::Hash), fields::OmitEmpty("process", &EnvelopeTag::Process),
        fields::OmitEmpty("cmd", &EnvelopeTag::Cmd), fields::OmitEmpty("opts", &EnvelopeTag::Opts));
}

// Selects points below a read's path; evaluated by the DMS.
struct Query {
    std::string RegExPath;
    std::string RegExValue;
    std::string RegExstamp;
    std::string IsType;
    bool HasHistData = false;
    bool HasAlarmData = false;
    bool HasChangelog = false;
    bool HasProcessControlFunction = false;
    bool HasNoProcessControlFunction = false;
    bool HasProcessControlFunctionError = false;
    bool IsNotReadonly = false;
    Any MaxDepth;
    Any Limit;
    Any Offset;
    Any Childs;
};

constexpr auto Fields(fields::For<Query>) {
    return std::make_tuple(
        fields::OmitEmpty("regExPath", &Query::RegExPath),
        fields::OmitEmpty("regExValue", &Query::RegExValue),
        fields::OmitEmpty("regExstamp", &Query::RegExstamp), fields::OmitEmpty("isType", &Query::IsType),
        fields::OmitEmpty("hasHistData", &Query::HasHistData),
        fields::OmitEmpty("hasAlarmData", &Query::HasAlarmData),
        fields::OmitEmpty("hasChangelog", &Query::HasChangelog),
        fields::OmitEmpty("hasProcessControlFunction", &Query::HasProcessControlFunction),
        fields::OmitEmpty("hasNoProcessControlFunction", &Query::HasNoProcessControlFunction),
        fields::OmitEmpty("hasProcessControlFunctionError", &Query::HasProcessControlFunctionError),
        fields::OmitEmpty("isNotReadonly", &Query::IsNotReadonly),
        fields::OmitEmpty("maxDepth", &Query::MaxDepth), fields::OmitEmpty("limit", &Query::Limit),
        fields::OmitEmpty("offset", &Query::Offset), fields::OmitEmpty("childs", &Query::Childs));
}

struct ReqGet {
    std::string Path;
    // Names of extra information to return, such as ["accType"]; written as null when not set.
    Any ShowExtInfos;
    std::optional<dms::Query> Query;
    Any HistData;
    // Returned unchanged with the answer.
    Any Tag;
    Any Changelog;
    Any AlarmData;
    bool ChangelogLimitReached = false;
};

constexpr auto Fields(fields::For<ReqGet>) {
    return std::make_tuple(
        fields::Always("path", &ReqGet::Path), fields::Always("showExtInfos", &ReqGet::ShowExtInfos),
        fields::OmitEmpty("query", &ReqGet::Query), fields::OmitEmpty("histData", &ReqGet::HistData),
        fields::OmitEmpty("tag", &ReqGet::Tag), fields::OmitEmpty("changelog", &ReqGet::Changelog),
        fields::OmitEmpty("alarmData", &ReqGet::AlarmData),
        fields::OmitEmpty("changelogLimitReached", &ReqGet::ChangelogLimitReached));
}

struct ReqSet {
    std::string Path;
    Any Value;
    // "string", "int", "bool", "double", ...
    std::string Type;
    bool Create = false;
    Any HistData;
    Any Tag;
    bool CreateDefault = false;
    std::string State;
};

constexpr auto Fields(fields::For<ReqSet>) {
    return std::make_tuple(
        fields::Always("path", &ReqSet::Path), fields::Always("value", &ReqSet::Value),
        fields::OmitEmpty("type", &ReqSet::Type), fields::OmitEmpty("create", &ReqSet::Create),
        fields::OmitEmpty("histData", &ReqSet::HistData), fields::OmitEmpty("tag", &ReqSet::Tag),
        fields::OmitEmpty("createDefault", &ReqSet::CreateDefault),
        fields::OmitEmpty("state", &ReqSet::State));
}

// Operations of the protocol the service itself does not use.
struct ReqRename {
    std::string Path;
    std::string NewPath;
    std::string Type;
    Any Tag;
};

constexpr auto Fields(fields::For<ReqRename>) {
    return std::make_tuple(
        fields::Always("path", &ReqRename::Path), fields::OmitEmpty("newPath", &ReqRename::NewPath),
        fields::OmitEmpty("type", &ReqRename::Type), fields::OmitEmpty("tag", &ReqRename::Tag));
}

struct ReqDelete {
    std::string Path;
    bool Recursive = false;
    Any Tag;
};

constexpr auto Fields(fields::For<ReqDelete>) {
    return std::make_tuple(fields::Always("path", &ReqDelete::Path),
                           fields::OmitEmpty("recursive", &ReqDelete::Recursive),
                           fields::OmitEmpty("tag", &ReqDelete::Tag));
}

struct ReqCopy {
    std::string Path;
    std::string DestPath;
    Any Tag;
};

constexpr auto Fields(fields::For<ReqCopy>) {
    return std::make_tuple(fields::Always("path", &ReqCopy::Path),
                           fields::OmitEmpty("destPath", &ReqCopy::DestPath),
                           fields::OmitEmpty("tag", &ReqCopy::Tag));
}

struct ReqSubscribe {
    std::string Path;
    std::optional<dms::Query> Query;
    Any Event;
    Any Tag;
};
using ReqUnsubscribe = ReqSubscribe;

constexpr auto Fields(fields::For<ReqSubscribe>) {
    return std::make_tuple(
        fields::Always("path", &ReqSubscribe::Path), fields::OmitEmpty("query", &ReqSubscribe::Query),
        fields::OmitEmpty("event", &ReqSubscribe::Event), fields::OmitEmpty("tag", &ReqSubscribe::Tag));
}

struct ReqUpdateBMO {
    Any Object;
    bool ExcludeDeletions = false;
    bool UpdateValues = false;
    Any Tag;
};

constexpr auto Fields(fields::For<ReqUpdateBMO>) {
    return std::make_tuple(fields::OmitEmpty("object", &ReqUpdateBMO::Object),
                           fields::OmitEmpty("excludeDeletions", &ReqUpdateBMO::ExcludeDeletions),
                           fields::OmitEmpty("updateValues", &ReqUpdateBMO::UpdateValues),
                           fields::OmitEmpty("tag", &ReqUpdateBMO::Tag));
}

// The change-log and alarm requests share one shape; their values are passed through as they are.
struct ReqAlarmChangelogCommon {
    Any Group;
    Any Start;
    Any End;
    Any Filter;
    Any Limit;
    Any Format;
    Any Locale;
    Any Tag;
};
using ReqChangelogRead = ReqAlarmChangelogCommon;
using ReqChangelogCount = ReqAlarmChangelogCommon;
using ReqChangelogSubscribe = ReqAlarmChangelogCommon;
using ReqChangelogUnsubscribe = ReqAlarmChangelogCommon;
using ReqAlarmRead = ReqAlarmChangelogCommon;
using ReqAlarmCount = ReqAlarmChangelogCommon;
using ReqAlarmSubscribe = ReqAlarmChangelogCommon;
using ReqAlarmUnsubscribe = ReqAlarmChangelogCommon;
using ReqAlarmSubscribeCount = ReqAlarmChangelogCommon;
using ReqAlarmUnsubscribeCount = ReqAlarmChangelogCommon;

constexpr auto Fields(fields::For<ReqAlarmChangelogCommon>) {
    using R = ReqAlarmChangelogCommon;
    return std::make_tuple(fields::OmitEmpty("group", &R::Group), fields::OmitEmpty("start", &R::Start),
                           fields::OmitEmpty("end", &R::End), fields::OmitEmpty("filter", &R::Filter),
                           fields::OmitEmpty("limit", &R::Limit), fields::OmitEmpty("format", &R::Format),
                           fields::OmitEmpty("locale", &R::Locale), fields::OmitEmpty("tag", &R::Tag));
}

struct ReqAlarmAcknowledge {
    Any Id;
    Any Group;
    Any IsPending;
    Any Action;
    Any Level;
    Any Tag;
};

constexpr auto Fields(fields::For<ReqAlarmAcknowledge>) {
    using R = ReqAlarmAcknowledge;
    return std::make_tuple(fields::OmitEmpty("id", &R::Id), fields::OmitEmpty("group", &R::Group),
                           fields::OmitEmpty("isPending", &R::IsPending),
                           fields::OmitEmpty("action", &R::Action), fields::OmitEmpty("level", &R::Level),
                           fields::OmitEmpty("tag", &R::Tag));
}

struct ReqDms {
    std::string Whois;
    std::string User;
    std::optional<EnvelopeTag> Tag;
    std::vector<ReqGet> Get;
    std::vector<ReqSet> Set;
    std::vector<ReqRename> Rename;
    std::vector<ReqSubscribe> Subscribe;
    std::vector<ReqUnsubscribe> Unsubscribe;
    std::vector<ReqDelete> Delete;
    std::vector<ReqCopy> Copy;
    std::optional<std::vector<std::string>> ChangelogGetGroups;
    std::vector<ReqChangelogRead> ChangelogRead;
    std::vector<ReqChangelogCount> ChangelogCount;
    std::vector<ReqChangelogSubscribe> ChangelogSubscribe;
    std::vector<ReqChangelogUnsubscribe> ChangelogUnsubscribe;
    std::optional<std::vector<std::string>> AlarmGetGroups;
    std::vector<ReqAlarmRead> AlarmRead;
    std::vector<ReqAlarmAcknowledge> AlarmAcknowledge;
    std::vector<ReqAlarmCount> AlarmCount;
    std::vector<ReqAlarmSubscribe> AlarmSubscribe;
    std::vector<ReqAlarmUnsubscribe> AlarmUnsubscribe;
    std::vector<ReqAlarmSubscribeCount> AlarmSubscribeCount;
    std::vector<ReqAlarmUnsubscribeCount> AlarmUnsubscribeCount;
    std::vector<ReqUpdateBMO> UpdateBMO;
    bool SuppressSetOkObject = false;
    Any VerifyPcf;
    // One empty-text entry asks for the DMS version.
    std::vector<Any> Version;
    std::vector<Any> InterpolateGetTemplates;
};

constexpr auto Fields(fields::For<ReqDms>) {
    using R = ReqDms;
    return std::make_tuple(
        fields::OmitEmpty("whois", &R::Whois), fields::OmitEmpty("user", &R::User),
        fields::OmitEmpty("tag", &R::Tag), fields::OmitEmpty("get", &R::Get),
        fields::OmitEmpty("set", &R::Set), fields::OmitEmpty("rename", &R::Rename),
        fields::OmitEmpty("subscribe", &R::Subscribe), fields::OmitEmpty("unsubscribe", &R::Unsubscribe),
        fields::OmitEmpty("delete", &R::Delete), fields::OmitEmpty("copy", &R::Copy),
        fields::OmitEmpty("changelogGetGroups", &R::ChangelogGetGroups),
        fields::OmitEmpty("changelogRead", &R::ChangelogRead),
        fields::OmitEmpty("changelogCount", &R::ChangelogCount),
        fields::OmitEmpty("changelogSubscribe", &R::ChangelogSubscribe),
        fields::OmitEmpty("changelogUnsubscribe", &R::ChangelogUnsubscribe),
        fields::OmitEmpty("alarmGetGroups", &R::AlarmGetGroups),
        fields::OmitEmpty("alarmRead", &R::AlarmRead),
        fields::OmitEmpty("alarmAcknowledge", &R::AlarmAcknowledge),
        fields::OmitEmpty("alarmCount", &R::AlarmCount),
        fields::OmitEmpty("alarmSubscribe", &R::AlarmSubscribe),
        fields::OmitEmpty("alarmUnsubscribe", &R::AlarmUnsubscribe),
        fields::OmitEmpty("alarmSubscribeCount", &R::AlarmSubscribeCount),
        fields::OmitEmpty("alarmUnsubscribeCount", &R::AlarmUnsubscribeCount),
        fields::OmitEmpty("updateBMO", &R::UpdateBMO),
        fields::OmitEmpty("suppressSetOkObject", &R::SuppressSetOkObject),
        fields::OmitEmpty("verifyPcf", &R::VerifyPcf), fields::OmitEmpty("version", &R::Version),
        fields::OmitEmpty("interpolateGetTemplates", &R::InterpolateGetTemplates));
}

// The request body is the ReqDms record itself.
struct Request : ReqDms {
    // Each appends to its list and keeps the earlier entries.
    void AddGet(std::vector<ReqGet> requests);
    void AddSet(std::vector<ReqSet> requests);
    void AddSubscribe(std::vector<ReqSubscribe> requests);
    void AddUnsubscribe(std::vector<ReqUnsubscribe> requests);
    void AddRename(std::vector<ReqRename> requests);
    void AddDelete(std::vector<ReqDelete> requests);
    void AddCopy(std::vector<ReqCopy> requests);
    void AddVersion();
    void SetUser(const std::string& whois, const std::string& user);
    // Replaces the envelope tag by one holding only the token.
    void SetTagToken(const std::string& token);

    // Compact JSON; fails only for texts that JSON cannot carry (invalid UTF-8).
    Result<std::string> Encode() const;
    // Fills the record from JSON text, keeping what could be read; the error names the first key that
    // could not be read, or why the text is not a JSON object.
    Result<void> Decode(std::string_view text);
};

// A request whose `get` or `set` list is written entry by entry as the entries are made, for lists too
// large to hold as records (a plant's reads, its Modbus write-back): the body is the one Request::Encode
// gives for the envelope with those entries as that list.
class RequestListEncoder {
  public:
    size_t Count() const { return count_; }
    // The whole body; fails as Request::Encode would.
    Result<std::string> Finish();
    // The same in parts of a few megabytes, to be sent one after the other: a body of tens of
    // megabytes is then never moved as it grows.
    Result<std::vector<std::string>> FinishParts();

  protected:
    // The envelope's own list of that kind is not written.
    RequestListEncoder(const Request& envelope, std::vector<ReqGet> ReqDms::*list);
    RequestListEncoder(const Request& envelope, std::vector<ReqSet> ReqDms::*list);
    // Where the next entry's JSON goes; none once an entry failed.
    std::string* Next();
    // The entry last begun could not be written; the error is worded by the tree codec, as the whole
    // body's encoding would have failed on this entry first.
    void Failed(const ReqGet& entry);
    void Failed(const ReqSet& entry);

  private:
    void Split(Result<std::string> encoded, std::string_view list, std::string_view marker);
    template <typename Entry>
    void FailedOn(const Entry& entry);

    std::vector<std::string> parts_;
    std::string tail_;
    std::string_view list_;
    std::string list_key_;
    Result<void> failed_;
    size_t count_ = 0;
};

class SetListEncoder : public RequestListEncoder {
  public:
    explicit SetListEncoder(const Request& envelope);
    void Add(const ReqSet& set);
};

// "ok" means success, "error" failure; other codes are not interpreted.
struct CommonError {
    std::string Code;
    std::string Message;
};

struct CommonRes : CommonError {
    // The request's tag, returned unchanged.
    Any Tag;
    bool Readonly = false;
    Any PcfErrors;
    std::string State;
    Any Limit;
    // When present, the offset at which a query's further results start.
    Any NextOffset;
};

// The common head of every result; the protocol fixes no omission rules for answers, so keys the service
// relies on are always written and the rest only when set.
constexpr auto CommonResFields() {
    return std::make_tuple(
        fields::Always("code", &CommonError::Code), fields::OmitEmpty("message", &CommonError::Message),
        fields::OmitEmpty("tag", &CommonRes::Tag), fields::OmitEmpty("readonly", &CommonRes::Readonly),
        fields::OmitEmpty("pcfErrors", &CommonRes::PcfErrors), fields::OmitEmpty("state", &CommonRes::State),
        fields::OmitEmpty("limit", &CommonRes::Limit),
        fields::OmitEmpty("nextOffset", &CommonRes::NextOffset));
}

struct ResGet : CommonRes {
    std::string Path;
    // Null when the point has none.
    Any Value;
    std::string Type;
    bool HasChild = false;
    std::optional<std::string> Stamp;
    // For a read with showExtInfos: an object keyed by the requested names.
    Any ExtInfos;
    Any HistData;
    Any Changelog;
};

constexpr auto Fields(fields::For<ResGet>) {
    return std::tuple_cat(
        CommonResFields(),
        std::make_tuple(
            fields::Always("path", &ResGet::Path), fields::Always("value", &ResGet::Value),
            fields::OmitEmpty("type", &ResGet::Type), fields::OmitEmpty("hasChild", &ResGet::HasChild),
            fields::OmitEmpty("stamp", &ResGet::Stamp), fields::OmitEmpty("extInfos", &ResGet::ExtInfos),
            fields::OmitEmpty("histData", &ResGet::HistData),
            fields::OmitEmpty("changelog", &ResGet::Changelog)));
}

struct ResSet : CommonRes {
    std::string Path;
    Any Value;
    std::string Type;
    std::optional<std::string> Stamp;
};

constexpr auto Fields(fields::For<ResSet>) {
    return std::tuple_cat(CommonResFields(), std::make_tuple(fields::Always("path", &ResSet::Path),
                                                             fields::Always("value", &ResSet::Value),
                                                             fields::OmitEmpty("type", &ResSet::Type),
                                                             fields::OmitEmpty("stamp", &ResSet::Stamp)));
}

// The service reads only `get` and `set`; the other result lists are kept as the JSON they came in.
struct ResDms {
    std::vector<ResGet> Get;
    std::vector<ResSet> Set;
    Any Rename;
    Any Delete;
    Any Event;
    Any EventChangelog;
    Any EventAlarms;
    Any EventAlarmCount;
    Any Subscribe;
    Any Unsubscribe;
    Any Copy;
    Any ChangelogGetGroups;
    Any ChangelogRead;
    Any ChangelogCount;
    Any ChangelogSubscribe;
    Any ChangelogUnsubscribe;
    Any AlarmGetGroups;
    Any AlarmRead;
    Any AlarmAcknowledge;
    Any AlarmCount;
    Any AlarmSubscribe;
    Any AlarmUnsubscribe;
    Any AlarmSubscribeCount;
    Any AlarmUnsubscribeCount;
    Any UpdateBMO;
    std::optional<EnvelopeTag> Tag;
    Any VerifyPcf;
    Any Version;
    Any InterpolateGetTemplates;
};

constexpr auto Fields(fields::For<ResDms>) {
    using R = ResDms;
    return std::make_tuple(
        fields::OmitEmpty("get", &R::Get), fields::OmitEmpty("set", &R::Set),
        fields::OmitEmpty("rename", &R::Rename), fields::OmitEmpty("delete", &R::Delete),
        fields::OmitEmpty("event", &R::Event), fields::OmitEmpty("eventChangelog", &R::EventChangelog),
        fields::OmitEmpty("eventAlarms", &R::EventAlarms),
        fields::OmitEmpty("eventAlarmCount", &R::EventAlarmCount),
        fields::OmitEmpty("subscribe", &R::Subscribe), fields::OmitEmpty("unsubscribe", &R::Unsubscribe),
        fields::OmitEmpty("copy", &R::Copy), fields::OmitEmpty("changelogGetGroups", &R::ChangelogGetGroups),
        fields::OmitEmpty("changelogRead", &R::ChangelogRead),
        fields::OmitEmpty("changelogCount", &R::ChangelogCount),
        fields::OmitEmpty("changelogSubscribe", &R::ChangelogSubscribe),
        fields::OmitEmpty("changelogUnsubscribe", &R::ChangelogUnsubscribe),
        fields::OmitEmpty("alarmGetGroups", &R::AlarmGetGroups),
        fields::OmitEmpty("alarmRead", &R::AlarmRead),
        fields::OmitEmpty("alarmAcknowledge", &R::AlarmAcknowledge),
        fields::OmitEmpty("alarmCount", &R::AlarmCount),
        fields::OmitEmpty("alarmSubscribe", &R::AlarmSubscribe),
        fields::OmitEmpty("alarmUnsubscribe", &R::AlarmUnsubscribe),
        fields::OmitEmpty("alarmSubscribeCount", &R::AlarmSubscribeCount),
        fields::OmitEmpty("alarmUnsubscribeCount", &R::AlarmUnsubscribeCount),
        fields::OmitEmpty("updateBMO", &R::UpdateBMO), fields::OmitEmpty("tag", &R::Tag),
        fields::OmitEmpty("verifyPcf", &R::VerifyPcf), fields::OmitEmpty("version", &R::Version),
        fields::OmitEmpty("interpolateGetTemplates", &R::InterpolateGetTemplates));
}

struct Response : ResDms {
    // Compact JSON with every empty key left out.
    Result<std::string> Encode() const;
    // As Request::Decode: a body that is empty or not JSON leaves every list empty. Room reserved in Get
    // and Set beforehand is used.
    Result<void> Decode(std::string_view text);

    // Why the last Decode did not read the whole text, kept so that a caller finding no results can say
    // why; absent when it did.
    std::optional<std::string> Undecoded;
};

}  // namespace kodrun::dms
