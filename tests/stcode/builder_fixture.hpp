/*
 * Writes declarations and templates into a temporary folder and builds the data a Builder
 * generates from, so tests run against real files. Declare and Template must have written their
 * files before Generate is called. The Builder has to be given this fixture's own progress
 * recorder, since DeclarationReads counts file reads from what was logged there.
 */
#pragma once
// A declaration root and template folder in a temporary folder, and objects to generate from.
#include <string>

#include "common/progress_recorder.hpp"
#include "stcode/builder.hpp"
#include "temp_folder.hpp"

namespace kodrun::stcode::test {

inline Object MakeObject(std::string type, std::string prefix, std::optional<std::string> version = "1.0.0") {
    Object o;
    o.Name = std::move(type);
    o.Prefix = std::move(prefix);
    o.Version = std::move(version);
    o.Namespace = "NorvikLib";
    o.Meta = {{"version", "0.0.1"}};
    return o;
}

struct BuilderFixture {
    catalogue::test_support::TempFolder folder;
    ProgressRecorder progress;

    std::string Root() const { return (folder.Path() / "gen").string(); }
    void Declare(const std::string& version, const std::string& type, const std::string& yaml) const {
        folder.Write("gen/gen_" + version + "/" + type + ".yaml", yaml);
    }
    // Writes the template and returns its path.
    std::string Template(const std::string& name, const std::string& text) const {
        return folder.Write("templates/" + name, text).string();
    }
    Data Program(std::vector<Object> objects, std::string template_path) const {
        Data data;
        data.Objects = std::move(objects);
        // Differs from the objects' NorvikLib, so a test can tell which namespace replaces
        // $LibraryNamespace.
        data.Namespace = "NorvikLib_1_0_0";
        data.Platform = "CODESYS";
        data.ProgramName = "Heating";
        data.Template = std::move(template_path);
        return data;
    }
    size_t DeclarationReads() const {
        size_t reads = 0;
        for (const auto& entry : progress.OfKind("debug"))
            reads += entry.text.starts_with("read declaration file");
        return reads;
    }
};

}  // namespace kodrun::stcode::test
