#pragma once
// The route table and route groups: a group has a path prefix and middleware that runs before its routes.
// A group starts with its parent's middleware as it is at that moment, so middleware added to the root
// reaches the routes and groups created after it, not those made before.
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "framework/http_context.hpp"

namespace kodrun::framework {

struct Route {
    std::string Method;              // "GET", ...; empty for every method
    std::string Path;                // express form, "/v1/platforms/:platform/types"
    std::vector<HandlerFunc> Chain;  // middleware first, then the route's handlers
    bool Quick = false;              // answers at once from memory: runs on the network thread
};

class RouteTable {
  public:
    void Add(Route route);
    std::vector<Route> Routes() const;

  private:
    mutable std::mutex mutex_;
    std::vector<Route> routes_;
};

class RouteGroup {
  public:
    RouteGroup(std::shared_ptr<RouteTable> table, std::string prefix, std::vector<HandlerFunc> middleware);

    std::shared_ptr<RouteGroup> Group(std::string_view prefix, std::vector<HandlerFunc> handlers) const;
    void Use(std::vector<HandlerFunc> handlers);
    void Handle(std::string method, std::string_view path, std::vector<HandlerFunc> handlers,
                bool quick = false) const;
    const std::string& Prefix() const { return prefix_; }

  private:
    std::shared_ptr<RouteTable> table_;
    const std::string prefix_;
    mutable std::mutex mutex_;
    std::vector<HandlerFunc> middleware_;
};

// Joins a group prefix and a path: "v1" and "/v1" under the root both give "/v1"; a trailing "/" of the
// path is kept.
std::string JoinPaths(std::string_view base, std::string_view path);

}  // namespace kodrun::framework
