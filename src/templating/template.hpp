#pragma once
// The template engine. Templates are written in the syntax of Go's text/template; they are parsed
// once and executed many times. A parsed Template is immutable and may be executed from several
// threads at once (the data it runs on is the caller's to guard).
//
//   auto program = templating::ParseFiles({dir / "program.tmpl"});
//   if (!program) return fail(program.error());
//   auto code = templating::Execute(**program, templating::ValueRef(builder));
//
// Records reach templates through binding.hpp; JSON data through json_value.hpp.
#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.hpp"
#include "templating/binding.hpp"
#include "templating/function.hpp"
#include "templating/tree.hpp"
#include "templating/value.hpp"

namespace kodrun::templating {

struct ParseOptions {
    // The HTML variant: every value an action inserts is escaped as HTML text (& < > " ' + as
    // entities, nil as nothing); the template's own text is copied as it stands.
    bool html = false;
    // Functions beyond the built-in ones; one named like a built-in replaces it.
    FuncMap functions;
};

// What a missing map key gives.
enum class MissingKey {
    Default,  // no value: prints "<no value>", and fields of it are no value too
    Zero,     // nil
    Error,    // ends the execution
};

struct ExecuteOptions {
    // The output may not grow beyond this; a runaway template ends with an error instead.
    std::size_t max_output_bytes = 256u * 1024 * 1024;
    // How deep template calls, and the structures within them, may nest; a template that calls
    // itself without end stops here. Each level takes about a kilobyte of stack.
    int max_depth = 1000;
    MissingKey missing_key = MissingKey::Default;
};

struct TemplateSource {
    std::string name;
    std::string text;
};

// A set of named templates: one per source, plus those the sources define.
class Template {
  public:
    Template(std::string name, TreeMap trees, std::shared_ptr<const FuncMap> functions, bool html);

    // The template Execute runs: the first source's.
    const std::string& Name() const { return name_; }
    bool Html() const { return html_; }
    bool Has(std::string_view name) const { return Find(name) != nullptr; }
    std::vector<std::string> Names() const;
    const Tree* Find(std::string_view name) const;

  private:
    std::string name_;
    TreeMap trees_;
    std::shared_ptr<const FuncMap> functions_;  // the parse trees point into it
    bool html_;
};

Result<std::shared_ptr<const Template>> Parse(std::string name, std::string text,
                                              const ParseOptions& options = {});

// Parses the sources in order into one set. A later definition of a name replaces an earlier one
// (this is how a {{block}} is overridden), unless it is empty; within one source a name may be
// defined only once.
Result<std::shared_ptr<const Template>> ParseSources(std::vector<TemplateSource> sources,
                                                     const ParseOptions& options = {});

// ParseSources of the files' contents, each named by its file name ("program.tmpl").
Result<std::shared_ptr<const Template>> ParseFiles(const std::vector<std::filesystem::path>& files,
                                                   const ParseOptions& options = {});

// Runs the set's main template with data as dot and $.
Result<std::string> Execute(const Template& tmpl, const Value& data, const ExecuteOptions& options = {});

// Runs the template of that name in the set.
Result<std::string> ExecuteTemplate(const Template& tmpl, std::string_view name, const Value& data,
                                    const ExecuteOptions& options = {});

// Runs the template of that name, appending the output to out (a buffer the caller may reuse); after
// an error, out holds the output written before it.
Result<void> ExecuteInto(std::string& out, const Template& tmpl, std::string_view name, const Value& data,
                         const ExecuteOptions& options = {});

}  // namespace kodrun::templating
