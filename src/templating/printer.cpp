/*
 * Turns a value, a verb and a set of flags into text appended to the caller's string. PrintArg
 * settles nil and %T, then PrintValue switches on the kind; lists, maps and records come back to
 * PrintValue for their parts with the same verb, so width and precision act on the leaves. The
 * flags are shared state: code that changes one for a moment puts it back before returning, but
 * nothing here resets them between calls, so the caller has to set them through Flags() for each
 * verb.
 */
#include "templating/printer.hpp"

#include "templating/float_text.hpp"
#include "templating/quote.hpp"
#include "templating/record.hpp"
#include "templating/utf8.hpp"

namespace kodrun::templating {
namespace {

// Index 16 is the letter of the 0x or 0X prefix, so one table gives digits and prefix in the same
// case.
constexpr std::string_view kLowerDigits = "0123456789abcdefx";
constexpr std::string_view kUpperDigits = "0123456789ABCDEFX";
constexpr std::string_view kNil = "<nil>";
// Records inside records print as "{...}" from this depth on: bound records may point back to their parents.
constexpr int kMaxRecordDepth = 2;
// Lists and maps nested deeper than this print as "[...]", so printing never recurses without bound.
constexpr int kMaxDepth = 100;

}  // namespace

void Printer::PrintArg(const Value& arg, char32_t verb) {
    if (arg.IsNil()) {
        if (verb == 'T' || verb == 'v') {
            Pad(kNil);
        } else {
            // A nil has no type name to show, so %d of nil gives %!d(<nil>).
            BadVerb(verb, arg);
        }
        return;
    }
    if (verb == 'T') {
        FmtS(TypeName(arg));
        return;
    }
    PrintValue(arg, verb, 0);
}

void Printer::DoPrint(std::span<const Value> args) {
    bool previous_is_text = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        bool is_text = args[i].kind() == Value::Kind::String;
        // A text on either side suppresses the blank: 1, 2, "a", 3 comes out as 1 2a3.
        if (i > 0 && !is_text && !previous_is_text) out_ += ' ';
        PrintArg(args[i], 'v');
        previous_is_text = is_text;
    }
}

void Printer::DoPrintln(std::span<const Value> args) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (i > 0) out_ += ' ';
        PrintArg(args[i], 'v');
    }
    out_ += '\n';
}

void Printer::PrintValue(const Value& v, char32_t verb, int depth) {
    switch (v.kind()) {
        case Value::Kind::Nil:
        case Value::Kind::Null:
        case Value::Kind::NilPointer:
            // At the top level PrintArg applies the width and rejects unsuitable verbs. Further
            // in, nil is written bare whatever the verb, so %d of a list holding 1 and nil gives
            // [1 <nil>].
            if (depth == 0) {
                PrintArg(v, verb);
            } else {
                out_ += flags_.sharp_v ? "interface {}(nil)" : kNil;
            }
            return;
        case Value::Kind::Bool:
            if (verb == 't' || verb == 'v') {
                Pad(v.AsBool() ? "true" : "false");
            } else {
                BadVerb(verb, v);
            }
            return;
        case Value::Kind::Int:
            FmtInteger(static_cast<std::uint64_t>(v.AsInt()), true, verb, v);
            return;
        case Value::Kind::Uint:
            FmtInteger(v.AsUint(), false, verb, v);
            return;
        case Value::Kind::Float:
            FmtFloat(v.AsFloat(), verb, v);
            return;
        case Value::Kind::String:
            FmtString(v.AsString(), verb, v);
            return;
        case Value::Kind::List:
            PrintList(v, verb, depth);
            return;
        case Value::Kind::Map:
            PrintMap(v, verb, depth);
            return;
        case Value::Kind::Record:
            PrintRecord(v, verb, depth);
            return;
    }
}

// The value is printed with 'v', which each scalar kind accepts, so this cannot call itself
// without end. The current flags still hold, so a width pads the value inside the parentheses.
void Printer::BadVerb(char32_t verb, const Value& arg) {
    out_ += "%!";
    AppendRune(out_, verb);
    out_ += '(';
    if (arg.IsNil()) {
        out_ += kNil;
    } else {
        out_ += TypeName(arg);
        out_ += '=';
        PrintArg(arg, 'v');
    }
    out_ += ')';
}

