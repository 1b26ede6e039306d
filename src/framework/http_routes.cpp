/*
 * Builds routes from nested groups and collects them in one table that the groups share. A group's
 * prefix and middleware are copied into a subgroup or route when it is created, with the new
 * handlers placed behind them. Use must therefore be called before the routes and subgroups it is
 * meant to affect.
 */
#include "framework/http_routes.hpp"

namespace kodrun::framework {

void RouteTable::Add(Route route) {
    std::lock_guard lock(mutex_);
    routes_.push_back(std::move(route));
}

std::vector<Route> RouteTable::Routes() const {
    std::lock_guard lock(mutex_);
    // Returns a copy, so the caller can walk the routes without the lock while others are added.
    return routes_;
}

RouteGroup::RouteGroup(std::shared_ptr<RouteTable> table, std::string prefix,
                       std::vector<HandlerFunc> middleware)
    : table_(std::move(table)), prefix_(std::move(prefix)), middleware_(std::move(middleware)) {}

std::shared_ptr<RouteGroup> RouteGroup::Group(std::string_view prefix,
                                              std::vector<HandlerFunc> handlers) const {
    std::vector<HandlerFunc> middleware;
    {
        std::lock_guard lock(mutex_);
        middleware = middleware_;
    }
    middleware.insert(middleware.end(), handlers.begin(), handlers.end());
    return std::make_shared<RouteGroup>(table_, JoinPaths(prefix_, prefix), std::move(middleware));
}

void RouteGroup::Use(std::vector<HandlerFunc> handlers) {
    std::lock_guard lock(mutex_);
    middleware_.insert(middleware_.end(), handlers.begin(), handlers.end());
}

void RouteGroup::Handle(std::string method, std::string_view path, std::vector<HandlerFunc> handlers,
                        bool quick) const {
    Route route{std::move(method), JoinPaths(prefix_, path), {}, quick};
    {
        std::lock_guard lock(mutex_);
        route.Chain = middleware_;
    }
    route.Chain.insert(route.Chain.end(), handlers.begin(), handlers.end());
    table_->Add(std::move(route));
}

// Joins with single slashes and keeps a trailing one only when path ends with it. "/api/" and
// "/users" give "/api/users", "/api" and "/" give "/api/", and "/api" with an empty path stays
// "/api".
std::string JoinPaths(std::string_view base, std::string_view path) {
    std::string joined = "/";
    for (const auto part : {base, path}) {
        for (const char c : part) {
            if (c == '/' && joined.back() == '/') continue;
            joined.push_back(c);
        }
        if (joined.back() != '/') joined.push_back('/');
    }
    // The size test keeps the root: two empty parts give "/", not an empty string.
    if (joined.size() > 1 && !path.ends_with('/')) joined.pop_back();
    return joined;
}

}  // namespace kodrun::framework
