/*
 * Runs xmllint as a TestProgram with its standard output discarded and its standard error piped,
 * reads the messages to their end, and lets the exit status decide whether they are returned.
 */
#include "xmllint.hpp"

#include "test_program.hpp"

namespace kodrun::test_support {

Result<std::string> XmllintProblems(const std::filesystem::path& document,
                                    const std::filesystem::path& schema, std::chrono::milliseconds limit) {
    const auto xmllint = FindProgram("xmllint");
    if (xmllint.empty()) return fail(ErrorKind::InvalidInput, "xmllint is not on PATH");
    auto program = TestProgram::Start({xmllint,
                                       {"--noout", "--schema", schema.string(), document.string()},
                                       {},
                                       Output::Discard(),
                                       Output::Pipe()});
    if (!program) return fail(program.error());
    auto messages = program->ReadToEnd(limit, Stream::Err);
    if (!messages) return fail(messages.error());
    // The limit starts anew for this wait, so a call can take up to about twice `limit`.
    const auto status = program->WaitExit(limit);
    if (!status) return fail(ErrorKind::InvalidInput, "xmllint gave no verdict within {} ms", limit.count());
    if (*status == 0) return std::string();
    return *messages + " (exit " + std::to_string(*status) + ")";
}

}  // namespace kodrun::test_support
