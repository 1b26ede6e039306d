#include "templating/template.hpp"

#include "common/file_io.hpp"
#include "common/utf8_path.hpp"
#include "templating/executor.hpp"
#include "templating/parser.hpp"
#include "templating/quote.hpp"

namespace kodrun::templating {

Template::Template(std::string name, TreeMap trees, std::shared_ptr<const FuncMap> functions, bool html)
    : name_(std::move(name)), trees_(std::move(trees)), functions_(std::move(functions)), html_(html) {}

std::vector<std::string> Template::Names() const {
    std::vector<std::string> names;
    for (const auto& [name, tree] : trees_) names.push_back(name);
    return names;
}

// The pointer belongs to this template and is valid only as long as the template is; an unknown
// name gives null.
const Tree* Template::Find(std::string_view name) const {
    auto it = trees_.find(name);
    return it == trees_.end() ? nullptr : it->second.get();
}

Result<std::shared_ptr<const Template>> Parse(std::string name, std::string text,
                                              const ParseOptions& options) {
    std::vector<TemplateSource> sources;
    sources.push_back({std::move(name), std::move(text)});
    return ParseSources(std::move(sources), options);
}

Result<std::shared_ptr<const Template>> ParseSources(std::vector<TemplateSource> sources,
                                                     const ParseOptions& options) {
    if (sources.empty()) return fail(ErrorKind::InvalidInput, "template: no templates to parse");
    auto functions = std::make_shared<const FuncMap>(options.functions);
    std::string main_name = sources.front().name;
    TreeMap trees;
    for (auto& source : sources) {
        auto text = std::make_shared<const SourceText>(std::move(source.name), std::move(source.text));
        auto parsed = ParseTrees(text, *functions);
        if (!parsed) return tl::unexpected(parsed.error());
        for (auto& [name, tree] : *parsed) {
            auto existing = trees.find(name);
            if (existing != trees.end() && IsEmptyTree(tree->root.get())) continue;
            trees.insert_or_assign(name, std::move(tree));
        }
    }
    return std::make_shared<const Template>(std::move(main_name), std::move(trees), std::move(functions),
                                            options.html);
}

Result<std::shared_ptr<const Template>> ParseFiles(const std::vector<std::filesystem::path>& files,
                                                   const ParseOptions& options) {
    if (files.empty()) return fail(ErrorKind::InvalidInput, "template: no files named in call to ParseFiles");
    std::vector<TemplateSource> sources;
    for (const auto& file : files) {
        auto text = ReadTextFile(file);
        if (!text) return tl::unexpected(text.error());
        sources.push_back({Utf8Of(file.filename()), std::move(*text)});
    }
    return ParseSources(std::move(sources), options);
}

Result<std::string> Execute(const Template& tmpl, const Value& data, const ExecuteOptions& options) {
    return ExecuteTemplate(tmpl, tmpl.Name(), data, options);
}

Result<std::string> ExecuteTemplate(const Template& tmpl, std::string_view name, const Value& data,
                                    const ExecuteOptions& options) {
    std::string out;
    // On failure only the error is returned; text already written to the local string is dropped
    // with it.
    if (auto run = ExecuteInto(out, tmpl, name, data, options); !run) return tl::unexpected(run.error());
    return out;
}

Result<void> ExecuteInto(std::string& out, const Template& tmpl, std::string_view name, const Value& data,
                         const ExecuteOptions& options) {
    const Tree* tree = tmpl.Find(name);
    if (!tree)
        return fail(ErrorKind::InvalidInput, "template: no template {} associated with template {}",
                    Quote(name), Quote(tmpl.Name()));
    return RunTree(tmpl, *tree, data, options, out);
}

}  // namespace kodrun::templating
