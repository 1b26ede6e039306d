#pragma once
// Paths from and to the UTF-8 texts the service works in. On Windows a path made from a std::string reads
// it in the ANSI code page and path::string() writes that code page back (or throws), so a project name
// with an umlaut would reach the disk as another name: every text crosses into a path here.
#include <filesystem>
#include <string>
#include <string_view>

namespace kodrun {

std::filesystem::path PathFromUtf8(std::string_view utf8);

// The path as UTF-8, for messages, JSON and the texts handed to other programs.
std::string Utf8Of(const std::filesystem::path& path);
// The same with "/" between the parts on every platform.
std::string GenericUtf8Of(const std::filesystem::path& path);

}  // namespace kodrun
