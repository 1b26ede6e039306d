#pragma once
// A fresh folder under the system's temporary folder, removed with everything in it at the end of a test.
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>

#include <gtest/gtest.h>

namespace kodrun::catalogue::test_support {

class TempFolder {
  public:
    TempFolder() {
        std::random_device seed;
        std::mt19937_64 random(seed());
        for (int attempt = 0; attempt < 100; ++attempt) {
            auto candidate =
                std::filesystem::temp_directory_path() / ("kodrun_catalogue_" + std::to_string(random()));
            std::error_code code;
            if (std::filesystem::create_directory(candidate, code)) {
                path_ = candidate;
                return;
            }
        }
        ADD_FAILURE() << "cannot create a temporary folder";
    }
    ~TempFolder() {
        std::error_code code;
        if (!path_.empty()) std::filesystem::remove_all(path_, code);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }

    // The names of the entries directly in the folder (or in `sub` below it).
    std::set<std::string> Names(const std::filesystem::path& sub = {}) const {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(path_ / sub)) {
            names.insert(entry.path().filename().string());
        }
        return names;
    }

    // Writes a file (creating its folders) and returns its path.
    std::filesystem::path Write(const std::string& relative, const std::string& content) const {
        const auto file = path_ / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << content;
        return file;
    }

  private:
    std::filesystem::path path_;
};

}  // namespace kodrun::catalogue::test_support
