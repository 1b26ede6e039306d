#pragma once
// Direct addresses as CODESYS lays them out: %IX0.0-%IX0.7 are the bits of byte %IB0; inputs and
// outputs are byte-addressed (%IW0 is bytes 0-1, %ID0 bytes 0-3), while the memory area counts in
// units of the size (%MW1 is bytes 2-3).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kodrun::projectcheck {

struct DirectAddress {
    char area = 'I';        // I, Q or M
    std::string canonical;  // "%IX0.3", "%QW2": the same place always gets the same text
    uint64_t first_bit = 0;
    uint64_t bits = 1;

    uint64_t end_bit() const { return first_bit + bits; }
};

// None for a text that is no direct address of one of the three areas (a partly given "%I*").
std::optional<DirectAddress> ParseDirectAddress(std::string_view text);

bool Overlap(const DirectAddress& a, const DirectAddress& b);

}  // namespace kodrun::projectcheck
