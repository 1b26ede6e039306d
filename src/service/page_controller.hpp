#pragma once
// The live status page: a few fixed files, built into the program or read from a folder, answered with a
// strict content policy.
#include <string>

#include "framework/progress_reporter.hpp"

namespace kodrun::service {

// Sent with every page file: scripts, styles and connections from the service itself only.
inline constexpr const char* kPageContentPolicy =
    "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self'; connect-src 'self' ws: wss:; "
    "base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

// GET "/" answers index.html and "/<name>" each other file of the page. With an empty web_dir the files
// are those built into the program; otherwise the files of the same names in web_dir, read when asked
// for, so that a page being worked on needs no restart. No path is taken from the URL.
void RegisterPageRoutes(framework::Server& reporter, const std::string& web_dir);

}  // namespace kodrun::service
