/*
 * Runs a program of the build as a child process for the end-to-end tests and checks generated XML
 * against a schema. The constructor resolves the program's path and starts it with its output
 * going to files; the other methods work on the stored start result, so a failed start behaves
 * like a program that has ended. The schema check works on a rewritten copy and leaves the
 * document itself alone.
 */
#include "child_process.hpp"

#include <fstream>
#include <iostream>

#include "test_program.hpp"
#include "xmllint.hpp"

namespace kodrun::e2e {

struct ServiceProcess::Impl {
    Result<test_support::TestProgram> program;
};

namespace {

Result<test_support::TestProgram> StartIn(const std::vector<std::string>& args,
                                          const std::filesystem::path& dir,
                                          const std::filesystem::path& path) {
    using test_support::Output;
    const std::string name = path.filename().string();
    const auto err = dir / (name + ".err");
    auto program = test_support::TestProgram::Start(
        {path, args, dir, Output::ToFile(dir / (name + ".out")), Output::ToFile(err)});
    if (!program) {
        // Where a failing test looks for what went wrong.
        std::ofstream(err, std::ios::app) << "cannot start: " << program.error().text << "\n";
        std::cerr << "cannot start " << path.string() << ": " << program.error().text << "\n";
    }
    return program;
}

}  // namespace

ServiceProcess::ServiceProcess(const std::vector<std::string>& args, const std::filesystem::path& dir,
                               const std::string& program) {
    std::filesystem::path path(program);
    if (!path.is_absolute()) path = BinaryDir() / program;
    impl_ = std::make_unique<Impl>(Impl{StartIn(args, dir, path)});
}

// Defaulted here because Impl is complete only in this file, and unique_ptr needs the complete
// type to delete it.
ServiceProcess::~ServiceProcess() = default;

void ServiceProcess::Interrupt() {
    if (impl_->program) (void)impl_->program->Interrupt();
}

std::optional<int> ServiceProcess::WaitExit(std::chrono::milliseconds limit) {
    // A failed start gives nothing, just as a time-out does; Running() tells them apart, being
    // false after a failed start.
    if (!impl_->program) return std::nullopt;
    return impl_->program->WaitExit(limit);
}

bool ServiceProcess::Running() {
    return impl_->program && impl_->program->Running();
}

std::optional<std::string> SchemaProblems(const std::filesystem::path& document) {
    const auto schema = SourceDir() / ".." / "shared" / "schemas" / "tc6_xml_v201.xsd";
    if (!std::filesystem::exists(schema) || test_support::FindProgram("xmllint").empty()) return std::nullopt;
    std::ifstream in(document, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The search resumes at the replaced spot; the new text no longer matches, so the loop moves
    // on and ends.
    for (size_t at = text.find("tc6_0200"); at != std::string::npos; at = text.find("tc6_0200", at)) {
        text.replace(at, 8, "tc6_0201");
    }
    const auto rewritten = document.parent_path() / (document.stem().string() + ".tc6_0201.xml");
    std::ofstream(rewritten, std::ios::binary) << text;
    auto problems = test_support::XmllintProblems(rewritten, schema);
    std::filesystem::remove(rewritten);
    // If xmllint itself fails, its error is returned as a problem, so it cannot pass for a valid
    // document.
    return problems ? *problems : problems.error().text;
}

std::filesystem::path BinaryDir() {
    return KODRUN_BINARY_DIR;
}
std::filesystem::path SourceDir() {
    return KODRUN_SOURCE_DIR;
}

}  // namespace kodrun::e2e