void Printer::FmtInteger(std::uint64_t u, bool is_signed, char32_t verb, const Value& arg) {
    switch (verb) {
        case 'v':
            if (flags_.sharp_v && !is_signed) {
                // %#v shows unsigned integers in hex with a prefix, 255 as 0xff. Setting sharp
                // asks for the prefix; it is put back so that later values are not affected.
                bool sharp = flags_.sharp;
                flags_.sharp = true;
                FormatInteger(u, 16, false, 'v', kLowerDigits);
                flags_.sharp = sharp;
            } else {
                FormatInteger(u, 10, is_signed, verb, kLowerDigits);
            }
            return;
        case 'd':
            FormatInteger(u, 10, is_signed, verb, kLowerDigits);
            return;
        case 'b':
            FormatInteger(u, 2, is_signed, verb, kLowerDigits);
            return;
        case 'o':
        case 'O':
            FormatInteger(u, 8, is_signed, verb, kLowerDigits);
            return;
        case 'x':
            FormatInteger(u, 16, is_signed, verb, kLowerDigits);
            return;
        case 'X':
            FormatInteger(u, 16, is_signed, verb, kUpperDigits);
            return;
        case 'c':
            FmtC(u);
            return;
        case 'q':
            FmtQc(u);
            return;
        case 'U':
            FmtUnicode(u);
            return;
        default:
            BadVerb(verb, arg);
    }
}

// Division yields the lowest digit first, so the text is built backwards, with prefix and sign
// appended last and reversed too, and turned round at the end. For %06d of -42 the precision
// becomes 5, the text grows from 24 to 24000 to 24000-, and the result is -00042.
void Printer::FormatInteger(std::uint64_t u, int base, bool is_signed, char32_t verb,
                            std::string_view digits) {
    bool negative = is_signed && static_cast<std::int64_t>(u) < 0;
    // Negating in unsigned arithmetic also works for the smallest 64-bit integer, whose magnitude
    // 2^63 does not fit the signed type.
    if (negative) u = ~u + 1;

    // Two ways to ask for leading zeros: %.3d or %03d; with both, the precision wins and pads with blanks.
    int precision = 0;
    if (flags_.prec_present) {
        precision = flags_.prec;
        if (precision == 0 && u == 0) {  // %.0d of zero prints nothing but the padding
            // WritePadding picks its character by the zero flag, which must be off to get blanks
            // here.
            bool zero = flags_.zero;
            flags_.zero = false;
            WritePadding(flags_.wid);
            flags_.zero = zero;
            return;
        }
    } else if (flags_.zero && !flags_.minus && flags_.wid_present) {
        precision = flags_.wid;
        if (negative || flags_.plus || flags_.space) --precision;  // room for the sign
    }

    std::string text;
    do {
        text += digits[u % static_cast<unsigned>(base)];
        u /= static_cast<unsigned>(base);
    } while (u > 0);
    while (static_cast<int>(text.size()) < precision) text += '0';
    // In the reversed text back() is the leading digit, so octal gains a zero only if the value or
    // the precision has not already put one there.
    if (flags_.sharp) {
        if (base == 2) {
            text += "b0";
        } else if (base == 8 && text.back() != '0') {
            text += '0';
        } else if (base == 16) {
            text += digits[16];
            text += '0';
        }
    }
    if (verb == 'O') text += "o0";
    if (negative) {
        text += '-';
    } else if (flags_.plus) {
        text += '+';
    } else if (flags_.space) {
        text += ' ';
    }
    std::string forward(text.rbegin(), text.rend());
    bool zero = flags_.zero;
    flags_.zero = false;  // zero padding was done above, as precision
    Pad(forward);
    flags_.zero = zero;
}

