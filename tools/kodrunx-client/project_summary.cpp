#include "kodrunx-client/project_summary.hpp"

#include <algorithm>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "common/file_io.hpp"
#include "common/utf8_path.hpp"
#include "plcopen/plcopen_xml.hpp"

namespace kodrun::client {
namespace {

namespace fs = std::filesystem;

constexpr const char* kPLCDocument = "PLCOpenXMLImportPLC.xml";
// Longer lists are cut after this many names.
constexpr size_t kNamesShown = 12;

// The count in front is the full one even when the list is cut: 14 names give "14: " followed by
// the first twelve and "; ...". An empty list gives just "0".
std::string Names(const std::vector<std::string>& names) {
    std::string out = fmt::format("{}", names.size());
    // Library names hold commas of their own ("NorvikLib, 1.0.0 (Norvik Automation)").
    for (size_t i = 0; i < names.size() && i < kNamesShown; ++i) out += (i == 0 ? ": " : "; ") + names[i];
    if (names.size() > kNamesShown) out += "; ...";
    return out;
}

// Treats an absent list like an empty one, so a document without such items shows 0 and does not
// fail.
template <typename Item>
std::vector<std::string> NamesOf(const std::optional<std::vector<const Item*>>& items) {
    std::vector<std::string> names;
    if (items) {
        for (const Item* item : *items) names.push_back(item->name);
    }
    return names;
}

Result<std::string> DocumentLines(const fs::path& document) {
    auto text = ReadTextFile(document);
    if (!text) return fail(text.error());
    auto decoded = plcopen::PLCOpenXML::Decode(*text);
    if (!decoded)
        return fail(ErrorKind::InvalidInput, "{}: {}", kodrun::Utf8Of(document), decoded.error().text);
    const plcopen::PLCOpenXML& plc = *decoded;

    std::vector<std::string> applications, programs, libraries;
    if (auto resources = plc.GetAllResources()) {
        for (const plcopen::Resource* resource : *resources) {
            applications.push_back(resource->name);
            if (!resource->addData) continue;
            for (const plcopen::Library* library : resource->addData->GetAllLibraries()) {
                libraries.push_back(library->Name);
            }
        }
    }
    if (auto pous = plc.GetAllPous()) {
        for (const plcopen::Pou* pou : *pous) {
            if (pou->pouType == "program") programs.push_back(pou->name);
        }
    }
    std::string out;
    out += "  applications   " + Names(applications) + "\n";
    out += "  programs       " + Names(programs) + "\n";
    out += "  global lists   " + Names(NamesOf(plc.GetAllGlobalVars())) + "\n";
    out += "  tasks          " + Names(NamesOf(plc.GetAllTasks())) + "\n";
    out += "  libraries      " + Names(libraries) + "\n";
    return out;
}

// Points of every Modbus mapping file in cfg/ ("<PLC>_Modbusmapping.json", a list of points).
Result<std::string> ModbusLine(const fs::path& cfg) {
    size_t points = 0;
    std::vector<std::string> files;
    std::error_code code;
    for (const auto& entry : fs::directory_iterator(cfg, code)) {
        const std::string name = kodrun::Utf8Of(entry.path().filename());
        if (!name.ends_with("_Modbusmapping.json")) continue;
        auto text = ReadTextFile(entry.path());
        if (!text) return fail(text.error());
        const auto list = nlohmann::json::parse(*text, nullptr, false);
        if (!list.is_array())
            return fail(ErrorKind::InvalidInput, "{}: not a list of points", kodrun::Utf8Of(entry.path()));
        points += list.size();
        files.push_back(name);
    }
    std::sort(files.begin(), files.end());
    std::string line = fmt::format("  Modbus points  {}", points);
    if (!files.empty()) line += " (" + fmt::format("{}", fmt::join(files, ", ")) + ")";
    return line + "\n";
}

std::string FileLines(const fs::path& project) {
    std::vector<std::pair<std::string, uintmax_t>> files;
    std::error_code code;
    for (auto it = fs::recursive_directory_iterator(project, code);
         !code && it != fs::recursive_directory_iterator(); it.increment(code)) {
        const std::string name = kodrun::GenericUtf8Of(fs::relative(it->path(), project, code));
        if (it->is_regular_file(code)) {
            files.emplace_back(name, it->file_size(code));
        } else if (it->is_directory(code) && fs::is_empty(it->path(), code)) {
            files.emplace_back(name + "/", 0);  // an empty folder such as plc/ still shows
        }
    }
    std::sort(files.begin(), files.end());
    std::string out = "  files\n";
    if (files.empty()) out += "    none\n";
    for (const auto& [name, size] : files) {
        if (name.ends_with("/")) {
            out += fmt::format("    {:<40} {:>10}\n", name, "empty");
        } else {
            out += fmt::format("    {:<40} {:>10} bytes\n", name, size);
        }
    }
    return out;
}

}  // namespace

std::optional<fs::path> WrittenProject(const fs::path& projects, fs::file_time_type since) {
    std::optional<fs::path> newest;
    // Holds no meaningful value until newest is set, so the comparison below tests newest first.
    fs::file_time_type newest_time;
    std::error_code code;
    for (const auto& entry : fs::directory_iterator(projects, code)) {
        const fs::path document = entry.path() / "cfg" / kPLCDocument;
        const auto written = fs::last_write_time(document, code);
        // Entries without the document, including stray files, set code and are passed over; the
        // next entry overwrites it. A time equal to since is accepted.
        if (code || written < since) continue;
        if (!newest || written > newest_time) {
            // Resolves a relative projects folder, so the summary can show a full path.
            newest = fs::weakly_canonical(entry.path(), code);
            newest_time = written;
        }
    }
    return newest;
}

Result<std::string> SummariseProject(const fs::path& project) {
    auto document = DocumentLines(project / "cfg" / kPLCDocument);
    if (!document) return fail(document.error());
    auto modbus = ModbusLine(project / "cfg");
    if (!modbus) return fail(modbus.error());
    return "project written to " + kodrun::Utf8Of(project) + "\n" + "whole PLC (cfg/" + kPLCDocument + ")\n" +
           *document + *modbus + FileLines(project);
}

}  // namespace kodrun::client
