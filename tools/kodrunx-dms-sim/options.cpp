/*
 * Parses the command line into Options by looking up each written option in one static table,
 * whose entries pair a name and help text with a function that checks and stores the value. The
 * usage text is built from the same table, so an entry added there is both parsed and documented.
 * The first error ends parsing and is returned; options not written leave their fields at the
 * defaults.
 */
#include "kodrunx-dms-sim/options.hpp"

#include <charconv>
#include <functional>
#include <limits>
#include <set>
#include <string_view>

#include <fmt/format.h>

namespace kodrun::dmssim {
namespace {

// The texts are views, so they must point to something that outlives the table, such as literals.
struct Declared {
    std::string_view name;
    // What the value is, for the usage text; empty for a switch, which takes none.
    std::string_view value;
    std::string_view help;
    // Stores the value, or says why it is not one.
    std::function<Result<void>(Options&, const std::string&)> set;
};

// A decimal count from 0 to `most`; an optional "+" as it is commonly accepted.
template <typename T>
Result<T> Count(const std::string& text, T most) {
    std::string_view digits = text;
    if (!digits.empty() && digits[0] == '+') digits.remove_prefix(1);
    T value{};
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The whole text must be digits: "80a" stops at the "a" and is refused, and so is a lone "+".
    if (digits.empty() || error == std::errc::invalid_argument || end != digits.data() + digits.size())
        return fail(ErrorKind::InvalidInput, "not a whole number");
    // On overflow `end` still lies behind the last digit, so 70000 for the port passes the check
    // above and is answered with "at most 65535".
    if (error == std::errc::result_out_of_range || value > most)
        return fail(ErrorKind::InvalidInput, "at most {}", most);
    return value;
}

auto Text(std::string Options::*field) {
    return [field](Options& options, const std::string& value) -> Result<void> {
        options.*field = value;
        return {};
    };
}

// T is deduced from the field and from the limit, so both must have the same type.
template <typename T>
auto Number(T Options::*field, T most) {
    return [field, most](Options& options, const std::string& value) -> Result<void> {
        auto number = Count<T>(value, most);
        if (!number) return fail(number.error());
        options.*field = *number;
        return {};
    };
}

// Built on first use and not changed afterwards, so pointers and name views into it stay valid. An
// entry without a value name is a switch, and ParseOptions sets Help for it without calling a
// setter.
const std::vector<Declared>& Declarations() {
    static const std::vector<Declared> declared = {
        {"help", "", "print this help", nullptr},
        {"host", "ADDRESS", "listen address (default 127.0.0.1)", Text(&Options::Host)},
        {"port", "N", "listen port, 0 picks a free one (default 9020)",
         Number(&Options::Port, std::numeric_limits<uint16_t>::max())},
        {"path", "PATH", "HTTP path answered (default /json_data)", Text(&Options::Path)},
        {"plant", "FILE", "plant file (default ../demo/plant.json)", Text(&Options::PlantFile)},
        {"save", "FILE", "write the plant here after each set", Text(&Options::SaveFile)},
        {"log", "FILE", "append one JSON line per request here", Text(&Options::LogFile)},
        {"page-limit", "N", "most results per query page (default: no cap)",
         Number(&Options::PageLimit, std::numeric_limits<size_t>::max())},
    };
    return declared;
}

std::string UsageText() {
    std::string usage = "kodrunx-dms-sim: serves a plant over the DMS JSON data protocol\n";
    for (const auto& option : Declarations()) {
        // Name and value are joined first so that they are padded as one column: "port N" gets 12
        // spaces to reach 18.
        usage += fmt::format("  -{:<18} {}\n", fmt::format("{} {}", option.name, option.value), option.help);
    }
    usage += "An option may also be written with two dashes, and its value after \"=\": --port=0.\n";
    return usage;
}

}  // namespace

Result<Options> ParseOptions(const std::vector<std::string>& arguments) {
    Options options;
    std::set<std::string_view> seen;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--") break;  // what follows is not read
        // Other words are not read either.
        if (argument.size() < 2 || argument[0] != '-') continue;
        const size_t dashes = argument[1] == '-' ? 2 : 1;
        // For "--port=0" the sign is at 6, `written` is "--port" and `name` is "port". Without a
        // sign the whole argument is taken.
        const size_t equals = argument.find('=');
        const std::string written = argument.substr(0, equals);
        const std::string name = written.substr(dashes);
        const Declared* option = nullptr;
        for (const auto& declared : Declarations())
            if (declared.name == name) option = &declared;
        if (!option) return fail(ErrorKind::InvalidInput, "unrecognised option '{}'", written);
        // Keeps the table's view of the name, as `name` itself ends with this turn of the loop.
        if (!seen.insert(option->name).second)
            return fail(ErrorKind::InvalidInput, "option '--{}' cannot be specified more than once", name);
        if (option->value.empty()) {
            if (equals != std::string::npos)
                return fail(ErrorKind::InvalidInput, "option '--{}' does not take any arguments", name);
            // Parsing goes on, so a wrong option after the help switch still gives an error.
            options.Help = true;
            continue;
        }
        std::string value;
        if (equals != std::string::npos) {
            // "--save=" gives an empty value, which is not the same as a missing one.
            value = argument.substr(equals + 1);
        } else if (i + 1 < arguments.size()) {
            // The next argument is taken as it stands, even with a leading dash, and the index
            // moves past it so it is not read as an option.
            value = arguments[++i];
        } else {
            return fail(ErrorKind::InvalidInput, "the required argument for option '--{}' is missing", name);
        }
        if (auto set = option->set(options, value); !set) {
            return fail(ErrorKind::InvalidInput, "the argument ('{}') for option '--{}' is invalid: {}",
                        value, name, set.error().text);
        }
    }
    options.Usage = UsageText();
    return options;
}

}  // namespace kodrun::dmssim
