#pragma once
// Route paths in the express form ("/v1/platforms/:platform/types") matched segment by segment: linear in
// the length of the path, so no request path, however long, can make matching recurse or backtrack.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kodrun::framework {

class PathPattern {
  public:
    using Params = std::map<std::string, std::string, std::less<>>;

    explicit PathPattern(std::string_view pattern);

    // The parameters when the path matches: literal segments in any letter case, a parameter takes one
    // non-empty segment (still percent-encoded), and one trailing "/" is allowed.
    std::optional<Params> Match(std::string_view path) const;

  private:
    struct Segment {
        std::string text;  // the literal, or the parameter's name
        bool parameter = false;
    };
    std::vector<Segment> segments_;
};

}  // namespace kodrun::framework
