// The reads' and writes' answers decoded straight for filing give what Response::Decode and UnmarshalTag
// give, and decline exactly where those report a problem or read the text differently.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dms/dms_data.hpp"
#include "dms/read_answers.hpp"

namespace kodrun::dms {
namespace {

// One result as the tree codec reads it, in a form to compare: its fields and its tag as JSON.
std::string TreeForm(const ResGet& result) {
    DMSData answer;
    answer.Response = result;
    auto tag = answer.UnmarshalTag();
    EXPECT_TRUE(tag) << tag.error().text;
    const std::string tag_text = tag && *tag ? Any(**tag).dump() : "none";
    return result.Code + "|" + result.Message + "|" + result.Path + "|" + result.Value.dump() + "|" +
           result.Type + "|" + result.ExtInfos.dump() + "|" + tag_text;
}

std::string DirectForm(const ReadAnswer& answer) {
    const std::string tag_text = answer.Tag.value ? Any(*answer.Tag.value).dump() : "none";
    return answer.Code + "|" + answer.Message + "|" + answer.Path + "|" + answer.Value.dump() + "|" +
           answer.Type + "|" + answer.ExtInfos.dump() + "|" + tag_text;
}

// Whether the tree codec reads the body without a problem and every result's tag decodes.
bool TreeReadsCleanly(const std::string& body) {
    Response response;
    if (!response.Decode(body)) return false;
    for (const ResGet& result : response.Get) {
        DMSData answer;
        answer.Response = result;
        if (!answer.UnmarshalTag()) return false;
    }
    return true;
}

std::string Nested(int depth) {
    return std::string(static_cast<size_t>(depth), '[') + std::string(static_cast<size_t>(depth), ']');
}

TEST(ReadAnswers, DecodedStraightTheyEqualTheTreeDecodedResultsAndTags) {
    const std::vector<std::string> bodies = {
        // Every key of a result and of a tag, and keys nobody knows.
        R"({"get":[{"code":"ok","message":"m","tag":{"Path":"P:A:Cmd:On","parameter":"PAR_IN","noInit":true,)"
        R"("onInstance":true,"isInstance":true,"plcType":"bool","plcVarName":"Cmd_On","structName":"S",)"
        R"("Array":{"Size":2,"InitialValues":[1,"a",{"x":[2,-3]},null]},"VariableType":"Input","extra":[1]},)"
        R"("readonly":true,"pcfErrors":{"e":1},"state":"s","limit":10,"nextOffset":200,"path":"P:A:Cmd:On",)"
        R"("value":true,"type":"bool","hasChild":false,"stamp":"2024-01-01","extInfos":{"accType":"rw"},)"
        R"("histData":[1],"changelog":null,"unknown":{"deep":[[1]]}}],"rename":[1],"tag":{"token":"t"}})",
        // Numbers: integers and floats everywhere are doubles; sizes truncate, beyond 2^53 they round.
        R"({"get":[{"code":"ok","path":"A","value":12,"tag":{"Array":{"Size":2.7}}},)"
        R"({"code":"ok","path":"B","value":-1.5e-7,"tag":{"Array":{"Size":9007199254740993}}},)"
        R"({"code":"ok","path":"C","value":18446744073709551615,"tag":{"Array":{"Size":-4,"InitialValues":[0,1e300]}}}]})",
        // Nested values, escapes, \u escapes (read by the library's reader), UTF-8 as it is.
        R"({"get":[{"code":"ok","path":"A:\"q\"\\b\n","value":{"a":[1,{"b":null}],"c":"\t"},)"
        R"("tag":{"Path":"A:\u00e9\u0001","plcVarName":"x\/y"}},)"
        R"({"code":"ok","path":"Hall:Pumpe-Süd:温度","value":"€","tag":{"plcType":"wstring","plcVarName":"Süd"}}]})",
        // Missing and null keys, an empty tag, an empty result, a null entry, a result without tag.
        R"({"get":[{"code":"ok","path":"A","tag":{}},{},null,{"code":"ok","path":"B","value":null},)"
        R"({"code":"ok","path":"C","tag":null,"extInfos":null,"value":[]},)"
        R"({"code":"error","message":"not found","path":"D","tag":{"Path":null,"parameter":null,)"
        R"("Array":null,"structName":null}},{"code":"ok","tag":{"Array":{"InitialValues":null}}}]})",
        // A key of a passed-through value given twice is read as the tree reads it.
        R"({"get":[{"code":"ok","path":"A","limit":1,"limit":2,"value":{"k":1,"k":2}}]})",
        R"({"get":null})",
        R"({})",
        "  {\"get\" : [ { \"code\" : \"ok\" , \"path\" : \"A\" } ] }\n",
    };
    for (const std::string& body : bodies) {
        SCOPED_TRACE(body);
        std::vector<ReadAnswer> answers;
        ASSERT_TRUE(DecodeReadAnswers(body, answers));
        Response response;
        auto decoded = response.Decode(body);
        ASSERT_TRUE(decoded) << decoded.error().text;
        ASSERT_EQ(answers.size(), response.Get.size());
        for (size_t i = 0; i < answers.size(); ++i)
            EXPECT_EQ(DirectForm(answers[i]), TreeForm(response.Get[i]));
    }
}

TEST(ReadAnswers, DeclinedWhereTheTreeCodecOrTheTagDecodingReportsAProblem) {
    const std::vector<std::string> bodies = {
        R"({"get":[{"code":"ok","path":"A","tag":{"plcType":5}}]})",
        R"({"get":[{"code":"ok","path":"A","tag":"text"}]})",
        R"({"get":[{"code":"ok","path":"A","tag":[1]}]})",
        R"({"get":[{"code":"ok","path":"A","tag":{"Array":{"Size":"2"}}}]})",
        R"({"get":[{"code":"ok","path":"A","tag":{"Array":{"InitialValues":{}}}}]})",
        R"({"get":[{"code":5,"path":"A"}]})",
        R"({"get":[{"code":"ok","path":"A","state":5}]})",
        R"({"get":[{"code":"ok","path":"A","stamp":false}]})",
        R"({"get":["not a result"]})",
        R"({"get":{}})",
        R"({"set":[{"code":"ok","path":1}]})",
        R"({"tag":{"token":1}})",
        "",
        "not json",
        R"([{"get":[]}])",
        R"({"get":[{"code":"ok","path":"A","value":)" + Nested(70) + "}]}",
    };
    for (const std::string& body : bodies) {
        SCOPED_TRACE(body);
        std::vector<ReadAnswer> answers(3);
        EXPECT_FALSE(DecodeReadAnswers(body, answers));
        EXPECT_TRUE(answers.empty());
        EXPECT_FALSE(TreeReadsCleanly(body));
    }
    // A key given twice that the tree reads last-wins: declined, though the tree reads it cleanly.
    for (const std::string body : {R"({"get":[{"code":"ok","code":"error","path":"A"}]})",
                                   R"({"get":[{"code":"ok","tag":{"plcType":"a","plcType":"b"}}]})"}) {
        std::vector<ReadAnswer> answers;
        EXPECT_FALSE(DecodeReadAnswers(body, answers)) << body;
        EXPECT_TRUE(TreeReadsCleanly(body)) << body;
    }
}

TEST(WriteAnswers, ConfirmationsCarryCodeAndPathHashAndFailedWritesAreDeclined) {
    const std::string body =
        R"({"set":[{"code":"ok","path":"A:MODBUS","value":"10.0.0.1:502 [3]","type":"string","tag":{"x":1}},)"
        R"({"code":"warn","message":"m","path":"A:\u00e9","value":{"v":[1]},"readonly":true,"stamp":null},)"
        R"({},null,{"code":"ok"}]})";
    std::vector<WriteAnswer> answers;
    ASSERT_TRUE(DecodeWriteAnswers(body, answers));
    Response response;
    ASSERT_TRUE(response.Decode(body));
    ASSERT_EQ(answers.size(), response.Set.size());
    for (size_t i = 0; i < answers.size(); ++i) {
        EXPECT_EQ(answers[i].Code, response.Set[i].Code) << i;
        EXPECT_EQ(answers[i].Path.value, std::hash<std::string_view>{}(response.Set[i].Path)) << i;
    }

    for (const std::string refused :
         {R"({"set":[{"code":"ok","path":"A"},{"code":"error","path":"B"}]})",
          R"({"set":[{"code":"ok","path":5}]})", R"({"set":[{"code":"ok","path":"A","message":false}]})",
          R"({"set":[{"code":"ok","path":"A","type":1}]})", R"({"get":[{"code":1}],"set":[]})", "[]"}) {
        std::vector<WriteAnswer> declined;
        EXPECT_FALSE(DecodeWriteAnswers(refused, declined)) << refused;
        EXPECT_TRUE(declined.empty());
    }
}

}  // namespace
}  // namespace kodrun::dms
