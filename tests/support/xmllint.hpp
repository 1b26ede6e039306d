#pragma once
// Schema checks of written XML with xmllint, for the tests of several modules.
#include <chrono>
#include <filesystem>
#include <string>

#include "common/result.hpp"

namespace kodrun::test_support {

// xmllint's verdict on `document` against the XSD `schema`: empty when valid, else its messages and exit
// code. An error when xmllint is not on PATH or gives no verdict within the limit.
Result<std::string> XmllintProblems(const std::filesystem::path& document,
                                    const std::filesystem::path& schema,
                                    std::chrono::milliseconds limit = std::chrono::minutes(2));

}  // namespace kodrun::test_support