void Printer::FmtC(std::uint64_t c) {
    std::string text;
    // The comparison comes before the cast, so a large 64-bit value cannot be cut down to some
    // valid character. A negative integer arrives as a huge unsigned one and becomes kRuneError
    // too.
    AppendRune(text, c > kMaxRune ? kRuneError : static_cast<char32_t>(c));
    Pad(text);
}

void Printer::FmtQc(std::uint64_t c) {
    Pad(QuoteRune(c > kMaxRune ? kRuneError : static_cast<char32_t>(c), flags_.plus));
}

void Printer::FmtUnicode(std::uint64_t u) {
    int precision = flags_.prec_present && flags_.prec > 4 ? flags_.prec : 4;
    std::string hex;
    for (std::uint64_t rest = u;; rest >>= 4) {
        hex.insert(hex.begin(), kUpperDigits[rest & 0xF]);
        if (rest < 16) break;
    }
    std::string text = "U+";
    if (static_cast<int>(hex.size()) < precision)
        text.append(static_cast<std::size_t>(precision) - hex.size(), '0');
    text += hex;
    if (flags_.sharp && u <= kMaxRune && IsPrintRune(static_cast<char32_t>(u))) {
        text += " '";
        AppendRune(text, static_cast<char32_t>(u));
        text += '\'';
    }
    bool zero = flags_.zero;
    flags_.zero = false;
    Pad(text);
    flags_.zero = zero;
}

// Chooses the default precision, 6 for %f, %F, %e and %E and -1 for the other forms;
// FormatFloatNumber replaces it when the flags carry one.
void Printer::FmtFloat(double v, char32_t verb, const Value& arg) {
    switch (verb) {
        case 'v':
            FormatFloatNumber(v, 'g', -1);
            return;
        case 'b':
        case 'g':
        case 'G':
        case 'x':
        case 'X':
            FormatFloatNumber(v, static_cast<char>(verb), -1);
            return;
        case 'f':
        case 'e':
        case 'E':
            FormatFloatNumber(v, static_cast<char>(verb), 6);
            return;
        case 'F':
            FormatFloatNumber(v, 'f', 6);
            return;
        default:
            BadVerb(verb, arg);
    }
}

// Keeps a sign in num[0], with '+' as a placeholder for numbers that have none, so that the digits
// start at index 1. The last line drops the placeholder when no sign is to be shown.
void Printer::FormatFloatNumber(double v, char verb, int precision) {
    if (flags_.prec_present) precision = flags_.prec;
    std::string digits = FormatFloatVerb(v, verb, precision);
    // num starts with its sign, '+' when the number has none.
    std::string num = (digits[0] == '-' || digits[0] == '+') ? digits : "+" + digits;
    if (flags_.space && num[0] == '+' && !flags_.plus) num[0] = ' ';

    // Infinities and NaN are not padded with zeros, and NaN shows a sign only when asked.
    if (num[1] == 'I' || num[1] == 'N') {
        bool zero = flags_.zero;
        flags_.zero = false;
        if (num[1] == 'N' && !flags_.space && !flags_.plus) num.erase(0, 1);
        Pad(num);
        flags_.zero = zero;
        return;
    }

    // '#' keeps the decimal point and, for %g, the trailing zeros.
    if (flags_.sharp && verb != 'b') {
        // Counts the significant digits still missing. For %#g of 1.5 it starts at 6, falls to 4
        // after the 1 and the 5, and four zeros make 1.50000. Leading zeros do not count. For %#f
        // and %#e it starts at 0, so at most the point is added.
        int wanted = 0;
        if (verb == 'v' || verb == 'g' || verb == 'G' || verb == 'x')
            wanted = precision == -1 ? 6 : precision;
        std::string tail;
        bool has_point = false;
        bool seen_nonzero = false;
        for (std::size_t i = 1; i < num.size(); ++i) {
            char c = num[i];
            if (c == '.') {
                has_point = true;
            } else if (c == 'p' || c == 'P' || ((c == 'e' || c == 'E') && verb != 'x' && verb != 'X')) {
                // The exponent is set aside so that point and zeros land before it: +1e+06 becomes
                // +1.00000e+06. In the hexadecimal forms e is a digit and only p starts the
                // exponent.
                tail = num.substr(i);
                num.resize(i);
                break;
            } else {
                if (c != '0') seen_nonzero = true;
                if (seen_nonzero) --wanted;
            }
        }
        if (!has_point) {
            // A lone zero was not counted by the loop but is a digit all the same, so %#g of 0
            // gives 0.00000 with five zeros after the point.
            if (num.size() == 2 && num[1] == '0') --wanted;
            num += '.';
        }
        for (; wanted > 0; --wanted) num += '0';
        num += tail;
    }

    if (flags_.plus || num[0] != '+') {
        // Zero padding goes between the sign and the digits.
        if (flags_.zero && !flags_.minus && flags_.wid_present && flags_.wid > static_cast<int>(num.size())) {
            // For -1.5 at width 8 this writes the sign, 8 - 4 = 4 zeros and the rest, -00001.5;
            // Pad would put the zeros before the sign.
            out_ += num[0];
            WritePadding(flags_.wid - static_cast<int>(num.size()));
            out_.append(num, 1);
            return;
        }
        Pad(num);
        return;
    }
    Pad(std::string_view(num).substr(1));
}

