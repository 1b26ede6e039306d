/*
 * Renders values as text by two routes: straight through a Printer for default forms and the print
 * functions, and through PrintfParser for format strings. The parser walks the format once, copies
 * literal text, gathers each verb's flags, width and precision in the printer's flags and then
 * hands it the argument. Parser and printer append to the same string, so their output stays in
 * order. Mistakes in a format become markers in that string, such as %!(NOVERB), instead of
 * errors.
 */
#include "templating/format.hpp"

#include <charconv>
#include <cstdint>
#include <utility>

#include "common/text_form.hpp"
#include "templating/printer.hpp"
#include "templating/utf8.hpp"

namespace kodrun::templating {
namespace {

// Widths and precisions beyond this are refused, so a format cannot ask for a gigabyte of blanks.
constexpr int kMaxWidth = 1'000'000;

bool TooLarge(int x) {
    return x > kMaxWidth || x < -kMaxWidth;
}

// Parses a decimal number in format[start, end); isnum is false when there is none (or it is too large).
struct Number {
    int value = 0;
    bool present = false;
    std::size_t next = 0;
};

Number ParseNumber(std::string_view format, std::size_t start, std::size_t end) {
    Number n;
    n.next = start;
    if (start >= end) {
        n.next = end;
        return n;
    }
    for (; n.next < end && format[n.next] >= '0' && format[n.next] <= '9'; ++n.next) {
        // Tested before the next digit is added: the value is then at most 1,000,000, so the
        // multiplication cannot overflow int. Refusing a width or precision also moves next to the
        // end of the format, so Run skips the rest and writes %!(NOVERB).
        if (TooLarge(n.value)) return Number{0, false, end};
        n.value = n.value * 10 + (format[n.next] - '0');
        n.present = true;
    }
    return n;
}

// Reads a printf format: literal text, and per verb its flags, width, precision and argument index.
class PrintfParser {
  public:
    explicit PrintfParser(std::string& out) : out_(out), printer_(out) {}

    void Run(std::string_view format, std::span<const Value> args);

  private:
    // The argument to use, where to read on, and whether a numeric index stood there. found is
    // also true for an index out of range; good_arg_num_ tells that case apart.
    struct ArgIndex {
        std::size_t arg;
        std::size_t next;
        bool found;
    };

    // An explicit argument index "[n]" at format[i].
    ArgIndex ArgNumber(std::size_t arg, std::string_view format, std::size_t i, std::size_t count);

