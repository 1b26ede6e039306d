/*
 * Turns JSON into template values along two paths. A tree parsed by the library is walked
 * recursively by Convert. A JSON text moves into a JsonStore, and a ValueBuilder takes the
 * reader's events and makes the values in that store. ScanPlainJson is tried first; when it yields
 * nothing usable, the store is cleared and the library's SAX reader goes over the same text with a
 * new builder. Values made in the store pass through Hold before they are handed out.
 */
#include "templating/json_value.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/json_depth.hpp"
#include "common/json_scan.hpp"
#include "templating/json_store.hpp"

namespace kodrun::templating {
namespace {

// Deeper data would make conversion and printing recurse too far.
constexpr int kMaxJsonDepth = kMaxJsonNesting;

// depth counts the containers around this value: 0 at the top, 2 for the 7 in [[7]]. A failure in
// an item is returned unchanged, and what was built beside it is dropped.
Result<Value> Convert(const nlohmann::json& json, int depth) {
    if (depth > kMaxJsonDepth)
        return fail(ErrorKind::InvalidInput, "JSON data nested deeper than {} levels", kMaxJsonDepth);
    switch (json.type()) {
        case nlohmann::json::value_t::null:
            return Value::Null();
        case nlohmann::json::value_t::boolean:
            return Value(json.get<bool>());
        case nlohmann::json::value_t::number_integer:
            return Value(json.get<std::int64_t>());
        // The library reads whole numbers without a minus sign as unsigned, so 5 arrives here and
        // -5 in the case above. What fits becomes a signed integer, giving both one type;
        // 9223372036854775808 and up stay unsigned.
        case nlohmann::json::value_t::number_unsigned: {
            auto u = json.get<std::uint64_t>();
            if (u <= static_cast<std::uint64_t>(INT64_MAX)) return Value(static_cast<std::int64_t>(u));
            return Value(u);
        }
        case nlohmann::json::value_t::number_float:
            return Value(json.get<double>());
        case nlohmann::json::value_t::string:
            return Value(json.get_ref<const std::string&>());
        case nlohmann::json::value_t::array: {
            std::vector<Value> items;
            items.reserve(json.size());
            for (const auto& item : json) {
                auto converted = Convert(item, depth + 1);
                if (!converted) return converted;
                items.push_back(std::move(*converted));
            }
            return Value::List(std::move(items));
        }
        case nlohmann::json::value_t::object: {
            ValueMap entries;
            for (const auto& [key, item] : json.items()) {
                auto converted = Convert(item, depth + 1);
                if (!converted) return converted;
                entries.insert_or_assign(key, std::move(*converted));
            }
            return Value::Map(std::move(entries));
        }
        // Binary and discarded values, which the library's type knows beyond JSON itself, are
        // refused here.
        default:
            return fail(ErrorKind::InvalidInput, "JSON value of type {} is not supported", json.type_name());
    }
}

// Builds the values into the store as the text is read, with no tree between: the elements of the open
// containers wait on one stack and become a list or map when it closes. Input nested too deep is still
// read to its end (and nothing more is built), so that a syntax error further on is the one reported.
class ValueBuilder {
  public:
    explicit ValueBuilder(JsonStore& store) : store_(store) {}

    Value root = Value::Null();
    // Never reset. Once it is set, the value and container callbacks build nothing more but still
    // return true, since false would stop the reader.
    bool too_deep = false;
    std::optional<std::string> error;

