/*
 * Collects the libraries that a generated project must reference, from the PLC's general data and
 * from the IO map builder of each application. Both routes append through AddLibrary, so entries
 * stand in call order.
 */
#include "target/generator_base.hpp"

#include <fmt/format.h>

namespace kodrun::target {

std::string CleanLibraryVersion(const std::string& version) {
    std::string cleaned;
    for (char c : version) {
        // Dots stay wherever they stand, so "V1.2-rc.3" becomes "1.2.3"; a text without digits or
        // dots becomes empty.
        if ((c >= '0' && c <= '9') || c == '.') cleaned += c;
    }
    return cleaned;
}

void GeneratorBase::AddLibrary(catalogue::LibraryInfos library) {
    // The list stays absent until a first library arrives, and the watch file then has no
    // "libraries" member at all.
    if (!LibraryInfos) LibraryInfos.emplace();
    LibraryInfos->push_back(std::move(library));
}

void GeneratorBase::AddMainLibraryInformation(const catalogue::PLCGeneral& general,
                                              const std::string& library_dir) {
    AddLibrary({
        .Name = general.LibraryName,
        .Version = clean_main_version_ ? CleanLibraryVersion(general.LibraryVersion) : general.LibraryVersion,
        .Vendor = general.LibraryVendor,
        .SourcePath = library_dir,
    });
}

void GeneratorBase::AddRIOLibrariesInformation(const catalogue::PLCDefinition& definition,
                                               const iomap::IOMapBuilderList& builders,
                                               const std::string& rio_libs_dir) {
    for (const auto& application : definition.General.Applications) {
        auto found = builders.find(application.Name);
        // A null builder counts as a missing one, and the applications after it are still visited.
        if (found == builders.end() || !found->second) continue;
        auto libraries = found->second->Getlibraries();
        if (!libraries) return;
        for (const auto& library : *libraries) {
            AddLibrary({
                .Name = library.Name,
                .Version = CleanLibraryVersion(library.Version),
                .Vendor = library.Vendor,
                .SourcePath = fmt::format("{}/{}", rio_libs_dir, library.SourcePath),
            });
        }
    }
}

}  // namespace kodrun::target
