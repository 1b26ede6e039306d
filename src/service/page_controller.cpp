/*
 * Registers a GET route for each embedded page file and picks at registration where the bytes come
 * from. With no folder given, the handler copies the built-in bytes; otherwise it reads the file
 * on each request. Both ways end in AnswerPage, so the headers are the same.
 */
#include "service/page_controller.hpp"

#include <filesystem>

#include "common/file_io.hpp"
#include "common/utf8_path.hpp"
#include "embedded/page_files.hpp"

namespace kodrun::service {
namespace {

constexpr std::string_view kPageIndex = "index.html";

void AnswerPage(framework::Context& ctx, const EmbeddedFile& file, std::string bytes) {
    ctx.Header("Content-Security-Policy", kPageContentPolicy);
    ctx.Header("X-Content-Type-Options", "nosniff");
    ctx.Header("Referrer-Policy", "no-referrer");
    // The browser must revalidate before reusing a copy, so an edited file shows on the next load.
    ctx.Header("Cache-Control", "no-cache");
    ctx.Data(200, std::string(file.ContentType), std::move(bytes));
}

void AnswerFromFolder(framework::Context& ctx, Progress& progress, const std::filesystem::path& path,
                      const EmbeddedFile& file) {
    auto content = ReadTextFile(path);
    // The reason goes to the log only; the client sees a plain 404.
    if (!content) {
        progress.LogErrorText("status page: " + content.error().text);
        ctx.String(404, "404 page not found");
        return;
    }
    AnswerPage(ctx, file, std::move(*content));
}

}  // namespace

void RegisterPageRoutes(framework::Server& reporter, const std::string& web_dir) {
    auto root = reporter.NewRouteGroup("/");
    for (const EmbeddedFile& file : EmbeddedPageFiles()) {
        framework::HandlerFunc answer;
        if (web_dir.empty()) {
            // Holds a reference to the table entry, which must therefore outlive the routes.
            answer = [&file](framework::Context& ctx) { AnswerPage(ctx, file, std::string(file.Bytes)); };
        } else {
            const auto path = PathFromUtf8(web_dir) / PathFromUtf8(std::string(file.Name));
            answer = [&reporter, path, &file](framework::Context& ctx) {
                AnswerFromFolder(ctx, reporter, path, file);
            };
        }
        // The built-in files are in memory: answered at once on the network thread.
        const auto add = [&](const std::string& route) {
            if (web_dir.empty()) {
                root.QuickGET(route, answer);
            } else {
                // Reads from disk, so it stays off the quick path.
                root.GET(route, answer);
            }
        };
        // The index file gets two routes, "/" and "/index.html".
        if (file.Name == kPageIndex) add("/");
        add("/" + std::string(file.Name));
    }
}

}  // namespace kodrun::service
