// The DMS message format: key order, omission rules, lenient decoding of answers, the request tag.
#include <gtest/gtest.h>

#include "dms/dms_messages.hpp"
#include "dms/dms_tag.hpp"

namespace kodrun::dms {
namespace {

// Lists the top-level keys in the order they have in the text. This works only because Any keeps
// the order of insertion; a sorting JSON type would make the order checks meaningless.
std::vector<std::string> KeysOf(const std::string& json_text) {
    const Any json = Any::parse(json_text);
    std::vector<std::string> keys;
    for (const auto& [key, value] : json.items()) keys.push_back(key);
    return keys;
}

// A read writes its path even when empty and showExtInfos even when null, while an unset tag or
// histData is left out. In the query, a limit of 0 counts as set and must appear.
TEST(DmsRequest, EmptyPathQueryReadEncodesOnlyWhatIsSet) {
    Request request;
    ReqGet get;
    // The query is optional, so it has to hold a record before its fields can be reached through
    // the arrow.
    get.Query = Query{};
    get.Query->RegExPath = "^(?!(BMO|System)).*:Program";
    get.Query->MaxDepth = 0;
    get.Query->Limit = 100000;
    get.Query->Offset = 0;
    request.AddGet({get});
    EXPECT_EQ(request.Encode().value(),
              R"({"get":[{"path":"","showExtInfos":null,"query":{"regExPath":"^(?!(BMO|System)).*:Program",)"
              R"("maxDepth":0,"limit":100000,"offset":0}}]})");
}

// A value of false must not be mistaken for an absent one: the key is written all the same, while
// an empty type, a false create and an empty state are left out.
TEST(DmsRequest, SetOfFalseKeepsValueAndLeavesOutTypeCreateAndState) {
    Request request;
    ReqSet set;
    set.Path = "PLC1:Area:Pump:MB:Address";
    set.Value = false;
    request.AddSet({set});
    EXPECT_EQ(request.Encode().value(), R"({"set":[{"path":"PLC1:Area:Pump:MB:Address","value":false}]})");

    set.Type = "int";
    set.Create = true;
    set.State = "new";
    set.Value = 7;
    // Assigned rather than added, because AddSet would append and the first entry would still be
    // in the body.
    request.Set = {set};
    EXPECT_EQ(
        request.Encode().value(),
        R"({"set":[{"path":"PLC1:Area:Pump:MB:Address","value":7,"type":"int","create":true,"state":"new"}]})");
}

// Gives each key something to write, using default records where the content does not matter, so
// that the whole sequence can be compared at once. A new request field needs its place both here
// and in the expected list.
TEST(DmsRequest, EveryKeyIsWrittenInProtocolOrderWhenSet) {
    Request request;
    request.SetUser("KodrunX", "PLC1");
    request.SetTagToken("t1");
    request.AddGet({ReqGet{}});
    request.AddSet({ReqSet{}});
    request.AddRename({ReqRename{}});
    request.AddSubscribe({ReqSubscribe{}});
    request.AddUnsubscribe({ReqUnsubscribe{}});
    request.AddDelete({ReqDelete{}});
    request.AddCopy({ReqCopy{}});
    // An engaged but empty list, as opposed to no list; the difference is checked further down.
    request.ChangelogGetGroups = std::vector<std::string>{};
    request.ChangelogRead = {ReqChangelogRead{}};
    request.ChangelogCount = {ReqChangelogCount{}};
    request.ChangelogSubscribe = {ReqChangelogSubscribe{}};
    request.ChangelogUnsubscribe = {ReqChangelogUnsubscribe{}};
    request.AlarmGetGroups = std::vector<std::string>{"g"};
    request.AlarmRead = {ReqAlarmRead{}};
    request.AlarmAcknowledge = {ReqAlarmAcknowledge{}};
    request.AlarmCount = {ReqAlarmCount{}};
    request.AlarmSubscribe = {ReqAlarmSubscribe{}};
    request.AlarmUnsubscribe = {ReqAlarmUnsubscribe{}};
    request.AlarmSubscribeCount = {ReqAlarmSubscribeCount{}};
    request.AlarmUnsubscribeCount = {ReqAlarmUnsubscribeCount{}};
    request.UpdateBMO = {ReqUpdateBMO{}};
    request.SuppressSetOkObject = true;
    request.VerifyPcf = Any::object();
    request.AddVersion();
    request.InterpolateGetTemplates = {Any("x")};

    const std::string text = request.Encode().value();
    EXPECT_EQ(KeysOf(text), (std::vector<std::string>{"whois",
                                                      "user",
                                                      "tag",
                                                      "get",
                                                      "set",
                                                      "rename",
                                                      "subscribe",
                                                      "unsubscribe",
                                                      "delete",
                                                      "copy",
                                                      "changelogGetGroups",
                                                      "changelogRead",
                                                      "changelogCount",
                                                      "changelogSubscribe",
                                                      "changelogUnsubscribe",
                                                      "alarmGetGroups",
                                                      "alarmRead",
                                                      "alarmAcknowledge",
                                                      "alarmCount",
                                                      "alarmSubscribe",
                                                      "alarmUnsubscribe",
                                                      "alarmSubscribeCount",
                                                      "alarmUnsubscribeCount",
                                                      "updateBMO",
                                                      "suppressSetOkObject",
                                                      "verifyPcf",
                                                      "version",
                                                      "interpolateGetTemplates"}));
    const Any json = Any::parse(text);
    // Only the token was set, so the other fields of the envelope tag must not show up.
    EXPECT_EQ(json["tag"].dump(), R"({"token":"t1"})");
    EXPECT_EQ(json["version"].dump(), R"([""])");
    // An absent group list is left out, a present empty one is written.
    EXPECT_EQ(json["changelogGetGroups"].dump(), "[]");
    // A default rename still writes its empty path but nothing else.
    EXPECT_EQ(json["rename"].dump(), R"([{"path":""}])");
}

// Sets the fields of one read and its query and compares the key order on both levels. The order
// comes from the encoder, not from the order of the assignments: the tag is set in the same
// statement as histData, changelog and alarmData.
TEST(DmsRequest, ReadAndQueryKeyOrder) {
    ReqGet get;
    get.Path = "P";
    get.ShowExtInfos = Any::array({"name"});
    get.Query = Query{};
    Query& q = *get.Query;
    q.RegExPath = "a";
    q.RegExValue = "b";
    q.RegExstamp = "c";
    q.IsType = "d";
    q.HasHistData = q.HasAlarmData = q.HasChangelog = q.HasProcessControlFunction = true;
    q.HasNoProcessControlFunction = q.HasProcessControlFunctionError = q.IsNotReadonly = true;
    q.MaxDepth = 0;
    q.Limit = 1;
    q.Offset = 2;
    q.Childs = true;
    // Empty objects are enough to have these keys written; left at their defaults they would be
    // missing from the output.
    get.HistData = get.Tag = get.Changelog = get.AlarmData = Any::object();
    get.ChangelogLimitReached = true;
    Request request;
    request.AddGet({get});
    const Any json = Any::parse(request.Encode().value());
    EXPECT_EQ(KeysOf(json["get"][0].dump()),
              (std::vector<std::string>{"path", "showExtInfos", "query", "histData", "tag", "changelog",
                                        "alarmData", "changelogLimitReached"}));
    EXPECT_EQ(KeysOf(json["get"][0]["query"].dump()),
              (std::vector<std::string>{"regExPath", "regExValue", "regExstamp", "isType", "hasHistData",
                                        "hasAlarmData", "hasChangelog", "hasProcessControlFunction",
                                        "hasNoProcessControlFunction", "hasProcessControlFunctionError",
                                        "isNotReadonly", "maxDepth", "limit", "offset", "childs"}));
}

// Adding appends: A followed by B and C gives three entries with C last. Setting a token instead
// starts a new envelope tag, so a topic set earlier is lost; a caller that needs both must set the
// token first.
TEST(DmsRequest, AddKeepsEarlierEntriesAndTokenReplacesTheTag) {
    Request request;
    ReqGet a, b, c;
    a.Path = "A";
    b.Path = "B";
    c.Path = "C";
    request.AddGet({a});
    request.AddGet({b, c});
    ASSERT_EQ(request.Get.size(), 3u);
    EXPECT_EQ(request.Get[2].Path, "C");

    request.Tag = EnvelopeTag{};
    request.Tag->Topic = "old";
    request.SetTagToken("new");
    EXPECT_EQ(request.Tag->Topic, "");
    EXPECT_EQ(request.Tag->Token, "new");
}

TEST(DmsRequest, TextThatJsonCannotCarryIsAnEncodingError) {
    Request request;
    ReqGet get;
    // The byte 0xFF cannot occur in UTF-8, which JSON text requires. Encode has to report this
    // through its result.
    get.Path = "bad \xff byte";
    request.AddGet({get});
    EXPECT_FALSE(request.Encode());
}

// Checks a round trip by its records and then by its bytes. The bytes are not identical the second
// time, since a limit written as 5 comes back as a double and is then written as 5.0.
TEST(DmsRequest, DecodeReadsBackWhatEncodeWrote) {
    Request request;
    request.SetUser("KodrunX", "App");
    ReqGet get;
    get.Path = "App:Area";
    get.ShowExtInfos = Any::array({"accType"});
    get.Query = Query{};
    get.Query->RegExPath = "x";
    get.Query->Limit = 5;
    // The keys are deliberately in another order than a Tag record would write them, where Path
    // precedes plcVarName. The tag must pass through as it is and not be rebuilt.
    get.Tag = Any::parse(R"({"plcVarName":"Cmd_On","Path":"App:Area:Cmd:On"})");
    request.AddGet({get});
    const std::string text = request.Encode().value();

    Request decoded;
    auto ok = decoded.Decode(text);
    ASSERT_TRUE(ok) << ok.error().text;
    EXPECT_EQ(decoded.Whois, "KodrunX");
    ASSERT_EQ(decoded.Get.size(), 1u);
    ASSERT_TRUE(decoded.Get[0].Query);
    EXPECT_EQ(decoded.Get[0].Query->RegExPath, "x");
    // Numbers come back as doubles; the tag keeps its keys in their order.
    EXPECT_TRUE(decoded.Get[0].Query->Limit.is_number_float());
    EXPECT_EQ(decoded.Get[0].Tag.dump(), get.Tag.dump());
    EXPECT_EQ(decoded.Encode().value(), R"({"whois":"KodrunX","user":"App","get":[{"path":"App:Area",)"
                                        R"("showExtInfos":["accType"],"query":{"regExPath":"x","limit":5.0},)"
                                        R"("tag":{"plcVarName":"Cmd_On","Path":"App:Area:Cmd:On"}}]})");
}

// A body that cannot be used as a whole gives no partial result: the text cut off after path A
// yields no entry at all. A body of white space counts as empty, and valid JSON that is not an
// object has its own reason.
TEST(DmsResponse, BrokenOrEmptyBodiesGiveAnEmptyResponseAndSayWhy) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "empty body"},
        {"  \r\n", "empty body"},
        {"<html>bad gateway</html>", "body is not JSON"},
        {R"({"get":[{"path":"A")", "body is not JSON"},
        {"[1,2]", "body is not a JSON object"},
        {"null", "body is not a JSON object"},
    };
    for (const auto& [body, reason] : cases) {
        Response response;
        // Two leftover entries make sure that a failed decode clears the record and does not
        // merely leave it untouched.
        response.Get.resize(2);  // earlier content goes
        auto decoded = response.Decode(body);
        ASSERT_FALSE(decoded) << body;
        // Only the start is compared, so the message may carry further detail after the reason.
        EXPECT_EQ(decoded.error().text.rfind(reason, 0), 0u) << decoded.error().text;
        EXPECT_TRUE(response.Get.empty()) << body;
        EXPECT_TRUE(response.Set.empty()) << body;
    }
    // An object without any keys is a valid answer, unlike an empty body.
    Response empty_object;
    EXPECT_TRUE(empty_object.Decode("{}"));
    EXPECT_TRUE(empty_object.Get.empty());
}

