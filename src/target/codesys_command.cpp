/*
 * Builds the CODESYS start either as separate arguments or as one line for a command interpreter,
 * and masks output lines for the log. The interpreter line is formatted only after every launch
 * text and the interpreter's own name have passed CheckText; a refused text ends it with an error.
 */
#include "target/codesys_command.hpp"

#include <string_view>

#include <fmt/format.h>

#include "common/text_case.hpp"

namespace kodrun::target {
namespace {

// The double quote is listed because it would end a quoted value early, and the percent sign
// because the interpreter expands variables even inside quotes.
constexpr std::string_view kInterpreterCharacters = "&|<>^%\"!";

// Escapes nothing, so the interpreter line relies on CheckText having refused texts that hold a
// quote.
std::string Quoted(const std::string& text) {
    return "\"" + text + "\"";
}

Result<void> CheckText(std::string_view what, const std::string& text) {
    for (char c : text) {
        // Where char is signed, the bytes of a non-ASCII UTF-8 character are negative and would
        // count as below 0x20; as unsigned values they pass.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) {
            return fail(
                ErrorKind::InvalidInput,
                "{} '{}' holds a control character, which cannot be passed to the command interpreter", what,
                text);
        }
        if (kInterpreterCharacters.find(c) != std::string_view::npos) {
            return fail(ErrorKind::InvalidInput,
                        "{} '{}' holds '{}', which cannot be passed to the command interpreter", what, text,
                        c);
        }
    }
    return {};
}

}  // namespace

std::vector<std::string> CodesysArguments(const CodesysLaunch& launch) {
    return {
        "--noUI",
        "--profile=" + launch.Profile,
        "--runscript=" + launch.ScriptPath,
        fmt::format("--scriptargs:{} {} {} {}", launch.ProjectRoot, Quoted(launch.Profile),
                    Quoted(launch.WatchFile), Quoted(launch.Address)),
    };
}

Result<void> CheckInterpreterSafe(const CodesysLaunch& launch) {
    // The table has to list every field that goes into the interpreter line; a new field of
    // CodesysLaunch needs its entry here. Its order decides which text is named when several are
    // refused.
    const std::pair<std::string_view, const std::string*> texts[] = {
        {"codesys path", &launch.CodesysPath},  {"codesys profile", &launch.Profile},
        {"script path", &launch.ScriptPath},    {"project path", &launch.ProjectRoot},
        {"watch file path", &launch.WatchFile}, {"generator address", &launch.Address},
    };
    for (const auto& [what, text] : texts) {
        if (auto checked = CheckText(what, *text); !checked) return checked;
    }
    return {};
}

Result<std::string> CodesysInterpreterCommand(const CodesysLaunch& launch, const std::string& interpreter) {
    if (auto checked = CheckInterpreterSafe(launch); !checked) return fail(checked.error());
    if (auto checked = CheckText("command interpreter", interpreter); !checked) return fail(checked.error());
    const std::string command =
        fmt::format("{} --noUI --profile={} --runscript='{}' --scriptargs:'{} {} {} {}'",
                    Quoted(launch.CodesysPath), Quoted(launch.Profile), launch.ScriptPath, launch.ProjectRoot,
                    Quoted(launch.Profile), Quoted(launch.WatchFile), Quoted(launch.Address));
    // With more than two quotes after /C, the Windows interpreter strips the first and the last
    // one; the outer pair is there for that, so the quotes around the path and the values survive.
    return fmt::format("{} /C \"{}\"", interpreter, command);
}

std::string MaskedOutputLine(const std::string& line) {
    const std::string lower = AsciiLower(line);
    // The word may stand anywhere and in any case, even within a longer word, so "Tokens: 5" is
    // masked too. The whole line is replaced, since where the value stands in it is not known.
    for (std::string_view word : {"password", "passwd", "token", "secret"}) {
        if (lower.find(word) != std::string::npos) return "[line masked: it names a password or token]";
    }
    return line;
}

}  // namespace kodrun::target
