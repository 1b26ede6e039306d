/*
 * Parses the command line into Options with boost::program_options, binding most values directly
 * to the fields, so that fields of options not given keep their defaults. A parse error comes back
 * as a failed Result. The usage text is made on every successful parse, whether or not help was
 * asked for.
 */
#include "kodrunx-dms-sim/options.hpp"

#include <limits>
#include <sstream>

#include <boost/program_options.hpp>

namespace kodrun::dmssim {

namespace po = boost::program_options;

Result<Options> ParseOptions(const std::vector<std::string>& arguments) {
    Options options;
    unsigned port = options.Port;
    po::options_description described("kodrunx-dms-sim: serves a plant over the DMS JSON data protocol");
    described.add_options()                                                                  //
        ("help", "print this help")                                                          //
        ("host", po::value(&options.Host), "listen address (default 127.0.0.1)")             //
        ("port", po::value(&port), "listen port, 0 picks a free one (default 9020)")         //
        ("path", po::value(&options.Path), "HTTP path answered (default /json_data)")        //
        ("plant", po::value(&options.PlantFile), "plant file (default ../demo/plant.json)")  //
        ("save", po::value(&options.SaveFile), "write the plant here after each set")        //
        ("log", po::value(&options.LogFile), "append one JSON line per request here")        //
        ("page-limit", po::value(&options.PageLimit), "most results per query page (default: no cap)");
    // The disguise flag lets long names follow a single dash, as in -port 0, and the adjacent flag
    // allows --port=0. Guessing is not enabled, so an abbreviation such as --pag is refused.
    const int style = po::command_line_style::allow_long | po::command_line_style::long_allow_adjacent |
                      po::command_line_style::long_allow_next | po::command_line_style::allow_long_disguise |
                      po::command_line_style::allow_short | po::command_line_style::short_allow_next |
                      po::command_line_style::allow_dash_for_short;
    po::variables_map values;
    try {
        po::store(po::command_line_parser(arguments).options(described).style(style).run(), values);
        // The bound variables get their parsed values only here, not in store.
        po::notify(values);
    } catch (const po::error& e) {
        return fail("{}", e.what());
    }
    // port is wider than the field, so 70000 arrives here intact and is refused instead of
    // wrapping to 4464 in the cast.
    if (port > std::numeric_limits<uint16_t>::max())
        return fail("the argument for option '--port' is invalid");
    options.Port = static_cast<uint16_t>(port);
    options.Help = values.count("help") > 0;
    std::ostringstream usage;
    usage << described;
    options.Usage = usage.str();
    return options;
}

}  // namespace kodrun::dmssim
