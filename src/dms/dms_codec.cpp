// The key order and omission rules of every DMS message record, and the Request/Response operations.
#include "dms/dms_json_fields.hpp"
#include "dms/dms_messages.hpp"

namespace kodrun::dms {
namespace json_fields {

template <>
struct Fields<EnvelopeTag> {
    static constexpr auto list =
        std::make_tuple(OmitEmpty("token", &EnvelopeTag::Token), OmitEmpty("topic", &EnvelopeTag::Topic),
                        OmitEmpty("_hash", &EnvelopeTag::Hash), OmitEmpty("process", &EnvelopeTag::Process),
                        OmitEmpty("cmd", &EnvelopeTag::Cmd), OmitEmpty("opts", &EnvelopeTag::Opts));
};

template <>
struct Fields<Query> {
    static constexpr auto list = std::make_tuple(
        OmitEmpty("regExPath", &Query::RegExPath), OmitEmpty("regExValue", &Query::RegExValue),
        OmitEmpty("regExstamp", &Query::RegExstamp), OmitEmpty("isType", &Query::IsType),
        OmitEmpty("hasHistData", &Query::HasHistData), OmitEmpty("hasAlarmData", &Query::HasAlarmData),
        OmitEmpty("hasChangelog", &Query::HasChangelog),
        OmitEmpty("hasProcessControlFunction", &Query::HasProcessControlFunction),
        OmitEmpty("hasNoProcessControlFunction", &Query::HasNoProcessControlFunction),
        OmitEmpty("hasProcessControlFunctionError", &Query::HasProcessControlFunctionError),
        OmitEmpty("isNotReadonly", &Query::IsNotReadonly), OmitEmpty("maxDepth", &Query::MaxDepth),
        OmitEmpty("limit", &Query::Limit), OmitEmpty("offset", &Query::Offset),
        OmitEmpty("childs", &Query::Childs));
};

template <>
struct Fields<ReqGet> {
    static constexpr auto list =
        std::make_tuple(Always("path", &ReqGet::Path), Always("showExtInfos", &ReqGet::ShowExtInfos),
                        OmitEmpty("query", &ReqGet::Query), OmitEmpty("histData", &ReqGet::HistData),
                        OmitEmpty("tag", &ReqGet::Tag), OmitEmpty("changelog", &ReqGet::Changelog),
                        OmitEmpty("alarmData", &ReqGet::AlarmData),
                        OmitEmpty("changelogLimitReached", &ReqGet::ChangelogLimitReached));
};

template <>
struct Fields<ReqSet> {
    static constexpr auto list = std::make_tuple(
        Always("path", &ReqSet::Path), Always("value", &ReqSet::Value), OmitEmpty("type", &ReqSet::Type),
        OmitEmpty("create", &ReqSet::Create), OmitEmpty("histData", &ReqSet::HistData),
        OmitEmpty("tag", &ReqSet::Tag), OmitEmpty("createDefault", &ReqSet::CreateDefault),
        OmitEmpty("state", &ReqSet::State));
};

template <>
struct Fields<ReqRename> {
    static constexpr auto list =
        std::make_tuple(Always("path", &ReqRename::Path), OmitEmpty("newPath", &ReqRename::NewPath),
                        OmitEmpty("type", &ReqRename::Type), OmitEmpty("tag", &ReqRename::Tag));
};

template <>
struct Fields<ReqDelete> {
    static constexpr auto list =
        std::make_tuple(Always("path", &ReqDelete::Path), OmitEmpty("recursive", &ReqDelete::Recursive),
                        OmitEmpty("tag", &ReqDelete::Tag));
};

template <>
struct Fields<ReqCopy> {
    static constexpr auto list =
        std::make_tuple(Always("path", &ReqCopy::Path), OmitEmpty("destPath", &ReqCopy::DestPath),
                        OmitEmpty("tag", &ReqCopy::Tag));
};

template <>
struct Fields<ReqSubscribe> {
    static constexpr auto list =
        std::make_tuple(Always("path", &ReqSubscribe::Path), OmitEmpty("query", &ReqSubscribe::Query),
                        OmitEmpty("event", &ReqSubscribe::Event), OmitEmpty("tag", &ReqSubscribe::Tag));
};

template <>
struct Fields<ReqUpdateBMO> {
    static constexpr auto list = std::make_tuple(
        OmitEmpty("object", &ReqUpdateBMO::Object),
        OmitEmpty("excludeDeletions", &ReqUpdateBMO::ExcludeDeletions),
        OmitEmpty("updateValues", &ReqUpdateBMO::UpdateValues), OmitEmpty("tag", &ReqUpdateBMO::Tag));
};

template <>
struct Fields<ReqAlarmChangelogCommon> {
    using R = ReqAlarmChangelogCommon;
    static constexpr auto list = std::make_tuple(
        OmitEmpty("group", &R::Group), OmitEmpty("start", &R::Start), OmitEmpty("end", &R::End),
        OmitEmpty("filter", &R::Filter), OmitEmpty("limit", &R::Limit), OmitEmpty("format", &R::Format),
        OmitEmpty("locale", &R::Locale), OmitEmpty("tag", &R::Tag));
};

template <>
struct Fields<ReqAlarmAcknowledge> {
    using R = ReqAlarmAcknowledge;
    static constexpr auto list = std::make_tuple(
        OmitEmpty("id", &R::Id), OmitEmpty("group", &R::Group), OmitEmpty("isPending", &R::IsPending),
        OmitEmpty("action", &R::Action), OmitEmpty("level", &R::Level), OmitEmpty("tag", &R::Tag));
};

template <>
struct Fields<ReqDms> {
    using R = ReqDms;
    static constexpr auto list = std::make_tuple(
        OmitEmpty("whois", &R::Whois), OmitEmpty("user", &R::User), OmitEmpty("tag", &R::Tag),
        OmitEmpty("get", &R::Get), OmitEmpty("set", &R::Set), OmitEmpty("rename", &R::Rename),
        OmitEmpty("subscribe", &R::Subscribe), OmitEmpty("unsubscribe", &R::Unsubscribe),
        OmitEmpty("delete", &R::Delete), OmitEmpty("copy", &R::Copy),
        OmitEmpty("changelogGetGroups", &R::ChangelogGetGroups),
        OmitEmpty("changelogRead", &R::ChangelogRead), OmitEmpty("changelogCount", &R::ChangelogCount),
        OmitEmpty("changelogSubscribe", &R::ChangelogSubscribe),
        OmitEmpty("changelogUnsubscribe", &R::ChangelogUnsubscribe),
        OmitEmpty("alarmGetGroups", &R::AlarmGetGroups), OmitEmpty("alarmRead", &R::AlarmRead),
        OmitEmpty("alarmAcknowledge", &R::AlarmAcknowledge), OmitEmpty("alarmCount", &R::AlarmCount),
        OmitEmpty("alarmSubscribe", &R::AlarmSubscribe), OmitEmpty("alarmUnsubscribe", &R::AlarmUnsubscribe),
        OmitEmpty("alarmSubscribeCount", &R::AlarmSubscribeCount),
        OmitEmpty("alarmUnsubscribeCount", &R::AlarmUnsubscribeCount), OmitEmpty("updateBMO", &R::UpdateBMO),
        OmitEmpty("suppressSetOkObject", &R::SuppressSetOkObject), OmitEmpty("verifyPcf", &R::VerifyPcf),
        OmitEmpty("version", &R::Version), OmitEmpty("interpolateGetTemplates", &R::InterpolateGetTemplates));
};

// The common head of every result; the protocol fixes no omission rules for answers, so keys the service
// relies on are always written and the rest only when set.
constexpr auto kCommonResFields =
    std::make_tuple(Always("code", &CommonError::Code), OmitEmpty("message", &CommonError::Message),
                    OmitEmpty("tag", &CommonRes::Tag), OmitEmpty("readonly", &CommonRes::Readonly),
                    OmitEmpty("pcfErrors", &CommonRes::PcfErrors), OmitEmpty("state", &CommonRes::State),
                    OmitEmpty("limit", &CommonRes::Limit), OmitEmpty("nextOffset", &CommonRes::NextOffset));

template <>
struct Fields<ResGet> {
    static constexpr auto list = std::tuple_cat(
        kCommonResFields,
        std::make_tuple(Always("path", &ResGet::Path), Always("value", &ResGet::Value),
                        OmitEmpty("type", &ResGet::Type), OmitEmpty("hasChild", &ResGet::HasChild),
                        OmitEmpty("stamp", &ResGet::Stamp), OmitEmpty("extInfos", &ResGet::ExtInfos),
                        OmitEmpty("histData", &ResGet::HistData),
                        OmitEmpty("changelog", &ResGet::Changelog)));
};

template <>
struct Fields<ResSet> {
    static constexpr auto list =
        std::tuple_cat(kCommonResFields,
                       std::make_tuple(Always("path", &ResSet::Path), Always("value", &ResSet::Value),
                                       OmitEmpty("type", &ResSet::Type), OmitEmpty("stamp", &ResSet::Stamp)));
};

template <>
struct Fields<ResDms> {
    using R = ResDms;
    static constexpr auto list = std::make_tuple(
        OmitEmpty("get", &R::Get), OmitEmpty("set", &R::Set), OmitEmpty("rename", &R::Rename),
        OmitEmpty("delete", &R::Delete), OmitEmpty("event", &R::Event),
        OmitEmpty("eventChangelog", &R::EventChangelog), OmitEmpty("eventAlarms", &R::EventAlarms),
        OmitEmpty("eventAlarmCount", &R::EventAlarmCount), OmitEmpty("subscribe", &R::Subscribe),
        OmitEmpty("unsubscribe", &R::Unsubscribe), OmitEmpty("copy", &R::Copy),
        OmitEmpty("changelogGetGroups", &R::ChangelogGetGroups),
        OmitEmpty("changelogRead", &R::ChangelogRead), OmitEmpty("changelogCount", &R::ChangelogCount),
        OmitEmpty("changelogSubscribe", &R::ChangelogSubscribe),
        OmitEmpty("changelogUnsubscribe", &R::ChangelogUnsubscribe),
        OmitEmpty("alarmGetGroups", &R::AlarmGetGroups), OmitEmpty("alarmRead", &R::AlarmRead),
        OmitEmpty("alarmAcknowledge", &R::AlarmAcknowledge), OmitEmpty("alarmCount", &R::AlarmCount),
        OmitEmpty("alarmSubscribe", &R::AlarmSubscribe), OmitEmpty("alarmUnsubscribe", &R::AlarmUnsubscribe),
        OmitEmpty("alarmSubscribeCount", &R::AlarmSubscribeCount),
        OmitEmpty("alarmUnsubscribeCount", &R::AlarmUnsubscribeCount), OmitEmpty("updateBMO", &R::UpdateBMO),
        OmitEmpty("tag", &R::Tag), OmitEmpty("verifyPcf", &R::VerifyPcf), OmitEmpty("version", &R::Version),
        OmitEmpty("interpolateGetTemplates", &R::InterpolateGetTemplates));
};

}  // namespace json_fields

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
    return json_fields::DecodeDocument(text, static_cast<ReqDms&>(*this));
}

Result<std::string> Response::Encode() const {
    return json_fields::EncodeDocument(static_cast<const ResDms&>(*this));
}

Result<void> Response::Decode(std::string_view text) {
    return json_fields::DecodeDocument(text, static_cast<ResDms&>(*this));
}

}  // namespace kodrun::dms