// Decoding can fail and still fill the response. The error names the first value of the wrong
// kind, here the numeric code of the second result, while everything readable around it is kept.
// Unknown keys are passed over without an error.
TEST(DmsResponse, ReadsResultsAndKeepsWhatItCanOfWrongKinds) {
    const std::string body = R"({"get":[
        {"code":"ok","message":"","tag":{"plcType":"int","n":3},"readonly":true,"state":"s","limit":10,
         "nextOffset":200,"path":"A:B","value":12,"type":"int","hasChild":true,"stamp":"2024-01-01",
         "extInfos":{"accType":"rw"},"unknown":1},
        {"code":5,"path":"A:C","value":1.5e6,"type":"double","stamp":null},
        "not a result",
        {"code":"error","message":"not found","path":"A:D","value":null}],
      "set":[{"code":"ok","path":"A:E","value":true,"type":"bool"}],
      "tag":{"token":"t"},
      "version":[{"full":"1.2"}]})";
    Response response;
    auto decoded = response.Decode(body);
    ASSERT_FALSE(decoded);
    // The text entry at index 2 is of the wrong kind too, but only the first problem is reported,
    // with its path in the document.
    EXPECT_EQ(decoded.error().text, "cannot read key 'get[1].code' as text");

    // The unusable entry is counted as well, so each result keeps the index it had in the body.
    ASSERT_EQ(response.Get.size(), 4u);
    const ResGet& first = response.Get[0];
    EXPECT_EQ(first.Code, "ok");
    EXPECT_TRUE(first.Readonly);
    EXPECT_EQ(first.State, "s");
    EXPECT_EQ(first.Path, "A:B");
    EXPECT_EQ(first.Type, "int");
    EXPECT_TRUE(first.HasChild);
    EXPECT_EQ(first.Stamp, "2024-01-01");
    EXPECT_EQ(first.ExtInfos["accType"], "rw");
    // Every number arrives as a double, also inside passed-through values.
    EXPECT_TRUE(first.Value.is_number_float());
    // The body has 12 without a fraction, yet it is held as 12.0. Code that needs an integer has
    // to convert, even where type says int.
    EXPECT_EQ(first.Value.get<double>(), 12.0);
    EXPECT_TRUE(first.NextOffset.is_number_float());
    EXPECT_TRUE(first.Tag["n"].is_number_float());
    // plcType comes first in the body as well, so the order of the tag's keys has survived.
    EXPECT_EQ(first.Tag.begin().key(), "plcType");

    // The wrong-kind code is left empty, the rest of that result is read.
    EXPECT_EQ(response.Get[1].Code, "");
    EXPECT_EQ(response.Get[1].Path, "A:C");
    // A null stamp leaves the optional empty and is not an error.
    EXPECT_FALSE(response.Get[1].Stamp);
    // A result that is no record keeps its place, empty.
    EXPECT_EQ(response.Get[2].Path, "");
    EXPECT_EQ(response.Get[3].Message, "not found");
    EXPECT_TRUE(response.Get[3].Value.is_null());

    ASSERT_EQ(response.Set.size(), 1u);
    EXPECT_EQ(response.Set[0].Value, true);
    ASSERT_TRUE(response.Tag);
    EXPECT_EQ(response.Tag->Token, "t");
    // The version is kept as plain JSON, without a record type of its own.
    EXPECT_EQ(response.Version.dump(), R"([{"full":"1.2"}])");
}

