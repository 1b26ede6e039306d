#include "templating/builtins.hpp"

#include <fmt/format.h>

#include <map>
#include <utility>
#include <vector>

#include "templating/escape.hpp"
#include "templating/format.hpp"

namespace kodrun::templating {
namespace {

using Args = std::span<const Value>;

// ---- comparisons ----

// The kinds eq, lt and the others compare; everything else is Invalid.
enum class Basic { Invalid, Bool, Int, Uint, Float, String };

Basic BasicOf(const Value& v) {
    switch (v.kind()) {
        case Value::Kind::Bool:
            return Basic::Bool;
        case Value::Kind::Int:
            return Basic::Int;
        case Value::Kind::Uint:
            return Basic::Uint;
        case Value::Kind::Float:
            return Basic::Float;
        case Value::Kind::String:
            return Basic::String;
        default:
            return Basic::Invalid;
    }
}

std::string Describe(const Value& v) {
    std::string text;
    AppendValueText(text, v);
    return text;
}

// Integers compare across signedness; no other kinds mix.
std::optional<bool> MixedIntegersEqual(const Value& a, const Value& b) {
    // The sign is tested before the cast because -1 cast to 64 unsigned bits is
    // 18446744073709551615, which would then equal that very Uint. An empty result means the pair
    // is not one Int and one Uint, which is different from "not equal".
    if (a.kind() == Value::Kind::Int && b.kind() == Value::Kind::Uint) {
        return a.AsInt() >= 0 && static_cast<std::uint64_t>(a.AsInt()) == b.AsUint();
    }
    if (a.kind() == Value::Kind::Uint && b.kind() == Value::Kind::Int) {
        return b.AsInt() >= 0 && a.AsUint() == static_cast<std::uint64_t>(b.AsInt());
    }
    return std::nullopt;
}

Result<bool> EqualPair(const Value& a, const Value& b) {
    Basic ka = BasicOf(a);
    Basic kb = BasicOf(b);
    if (ka != kb) {
        if (auto mixed = MixedIntegersEqual(a, b)) return *mixed;
        if (!a.IsNil() && !b.IsNil())
            return fail(ErrorKind::InvalidInput, "incompatible types for comparison");
        return false;
    }
    switch (ka) {
        case Basic::Bool:
            return a.AsBool() == b.AsBool();
        case Basic::Int:
            return a.AsInt() == b.AsInt();
        case Basic::Uint:
            return a.AsUint() == b.AsUint();
        case Basic::Float:
            return a.AsFloat() == b.AsFloat();
        case Basic::String:
            return a.AsString() == b.AsString();
        case Basic::Invalid:
            break;
    }
    if (a.IsNil() || b.IsNil()) return a.IsNil() == b.IsNil();
    if (a.kind() != b.kind() || a.Type() != b.Type()) {
        return fail(ErrorKind::InvalidInput, "non-comparable types {}: {}, {}: {}", Describe(a), TypeName(a),
                    TypeName(b), Describe(b));
    }
    if (a.kind() != Value::Kind::Record)
        return fail(ErrorKind::InvalidInput, "non-comparable type {}: {}", Describe(b), TypeName(b));
    return a.Address() == b.Address();  // records compare by identity, as pointers do
}

// eq a b c ...: whether a equals any of the others, stopping at the first that does.
Result<bool> Equal(const Value& first, Args others) {
    if (others.empty()) return fail(ErrorKind::InvalidInput, "missing argument for comparison");
    for (const Value& other : others) {
        auto equal = EqualPair(first, other);
        if (!equal || *equal) return equal;
    }
    return false;
}

Result<bool> Less(const Value& a, const Value& b) {
    Basic ka = BasicOf(a);
    Basic kb = BasicOf(b);
    if (ka == Basic::Invalid || kb == Basic::Invalid)
        return fail(ErrorKind::InvalidInput, "invalid type for comparison");
    if (ka != kb) {
        if (a.kind() == Value::Kind::Int && b.kind() == Value::Kind::Uint) {
            return a.AsInt() < 0 || static_cast<std::uint64_t>(a.AsInt()) < b.AsUint();
        }
        if (a.kind() == Value::Kind::Uint && b.kind() == Value::Kind::Int) {
            return b.AsInt() >= 0 && a.AsUint() < static_cast<std::uint64_t>(b.AsInt());
        }
        return fail(ErrorKind::InvalidInput, "incompatible types for comparison");
    }
    switch (ka) {
        case Basic::Int:
            return a.AsInt() < b.AsInt();
        case Basic::Uint:
            return a.AsUint() < b.AsUint();
        case Basic::Float:
            return a.AsFloat() < b.AsFloat();
        case Basic::String:
            return a.AsString() < b.AsString();
        default:
            return fail(ErrorKind::InvalidInput, "invalid type for comparison");
    }
}

// Returns early on an error or on true. Once Less has answered false, the two kinds are known to
// be comparable, so EqualPair can only answer yes or no.
Result<bool> LessOrEqual(const Value& a, const Value& b) {
    auto less = Less(a, b);
    if (!less || *less) return less;
    return EqualPair(a, b);
}

Result<Value> AsValue(Result<bool> truth) {
    if (!truth) return tl::unexpected(truth.error());
    return Value(*truth);
}

// ---- collections ----

Result<std::size_t> IndexArgument(const Value& index, std::size_t limit) {
    std::int64_t x = 0;
    if (index.kind() == Value::Kind::Int) {
        x = index.AsInt();
    } else if (index.kind() == Value::Kind::Uint) {
        if (index.AsUint() > static_cast<std::uint64_t>(INT64_MAX))
            return fail(ErrorKind::InvalidInput, "index out of range: {}", index.AsUint());
        x = static_cast<std::int64_t>(index.AsUint());
    } else if (index.IsNil()) {
        return fail(ErrorKind::InvalidInput, "cannot index slice/array with nil");
    } else {
        return fail(ErrorKind::InvalidInput, "cannot index slice/array with type {}", TypeName(index));
    }
    if (x < 0 || static_cast<std::uint64_t>(x) > limit)
        return fail(ErrorKind::InvalidInput, "index out of range: {}", x);
    return static_cast<std::size_t>(x);
}

Result<Value> Length(Args args) {
    const Value& item = args[0];
    if (item.IsNil()) return fail(ErrorKind::InvalidInput, "len of nil pointer");
    switch (item.kind()) {
        case Value::Kind::String:
        case Value::Kind::List:
        case Value::Kind::Map:
            return Value(static_cast<std::int64_t>(item.Size()));
        default:
            return fail(ErrorKind::InvalidInput, "len of type {}", TypeName(item));
    }
}

// index x 1 2 is x[1][2]; a text gives its byte as an integer, a map without the key gives nil.
Result<Value> Index(Args args) {
    Value item = args[0];
    if (item.IsNil()) return fail(ErrorKind::InvalidInput, "index of untyped nil");
    for (const Value& index : args.subspan(1)) {
        if (item.IsNil()) return fail(ErrorKind::InvalidInput, "index of nil pointer");
        switch (item.kind()) {
            case Value::Kind::List:
            case Value::Kind::String: {
                auto x = IndexArgument(index, item.Size());
                if (!x) return tl::unexpected(x.error());
                if (*x >= item.Size()) return fail(ErrorKind::InvalidInput, "index out of range: {}", *x);
                if (item.kind() == Value::Kind::String) {
                    item = Value(static_cast<std::int64_t>(static_cast<unsigned char>(item.AsString()[*x])));
                } else {
                    item = item.At(*x);
                }
                break;
            }
            case Value::Kind::Map: {
                if (index.IsNil())
                    return fail(ErrorKind::InvalidInput, "value is nil; should be of type string");
                if (index.kind() != Value::Kind::String)
                    return fail(ErrorKind::InvalidInput, "value has type {}; should be string",
                                TypeName(index));
                Value found;
                item = item.Find(index.AsString(), found) ? found : Value::Null();
                break;
            }
            default:
                return fail(ErrorKind::InvalidInput, "can't index item of type {}", TypeName(item));
        }
    }
    return item;
}

// slice x 1 2 is x[1:2]; texts are sliced by bytes.
Result<Value> Slice(Args args) {
    const Value& item = args[0];
    if (item.IsNil()) return fail(ErrorKind::InvalidInput, "slice of untyped nil");
    Args indexes = args.subspan(1);
    if (indexes.size() > 3)
        return fail(ErrorKind::InvalidInput, "too many slice indexes: {}", indexes.size());
    if (item.kind() == Value::Kind::String) {
        if (indexes.size() == 3) return fail(ErrorKind::InvalidInput, "cannot 3-index slice a string");
    } else if (item.kind() != Value::Kind::List) {
        return fail(ErrorKind::InvalidInput, "can't slice item of type {}", TypeName(item));
    }
    std::size_t size = item.Size();
    std::size_t bounds[3] = {0, size, size};
    for (std::size_t i = 0; i < indexes.size(); ++i) {
        auto x = IndexArgument(indexes[i], size);
        if (!x) return tl::unexpected(x.error());
        bounds[i] = *x;
    }
    if (bounds[0] > bounds[1])
        return fail(ErrorKind::InvalidInput, "invalid slice index: {} > {}", bounds[0], bounds[1]);
    if (indexes.size() == 3 && bounds[1] > bounds[2])
        return fail(ErrorKind::InvalidInput, "invalid slice index: {} > {}", bounds[1], bounds[2]);
    if (item.kind() == Value::Kind::String) {
        return Value::StringRef(item.AsString().substr(bounds[0], bounds[1] - bounds[0]), item.GetOwner());
    }
    std::vector<Value> items;
    items.reserve(bounds[1] - bounds[0]);
    for (std::size_t i = bounds[0]; i < bounds[1]; ++i) items.push_back(item.At(i));
    return Value::List(std::move(items));
}

// ---- text ----

Result<Value> Printf(Args args) {
    const Value& format = args[0];
    if (format.kind() != Value::Kind::String) {
        if (format.IsNil()) return fail(ErrorKind::InvalidInput, "invalid value; expected string");
        return fail(ErrorKind::InvalidInput, "wrong type for value; expected string; got {}",
                    TypeName(format));
    }
    return Value(Sprintf(format.AsString(), args.subspan(1)));
}

struct Builtin {
    Function function;
    // Entries that leave this out are called in the ordinary way, without special treatment by
    // kind.
    BuiltinKind kind = BuiltinKind::None;
};

// A max_args of -1 means there is no upper limit. The call is a plain function pointer, so the
// lambdas in Table may not capture anything.
Function Make(int min_args, int max_args, Result<Value> (*call)(Args)) {
    Function function;
    function.call = call;
    function.min_args = min_args;
    function.max_args = max_args;
    return function;
}

// and/or stop at the deciding operand; the executor evaluates their arguments lazily through kind.
Result<Value> AndAll(Args args) {
    for (const Value& v : args) {
        if (!IsTrue(v)) return v;
    }
    return args.back();
}

Result<Value> OrAll(Args args) {
    for (const Value& v : args) {
        if (IsTrue(v)) return v;
    }
    return args.back();
}

const std::map<std::string, Builtin, std::less<>>& Table() {
    // A function-local static is initialised once, even with several threads calling. std::less<>
    // lets FindBuiltin search with a string_view without building a string.
    static const std::map<std::string, Builtin, std::less<>> table = [] {
        std::map<std::string, Builtin, std::less<>> t;
        t["and"] = {Make(1, -1, AndAll), BuiltinKind::And};
        t["or"] = {Make(1, -1, OrAll), BuiltinKind::Or};
        t["not"] = {Make(1, 1, [](Args a) -> Result<Value> { return Value(!IsTrue(a[0])); })};
        t["len"] = {Make(1, 1, Length)};
        t["index"] = {Make(1, -1, Index)};
        t["slice"] = {Make(1, -1, Slice)};
        t["print"] = {Make(0, -1, [](Args a) -> Result<Value> { return Value(Sprint(a)); })};
        t["println"] = {Make(0, -1, [](Args a) -> Result<Value> { return Value(Sprintln(a)); })};
        t["printf"] = {Make(1, -1, Printf)};
        t["html"] = {Make(0, -1,
                          [](Args a) -> Result<Value> {
                              std::string out;
                              AppendHtmlEscaped(out, EscaperInput(a), false);
                              return Value(std::move(out));
                          }),
                     BuiltinKind::Html};
        t["js"] = {Make(0, -1, [](Args a) -> Result<Value> { return Value(JsEscape(EscaperInput(a))); })};
        t["urlquery"] = {
            Make(0, -1, [](Args a) -> Result<Value> { return Value(UrlQueryEscape(EscaperInput(a))); })};
        // The minimum is one, so a lone operand gets past the count and is reported by Equal as a
        // missing argument.
        t["eq"] = {Make(1, -1, [](Args a) { return AsValue(Equal(a[0], a.subspan(1))); })};
        t["ne"] = {Make(2, 2, [](Args a) -> Result<Value> {
            auto equal = EqualPair(a[0], a[1]);
            if (!equal) return tl::unexpected(equal.error());
            return Value(!*equal);
        })};
        t["lt"] = {Make(2, 2, [](Args a) { return AsValue(Less(a[0], a[1])); })};
        t["le"] = {Make(2, 2, [](Args a) { return AsValue(LessOrEqual(a[0], a[1])); })};
        // Computed as the negation of le, as ge is of lt. The error is returned before negating,
        // so incompatible operands fail here too.
        t["gt"] = {Make(2, 2, [](Args a) -> Result<Value> {
            auto le = LessOrEqual(a[0], a[1]);
            if (!le) return tl::unexpected(le.error());
            return Value(!*le);
        })};
        t["ge"] = {Make(2, 2, [](Args a) -> Result<Value> {
            auto lt = Less(a[0], a[1]);
            if (!lt) return tl::unexpected(lt.error());
            return Value(!*lt);
        })};
        return t;
    }();
    return table;
}

}  // namespace

std::string EscaperInput(std::span<const Value> args) {
    // A single text is taken as it is, without going through Sprint.
    if (args.size() == 1 && args[0].kind() == Value::Kind::String) return std::string(args[0].AsString());
    // Works on a copy because the arguments are read-only, and nil has to be replaced before
    // Sprint sees it.
    std::vector<Value> printable(args.begin(), args.end());
    for (Value& v : printable) {
        // As Go 1.19 prints it (checked against its text/template: nil, a missing key, piped in or not).
        if (v.IsNil()) v = Value("<no value>");
    }
    return Sprint(printable);
}

const Function* FindBuiltin(std::string_view name, BuiltinKind& kind) {
    const auto& table = Table();
    auto it = table.find(name);
    if (it == table.end()) return nullptr;
    // Written only when the name is found; on nullptr the caller's kind keeps its earlier value.
    // The returned pointer stays valid because the table is static and is not modified.
    kind = it->second.kind;
    return &it->second.function;
}

}  // namespace kodrun::templating
