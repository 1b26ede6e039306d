#pragma once
// Our own small HTTP request and response records, so that handlers and most of the server never see the
// HTTP library.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kodrun::framework {

// Header fields in arrival order; names compare without regard to letter case.
class HttpHeaders {
  public:
    using Field = std::pair<std::string, std::string>;

    void Add(std::string name, std::string value) { fields_.emplace_back(std::move(name), std::move(value)); }
    // Replaces every field of that name by one.
    void Set(std::string name, std::string value);
    std::optional<std::string> Get(std::string_view name) const;
    bool Has(std::string_view name) const { return Get(name).has_value(); }
    const std::vector<Field>& Fields() const { return fields_; }

  private:
    std::vector<Field> fields_;
};

bool EqualsIgnoreCase(std::string_view a, std::string_view b);

// Whether a comma-separated header value ("keep-alive, Upgrade") holds the token, ignoring case.
bool HeaderListHas(std::string_view list, std::string_view token);

// The comma-separated elements of a header value, trimmed, empty ones left out.
std::vector<std::string> SplitHeaderList(std::string_view list);

struct HttpRequest {
    std::string Method;                                      // "GET", "POST", ...
    std::string Path;                                        // without the query
    std::vector<std::pair<std::string, std::string>> Query;  // decoded, in order
    HttpHeaders Headers;
    std::string Body;
    std::string RemoteAddress;  // "host:port" of the peer
};

struct HttpResponse {
    int Status = 200;
    HttpHeaders Headers;
    std::string Body;
};

}  // namespace kodrun::framework
