#include "service/page_controller.hpp"

#include <filesystem>

#include "common/file_io.hpp"
#include "common/utf8_path.hpp"

namespace kodrun::service {
namespace {

struct PageFile {
    const char* route;
    const char* file_name;
    const char* content_type;
};

constexpr PageFile kPageFiles[] = {
    {"/", "index.html", "text/html; charset=utf-8"},
    {"/index.html", "index.html", "text/html; charset=utf-8"},
    {"/app.js", "app.js", "text/javascript; charset=utf-8"},
    {"/style.css", "style.css", "text/css; charset=utf-8"},
};

void AnswerPageFile(framework::Context& ctx, Progress& progress, const std::filesystem::path& path,
                    const PageFile& file) {
    auto content = ReadTextFile(path);
    if (!content) {
        progress.LogErrorText("status page: " + content.error().text);
        ctx.String(404, "404 page not found");
        return;
    }
    ctx.Header("Content-Security-Policy", kPageContentPolicy);
    ctx.Header("X-Content-Type-Options", "nosniff");
    ctx.Header("Referrer-Policy", "no-referrer");
    ctx.Header("Cache-Control", "no-cache");
    ctx.Data(200, file.content_type, std::move(*content));
}

}  // namespace

void RegisterPageRoutes(framework::Server& reporter, const std::string& web_dir) {
    auto root = reporter.NewRouteGroup("/");
    for (const PageFile& file : kPageFiles) {
        const auto path = PathFromUtf8(web_dir) / PathFromUtf8(file.file_name);
        root.GET(file.route, [&reporter, path, file](framework::Context& ctx) {
            AnswerPageFile(ctx, reporter, path, file);
        });
    }
}

}  // namespace kodrun::service
