/*
 * Checks the way from command-line arguments to a configured service. ParseCommandLine fills an
 * Options object and reports an outcome, an error text and the arguments it left unread. From
 * those options come the listen address, the event server's configuration and an Arguments object
 * that refers back to them. Some values are refused only after parsing, by CheckLimitOptions, and
 * the password is settled by ResolvePassword from option, file or environment. A parse changes
 * only the options it is given, so a test can prepare an Options object first or parse into it
 * repeatedly.
 */
#include <regex>

#include <gtest/gtest.h>

#include "service/arguments.hpp"
#include "service/command_line.hpp"
#include "service/discovery_password.hpp"
#include "service/version.hpp"
#include "temp_folder.hpp"

namespace kodrun::service {
namespace {

// Parses without extra options, so only the service's own names are known.
ParseResult Parse(std::vector<std::string> args, Options& options) {
    return ParseCommandLine(args, options);
}

TEST(CommandLine, DefaultsComposeTheListenAddressAndConfig) {
    Options options;
    EXPECT_EQ(Parse({}, options).outcome, ParseOutcome::Run);
    // Without an ip the host part stays empty, and port 0 stands for an automatically chosen port.
    EXPECT_EQ(ListenAddress(options), ":0");
    auto config = EventServerConfig(options);
    EXPECT_EQ(config.URL, ":0");
    EXPECT_EQ(config.AllowOrigins, std::vector<std::string>{"*"});
    EXPECT_EQ(config.LogLevel, "info");
    EXPECT_EQ(config.MaxSize, 10);
    EXPECT_EQ(config.MaxBackups, 3);
    EXPECT_EQ(config.MaxAge, 28);
    // Service and Discovery are optional parts of the configuration, so they must be present
    // before their fields are read.
    ASSERT_TRUE(config.Service);
    EXPECT_EQ(config.Service->Slug, "KodrunX");
    EXPECT_EQ(config.Service->Type, "service");
    EXPECT_EQ(config.Service->Authenticator, "standard");
    EXPECT_TRUE(config.Service->Public.empty());
    EXPECT_FALSE(config.Service->Modifier);
    ASSERT_TRUE(config.Discovery);
    EXPECT_EQ(config.Discovery->Endpoint, "http://127.0.0.1:9090");
    EXPECT_TRUE(config.Discovery->Password.empty());
    EXPECT_FALSE(config.SocketCheckOrigin);
    EXPECT_FALSE(config.IsDebug);
    EXPECT_EQ(config.MaxConnectionsPerAddress, 64u);
    EXPECT_EQ(config.RequestHeadTimeout, std::chrono::seconds(10));
    // This limit is read from the options and not from the server configuration; it comes to
    // 16777216 bytes.
    EXPECT_EQ(options.state_list_bytes, 16 * 1024 * 1024);
    EXPECT_TRUE(CheckLimitOptions(options));
}

TEST(CommandLine, ClientLimitsReachTheServerAndMustBeAboveZero) {
    Options options;
    // Values are given both as a separate argument and after an equals sign, and each must reach
    // its own field.
    ASSERT_EQ(Parse({"-connections-per-address", "8", "-max-connections", "2000", "-request-head-timeout=3",
                     "-state-list-bytes", "4096"},
                    options)
                  .outcome,
              ParseOutcome::Run);
    EXPECT_TRUE(CheckLimitOptions(options));
    const auto config = EventServerConfig(options);
    EXPECT_EQ(config.MaxConnectionsPerAddress, 8u);
    EXPECT_EQ(config.MaxConnections, 2000u);
    EXPECT_EQ(config.RequestHeadTimeout, std::chrono::seconds(3));
    EXPECT_EQ(options.state_list_bytes, 4096);

    for (const std::string name :
         {"connections-per-address", "max-connections", "request-head-timeout", "state-list-bytes"}) {
        // Both values are well-formed numbers, so the parse succeeds and the refusal comes from
        // CheckLimitOptions. A caller that skips that step would carry on with them.
        for (const std::string value : {"0", "-1"}) {
            // A fresh object leaves the other limits at their valid defaults, so the error can
            // only be about the option under test.
            Options refused;
            ASSERT_EQ(Parse({"-" + name, value}, refused).outcome, ParseOutcome::Run);
            auto checked = CheckLimitOptions(refused);
            ASSERT_FALSE(checked) << name;
            EXPECT_EQ(checked.error().text, "-" + name + " must be above 0, not " + value);
        }
    }
}

TEST(CommandLine, OptionForms) {
    Options options;
    // Mixes one and two dashes with both value forms. The port ends as 8080: reading stops at
    // "rest", so the later -port 1 is handed back unread instead of replacing it.
    auto result = Parse({"-ip", "[::1]", "--port=8080", "-allow-origins=http://a,http://b", "--service", "S",
                         "-srv_port_status_api", "7", "-plcdef=", "-ip=10.0.0.1", "rest", "-port", "1"},
                        options);
    ASSERT_EQ(result.outcome, ParseOutcome::Run) << result.error;
    EXPECT_EQ(ListenAddress(options), "10.0.0.1:8080");     // a repeated option: the last one wins
    EXPECT_EQ(options.allow_origins, "http://a,http://b");  // not split
    EXPECT_EQ(EventServerConfig(options).AllowOrigins.size(), 1u);
    EXPECT_EQ(options.service, "S");
    // An equals sign with nothing after it sets an empty value; it does not fall back to the
    // default path.
    EXPECT_EQ(options.plcdef, "");
    EXPECT_EQ(result.rest,
              (std::vector<std::string>{"rest", "-port", "1"}));  // stops at the first non-option

    // A bare -- ends the options and is itself dropped. Were it ignored, -port x would be a parse
    // error, since x is no number.
    Options after_dashes;
    auto dashes = Parse({"--", "-port", "x"}, after_dashes);
    EXPECT_EQ(dashes.outcome, ParseOutcome::Run);
    EXPECT_EQ(after_dashes.port, 0);
    EXPECT_EQ(dashes.rest, (std::vector<std::string>{"-port", "x"}));
}

TEST(CommandLine, ReproducibleIsASwitchThatTakesNoNextArgument) {
    struct Case {
        std::vector<std::string> args;
        bool reproducible;
        std::vector<std::string> rest;
    };
    // A switch is turned off only through the equals form. A following word stays in the rest, a
    // following option is still read, and of two mentions the last one wins, so -reproducible
    // -reproducible=0 ends as false.
    const Case cases[] = {
        {{}, false, {}},
        {{"-reproducible"}, true, {}},
        {{"--reproducible", "rest"}, true, {"rest"}},
        {{"-reproducible", "-port", "1"}, true, {}},
        {{"-reproducible=false"}, false, {}},
        {{"-reproducible", "-reproducible=0"}, false, {}},
    };
    for (const Case& c : cases) {
        Options options;
        auto result = Parse(c.args, options);
        ASSERT_EQ(result.outcome, ParseOutcome::Run) << result.error;
        EXPECT_EQ(options.reproducible, c.reproducible) << c.args.size();
        EXPECT_EQ(result.rest, c.rest);
    }
    // In the usage text a switch has its line end right after the name, because it takes no value.
    EXPECT_NE(Usage("kodrunx").find("  -reproducible\n    \t"), std::string::npos);

    Options strict;
    ASSERT_EQ(Parse({"-strict-values", "rest"}, strict).outcome, ParseOutcome::Run);
    EXPECT_TRUE(strict.strict_values);
    EXPECT_NE(Usage("kodrunx").find("  -strict-values\n    \t"), std::string::npos);
}

TEST(CommandLine, HelpAndErrors) {
    struct Case {
        std::vector<std::string> args;
        ParseOutcome outcome;
        std::string error;
    };
    // Help and version end the parse at once, so the unknown -nope after --version is never
    // reached. Error texts name the option with one dash, and three dashes are a syntax error
    // whatever follows. The two CODESYS limits are refused during parsing, unlike the client
    // limits, which wait for CheckLimitOptions.
    const Case cases[] = {
        {{"-h"}, ParseOutcome::Help, ""},
        {{"--help"}, ParseOutcome::Help, ""},
        {{"-version"}, ParseOutcome::Version, ""},
        {{"--version", "-nope"}, ParseOutcome::Version, ""},
        {{"-nope"}, ParseOutcome::Error, "flag provided but not defined: -nope"},
        {{"-port", "abc"}, ParseOutcome::Error, "invalid value \"abc\" for flag -port: parse error"},
        {{"-port=1.5"}, ParseOutcome::Error, "invalid value \"1.5\" for flag -port: parse error"},
        {{"-port"}, ParseOutcome::Error, "flag needs an argument: -port"},
        {{"---port", "1"}, ParseOutcome::Error, "bad flag syntax: ---port"},
        {{"-reproducible=yes"},
         ParseOutcome::Error,
         "invalid boolean value \"yes\" for -reproducible: parse error"},
        {{"-codesys-request-minutes", "0"},
         ParseOutcome::Error,
         "invalid value \"0\" for flag -codesys-request-minutes: must be at least 1"},
        {{"-codesys-line-mib=-1"},
         ParseOutcome::Error,
         "invalid value \"-1\" for flag -codesys-line-mib: must be at least 1"},
    };
    for (const auto& c : cases) {
        Options options;
        auto result = Parse(c.args, options);
        EXPECT_EQ(result.outcome, c.outcome) << c.args[0];
        EXPECT_EQ(result.error, c.error);
    }
}

// A sub-command's own options mix with the service's in every form; unknown names stay errors.
TEST(CommandLine, ExtraOptionsOfASubCommand) {
    Options options;
    std::string request;
    // Maps a name to the string the parser writes into, so that string must outlive the parse.
    const ExtraTextOptions extra = {{"request", &request}};
    // Knowing the extra name must not loosen the rest: -nope is still refused.
    auto result =
        ParseCommandLine({"-port", "7", "--request", "a.json", "-request=b.json", "-nope"}, options, extra);
    EXPECT_EQ(result.error, "flag provided but not defined: -nope");
    // Same arguments with a valid ending. The repeated request takes the last value, b.json, and
    // the service's own options on either side of it still arrive.
    result = ParseCommandLine({"-port", "7", "--request", "a.json", "-request=b.json", "-ip", "h"}, options,
                              extra);
    ASSERT_EQ(result.outcome, ParseOutcome::Run) << result.error;
    EXPECT_EQ(request, "b.json");
    EXPECT_EQ(ListenAddress(options), "h:7");
    EXPECT_EQ(ParseCommandLine({"--request"}, options, extra).error, "flag needs an argument: -request");
    // Without the extra map the same name is unknown again.
    EXPECT_EQ(Parse({"-request", "a.json"}, options).error, "flag provided but not defined: -request");
}

TEST(CommandLine, UsageListsEveryOptionWithDefaultButNeverThePassword) {
    Options options;
    // Sets a password that is easy to search for, so the last check can show that the usage text
    // does not carry it.
    ASSERT_EQ(Parse({"-password", "s3cret-value"}, options).outcome, ParseOutcome::Run);
    std::string usage = Usage("kodrunx");
    for (const char* name : {"service",
                             "ip",
                             "port",
                             "srv_port_status_api",
                             "allow-origins",
                             "plcdef",
                             "plctype",
                             "platforms",
                             "plclibs",
                             "project",
                             "protocols",
                             "templates",
                             "log-path",
                             "log-type",
                             "iobuilder-config",
                             "riolibs-dir",
                             "discovery",
                             "username",
                             "password",
                             "web",
                             "connections-per-address",
                             "max-connections",
                             "request-head-timeout",
                             "state-list-bytes"}) {
        // The leading spaces and the trailing one make the match exact: "  -port " is not
        // satisfied by -srv_port_status_api, nor "  -password " by -password-file.
        EXPECT_NE(usage.find(std::string("  -") + name + " "), std::string::npos) << name;
    }
    // Text defaults appear in quotes and numeric ones without.
    EXPECT_NE(usage.find("path of plc definition (default \"../cfg/KodrunX/PLCDefinitions\")"),
              std::string::npos);
    EXPECT_NE(usage.find("port of codegenerator, default auto port (default 0)"), std::string::npos);
    EXPECT_EQ(usage.find("s3cret-value"), std::string::npos);
}

TEST(CommandLine, VersionTextNamesVersionAndRevision) {
    // The whole text must match, for example "kodrunx 1.2.3 (git abc123)". The revision may be any
    // non-empty run without spaces or parentheses.
    EXPECT_TRUE(std::regex_match(VersionText(), std::regex(R"(kodrunx \d+\.\d+\.\d+ \(git [^ ()]+\))")))
        << VersionText();
}

TEST(CommandLine, ArgumentsReferToTheStoredOptions) {
    Options options;
    std::string url = ListenAddress(options);
    // Arguments refers to the fields of options and to url instead of copying them, so both must
    // outlive it. Writing through args changes the options, and the parse further down shows up in
    // args without building it again.
    Arguments args = MakeArguments(options, url);
    args.ProjectDir = "/somewhere/proj";
    args.TypeDir = "types";
    EXPECT_EQ(options.project, "/somewhere/proj");
    EXPECT_EQ(options.plctype, "types");
    EXPECT_EQ(&args.Url, &url);
    // The CODESYS limits and their defaults.
    EXPECT_EQ(args.CodesysRequestMinutes, 30);
    EXPECT_EQ(args.CodesysLineMiB, 16);
    ASSERT_EQ(Parse({"-codesys-request-minutes", "5", "-codesys-line-mib=2"}, options).outcome,
              ParseOutcome::Run);
    EXPECT_EQ(args.CodesysRequestMinutes, 5);
    EXPECT_EQ(args.CodesysLineMiB, 2);
}

// The password can stay out of the process list: -password wins, then the file's first line, then the
// environment; an unreadable file is an error that names the file only.
TEST(DiscoveryPassword, ComesFromTheOptionTheFileOrTheEnvironment) {
    catalogue::test_support::TempFolder folder;
    // The Windows line end checks that the carriage return is cut off too; otherwise the password
    // would be "from-file" plus an invisible character.
    folder.Write("password.txt", "from-file\r\nsecond line\n");
    const std::string file = (folder.Path() / "password.txt").string();
    const std::string missing = (folder.Path() / "missing.txt").string();
    // The lookup is passed in as a function, so the test neither depends on the real process
    // environment nor changes it.
    const EnvironmentLookup environment = [](const std::string& name) -> std::optional<std::string> {
        if (name == kPasswordVariable) return "from-environment";
        return std::nullopt;
    };
    const EnvironmentLookup empty = [](const std::string&) -> std::optional<std::string> {
        return std::nullopt;
    };
    struct Case {
        std::vector<std::string> args;
        const EnvironmentLookup* environment;
        std::string password;
        std::string error;
    };
    // In the last row the environment does hold a password, but a file that was asked for and
    // cannot be read is an error and not a reason to try the next source. With no source at all
    // the password is empty and that is no error.
    const Case cases[] = {
        {{"-password", "given"}, &environment, "given", ""},
        {{"-password-file", file}, &environment, "from-file", ""},
        {{}, &environment, "from-environment", ""},
        {{}, &empty, "", ""},
        {{"-password-file", missing}, &environment, "", "cannot read the password file '" + missing + "'"},
    };
    for (const Case& c : cases) {
        Options options;
        ASSERT_EQ(Parse(c.args, options).outcome, ParseOutcome::Run);
        auto resolved = ResolvePassword(options, *c.environment);
        EXPECT_EQ(resolved ? "" : resolved.error().text, c.error);
        // Checked after a failure as well: the password then stays empty.
        EXPECT_EQ(options.password, c.password);
    }
}

}  // namespace
}  // namespace kodrun::service
