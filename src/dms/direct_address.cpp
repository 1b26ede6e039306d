#include "dms/direct_address.hpp"

namespace kodrun::dms {
namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Digits, optionally in groups separated by single dots: "0", "0.1", "2.0.7".
bool IsAddressNumbers(std::string_view text) {
    if (text.empty() || !IsDigit(text.front()) || !IsDigit(text.back())) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '.') {
            if (text[i + 1] == '.') return false;
        } else if (!IsDigit(text[i])) {
            return false;
        }
    }
    return true;
}

const char* SizeType(char size) {
    switch (size) {
        case 'X':
            return "bool";
        case 'B':
            return "byte";
        case 'W':
            return "word";
        case 'D':
            return "dword";
        case 'L':
            return "lword";
        default:
            return nullptr;
    }
}

}  // namespace

std::string DirectAddressType(std::string_view value) {
    if (value.size() < 3 || value[0] != '%') return {};
    if (value[1] != 'I' && value[1] != 'Q' && value[1] != 'M') return {};
    std::string_view rest = value.substr(2);
    const char* type = "bool";
    if (const char* sized = SizeType(rest.front())) {
        type = sized;
        rest.remove_prefix(1);
    }
    return IsAddressNumbers(rest) ? type : std::string();
}

}  // namespace kodrun::dms
