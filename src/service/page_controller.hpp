#pragma once
// The live status page: a few fixed files from the page folder, answered with a strict content policy.
#include <string>

#include "framework/progress_reporter.hpp"

namespace kodrun::service {

// Sent with every page file: scripts, styles and connections from the service itself only.
inline constexpr const char* kPageContentPolicy =
    "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self'; connect-src 'self' ws: wss:; "
    "base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

// GET "/" and "/index.html" answer the page, "/app.js" and "/style.css" its script and style, each read
// from web_dir when asked for, so that an edited page needs no restart. No path is taken from the URL.
void RegisterPageRoutes(framework::Server& reporter, const std::string& web_dir);

}  // namespace kodrun::service
