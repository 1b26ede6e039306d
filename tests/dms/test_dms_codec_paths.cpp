// The codec reads and writes the common bodies straight from and into the text and leaves the rest to
// the tree codec: both must give the same records, bytes and errors.
#include <gtest/gtest.h>

#include "common/json_depth.hpp"
#include "common/json_fields.hpp"
#include "dms/dms_messages.hpp"

namespace kodrun::dms {
namespace {

// The record as the tree codec sees it, with the error if any.
template <typename T>
std::string TreeForm(const T& record, const Result<void>& decoded) {
    return json_fields::ToJson(record).dump() + (decoded ? "" : " / " + decoded.error().text);
}

TEST(DmsCodecPaths, DecodingGivesWhatTheTreeCodecGives) {
    const std::vector<std::string> bodies = {
        R"({"get":[{"code":"ok","path":"A:B","value":12,"type":"int","hasChild":true,"stamp":"s",)"
        R"("extInfos":{"accType":"rw","n":[1,-2,18446744073709551615,{"x":null}]},"nextOffset":7}]})",
        // Unknown keys, nested or not, are passed over; nulls leave fields as they are.
        R"({"zz":{"a":[1,{"b":[]}]},"get":[{"code":null,"more":[[],[{}]],"path":"P","stamp":null}],)"
        R"("set":[{"code":"error","message":"m\u00e9\n\"q\"","path":"S","value":[true,false,null]}],)"
        R"("version":"1.2","tag":{"token":"t","process":true,"cmd":{"k":1,"k":2}}})",
        // A key given twice: only the last counts.
        R"({"get":[{"path":"A","path":"B","value":1,"value":{"c":2}}]})",
        R"({"get":[{"code":"ok"}],"get":[{"code":"error"},{"code":"x"}]})",
        // Values of the wrong kind: read what can be read, name the first that cannot.
        R"({"get":[{"code":1,"path":"A","hasChild":"no"},{"path":["x"]}],"set":{}})",
        R"({"get":{"code":"ok"}})",
        R"({"tag":[1],"get":[null,5,{"stamp":3}]})",
        // Forms the fast reader leaves to the library's: escapes, numbers at the edges, bad syntax.
        R"({"get":[{"path":"\u00e9\ud83d\ude00\/\b","value":[-9223372036854775809,18446744073709551616,)"
        R"(1e-400,-0,0.5e+3,2E2]}]})",
        R"({"get":[{"value":1e400}]})",
        R"({"get":[{"value":01}]})",
        R"({"get":[{"value":.5}]})",
        R"({"get":[{"value":tru}]})",
        R"({"get":[{"path":"a)"
        "\x01"
        R"("}]})",
        R"({"get":[{,}]})",
        R"({"get":[{"path":"A"},]})",
        R"({"get":[{"path" "A"}]})",
        " {\"get\" : [ ] , \"set\":[{ }] } \n",
        std::string(2000, '[') + std::string(2000, ']'),
        "{\"tag\":{\"cmd\":" + std::string(3000, '[') + "1" + std::string(3000, ']') + "}}",
        // Not a body at all.
        "",
        "[1]",
        "null",
        R"({"get":[)",
        R"({"get":[]} trailing)",
        "{\"get\":[{\"path\":\"\xff\"}]}",
    };
    for (const auto& body : bodies) {
        Response direct;
        const auto direct_decoded = direct.Decode(body);
        // Both paths refuse outside JSON nested past the limit before reading it.
        ResDms tree;
        auto tree_decoded = CheckJsonNesting(body, "dms answer", ErrorKind::Remote);
        if (tree_decoded) tree_decoded = json_fields::DecodeDocument(body, tree);
        EXPECT_EQ(TreeForm<ResDms>(direct, direct_decoded), TreeForm(tree, tree_decoded)) << body;
    }
    const std::vector<std::string> requests = {
        R"({"whois":"K","user":"U","get":[{"path":"","showExtInfos":["accType"],"query":{"regExPath":"x",)"
        R"("maxDepth":0,"limit":100000,"hasHistData":true}}],"set":[{"path":"p","value":1,"create":true}]})",
        R"({"get":[{"path":"A","query":null,"changelogLimitReached":1}]})",
        R"({"changelogGetGroups":["a",null,3],"version":[""]})",
    };
    for (const auto& body : requests) {
        Request direct;
        const auto direct_decoded = direct.Decode(body);
        ReqDms tree;
        const auto tree_decoded = json_fields::DecodeDocument(body, tree);
        EXPECT_EQ(TreeForm<ReqDms>(direct, direct_decoded), TreeForm(tree, tree_decoded)) << body;
    }
}

TEST(DmsCodecPaths, EncodingGivesTheTreeCodecsBytesAndErrors) {
    const std::vector<std::string> texts = {
        "plain",
        "",
        "q\"b\\s/",
        std::string("c\x01\x1f\b\f\n\r\t\x7f"),
        "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80",
        "bad \xff byte",
        "cut \xe2\x82",
        "overlong \xc0\xaf",
        "surrogate \xed\xa0\x80",
    };
    for (const auto& text : texts) {
        Request request;
        request.SetUser(text, "U");
        ReqGet get;
        get.Path = text;
        get.Tag = Any::parse(R"({"n":1.5,"i":-3,"a":[true,null]})");
        request.AddGet({get});
        ReqSet set;
        set.Path = "S";
        set.Value = text.find('\xff') == std::string::npos ? Any(1.0) : Any(nullptr);
        request.AddSet({set});
        const auto direct = request.Encode();
        const auto tree = json_fields::EncodeDocument(static_cast<const ReqDms&>(request));
        ASSERT_EQ(bool(direct), bool(tree)) << text;
        if (direct)
            EXPECT_EQ(*direct, *tree);
        else
            EXPECT_EQ(direct.error().text, tree.error().text);
    }
}

TEST(DmsCodecPaths, SetListWrittenAsMadeIsTheRequestsBody) {
    std::vector<ReqSet> sets(3);
    sets[0].Path = "A:MODBUS";
    sets[0].Value = "10.0.0.1:502 [3]";
    sets[0].Type = "string";
    sets[0].Create = true;
    sets[1].Path = "A:MODBUS:MB_PLC_HI";
    sets[1].Value = 1.0;
    sets[2].Path = "A:MODBUS:MB_LOGIC";
    sets[2].Value = false;
    Request bare;
    Request full;
    full.SetUser("KodrunX", "PLC1");
    full.SetTagToken("t");
    full.AddGet({ReqGet{}});
    full.SuppressSetOkObject = true;
    for (const Request* envelope : {&bare, &full}) {
        for (size_t count : {size_t{0}, size_t{1}, size_t{3}}) {
            SetListEncoder encoder(*envelope);
            Request whole = *envelope;
            for (size_t i = 0; i < count; ++i) {
                encoder.Add(sets[i]);
                whole.Set.push_back(sets[i]);
            }
            auto body = encoder.Finish();
            ASSERT_TRUE(body) << body.error().text;
            EXPECT_EQ(*body, whole.Encode().value());
        }
    }
    SetListEncoder encoder(full);
    encoder.Add(sets[0]);
    ReqSet bad = sets[1];
    bad.Path = "bad \xff";
    encoder.Add(bad);
    encoder.Add(sets[2]);
    Request whole = full;
    whole.Set = {sets[0], bad, sets[2]};
    auto body = encoder.Finish();
    ASSERT_FALSE(body);
    EXPECT_EQ(body.error().text, whole.Encode().error().text);
}

}  // namespace
}  // namespace kodrun::dms
