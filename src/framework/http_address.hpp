#pragma once
// Listen addresses: "host:port" as start-up composes it, and the bound address as the Origin shows it.
#include <cstdint>
#include <string>
#include <string_view>

#include "common/result.hpp"

namespace kodrun::framework {

struct ListenAddress {
    std::string host;  // without brackets; empty for all interfaces
    uint16_t port = 0;
};

// "host:port", ":port" for all interfaces, "[v6 address]:port"; the port in decimal, 0 for any free one.
Result<ListenAddress> ParseListenAddress(std::string_view url);

// "host:port", an IPv6 host in brackets ("[::]:8080").
std::string JoinHostPort(std::string_view host, uint16_t port);

}  // namespace kodrun::framework
