// Reading the data points of all objects in one request and filing the answers into the object map.
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "common/printable_text.hpp"
#include "dms/lib_requests.hpp"
#include "dms/parameter_links.hpp"
#include "dms/read_answer_filing.hpp"
#include "dms/read_answer_stream.hpp"
#include "dms/source_system.hpp"
#include "dms/value_text.hpp"

namespace kodrun::dms {
namespace {

// A plain value that reads as an address or a link is never an initial value (the documents leave it
// out); without a parameter tag that made it one, the plant meant something else by it.
void WarnOfValuesLeftOut(const DMSObjects& objects, Progress& progress) {
    for (const auto& [key, list] : objects.Items) {
        for (const DMSObjectPtr& object : list.Objects) {
            for (const Value& value : object->Values) {
                if (value.IsParameter || value.NoInit || !IsAddressOrLink(value.Value)) continue;
                progress.UpdateWarning(
                    kGetValuesStep,
                    fmt::format("object '{}' point '{}': value '{}' reads as an address or a link, not as an "
                                "initial value; it is left out",
                                PrintableText(object->Path, kQuotedTextLength),
                                PrintableText(value.Name, kQuotedTextLength),
                                PrintableText(value.Value.get_ref<const std::string&>(), kQuotedTextLength)));
            }
        }
    }
}

}  // namespace

Result<DMSObjects> SourceSystemHandler::GetDMSValues(const catalogue::PLCLibs& catalogue,
                                                     const std::string& platform, DMSObjects objects) {
    auto by_path = objects.GetObjectsByPath();
    if (!by_path) return fail(by_path.error());

    // The reads are written into the request as they are made; of each only its path is kept, to tell
    // which went unanswered.
    ReadListEncoder reads;
    ReadPaths read_paths;
    const ReadSink sink = [&](const std::string& path, const Tag& tag) {
        reads.Add(path, tag);
        read_paths.Add(path);
    };
    for (const auto& [type, list] : objects.GetObjectsByName().Items) {
        for (const DMSObjectPtr& object : list.Objects) {
            if (auto valid = object->ValidatePath(); !valid) return fail(valid.error());
            if (auto valid = object->ValidateProgram(); !valid) return fail(valid.error());
            const catalogue::PLCLib* lib = object->Version ? catalogue.Find(*object->Version, type) : nullptr;
            if (!lib) {
                progress_.LogDebug(fmt::format("object '{}' not found in PLCLib", type));
                continue;
            }
            if (auto added = AppendAllObjectReads(*lib, object->Path, platform, sink); !added)
                return fail(added.error());
            object->Type = lib->General.Type;
            object->Namespace = lib->LibraryName;
            object->HasGlobalStruct = lib->General.GlobalStruct;
            object->NonPersistent = lib->General.NonPersistent;
        }
    }

    // Each result is filed as it arrives: the answer is never held whole.
    ReadAnswerStream answer(read_paths, *by_path, progress_);
    size_t answer_bytes = 0;
    {
        auto body = reads.FinishParts();
        if (!body) return fail(body.error());
        auto sent = project_.SendStreamed(std::move(*body), [&](std::string_view part) {
            answer_bytes += part.size();
            answer.Feed(part);
        });
        if (!sent) return fail(sent.error());
    }
    progress_.LogDebug(
        fmt::format("dms answered the {} reads with {} bytes", read_paths.size(), answer_bytes));
    if (auto filed = answer.Finish(); !filed) return fail(filed.error());

    WarnOfValuesLeftOut(*by_path, progress_);
    ResolveParameterLinks(*by_path, catalogue, progress_);
    return std::move(*by_path);
}

}  // namespace kodrun::dms
