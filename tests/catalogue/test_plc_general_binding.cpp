// Binding a generation request body into PLCGeneral.
#include <gtest/gtest.h>

#include <random>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "catalogue/plc_general_binding.hpp"

namespace kodrun::catalogue {
namespace {

using Json = nlohmann::json;

// Turns request bodies into JSON text, hands them to BindPLCGeneral and checks either the bound
// fields or the exact error text. The tests mostly start from a copy of one body that holds the
// nine required keys and no optional ones, change a single key and dump it, so a refusal can only
// come from that change. The tables cover required fields, value ranges, kinds of value and
// application names. The later tests feed raw text that is not valid JSON or nests too deeply, and
// then bodies damaged at random, where the error must still be writable as JSON.
Json CompleteBody() {
    return Json{{"platform", "CODESYS"},      {"name", "PLC1"},        {"ip", "10.0.0.5"},
                {"subnet", "255.255.255.0"},  {"gateway", "10.0.0.1"}, {"port", 1217},
                {"plcType", "DemoControl S"}, {"protocol", "Modbus"},  {"libraryVersion", "1.2.3"}};
}

// The field name goes in twice: for Port the line begins with Key: 'PLCGeneral.Port' and goes on
// with validation for 'Port'. The name is the one used in PLCGeneral, not the key of the body, so
// a missing "ip" is reported as IP.
std::string RequiredLine(const std::string& field) {
    return fmt::format("Key: 'PLCGeneral.{0}' Error:Field validation for '{0}' failed on the 'required' tag",
                       field);
}

TEST(BindPLCGeneral, CompleteBodyFillsEveryField) {
    auto body = CompleteBody();
    // The second entry spells its key "NAME" and gives no delimiter, so the list also covers
    // letter case and an optional key inside an entry.
    body["applications"] = Json::array({{{"name", "App1"}, {"delimiter", "Plant:"}}, {{"NAME", "App2"}}});
    body["Description"] = "demo";
    body["libraryName"] = "Lib";
    body["libraryVendor"] = "Vendor";
    body["source"] = {{"apiType", "json"}, {"endpoint", "http://dms"}};
    body["strictValues"] = true;
    // A key that matches no field is skipped together with whatever is nested below it; it must
    // not cause a refusal.
    body["unknown"] = {{"deep", {1, 2, 3}}};

    auto general = BindPLCGeneral(body.dump());
    ASSERT_TRUE(general) << general.error().text;
    EXPECT_EQ(general->Platform, "CODESYS");
    EXPECT_EQ(general->Port, 1217);
    EXPECT_EQ(general->PLCType, "DemoControl S");
    EXPECT_EQ(general->LibraryVendor, "Vendor");
    // This has to stop the test on failure, because the next lines index into the list.
    ASSERT_EQ(general->Applications.size(), 2u);
    EXPECT_EQ(general->Applications[0].Delimiter, "Plant:");
    EXPECT_EQ(general->Applications[1].Name, "App2");
    EXPECT_EQ(general->Source.Endpoint, "http://dms");
    EXPECT_EQ(general->Description, "demo");
    EXPECT_TRUE(general->StrictValues);
    // Without the key the flag is false, so strict checking has to be asked for.
    EXPECT_FALSE(BindPLCGeneral(CompleteBody().dump())->StrictValues);
}

// An application name ends up in DMS paths, PLC names and file names: one that is empty, holds a ":",
// leaves a folder or repeats another is refused before anything is read or written.
TEST(BindPLCGeneral, ApplicationNamesAreCheckedBeforeUse) {
    // The error is compared as a prefix, so a row may stop after the quoted name and leave the
    // reason that follows it open.
    struct Case {
        Json applications;
        std::string error;  // empty: accepted
    };
    // A null entry and an empty object are refused with the same text as an empty name: both bind
    // as an application without a name, and the name check then rejects them. An empty list is
    // accepted.
    const Case cases[] = {
        {Json::array({{{"name", "PLC1"}}, {{"name", "PLC2"}, {"delimiter", "Site:"}}}), ""},
        {Json::array(), ""},
        {Json::array({{{"name", ""}}}), "invalid application name '': it must not be empty"},
        {Json::array({nullptr}), "invalid application name '': it must not be empty"},
        {Json::array({Json::object()}), "invalid application name '': it must not be empty"},
        {Json::array({{{"name", "PLC1:Area"}}}), "invalid application name 'PLC1:Area'"},
        {Json::array({{{"name", "../PLC1"}}}), "invalid application name '../PLC1'"},
        {Json::array({{{"name", "PLC1"}}, {{"name", "PLC1"}}}), "application 'PLC1' is given more than once"},
    };
    for (const Case& c : cases) {
        auto body = CompleteBody();
        body["applications"] = c.applications;
        auto general = BindPLCGeneral(body.dump());
        if (c.error.empty()) {
            // GoogleTest evaluates the streamed text only when the check fails, so error() is not
            // called on a result that holds a value.
            EXPECT_TRUE(general) << c.applications.dump() << ": " << general.error().text;
        } else {
            ASSERT_FALSE(general) << c.applications.dump();
            EXPECT_TRUE(general.error().text.starts_with(c.error)) << general.error().text;
        }
    }
}

TEST(BindPLCGeneral, KeysMatchWithoutRegardToLetterCase) {
    // The body is written out by hand and must hold all nine required fields, or it would be
    // refused before the spelling of any key could be judged. Keys inside the list and inside the
    // source object are varied too.
    const auto general = BindPLCGeneral(R"({"PLATFORM": "CODESYS", "Name": "PLC1", "Ip": "10.0.0.5",
        "SUBNET": "255.0.0.0", "gateWay": "10.0.0.1", "Port": 1, "plctype": "S1", "PROTOCOL": "None",
        "LibraryVersion": "1", "description": "lower case",
        "Applications": [{"NAME": "App1", "Delimiter": "P:"}], "SOURCE": {"ENDPOINT": "e", "apitype": "a"}})");
    ASSERT_TRUE(general) << general.error().text;
    EXPECT_EQ(general->Platform, "CODESYS");
    EXPECT_EQ(general->IP, "10.0.0.5");
    EXPECT_EQ(general->PLCType, "S1");
    EXPECT_EQ(general->Description, "lower case");
    EXPECT_EQ(general->Applications.at(0).Name, "App1");
    EXPECT_EQ(general->Applications.at(0).Delimiter, "P:");
    EXPECT_EQ(general->Source.Endpoint, "e");
    EXPECT_EQ(general->Source.ApiType, "a");
}

TEST(BindPLCGeneral, OfTwoKeysForOneFieldTheLaterWins) {
    auto body = CompleteBody().dump();
    // Dropping the closing brace lets the two extra members be appended as text, which fixes their
    // order. The appended text brings its own closing brace.
    body.pop_back();
    auto general = BindPLCGeneral(body + R"(, "Description": "first", "description": "second"})");
    ASSERT_TRUE(general) << general.error().text;
    EXPECT_EQ(general->Description, "second");
}

TEST(BindPLCGeneral, EmptyObjectNamesEveryRequiredFieldInOrder) {
    auto general = BindPLCGeneral("{}");
    ASSERT_FALSE(general);
    std::string expected;
    // The order of this list is part of the expectation: the error has one line per missing field
    // in this sequence, joined by line breaks with none at the end.
    for (const char* field :
         {"Platform", "Name", "IP", "Subnet", "Gateway", "Port", "PLCType", "Protocol", "LibraryVersion"}) {
        if (!expected.empty()) expected += "\n";
        expected += RequiredLine(field);
    }
    EXPECT_EQ(general.error().text, expected);
}

TEST(BindPLCGeneral, RequiredChecksTable) {
    // A null value cannot be sent through this table, since it stands for a missing key.
    struct Case {
        const char* key;
        Json value;           // null removes the key
        const char* failing;  // nullptr: accepted
    };
    // A port of 0 and an empty text count as missing, just like an absent key. The last two rows
    // name keys the complete body never had, so erasing them changes nothing and the body must
    // bind as it is.
    const Case cases[] = {
        {"port", 0, "Port"},
        {"port", nullptr, "Port"},
        {"libraryVersion", nullptr, "LibraryVersion"},
        {"libraryVersion", "", "LibraryVersion"},
        {"ip", "", "IP"},
        {"plcType", nullptr, "PLCType"},
        {"libraryName", nullptr, nullptr},
        {"libraryVendor", nullptr, nullptr},
    };
    for (const auto& c : cases) {
        auto body = CompleteBody();
        if (c.value.is_null()) {
            body.erase(c.key);
        } else {
            body[c.key] = c.value;
        }
        auto general = BindPLCGeneral(body.dump());
        if (c.failing) {
            ASSERT_FALSE(general) << body.dump();
            // Comparing the whole text also proves that no other field is reported along with the
            // one that was changed.
            EXPECT_EQ(general.error().text, RequiredLine(c.failing)) << body.dump();
        } else {
            EXPECT_TRUE(general) << body.dump() << ": " << general.error().text;
        }
    }
}

TEST(BindPLCGeneral, FieldsThatReachTheProjectAreChecked) {
    struct Case {
        const char* key;
        Json value;
        const char* error;  // nullptr: accepted
    };
    // Both ends of the port range are accepted. Port -5 gets the range error, while 0 is caught
    // earlier as missing. The version row fails on the namespace built from it: the body has no
    // libraryName, so 1.2.3-rc1 becomes _1_2_3-rc1, where the dash is not allowed. A vendor may
    // hold blanks, unlike a library name, and a line break in it is shown as \x0a in the error.
    const Case cases[] = {
        {"port", 1, nullptr},
        {"port", 65535, nullptr},
        {"port", -5, "port -5 must be between 1 and 65535"},
        {"port", 65536, "port 65536 must be between 1 and 65535"},
        {"libraryName", "NorvikLib", nullptr},
        {"libraryName", "Norvik Lib",
         "libraryName 'Norvik Lib' is not an IEC identifier: it may hold only letters, digits and '_'"},
        {"libraryName", "END_VAR",
         "libraryName 'END_VAR' is not an IEC identifier: it is a keyword of Structured Text"},
        {"libraryVersion", "1.2.3-rc1",
         "library namespace of libraryName and libraryVersion '_1_2_3-rc1' is not an IEC identifier: it may "
         "hold only letters, digits and '_'"},
        {"libraryVendor", "Norvik Automation", nullptr},
        {"libraryVendor", "Norvik (Lib)",
         "libraryVendor 'Norvik (Lib)' must not contain control characters, ',', '(' or ')'"},
        {"libraryVendor", "Norvik\nAutomation",
         "libraryVendor 'Norvik\\x0aAutomation' must not contain control characters, ',', '(' or ')'"},
    };
    for (const auto& c : cases) {
        auto body = CompleteBody();
        body[c.key] = c.value;
        auto general = BindPLCGeneral(body.dump());
        if (c.error) {
            ASSERT_FALSE(general) << body.dump();
            EXPECT_EQ(general.error().text, c.error);
            // The kind is checked besides the text, so callers can tell bad input from other
            // failures without reading the message.
            EXPECT_EQ(general.error().kind, ErrorKind::InvalidInput);
        } else {
            EXPECT_TRUE(general) << body.dump() << ": " << general.error().text;
        }
    }
}

TEST(BindPLCGeneral, ValueOfTheWrongKindNamesTheField) {
    struct Case {
        const char* key;
        Json value;
        const char* expected_error;
    };
    // Texts are not converted, so "502" is no port. 4294967296 is 2 to the power of 32 and
    // -2147483649 is one below the smallest 32-bit integer, so both fail while being read, with a
    // different message than the 1 to 65535 check. List positions count from 0: in the row with
    // "App" the faulty entry is [1], and its wrong kind is reported rather than the missing name
    // of entry 0.
    const Case cases[] = {
        {"port", "502", "wrong kind of value for field 'PLCGeneral.Port': expected integer, got text"},
        {"port", 1.5,
         "wrong kind of value for field 'PLCGeneral.Port': expected integer, got floating-point number"},
        {"port", true, "wrong kind of value for field 'PLCGeneral.Port': expected integer, got boolean"},
        {"port", 4294967296LL, "value 4294967296 of field 'PLCGeneral.Port' is out of range"},
        {"port", 18446744073709551615ULL,
         "value 18446744073709551615 of field 'PLCGeneral.Port' is out of range"},
        {"port", -2147483649LL, "value -2147483649 of field 'PLCGeneral.Port' is out of range"},
        {"Name", 5, "wrong kind of value for field 'PLCGeneral.Name': expected text, got integer"},
        {"applications", Json::object(),
         "wrong kind of value for field 'PLCGeneral.Applications': expected list, got object"},
        {"applications", Json::array({Json::object(), "App"}),
         "wrong kind of value for field 'PLCGeneral.Applications[1]': expected object, got text"},
        {"applications", Json::array({{{"name", Json::array()}}}),
         "wrong kind of value for field 'PLCGeneral.Applications[0].Name': expected text, got list"},
        {"strictValues", "yes",
         "wrong kind of value for field 'PLCGeneral.StrictValues': expected true or false, got text"},
        {"source", "dms", "wrong kind of value for field 'PLCGeneral.Source': expected object, got text"},
        {"source",
         {{"endpoint", 1}},
         "wrong kind of value for field 'PLCGeneral.Source.Endpoint': expected text, got integer"},
    };
    for (const auto& c : cases) {
        auto body = CompleteBody();
        // The "Name" row adds a second key beside the valid "name" instead of replacing it. Keys
        // are dumped in byte order, so the number comes first, and the valid text after it does
        // not make up for it.
        body[c.key] = c.value;
        auto general = BindPLCGeneral(body.dump());
        ASSERT_FALSE(general) << body.dump();
        EXPECT_EQ(general.error().text, c.expected_error) << body.dump();
    }
}

// The error text goes back to the client inside a JSON answer, so it must always be writable as JSON.
void ExpectRefusedWithWritableError(const std::string& body) {
    auto general = BindPLCGeneral(body);
    // Only the start of the body is printed, as one of the bodies is 100000 characters long.
    ASSERT_FALSE(general) << body.substr(0, 80);
    EXPECT_FALSE(general.error().text.empty());
    // dump() throws on text that is not valid UTF-8, so this fails if an error repeats raw bytes
    // of the body such as \xff.
    EXPECT_NO_THROW((void)Json(general.error().text).dump()) << general.error().text;
}

TEST(BindPLCGeneral, MalformedBodiesAreRefused) {
    // The body with a zero byte needs its length of 15 given, or the string would end at that
    // byte. In the last body 65 lists inside the outer object make 66 levels, and they count
    // although the key is unknown.
    const std::string bodies[] = {
        "",
        "   ",
        "null",
        "[]",
        "\"text\"",
        "42",
        "{",
        "{\"name\":}",
        "{\"port\": 1e400}",
        "{\"name\": \"\xff\xfe\"}",
        "{\"na\xc3me\": 1",
        "{} {}",
        "{\"name\": \"a\\ud800\"}",
        std::string("{\"name\": \"a\0b\"}", 15),
        std::string(100000, '['),
        "{\"unknown\": " + std::string(65, '[') + std::string(65, ']') + "}",
    };
    for (const auto& body : bodies) ExpectRefusedWithWritableError(body);

    EXPECT_EQ(BindPLCGeneral("[1]").error().text, "request body must be a JSON object, got list");
    // A second opening brace is already a syntax error, yet the depth is what gets reported, so
    // nesting is judged ahead of syntax.
    EXPECT_EQ(BindPLCGeneral(std::string(100, '{')).error().text, "request body nests deeper than 64 levels");
    // Brackets inside texts are not nesting.
    auto body = CompleteBody();
    body["unknown"] = std::string(1000, '[');
    EXPECT_TRUE(BindPLCGeneral(body.dump()));
}

TEST(BindPLCGeneral, RandomlyDamagedBodiesNeverCrash) {
    const std::string valid = CompleteBody().dump();
    std::mt19937 random(20261220);  // fixed seed: the same bodies on every run
    std::uniform_int_distribution<int> byte(0, 255);
    for (int round = 0; round < 3000; ++round) {
        std::string body = valid;
        // Rounds cycle through one to four damages: round 0 makes one, round 3 makes four, round 4
        // one again.
        const int damages = 1 + round % 4;
        // Erasing could empty the body, and size() - 1 would then wrap around to a huge upper
        // bound.
        for (int i = 0; i < damages && !body.empty(); ++i) {
            const size_t at = std::uniform_int_distribution<size_t>(0, body.size() - 1)(random);
            switch (random() % 3) {
                case 0:
                    body[at] = static_cast<char>(byte(random));
                    break;
                case 1:
                    body.erase(at, 1);
                    break;
                default:
                    // The literal holds nine characters that matter to JSON syntax, so the
                    // remainder by 9 reaches each of them and never the terminating zero.
                    body.insert(at, 1, "{}[]\",:0\\"[random() % 9]);
                    break;
            }
        }
        auto general = BindPLCGeneral(body);
        // Some damage leaves a body that still binds, such as a changed letter in a name, so
        // success is allowed and only the error text is checked.
        if (!general) {
            EXPECT_NO_THROW((void)Json(general.error().text).dump()) << general.error().text;
        }
    }
}

}  // namespace
}  // namespace kodrun::catalogue
