/*
 * Widens a float to a JSON double by way of its decimal text.
 */
#include "common/json_fields.hpp"

#include <charconv>
#include <cmath>

#include "common/text_form.hpp"

namespace kodrun::json_fields {

Json ToJson(float value) {
    const std::string text = FormatFloat32(value);
    double shortest = value;
    // NaN and infinities stay merely widened; the library dumps them as null.
    if (std::isfinite(value)) std::from_chars(text.data(), text.data() + text.size(), shortest);
    return shortest;
}

}  // namespace kodrun::json_fields
