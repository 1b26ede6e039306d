/*
 * Turns command line arguments into an Options object and derives the usage text, the limit check
 * and the server configuration from it. One table of declarations ties each option name to its
 * field, and both the parser and the usage text work from that table, so a new option needs one
 * entry there. ParseCommandLine stores values as it meets them and checks little beyond their
 * syntax. CheckLimitOptions should therefore have passed before EventServerConfig, which converts
 * the limits to unsigned sizes.
 */
#include "service/command_line.hpp"

#include <algorithm>
#include <charconv>
#include <functional>

#include <fmt/format.h>

#ifndef KODRUNX_DISCOVERY_USERNAME
// Only fills the gap when the build does not define the macro itself.
#define KODRUNX_DISCOVERY_USERNAME ""
#endif

namespace kodrun::service {
namespace {

// Each declaration sets just one of text, number and flag, and the other accessors stay empty.
// Calling an empty std::function throws, so code that uses the table must test flag first, then
// is_int, and treat what is left as text. The helpers below fill the fields by position, so their
// order matters.
struct OptionDecl {
    std::string name;
    bool is_int;
    std::string help;
    std::function<std::string*(Options&)> text;
    std::function<int*(Options&)> number;
    bool secret = false;
    // A switch: "-name" alone sets it, "-name=false" clears it.
    std::function<bool*(Options&)> flag = nullptr;
    bool positive = false;
};

// The lambda captures which member is meant, not an object, so the one shared table works for the
// options being parsed as well as for the copy Usage makes.
OptionDecl Text(std::string name, std::string Options::*field, std::string help, bool secret = false) {
    return {std::move(name), false, std::move(help), [field](Options& o) { return &(o.*field); },
            nullptr,         secret};
}

OptionDecl Int(std::string name, int Options::*field, std::string help) {
    return {std::move(name), true, std::move(help), nullptr, [field](Options& o) { return &(o.*field); }};
}

// The lower bound of 1 is enforced while parsing, unlike the limits that CheckLimitOptions looks
// at afterwards.
OptionDecl PositiveInt(std::string name, int Options::*field, std::string help) {
    OptionDecl decl = Int(std::move(name), field, std::move(help));
    decl.positive = true;
    return decl;
}

OptionDecl Flag(std::string name, bool Options::*field, std::string help) {
    OptionDecl decl{std::move(name), false, std::move(help), nullptr, nullptr};
    decl.flag = [field](Options& o) { return &(o.*field); };
    return decl;
}

// Built at the first call and never changed, so the pointers Find returns stay valid. The usage
// text lists the options in this order.
const std::vector<OptionDecl>& Declarations() {
    static const std::vector<OptionDecl> specs = {
        Text("allow-origins", &Options::allow_origins, "allow origins"),
        Int("connections-per-address", &Options::connections_per_address,
            "open connections one client address may hold; beyond them it is answered 503"),
        PositiveInt("codesys-line-mib", &Options::codesys_line_mib,
                    "longest answer line taken from a CODESYS watch file, in MiB"),
        PositiveInt("codesys-request-minutes", &Options::codesys_request_minutes,
                    "longest wait for CODESYS to answer one request, in minutes; the process is then ended"),
        Text("discovery", &Options::discovery, "discovery host address"),
        Text("iobuilder-config", &Options::iobuilder_config, "path of IOMapBuilder config files"),
        Text("ip", &Options::ip, "ip of codegenerator"),
        Text("log-path", &Options::log_path, "log path"),
        Text("log-type", &Options::log_type, "log type. debug | warn | error | info"),
        Int("max-connections", &Options::max_connections,
            "open connections of all clients together; beyond them it is answered 503"),
        Text("password", &Options::password, "discovery db password", true),
        Text("password-file", &Options::password_file,
             "file whose first line is the discovery db password (else $KODRUNX_DISCOVERY_PASSWORD)"),
        Text("platforms", &Options::platforms, "path to platform file"),
        Text("plcdef", &Options::plcdef, "path of plc definition"),
        Text("plclibs", &Options::plclibs, "path of plc libraries"),
        Text("plctype", &Options::plctype, "path of plc types"),
        Int("port", &Options::port, "port of codegenerator, default auto port"),
        Text("project", &Options::project, "path of plc projects"),
        Text("protocols", &Options::protocols, "path to plc protocol folder"),
        Flag("reproducible", &Options::reproducible,
             "name-based object ids and the time of $SOURCE_DATE_EPOCH, so the same plant gives the same "
             "files"),
        Int("request-head-timeout", &Options::request_head_timeout,
            "seconds a client has to send a request head, from connecting or from its previous answer"),
        Text("riolibs-dir", &Options::riolibs_dir, "RIO Library dir"),
        Text("service", &Options::service, "service slug"),
        Flag("strict-checks", &Options::strict_checks,
             "a finding of the check of the generated project fails the generation before its documents "
             "are written"),
        Int("srv_port_status_api", &Options::srv_port_status_api, "status port - not used"),
        Flag("strict-values", &Options::strict_values,
             "fail a generation when a plant value does not fit its declared type, instead of a warning"),
        Int("state-list-bytes", &Options::state_list_bytes,
            "bytes the state list may hold; states posted beyond them are refused until the next generation"),
        Text("templates", &Options::templates, "path of templates"),
        Text("username", &Options::username, "discovery db username"),
        Text("web", &Options::web, "folder to serve the status page from instead of the built-in one"),
    };
    return specs;
}

const OptionDecl* Find(const std::string& name) {
    for (const auto& decl : Declarations())
        if (decl.name == name) return &decl;
    return nullptr;
}

// from_chars takes a leading "-" but no "+", so a plus is stepped over first. The whole text must
// be used up: "+5" gives 5, while "12x", an empty text and a number too large for int all fail.
bool ParseDecimal(const std::string& text, int& out) {
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    if (begin != end && *begin == '+') ++begin;
    auto [ptr, ec] = std::from_chars(begin, end, out);
    return ec == std::errc() && ptr == end && begin != end;
}

}  // namespace

std::string Options::DefaultDiscoveryUsername() {
    return KODRUNX_DISCOVERY_USERNAME;
}

// Arguments are handled from left to right and take effect at once. After an error the options
// before it are already stored: "-port 80 -bogus" fails but leaves port at 80. Help and version
// return as soon as they are reached, so nothing behind them is examined. The pointers in extra
// are written through and must be valid.
ParseResult ParseCommandLine(const std::vector<std::string>& args, Options& options,
                             const ExtraTextOptions& extra) {
    ParseResult result;
    size_t i = 0;
    for (; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg.size() < 2 || arg[0] != '-') break;  // "-" alone and non-options end the options
        // One dash and two mean the same: "-port" and "--port" name one option.
        size_t dashes = arg[1] == '-' ? 2 : 1;
        if (dashes == 2 && arg.size() == 2) {
            ++i;  // "--" ends the options and is consumed
            break;
        }
        std::string name = arg.substr(dashes);
        if (name.empty() || name[0] == '-' || name[0] == '=') {
            return {ParseOutcome::Error, "bad flag syntax: " + arg, {}};
        }
        std::optional<std::string> value;
        // Only the first "=" separates, so "-web=a=b" gives the value "a=b". The value is copied
        // out before the name is cut short.
        if (auto eq = name.find('='); eq != std::string::npos) {
            value = name.substr(eq + 1);
            name.resize(eq);
        }
        if (name == "h" || name == "help") return {ParseOutcome::Help, "", {}};
        if (name == "version") return {ParseOutcome::Version, "", {}};
        const OptionDecl* decl = Find(name);
        // The table goes first: an extra option with the name of a declared one is never reached.
        const auto extra_option = decl ? extra.end() : extra.find(name);
        if (!decl && extra_option == extra.end()) {
            return {ParseOutcome::Error, "flag provided but not defined: -" + name, {}};
        }
        // A switch never takes the next argument. "-reproducible false" sets it to true, and
        // "false", being no option, ends the options and lands in rest; only "-reproducible=false"
        // clears it.
        if (decl && decl->flag) {
            const std::string text = value.value_or("true");
            if (text != "true" && text != "false" && text != "1" && text != "0") {
                return {ParseOutcome::Error,
                        fmt::format("invalid boolean value \"{}\" for -{}: parse error", text, name),
                        {}};
            }
            *decl->flag(options) = text == "true" || text == "1";
            continue;
        }
        if (!value) {
            // The next argument is taken whatever it looks like, so "-port -1" reads -1 as the
            // value. "-web=" already has a value, an empty one, and takes nothing more.
            if (i + 1 >= args.size()) return {ParseOutcome::Error, "flag needs an argument: -" + name, {}};
            value = args[++i];
        }
        if (!decl) {
            *extra_option->second = *value;
        } else if (decl->is_int) {
            // Parsed into a local first, so a value that is refused leaves the option as it was.
            int number = 0;
            if (!ParseDecimal(*value, number)) {
                return {ParseOutcome::Error,
                        fmt::format("invalid value \"{}\" for flag -{}: parse error", *value, name),
                        {}};
            }
            if (decl->positive && number < 1) {
                return {ParseOutcome::Error,
                        fmt::format("invalid value \"{}\" for flag -{}: must be at least 1", *value, name),
                        {}};
            }
            *decl->number(options) = number;
        } else {
            *decl->text(options) = *value;  // a repeated option: the last one wins
        }
    }
    // What ended the options decides where rest begins: a "--" has been stepped over, while a
    // plain argument is kept as its first element.
    result.rest.assign(args.begin() + static_cast<std::ptrdiff_t>(std::min(i, args.size())), args.end());
    return result;
}

