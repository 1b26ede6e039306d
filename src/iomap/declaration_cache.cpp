/*
 * Finds the declaration of a POU in a cache keyed by library version and then by name, filling the
 * cache from disk on a miss. GetDeclaration tries the lookup, reads the device's whole declaration
 * folder if that fails, then runs the same lookup again, so one miss also loads the other POUs
 * found there. The returned pointers point into the caller's cache.
 */
#include "iomap/declaration_cache.hpp"

#include "iomap/io_config_handler.hpp"
#include "iomap/io_config_yaml.hpp"

namespace kodrun::iomap {

const Declaration* LookUpDeclaration(const Declarations& cache, const std::optional<std::string>& pou_name,
                                     const std::optional<std::string>& version) {
    if (!pou_name || !version || pou_name->empty()) return nullptr;
    auto by_version = cache.find(*version);
    if (by_version == cache.end()) return nullptr;
    auto found = by_version->second.find(*pou_name);
    return found == by_version->second.end() ? nullptr : &found->second;
}

Result<const Declaration*> GetDeclaration(Declarations& cache, const std::string& pou_name,
                                          const IODevice& device, const std::filesystem::path& rio_libs_dir) {
    // Checked before the lookup because the version is the outer key and is dereferenced below.
    if (!device.LibraryVersion)
        return fail(ErrorKind::InvalidInput, "parameter 'libraryVersion' missing in IOMapping file");
    if (const Declaration* cached = LookUpDeclaration(cache, pou_name, device.LibraryVersion)) return cached;
    auto folder = GetGenDir(&device, rio_libs_dir);
    if (!folder) return fail(folder.error());
    auto files = FindAllYAMLFile(*folder);
    if (!files) return fail(files.error());
    auto& by_name = cache[*device.LibraryVersion];
    // The first file that does not read ends the call, but declarations stored before it stay
    // cached. Of two files with the same general name, the later one wins.
    for (const std::filesystem::path& file : *files) {
        auto declaration = ReadDeclaration(file);
        if (!declaration) return fail(declaration.error());
        const std::string name = declaration->General.Name;
        by_name[name] = std::move(*declaration);
    }
    if (const Declaration* read = LookUpDeclaration(cache, pou_name, device.LibraryVersion)) return read;
    return fail(ErrorKind::NotFound, "{} not found in IOMapping file", pou_name);
}

}  // namespace kodrun::iomap
