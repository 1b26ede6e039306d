/*
 * Splits a listen address into host and port and joins a host and port back into text, with
 * brackets marking an IPv6 host in both directions. Parsing reports bad input as an InvalidInput
 * error, while joining checks nothing.
 */
#include "framework/http_address.hpp"

#include <charconv>

namespace kodrun::framework {

Result<ListenAddress> ParseListenAddress(std::string_view url) {
    // The last colon starts the port, so "[::1]:8080" splits into "[::1]" and "8080".
    const auto colon = url.rfind(':');
    if (colon == std::string_view::npos)
        return fail(ErrorKind::InvalidInput, "listen address '{}' has no port", url);
    std::string_view host = url.substr(0, colon);
    const std::string_view port_text = url.substr(colon + 1);
    if (host.starts_with('[') && host.ends_with(']')) {
        host = host.substr(1, host.size() - 2);
    } else if (host.find(':') != std::string_view::npos) {
        return fail(ErrorKind::InvalidInput, "listen address '{}': an IPv6 host must be given in brackets",
                    url);
    }
    unsigned port = 0;
    const auto [end, error] = std::from_chars(port_text.data(), port_text.data() + port_text.size(), port);
    // from_chars stops at the first non-digit without an error, so the end check is what refuses
    // "80x"; the upper bound keeps the cast to uint16_t from wrapping.
    if (port_text.empty() || error != std::errc() || end != port_text.data() + port_text.size() ||
        port > 65535) {
        return fail(ErrorKind::InvalidInput, "listen address '{}' has an invalid port", url);
    }
    return ListenAddress{std::string(host), static_cast<uint16_t>(port)};
}

std::string JoinHostPort(std::string_view host, uint16_t port) {
    std::string joined;
    const bool v6 = host.find(':') != std::string_view::npos;
    if (v6) joined.push_back('[');
    joined.append(host);
    if (v6) joined.push_back(']');
    joined.push_back(':');
    joined.append(std::to_string(port));
    return joined;
}

}  // namespace kodrun::framework