void Printer::FmtString(std::string_view s, char32_t verb, const Value& arg) {
    // Texts are padded with blanks: the '0' flag is for numbers.
    bool zero = flags_.zero;
    // Restored afterwards because a list or record may hold numbers after this text, and those
    // still need their zeros.
    flags_.zero = false;
    FormatText(s, verb, arg);
    flags_.zero = zero;
}

void Printer::FormatText(std::string_view s, char32_t verb, const Value& arg) {
    switch (verb) {
        case 'v':
            if (flags_.sharp_v) {
                FmtQ(s);
            } else {
                FmtS(s);
            }
            return;
        case 's':
            FmtS(s);
            return;
        case 'x':
            FmtSx(s, kLowerDigits);
            return;
        case 'X':
            FmtSx(s, kUpperDigits);
            return;
        case 'q':
            FmtQ(s);
            return;
        default:
            BadVerb(verb, arg);
    }
}

// The precision limits the bytes read, not the digits written. The output length is worked out
// first so that padding and digits can go straight to out_: for ab with both '#' and blank it is
// 4, doubled to 8 for the two prefixes, plus 1 blank, which is the length of 0x61 0x62.
void Printer::FmtSx(std::string_view s, std::string_view digits) {
    std::size_t length = s.size();
    if (flags_.prec_present && static_cast<std::size_t>(flags_.prec) < length)
        length = static_cast<std::size_t>(flags_.prec);
    if (length == 0) {
        if (flags_.wid_present) WritePadding(flags_.wid);
        return;
    }
    std::size_t width = 2 * length;
    if (flags_.space) {
        if (flags_.sharp) width *= 2;
        width += length - 1;
    } else if (flags_.sharp) {
        width += 2;
    }
    auto pad =
        flags_.wid_present && flags_.wid > static_cast<int>(width) ? flags_.wid - static_cast<int>(width) : 0;
    if (!flags_.minus) WritePadding(pad);
    if (flags_.sharp) {
        out_ += '0';
        out_ += digits[16];
    }
    for (std::size_t i = 0; i < length; ++i) {
        if (flags_.space && i > 0) {
            out_ += ' ';
            if (flags_.sharp) {
                out_ += '0';
                out_ += digits[16];
            }
        }
        auto c = static_cast<unsigned char>(s[i]);
        out_ += digits[c >> 4];
        out_ += digits[c & 0xF];
    }
    if (flags_.minus) WritePadding(pad);
}

void Printer::FmtQ(std::string_view s) {
    // Cutting before quoting means the precision counts characters of the text itself and cannot
    // split an escape or lose the closing quote: %.2q of abc gives "ab".
    s = Truncate(s);
    if (flags_.sharp && CanBackquote(s)) {
        std::string quoted = "`";
        quoted += s;
        quoted += '`';
        Pad(quoted);
        return;
    }
    Pad(Quote(s, flags_.plus));
}

