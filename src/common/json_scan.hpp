#pragma once
// A reader of plain JSON text for the direct codec (common/json_direct.hpp), several times faster than
// the library's: it takes the forms the DMS writes and declines everything else (\u escapes, numbers
// beyond 64 bits or double range, any syntax error), which the library's reader then reads, so that what
// is accepted and how it is read stay the library's.
#include <string_view>

namespace kodrun::json_fields::direct {

class Reader;

// Feeds the events of the text to the reader; false when it declined or the reader refused an event.
bool ScanPlainJson(std::string_view text, Reader& reader);

}  // namespace kodrun::json_fields::direct