// The defaults shown are whatever the given object holds, so it should be one that parsing has not
// yet changed. Switches are listed without a type or default.
std::string Usage(const std::string& program_name, const Options& defaults) {
    Options shown = defaults;  // the declarations hand out writable fields
    std::string out = "Usage of " + program_name + ":\n";
    for (const auto& decl : Declarations()) {
        if (decl.flag) {
            out += "  -" + decl.name + "\n    \t" + decl.help + "\n";
            continue;
        }
        out += "  -" + decl.name + (decl.is_int ? " int" : " string") + "\n    \t" + decl.help;
        // Tested before the value is fetched, so a secret held in the defaults never gets into the
        // text.
        if (decl.secret) {
            out += " (no default)";
        } else if (decl.is_int) {
            out += fmt::format(" (default {})", *decl.number(shown));
        } else {
            out += fmt::format(" (default \"{}\")", *decl.text(shown));
        }
        out += "\n";
    }
    return out;
}

// Refuses 0 as well as negative numbers and names only the first limit that fails, in the order of
// the array.
Result<void> CheckLimitOptions(const Options& options) {
    const std::pair<const char*, int> limits[] = {
        {"connections-per-address", options.connections_per_address},
        {"max-connections", options.max_connections},
        {"request-head-timeout", options.request_head_timeout},
        {"state-list-bytes", options.state_list_bytes},
    };
    for (const auto& [name, value] : limits) {
        if (value <= 0) return fail(ErrorKind::InvalidInput, "-{} must be above 0, not {}", name, value);
    }
    return {};
}

std::string ListenAddress(const Options& options) {
    return options.ip + ":" + std::to_string(options.port);
}

framework::Config EventServerConfig(const Options& options) {
    framework::Config config;
    config.URL = ListenAddress(options);
    // The option's text becomes a single entry; a list separated by commas is not split here.
    config.AllowOrigins = {options.allow_origins};
    config.LogLevel = options.log_type;
    config.LogPath = options.log_path;
    config.MaxSize = 10;
    config.MaxBackups = 3;
    config.MaxAge = 28;
    framework::DiscoveryBucket bucket;
    bucket.Slug = options.service;
    bucket.Type = "service";
    bucket.Authenticator = "standard";
    config.Service = bucket;
    config.Discovery = framework::Discovery{options.discovery, options.username, options.password};
    // A negative number would turn into a huge size_t here and in effect lift the limit, which is
    // why CheckLimitOptions has to come first.
    config.MaxConnectionsPerAddress = static_cast<size_t>(options.connections_per_address);
    config.MaxConnections = static_cast<size_t>(options.max_connections);
    config.RequestHeadTimeout = std::chrono::seconds(options.request_head_timeout);
    config.FrameBytes = 0;
    config.IsDebug = false;
    return config;
}

}  // namespace kodrun::service
