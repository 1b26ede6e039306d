#pragma once
// The DMS JSON data protocol: one request record with lists of operations, answered by one response
// record with a list of results per operation kind. Fields are declared in their JSON key order; the
// codec writes them in that order and leaves out the empty ones the protocol allows to leave out.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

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

// Operations of the protocol the service itself does not use.
struct ReqRename {
    std::string Path;
    std::string NewPath;
    std::string Type;
    Any Tag;
};

struct ReqDelete {
    std::string Path;
    bool Recursive = false;
    Any Tag;
};

struct ReqCopy {
    std::string Path;
    std::string DestPath;
    Any Tag;
};

struct ReqSubscribe {
    std::string Path;
    std::optional<dms::Query> Query;
    Any Event;
    Any Tag;
};
using ReqUnsubscribe = ReqSubscribe;

struct ReqUpdateBMO {
    Any Object;
    bool ExcludeDeletions = false;
    bool UpdateValues = false;
    Any Tag;
};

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

struct ReqAlarmAcknowledge {
    Any Id;
    Any Group;
    Any IsPending;
    Any Action;
    Any Level;
    Any Tag;
};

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

struct ResSet : CommonRes {
    std::string Path;
    Any Value;
    std::string Type;
    std::optional<std::string> Stamp;
};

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

struct Response : ResDms {
    // Compact JSON with every empty key left out.
    Result<std::string> Encode() const;
    // As Request::Decode: a body that is empty or not JSON leaves every list empty.
    Result<void> Decode(std::string_view text);
};

}  // namespace kodrun::dms
