#pragma once
// A file compiled into the program (see cmake/embed_files.cmake).
#include <span>
#include <string_view>

namespace kodrun {

struct EmbeddedFile {
    std::string_view Name;         // path below the embedded folder, with "/"
    std::string_view ContentType;  // empty when the file is not a web asset
    std::string_view Bytes;
};

inline const EmbeddedFile* FindEmbeddedFile(std::span<const EmbeddedFile> files, std::string_view name) {
    for (const EmbeddedFile& file : files)
        if (file.Name == name) return &file;
    return nullptr;
}

}  // namespace kodrun
