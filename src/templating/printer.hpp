#pragma once
// Writes values the way Go's fmt does for one verb and its flags; format.cpp reads the format text.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "templating/value.hpp"

namespace kodrun::templating {

struct FormatFlags {
    bool plus = false;
    bool minus = false;
    bool sharp = false;
    bool space = false;
    bool zero = false;
    bool plus_v = false;   // %+v: field names of records
    bool sharp_v = false;  // %#v: Go syntax
    bool wid_present = false;
    bool prec_present = false;
    int wid = 0;
    int prec = 0;
};

class Printer {
  public:
    explicit Printer(std::string& out) : out_(out) {}

    FormatFlags& Flags() { return flags_; }

    // arg for verb with the current flags; a verb that does not suit arg writes "%!d(string=abc)".
    void PrintArg(const Value& arg, char32_t verb);
    // Operands in their default forms, a blank between two operands when neither is a text.
    void DoPrint(std::span<const Value> args);
    // Operands in their default forms, blanks between all of them, and a newline.
    void DoPrintln(std::span<const Value> args);

  private:
    void PrintValue(const Value& v, char32_t verb, int depth);
    void BadVerb(char32_t verb, const Value& arg);
    void FmtInteger(std::uint64_t u, bool is_signed, char32_t verb, const Value& arg);
    void FormatInteger(std::uint64_t u, int base, bool is_signed, char32_t verb, std::string_view digits);
    void FmtFloat(double v, char32_t verb, const Value& arg);
    void FormatFloatNumber(double v, char verb, int precision);
    void FmtString(std::string_view s, char32_t verb, const Value& arg);
    void FormatText(std::string_view s, char32_t verb, const Value& arg);
    void FmtS(std::string_view s) { Pad(Truncate(s)); }
    void FmtSx(std::string_view s, std::string_view digits);
    void FmtQ(std::string_view s);
    void FmtC(std::uint64_t c);
    void FmtQc(std::uint64_t c);
    void FmtUnicode(std::uint64_t u);
    void PrintList(const Value& list, char32_t verb, int depth);
    void PrintMap(const Value& map, char32_t verb, int depth);
    void PrintRecord(const Value& record, char32_t verb, int depth);
    std::string_view Truncate(std::string_view s) const;
    // s padded to the width, counted in characters.
    void Pad(std::string_view s);
    void WritePadding(int n) {
        if (n > 0) out_.append(static_cast<std::size_t>(n), flags_.zero ? '0' : ' ');
    }

    std::string& out_;
    FormatFlags flags_;
    int record_depth_ = 0;
};

}  // namespace kodrun::templating
