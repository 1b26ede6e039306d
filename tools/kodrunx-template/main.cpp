// kodrunx-template [--html] TEMPLATE_FILE [DATA_JSON_FILE]
// Renders a template with JSON data as its root value, so template authors can try their templates.
#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/file_io.hpp"
#include "common/huge_pages.hpp"
#include "common/program_arguments.hpp"
#include "common/utf8_path.hpp"
#include "templating/json_value.hpp"
#include "templating/template.hpp"

namespace {

namespace templating = kodrun::templating;

constexpr std::string_view kUsage =
    "usage: kodrunx-template [--html] TEMPLATE_FILE [DATA_JSON_FILE]\n"
    "Renders TEMPLATE_FILE with the JSON data as its root value (nil without a data file) and\n"
    "writes the result to standard output. --html escapes every inserted value as HTML text.\n";

struct Arguments {
    bool html = false;
    std::vector<std::string> files;
};

// Returns 2 for a wrong command line, which callers can tell from the 1 that Render gives for a
// failure. An empty problem prints the usage alone.
int Usage(std::string_view problem) {
    if (!problem.empty()) std::cerr << "kodrunx-template: " << problem << '\n';
    std::cerr << kUsage;
    return 2;
}

// Expects one or two files, which main checks. The result is collected in memory and written only
// after the whole template has run, so a template that fails halfway leaves standard output empty.
int Render(const Arguments& args) {
    templating::ParseOptions options;
    options.html = args.html;
    auto tmpl = templating::ParseFiles({kodrun::PathFromUtf8(args.files[0])}, options);
    if (!tmpl) {
        std::cerr << tmpl.error().text << '\n';
        return 1;
    }
    templating::Value data;
    std::size_t data_size = 0;
    if (args.files.size() > 1) {
        auto text = kodrun::ReadTextFile(kodrun::PathFromUtf8(args.files[1]));
        if (!text) {
            std::cerr << text.error().text << '\n';
            return 1;
        }
        // Taken before the text is moved into the parser, as it sizes the output buffer below.
        data_size = text->size();
        auto parsed = templating::ParseOwnedJsonValue(std::move(*text));
        if (!parsed) {
            std::cerr << args.files[1] << ": " << parsed.error().text << '\n';
            return 1;
        }
        data = std::move(*parsed);
    }
    // Output mostly runs to the size of the data: room for that at once, on huge pages where there are,
    // spares growing it page by page.
    std::string output;
    // At least 64 KiB, also without a data file; 10 MB of data reserves 10 MB.
    output.reserve(std::max<std::size_t>(std::size_t{1} << 16, data_size));
    // Must follow the reserve, which fixes the buffer's address, and precede the rendering that
    // fills it.
    kodrun::PreferHugePages(output.data(), output.capacity());
    auto run = templating::ExecuteInto(output, **tmpl, (*tmpl)->Name(), data);
    if (!run) {
        std::cerr << run.error().text << '\n';
        return 1;
    }
    std::fwrite(output.data(), 1, output.size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    Arguments args;
    // Once "--" is seen, every later word is a file name, so "-- -x.tmpl" renders a file called
    // "-x.tmpl".
    bool options_done = false;
    const std::vector<std::string> arguments = kodrun::ProgramArguments(argc, argv);
    for (size_t i = 1; i < arguments.size(); ++i) {
        std::string_view arg = arguments[i];
        if (!options_done && (arg == "--help" || arg == "-h")) {
            // Requested help goes to standard output with status 0, unlike the usage text after an
            // error. It returns at once, so later words are not checked.
            std::cout << kUsage;
            return 0;
        }
        if (!options_done && arg == "--html") {
            args.html = true;
        } else if (!options_done && arg == "--") {
            options_done = true;
        } else if (!options_done && arg.size() > 1 && arg[0] == '-') {
            // The size check above lets a lone "-" through as a file name.
            return Usage("unknown option " + std::string(arg));
        } else {
            args.files.emplace_back(arg);
        }
    }
    // Render reads files[0] unchecked and ignores anything past files[1], so both bounds are
    // enforced here.
    if (args.files.empty()) return Usage("missing TEMPLATE_FILE");
    if (args.files.size() > 2) return Usage("too many arguments");
    return Render(args);
}
