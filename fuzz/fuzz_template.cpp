// Templates: parsing arbitrary text and running what parses, on JSON data given after a NUL byte (or
// none). The limits are lowered so a runaway template ends quickly; it must end with an error, not a
// crash or a hang.
#include "property.hpp"
#include "templating/json_value.hpp"
#include "templating/template.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kodrun::templating;
    const std::string_view input = kodrun::fuzz::Text(data, size);
    const std::size_t split = input.find('\0');
    const std::string_view text = input.substr(0, split);

    Value dot;
    if (split != std::string_view::npos) {
        auto json = ParseJsonValue(input.substr(split + 1));
        if (json) dot = *json;
    }
    for (const bool html : {false, true}) {
        ParseOptions parse;
        parse.html = html;
        auto tmpl = Parse("fuzz", std::string(text), parse);
        if (!tmpl) return 0;
        ExecuteOptions execute;
        execute.max_output_bytes = 1 << 16;
        execute.max_depth = 100;
        for (const std::string& name : (*tmpl)->Names()) (void)ExecuteTemplate(**tmpl, name, dot, execute);
    }
    return 0;
}