    bool null() { return Add(Value::Null()); }
    bool boolean(bool value) { return Add(Value(value)); }
    bool number_integer(std::int64_t value) { return Add(Value(value)); }
    bool number_unsigned(std::uint64_t value) {
        if (value <= static_cast<std::uint64_t>(INT64_MAX))
            return Add(Value(static_cast<std::int64_t>(value)));
        return Add(Value(value));
    }
    bool number_float(double value, const std::string&) { return Add(Value(value)); }
    // too_deep is asked before the store is, so that no string is stored for a value Add would
    // drop.
    bool text(std::string_view value) { return too_deep || Add(store_.String(value)); }
    bool string(std::string& value) { return text(value); }
    bool binary(nlohmann::json::binary_t&) { return Add(Value::Null()); }
    bool start_object(std::size_t) { return Open(true); }
    bool start_array(std::size_t) { return Open(false); }
    // The map is made only when the object closes, so the key must outlast the reader's buffer;
    // Keep sees to that.
    bool key_text(std::string_view key) {
        if (!too_deep) keys_.push_back(store_.Keep(key));
        return true;
    }
    bool key(std::string& key) { return key_text(key); }
    bool end_object() { return Close(); }
    bool end_array() { return Close(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
        error = e.what();
        return false;
    }

  private:
    // Where a container's elements begin on the shared stacks. In [1,{"a":2}] the object opens
    // with first_value 1; at its close values_ holds 1 and 2, the map takes the 2, and the list
    // later finds 1 and the map.
    struct Container {
        bool is_map = false;
        std::size_t first_value = 0;
        std::size_t first_key = 0;
    };

    // A container past the limit is not pushed, and Close pops nothing once too_deep is set, so
    // the two stay in step.
    bool Open(bool is_map) {
        if (too_deep) return true;
        if (open_.size() >= static_cast<std::size_t>(kMaxJsonDepth)) {
            too_deep = true;
            return true;
        }
        open_.push_back(Container{is_map, values_.size(), keys_.size()});
        return true;
    }

    bool Close() {
        if (too_deep) return true;
        const Container done = open_.back();
        open_.pop_back();
        const std::span<Value> values = std::span(values_).subspan(done.first_value);
        Value made =
            done.is_map ? store_.Map(std::span(keys_).subspan(done.first_key), values) : store_.List(values);
        // The store has moved these elements out; cutting both stacks back leaves the outer
        // container's elements on top for Add to extend.
        values_.resize(done.first_value);
        keys_.resize(done.first_key);
        return Add(std::move(made));
    }

    bool Add(Value value) {
        if (too_deep) return true;
        if (open_.empty())
            root = std::move(value);
        else
            values_.push_back(std::move(value));
        return true;
    }

    JsonStore& store_;
    std::vector<Container> open_;
    std::vector<Value> values_;
    std::vector<std::string_view> keys_;
};

}  // namespace

Result<Value> ValueFromJson(const nlohmann::json& json) {
    auto value = Convert(json, 0);
    if (!value) return value;
    return value->Settled();
}

// The copy is needed because the values may go on viewing the text after the caller's own is gone.
Result<Value> ParseJsonValue(std::string_view text) {
    return ParseOwnedJsonValue(std::string(text));
}

Result<Value> ParseOwnedJsonValue(std::string text) {
    auto store = std::make_shared<JsonStore>(std::move(text));
    {
        // The inner scope ends this builder before Clear runs, as its values and keys may point
        // into the memory that Clear gives up.
        ValueBuilder builder(*store);
        if (json_fields::ScanPlainJson(store->Text(), builder) && !builder.too_deep)
            return JsonStore::Hold(store, builder.root).Settled();
    }
    store->Clear();
    if (NestsDeeperThan(store->Text()))
        return fail(ErrorKind::InvalidInput, "JSON data nested deeper than {} levels", kMaxJsonNesting);
    // Forms the plain reader declines, and every error, are the library reader's.
    ValueBuilder builder(*store);
    try {
        // The returned flag is not read: a syntax error goes to parse_error, which leaves its
        // message in builder.error.
        nlohmann::json::sax_parse(store->Text(), &builder);
    } catch (const nlohmann::json::exception& e) {
        return fail(ErrorKind::InvalidInput, "invalid JSON: {}", e.what());
    }
    if (builder.error) return fail(ErrorKind::InvalidInput, "invalid JSON: {}", *builder.error);
    if (builder.too_deep)
        return fail(ErrorKind::InvalidInput, "JSON data nested deeper than {} levels", kMaxJsonDepth);
    // builder.root does not keep the store alive by itself; Hold ties the two together, so the
    // store outlives this function's pointer.
    return JsonStore::Hold(store, builder.root).Settled();
}

}  // namespace kodrun::templating
