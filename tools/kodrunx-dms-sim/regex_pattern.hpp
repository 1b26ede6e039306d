#pragma once
// The query patterns (regExPath, regExValue), found anywhere in the text unless anchored.
//
// RE2 has no look-ahead, yet the reader sends "^(?!(BMO|System))[\s\S]*(:OBJECT|:Vers_)". Leading negative
// look-aheads "^(?!X)" are therefore taken apart: the text must not match "^(?:X)" and must match the
// rest, both with RE2. A pattern RE2 still cannot compile (look-arounds elsewhere, back references) is
// run with std::regex in ECMAScript syntax, which is slower but knows them.
#include <memory>
#include <string>
#include <string_view>

#include "common/result.hpp"

namespace kodrun::dmssim {

class RegexPattern {
  public:
    // The error names the pattern and the engine's reason.
    static Result<RegexPattern> Compile(const std::string& pattern);

    bool Matches(std::string_view text) const;

    struct Impl;
    explicit RegexPattern(std::shared_ptr<const Impl> impl);

  private:
    std::shared_ptr<const Impl> impl_;
};

}  // namespace kodrun::dmssim