    std::string& out_;
    Printer printer_;
    // Set by any '[' index, even a bad one, and kept for the whole run; it turns off the check for
    // leftover arguments.
    bool reordered_ = false;
    bool good_arg_num_ = true;
};

PrintfParser::ArgIndex PrintfParser::ArgNumber(std::size_t arg, std::string_view format, std::size_t i,
                                               std::size_t count) {
    if (i >= format.size() || format[i] != '[') return {arg, i, false};
    reordered_ = true;
    // "[n]": one-based argument number.
    std::string_view rest = format.substr(i);
    if (rest.size() >= 3) {
        for (std::size_t close = 1; close < rest.size(); ++close) {
            if (rest[close] != ']') continue;
            Number n = ParseNumber(rest, 1, close);
            if (!n.present || n.next != close) {
                good_arg_num_ = false;
                return {arg, i + close + 1, false};
            }
            // From one-based to zero-based: with two arguments [2] gives index 1, while [0] and
            // [3] fail the test below and leave arg as it was.
            auto index = static_cast<std::size_t>(n.value - 1);
            if (n.value >= 1 && index < count) return {index, i + close + 1, true};
            good_arg_num_ = false;
            return {arg, i + close + 1, true};
        }
    }
    // No usable bracket pair: only the '[' is skipped, and what follows it is read as the rest of
    // the verb.
    good_arg_num_ = false;
    return {arg, i + 1, false};
}

void PrintfParser::Run(std::string_view format, std::span<const Value> args) {
    // A reference into the printer, so what is set here is what PrintArg works with; it has to be
    // cleared for each verb.
    FormatFlags& flags = printer_.Flags();
    std::size_t end = format.size();
    std::size_t arg = 0;
    bool after_index = false;
    reordered_ = false;

    // The argument at arg as a width or precision, when it is an integer of sensible size.
    auto int_from_arg = [&](int& value) {
        bool is_int = false;
        value = 0;
        if (arg < args.size()) {
            const Value& v = args[arg];
            if (v.kind() == Value::Kind::Int && std::in_range<int>(v.AsInt())) {
                value = static_cast<int>(v.AsInt());
                is_int = true;
            } else if (v.kind() == Value::Kind::Uint && std::in_range<int>(v.AsUint())) {
                value = static_cast<int>(v.AsUint());
                is_int = true;
            }
            // The argument is used up even when it is no integer, so a bad width is not printed
            // again as the verb's value.
            ++arg;
            if (TooLarge(value)) {
                value = 0;
                is_int = false;
            }
        }
        return is_int;
    };

    for (std::size_t i = 0; i < end;) {
        good_arg_num_ = true;
        std::size_t literal_start = i;
        while (i < end && format[i] != '%') ++i;
        if (i > literal_start) out_.append(format.substr(literal_start, i - literal_start));
        if (i >= end) break;
        ++i;  // the '%'

        flags = FormatFlags{};
        for (; i < end; ++i) {
            char c = format[i];
            if (c == '#') {
                flags.sharp = true;
            } else if (c == '0') {
                flags.zero = !flags.minus;  // zero padding only to the left
            } else if (c == '+') {
                flags.plus = true;
            } else if (c == '-') {
                flags.minus = true;
                flags.zero = false;
            } else if (c == ' ') {
                flags.space = true;
            } else {
                break;
            }
        }

        // An index here belongs to a '*' that follows, or else to the verb. "%[2]*[1]d" with 7 and
        // 4 takes the width 4 from the second argument, then prints 7.
        ArgIndex index = ArgNumber(arg, format, i, args.size());
        arg = index.arg, i = index.next, after_index = index.found;

        // Width.
        if (i < end && format[i] == '*') {
            ++i;
            flags.wid_present = int_from_arg(flags.wid);
            if (!flags.wid_present) out_ += "%!(BADWIDTH)";
            if (flags.wid < 0) {  // a negative width means left-justified
                // Cannot overflow, because int_from_arg lets nothing below -1,000,000 through.
                flags.wid = -flags.wid;
                flags.minus = true;
                flags.zero = false;
            }
            // The index was spent on the width, so another one may follow for the precision or the
            // verb.
            after_index = false;
        } else {
            Number n = ParseNumber(format, i, end);
            flags.wid = n.value, flags.wid_present = n.present, i = n.next;
            if (after_index && flags.wid_present) good_arg_num_ = false;  // "%[3]2d"
        }

        // Precision.
        if (i + 1 < end && format[i] == '.') {
            ++i;
            if (after_index) good_arg_num_ = false;  // "%[3].2d"
            index = ArgNumber(arg, format, i, args.size());
            arg = index.arg, i = index.next, after_index = index.found;
            if (i < end && format[i] == '*') {
                ++i;
                flags.prec_present = int_from_arg(flags.prec);
                if (flags.prec < 0) {
                    flags.prec = 0;
                    flags.prec_present = false;
                }
                if (!flags.prec_present) out_ += "%!(BADPREC)";
                after_index = false;
            } else {
                Number n = ParseNumber(format, i, end);
                flags.prec = n.value, flags.prec_present = n.present, i = n.next;
                // A dot without digits means precision 0, so "%.f" is read as "%.0f".
                if (!flags.prec_present) {
                    flags.prec = 0;
                    flags.prec_present = true;
                }
            }
        }

        if (!after_index) {
            index = ArgNumber(arg, format, i, args.size());
            arg = index.arg, i = index.next, after_index = index.found;
        }

        if (i >= end) {
            out_ += "%!(NOVERB)";
            break;
        }

        std::size_t width = 1;
        char32_t verb = static_cast<unsigned char>(format[i]);
        // A verb may be a multi-byte character; width then covers all its bytes, so a marker
        // repeats it whole and reading goes on behind it.
        if (verb >= 0x80) verb = DecodeRune(format.substr(i), width);
        i += width;

        if (verb == '%') {  // a literal percent sign takes no argument
            out_ += '%';
        } else if (!good_arg_num_) {
            out_ += "%!";
            AppendRune(out_, verb);
            out_ += "(BADINDEX)";
        } else if (arg >= args.size()) {
            out_ += "%!";
            AppendRune(out_, verb);
            out_ += "(MISSING)";
        } else {
            if (verb == 'v') {
                // With v, '#' and '+' choose another form of the whole value, so they move to
                // fields of their own and the plain flags are cleared.
                flags.sharp_v = flags.sharp;
                flags.sharp = false;
                flags.plus_v = flags.plus;
                flags.plus = false;
            }
            printer_.PrintArg(args[arg], verb);
            // A following verb without an index goes on from here, so after [2] it takes the third
            // argument.
            ++arg;
        }
    }

    // Arguments taken out of order are not checked for leftovers.
    if (!reordered_ && arg < args.size()) {
        // Drops the last verb's width and flags, which would otherwise shape the leftovers. The
        // format "%d" with 1 and 2 gives "1%!(EXTRA int=2)".
        flags = FormatFlags{};
        out_ += "%!(EXTRA ";
        for (std::size_t k = arg; k < args.size(); ++k) {
            if (k > arg) out_ += ", ";
            if (args[k].IsNil()) {
                out_ += "<nil>";
            } else {
                out_ += TypeName(args[k]);
                out_ += '=';
                printer_.PrintArg(args[k], 'v');
            }
        }
        out_ += ')';
    }
}

}  // namespace

// Writes the simple kinds directly and leaves the rest, nil included, to the printer. Both ways
// must give the text of %v.
void AppendValueText(std::string& out, const Value& v) {
    switch (v.kind()) {
        case Value::Kind::String:
            out += v.AsString();
            return;
        case Value::Kind::Int:
        case Value::Kind::Uint: {
            // The longest values, the least int64 and the greatest uint64, take 20 characters.
            // to_chars writes no terminator, so result.ptr marks the end.
            char buffer[24];
            auto result = v.kind() == Value::Kind::Int
                              ? std::to_chars(buffer, buffer + sizeof buffer, v.AsInt())
                              : std::to_chars(buffer, buffer + sizeof buffer, v.AsUint());
            out.append(buffer, result.ptr);
            return;
        }
        case Value::Kind::Bool:
            out += v.AsBool() ? "true" : "false";
            return;
        case Value::Kind::Float:
            out += FormatFloat(v.AsFloat());
            return;
        default:
            Printer(out).PrintArg(v, 'v');
    }
}

std::string Sprint(std::span<const Value> args) {
    std::string out;
    Printer(out).DoPrint(args);
    return out;
}

std::string Sprintln(std::span<const Value> args) {
    std::string out;
    Printer(out).DoPrintln(args);
    return out;
}

std::string Sprintf(std::string_view format, std::span<const Value> args) {
    std::string out;
    PrintfParser(out).Run(format, args);
    return out;
}

}  // namespace kodrun::templating