// A result leaves out empty fields such as the message of the read, but the set result still
// writes its value as null. The offset is written as the integer 3 and read back as 3.0.
TEST(DmsResponse, EncodeWritesResultsForDecodeToReadBack) {
    Response response;
    ResGet get;
    get.Code = "ok";
    get.Path = "A:B";
    get.Value = "text";
    get.Type = "string";
    get.Tag = Any::parse(R"({"plcVarName":"X"})");
    get.NextOffset = 3;
    response.Get = {get};
    ResSet set;
    set.Code = "error";
    set.Message = "denied";
    set.Path = "A:C";
    response.Set = {set};

    const std::string text = response.Encode().value();
    EXPECT_EQ(text,
              R"({"get":[{"code":"ok","tag":{"plcVarName":"X"},"nextOffset":3,"path":"A:B","value":"text",)"
              R"("type":"string"}],"set":[{"code":"error","message":"denied","path":"A:C","value":null}]})");
    Response decoded;
    ASSERT_TRUE(decoded.Decode(text));
    EXPECT_EQ(decoded.Get.at(0).Value, "text");
    EXPECT_EQ(decoded.Get.at(0).NextOffset.get<double>(), 3.0);
    EXPECT_EQ(decoded.Set.at(0).Message, "denied");
}

// The name is assigned before the type but written after it, which shows that the encoder fixes
// the order. Flags that are false and texts that are unset do not appear.
TEST(DmsTag, KeysInOrderWithEmptyOnesLeftOut) {
    Tag tag;
    tag.PLCVarName = "Cmd_On";
    tag.BaseType = "bool";
    EXPECT_EQ(Any(tag).dump(), R"({"plcType":"bool","plcVarName":"Cmd_On"})");

    tag.Path = "P";
    tag.Parameter = "PAR_IN";
    tag.NoInit = tag.OnInstance = tag.IsInstance = true;
    tag.StructName = "S";
    // One number and one text as initial values, to follow both kinds through encoding and
    // decoding.
    tag.Array = catalogue::Array{2, {Any(1), Any("a")}};
    tag.VariableType = "Input";
    EXPECT_EQ(Any(tag).dump(), R"({"Path":"P","parameter":"PAR_IN","noInit":true,"onInstance":true,)"
                               R"("isInstance":true,"plcType":"bool","plcVarName":"Cmd_On","structName":"S",)"
                               R"("Array":{"Size":2,"InitialValues":[1,"a"]},"VariableType":"Input"})");

    // After decoding, the initial value 1 has become 1.0, but Size is still written as 2 because
    // it is read into an integer field. The rest must come back unchanged.
    auto decoded = DecodeTag(Any(tag));
    ASSERT_TRUE(decoded) << decoded.error().text;
    EXPECT_EQ(Any(*decoded).dump(),
              R"({"Path":"P","parameter":"PAR_IN","noInit":true,"onInstance":true,)"
              R"("isInstance":true,"plcType":"bool","plcVarName":"Cmd_On","structName":"S",)"
              R"("Array":{"Size":2,"InitialValues":[1.0,"a"]},"VariableType":"Input"})");
}

// Nothing is converted between kinds: neither "yes" to a boolean nor "2" to an integer. For a
// nested key the message gives the whole path, as in Array.Size.
TEST(DmsTag, DecodeRejectsKeysOfTheWrongKind) {
    EXPECT_EQ(DecodeTag(Any::parse(R"({"noInit":"yes"})")).error().text,
              "cannot read key 'noInit' as boolean");
    EXPECT_EQ(DecodeTag(Any::parse(R"({"Array":{"Size":"2"}})")).error().text,
              "cannot read key 'Array.Size' as integer");
    EXPECT_FALSE(DecodeTag(Any("text")));
    // An empty object is a valid tag with nothing set, whereas a bare text is refused.
    auto empty = DecodeTag(Any::object());
    ASSERT_TRUE(empty);
    EXPECT_FALSE(empty->Path);
}

}  // namespace
}  // namespace kodrun::dms
