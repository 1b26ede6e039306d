#pragma once
// The code-model view of a plant object as the Structured Text builder takes it over: what the object
// model knows of the object (prefix, type, version, namespace) and its resolved parameter links.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "dms/dms_messages.hpp"
#include "dms/parameters.hpp"

namespace kodrun::dms {

// The parameter kinds of the code model.
enum class ParameterKind : int { PAR_IN = 1, PAR_DATA = 2, PAR_OUT = 3, PAR_TEMP = 4 };

struct STParameters {
    std::optional<ParameterSlice> PAR_IN;
    std::optional<ParameterSlice> PAR_DATA;
    std::optional<ParameterSlice> PAR_OUT;
    // Temporaries by parameter name; a later one of the same name replaces the earlier.
    std::optional<std::map<std::string, Parameter>> PAR_TEMP;
};

struct STObject {
    // The object's DMS path without the application part, ":"-separated ("Area:Boiler").
    std::string Prefix;
    // The object type.
    std::string Name;
    // The library name.
    std::string Namespace;
    std::string Description;
    std::optional<STParameters> Parameters;
    std::optional<std::string> Version;
    // Values for the templates.
    std::map<std::string, Any> Meta;

    // Files the parameter under its kind; lists and map are created on first use, other kinds are
    // ignored.
    void AddParameters(ParameterKind kind, Parameter parameter);
};

}  // namespace kodrun::dms