void Printer::PrintList(const Value& list, char32_t verb, int depth) {
    if (depth > kMaxDepth) {
        out_ += "[...]";
        return;
    }
    std::size_t size = list.Size();
    if (flags_.sharp_v) {
        out_ += TypeName(list);
        out_ += '{';
    } else {
        out_ += '[';
    }
    // Brackets and separators are not padded, only the elements are: %3d of a list of 1 and 2 puts
    // two blanks before each number, besides the separating one.
    for (std::size_t i = 0; i < size; ++i) {
        if (i > 0) out_ += flags_.sharp_v ? ", " : " ";
        PrintValue(list.At(i), verb, depth + 1);
    }
    out_ += flags_.sharp_v ? '}' : ']';
}

void Printer::PrintMap(const Value& map, char32_t verb, int depth) {
    if (depth > kMaxDepth) {
        out_ += "map[...]";
        return;
    }
    if (flags_.sharp_v) {
        out_ += TypeName(map);
        out_ += '{';
    } else {
        out_ += "map[";
    }
    bool first = true;
    for (const auto& [key, value] : map.Entries()) {
        if (!first) out_ += flags_.sharp_v ? ", " : " ";
        first = false;
        // Keys obey the same verb as values, so %d of a map from a to 1 gives
        // map[%!d(string=a):1]. The StringRef supplies the Value that BadVerb needs for such a
        // message.
        FmtString(key, verb, Value::StringRef(key, map.GetOwner()));
        out_ += ':';
        PrintValue(value, verb, depth + 1);
    }
    out_ += flags_.sharp_v ? '}' : ']';
}

void Printer::PrintRecord(const Value& record, char32_t verb, int depth) {
    const RecordType& type = *record.Type();
    RecordSelf self{record.Record(), record.GetOwner(), record.IsMutable()};
    bool text_verb = verb == 'v' || verb == 's' || verb == 'x' || verb == 'X' || verb == 'q';
    // The type's own text form replaces the fields only for verbs that suit a text, and never for
    // %#v; with %d, for instance, the fields are printed one by one.
    if (type.Text() && text_verb && !flags_.sharp_v) {
        std::string text = type.Text()(self);
        FmtString(text, verb, record);
        return;
    }
    if (flags_.sharp_v) out_ += type.Name();
    // Counted apart from depth, which also grows with lists and maps. A record whose only field
    // leads back to itself prints as {{{...}}}. Returning before the increment keeps the counter
    // balanced.
    if (record_depth_ >= kMaxRecordDepth) {
        out_ += "{...}";
        return;
    }
    ++record_depth_;
    out_ += '{';
    bool first = true;
    for (const auto& member : type.Members()) {
        // Skipped before first is cleared, so methods leave no stray separators.
        if (member.IsMethod()) continue;
        if (!first) out_ += flags_.sharp_v ? ", " : " ";
        first = false;
        if (flags_.plus_v || flags_.sharp_v) {
            out_ += member.name;
            out_ += ':';
        }
        PrintValue(member.field(self), verb, depth + 1);
    }
    out_ += '}';
    --record_depth_;
}

// Steps by the width of each decoded character, so a multibyte one is not cut in half. The result
// is a view into s and must not outlive it.
std::string_view Printer::Truncate(std::string_view s) const {
    if (!flags_.prec_present) return s;
    std::size_t i = 0;
    for (int n = 0; i < s.size() && n < flags_.prec; ++n) {
        std::size_t width = 1;
        DecodeRune(s.substr(i), width);
        i += width;
    }
    return s.substr(0, i);
}

// For é at width 3 this adds two blanks, although the text takes two bytes. When s is wider than
// the width the difference is negative and WritePadding adds nothing.
void Printer::Pad(std::string_view s) {
    if (!flags_.wid_present || flags_.wid == 0) {
        out_ += s;
        return;
    }
    int width = flags_.wid - static_cast<int>(RuneCount(s));
    if (flags_.minus) {
        out_ += s;
        WritePadding(width);
    } else {
        WritePadding(width);
        out_ += s;
    }
}

}  // namespace kodrun::templating
