// Plays the watcher script's part of the watch-file handshake, so the service can be tried and tested
// without the development environment. KODRUNX_CODESYS_SIM_MODE chooses how it behaves (see README.md).
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/program_arguments.hpp"
#include "common/utf8_path.hpp"
#include "kodrunx-codesys-sim/command_line.hpp"
#include "kodrunx-codesys-sim/watch_file_io.hpp"

namespace {

using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;
namespace fs = std::filesystem;

// Must differ from "codegenerator", the writer the main loop answers to, or the program would
// react to its own records.
constexpr const char* kWriter = "codesys-sim";

// ok tells a file that could not be opened from an empty one; both return an empty string.
std::string ReadAll(const fs::path& path, bool& ok) {
    std::ifstream in(path, std::ios::binary);
    ok = static_cast<bool>(in);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool Append(const fs::path& path, const Json& record) {
    return kodrun::codesyssim::AppendText(path, record.dump() + "\n");
}

Json Answer(const std::string& message) {
    return Json{{"writer", kWriter}, {"message", message}};
}

// Carries the message "idle" like a normal answer; only the error field marks it as a failure.
Json Failure(const std::string& text) {
    return Json{{"writer", kWriter}, {"message", "idle"}, {"error", text}};
}

// The export CODESYS would write: the generated application with a header of its own, or the very same
// bytes in mode "copy".
Json Export(const Json& request, const std::string& mode) {
    const fs::path cfg = kodrun::PathFromUtf8(request.value("projectPath", "")) / "cfg";
    bool ok = false;
    std::string text = ReadAll(cfg / "PLCOpenXMLImportApp.xml", ok);
    if (!ok) return Failure("cannot read " + kodrun::Utf8Of(cfg / "PLCOpenXMLImportApp.xml"));
    if (mode != "copy") {
        const std::string attribute = "creationDateTime=\"";
        if (auto at = text.find(attribute); at != std::string::npos) {
            const auto value = at + attribute.size();
            text.replace(value, text.find('"', value) - value, "2000-01-01T00:00:00");
        } else {
            text += "\n";
        }
    }
    std::ofstream out(cfg / "PLCOpenXMLExportApp.xml", std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) return Failure("cannot write " + kodrun::Utf8Of(cfg / "PLCOpenXMLExportApp.xml"));
    return Answer("export file");
}

Json Import(const Json& request) {
    const fs::path file =
        kodrun::PathFromUtf8(request.value("projectPath", "")) / "cfg" / "PLCOpenXMLImportApp.xml";
    bool ok = false;
    const std::string text = ReadAll(file, ok);
    if (!ok || text.find("</project>") == std::string::npos)
        return Failure("cannot import " + kodrun::Utf8Of(file));
    return Answer("idle");
}

Json Respond(const Json& request, const std::string& mode) {
    const std::string call = request.value("functionCall", "");
    if (mode == "error") return Failure("simulated failure on '" + call + "'");
    if (mode == "empty-error") return Failure("");
    if (mode == "long") {
        Json answer = Answer("idle");
        answer["padding"] = std::string(64 * 1024, 'x');
        return answer;
    }
    if (call == "generate") return mode == "idle" ? Answer("idle") : Export(request, mode);
    if (call == "import file") return Import(request);
    return Failure("unknown function call '" + call + "'");
}

// Modes that never answer a request once ready; the file may still change.
bool NeverAnswers(const std::string& mode) {
    return mode == "hang" || mode == "touch" || mode == "chatter";
}

// While waiting for requests in a mode that never answers: the file changes, but no answer comes.
void KeepBusy(const fs::path& watch_file, const std::string& mode) {
    if (mode == "touch") {
        std::error_code ignored;
        fs::last_write_time(watch_file, fs::file_time_type::clock::now(), ignored);
    } else if (mode == "chatter") {
        Append(watch_file, Answer("busy"));
    }
}

// The answer as the mode writes it: whole, or with the faults of a real process around it.
void Deliver(const fs::path& watch_file, const Json& answer, const std::string& mode,
             const std::string& earlier_id) {
    const std::string line = answer.dump() + "\n";
    if (mode == "split") {
        // Half a line first, as a large answer written in parts arrives.
        kodrun::codesyssim::AppendText(watch_file, line.substr(0, line.size() / 2));
        std::this_thread::sleep_for(300ms);
        kodrun::codesyssim::AppendText(watch_file, line.substr(line.size() / 2), false);
        return;
    }
    if (mode == "torn") {
        // A line torn before the answer, and one after it, as a process dying mid-line leaves.
        kodrun::codesyssim::AppendText(watch_file, R"({"writer":"codesys-sim","mess)");
        std::this_thread::sleep_for(100ms);
        kodrun::codesyssim::AppendText(watch_file, line);
        kodrun::codesyssim::AppendText(watch_file, R"({"writer":"codesys-sim","message":"st)");
        return;
    }
    if (mode == "late") {
        // What an answer to an earlier request looks like when it comes late.
        Json stale = Answer("idle");
        stale["id"] = earlier_id.empty() ? "earlier-request" : earlier_id;
        Append(watch_file, stale);
        std::this_thread::sleep_for(300ms);
    }
    if (mode == "garbage") {
        kodrun::codesyssim::AppendText(watch_file, "garbage from the stand-in\n");
        return;
    }
    kodrun::codesyssim::AppendText(watch_file, line);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args = kodrun::ProgramArguments(argc, argv);
    args.erase(args.begin());
#ifdef _WIN32
    // Started by the command interpreter, with the line as CODESYS itself would read it.
    auto line = kodrun::codesyssim::ParseInterpreterLine(kodrun::RawCommandLine());
#else
    auto line = kodrun::codesyssim::ParseCommandLine(args);
#endif
    if (!line) {
        std::cerr << "kodrunx-codesys-sim: " << line.error().text << "\n";
        return 2;
    }
    const char* chosen = std::getenv("KODRUNX_CODESYS_SIM_MODE");
    const std::string mode = chosen ? chosen : "";
    if (mode == "exit") return 1;  // as if the script could not be started: no output at all

    std::cout << "kodrunx-codesys-sim: profile \"" << line->Profile << "\", watch file " << line->WatchFile
              << ", service " << line->Address << std::endl;
    if (mode == "silent") {
        for (;;) std::this_thread::sleep_for(1h);
    }

    const fs::path watch_file = kodrun::PathFromUtf8(line->WatchFile);
    // The ready answer carries what arrived, so tests can see the command line reached it unchanged.
    Json ready = Answer("idle");
    ready["projectRoot"] = line->ProjectRoot;
    ready["profile"] = line->Profile;
    ready["script"] = line->Script;
    ready["watchFile"] = line->WatchFile;
    ready["address"] = line->Address;
    if (!Append(watch_file, ready)) {
        std::cerr << "kodrunx-codesys-sim: cannot append to " << line->WatchFile << "\n";
        return 1;
    }

    std::error_code code;
    auto seen = fs::file_size(watch_file, code);
    std::string earlier_id;
    for (;;) {
        std::this_thread::sleep_for(20ms);
        if (NeverAnswers(mode)) {
            KeepBusy(watch_file, mode);
            if (!fs::exists(watch_file.parent_path())) return 0;
            continue;
        }
        const auto size = fs::file_size(watch_file, code);
        // The project folder was removed: nobody can talk to this process any more.
        if (code && !fs::exists(watch_file.parent_path())) {
            std::cout << "kodrunx-codesys-sim: " << kodrun::Utf8Of(watch_file.parent_path())
                      << " is gone, ending" << std::endl;
            return 0;
        }
        if (code || size == seen) continue;
        seen = size;
        Json request;
        try {
            request = Json::parse(kodrun::codesyssim::LastLine(watch_file));
        } catch (const nlohmann::json::exception&) {
            continue;
        }
        if (!request.is_object() || request.value("writer", "") != "codegenerator") continue;
        Json answer = Respond(request, mode);
        const std::string id = request.value("id", "");
        if (!id.empty() && mode != "noid") answer["id"] = id;
        std::cout << "kodrunx-codesys-sim: " << request.value("functionCall", "") << " -> " << answer.dump()
                  << std::endl;
        Deliver(watch_file, answer, mode, earlier_id);
        earlier_id = id;
        seen = fs::file_size(watch_file, code);
    }
}
