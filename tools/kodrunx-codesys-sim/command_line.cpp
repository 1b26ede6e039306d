#include "kodrunx-codesys-sim/command_line.hpp"

#include <algorithm>
#include <optional>

namespace kodrun::codesyssim {
namespace {

bool TakeValue(const std::string& arg, const std::string& prefix, std::string& value) {
    if (arg.rfind(prefix, 0) != 0) return false;
    value = arg.substr(prefix.size());
    return true;
}

// <root> "<profile>" "<watch file>" "<address>": the profile is known from --profile=, and the address
// holds no quote, so the watch file is what lies between them.
Result<void> SplitScriptArguments(const std::string& script_args, CommandLine& line) {
    const std::string profile_part = " \"" + line.Profile + "\" \"";
    const auto profile_at = script_args.find(profile_part);
    const auto address_at = script_args.rfind("\" \"");
    if (profile_at == std::string::npos || address_at == std::string::npos || script_args.empty() ||
        script_args.back() != '"' || address_at < profile_at + profile_part.size()) {
        return fail(ErrorKind::InvalidInput,
                    "script arguments '{}' are not <root> \"<profile>\" \"<watch file>\" \"<address>\"",
                    script_args);
    }
    line.ProjectRoot = script_args.substr(0, profile_at);
    line.ScriptProfile = line.Profile;
    const auto watch_at = profile_at + profile_part.size();
    // A watch file ending in a quote is read short by one; names of that form are not used.
    line.WatchFile = script_args.substr(watch_at, address_at - watch_at);
    line.Address = script_args.substr(address_at + 3, script_args.size() - address_at - 4);
    return {};
}

// The text of `line` from `at` up to `end`, which must follow; `at` moves past `end`.
std::optional<std::string> TakeUntil(std::string_view line, size_t& at, std::string_view end) {
    const auto found = line.find(end, at);
    if (found == std::string_view::npos) return std::nullopt;
    std::string text(line.substr(at, found - at));
    at = found + end.size();
    return text;
}

}  // namespace

Result<CommandLine> ParseCommandLine(const std::vector<std::string>& args) {
    CommandLine line;
    bool no_ui = false;
    std::string script_args;
    bool has_script_args = false;
    for (const std::string& arg : args) {
        if (arg == "--noUI") {
            no_ui = true;
        } else if (TakeValue(arg, "--profile=", line.Profile) ||
                   TakeValue(arg, "--runscript=", line.Script)) {
        } else if (TakeValue(arg, "--scriptargs:", script_args)) {
            has_script_args = true;
        } else {
            return fail(ErrorKind::InvalidInput, "unknown argument '{}'", arg);
        }
    }
    if (!no_ui) return fail(ErrorKind::InvalidInput, "--noUI is missing");
    if (!has_script_args) return fail(ErrorKind::InvalidInput, "--scriptargs: is missing");
    if (auto split = SplitScriptArguments(script_args, line); !split) return fail(split.error());
    return line;
}

Result<CommandLine> ParseInterpreterLine(std::string_view text) {
    size_t at = 0;
    if (!text.empty() && text.front() == '"') {
        at = text.find('"', 1);
        at = at == std::string_view::npos ? text.size() : at + 1;
    } else {
        at = std::min(text.find(' '), text.size());
    }
    while (at < text.size() && text[at] == ' ') ++at;
    CommandLine line;
    std::string script_args;
    constexpr std::string_view kStart = "--noUI --profile=\"";
    if (text.substr(at, kStart.size()) != kStart)
        return fail(ErrorKind::InvalidInput, "command line '{}' does not start with {}", text, kStart);
    at += kStart.size();
    auto profile = TakeUntil(text, at, "\" --runscript='");
    auto script = profile ? TakeUntil(text, at, "' --scriptargs:'") : std::nullopt;
    if (!script || !text.ends_with('\'') || at >= text.size()) {
        return fail(ErrorKind::InvalidInput,
                    "command line '{}' is not --noUI --profile=\"<profile>\" --runscript='<script>' "
                    "--scriptargs:'<arguments>'",
                    text);
    }
    line.Profile = *profile;
    line.Script = *script;
    script_args = std::string(text.substr(at, text.size() - 1 - at));
    if (auto split = SplitScriptArguments(script_args, line); !split) return fail(split.error());
    return line;
}

}  // namespace kodrun::codesyssim
