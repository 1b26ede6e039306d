#pragma once
// What a generation request may ask beside the PLC's own fields.
#include <string_view>

#include "common/result.hpp"

namespace kodrun::service {

struct GenerationOptions {
    // Through the documents and their check only: no file written, nothing sent to the DMS, no CODESYS.
    bool DryRun = false;
    // A finding of the project check fails the generation before the documents are written.
    bool StrictChecks = false;
};

// "dryRun" and "strictChecks" of a request body; absent keys stay false, a value that is no boolean is
// an error naming the key. A body that is no JSON object gives the defaults: its binding reports it.
Result<GenerationOptions> ReadGenerationOptions(std::string_view body);

}  // namespace kodrun::service
