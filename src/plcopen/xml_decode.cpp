// Reading a document with pugixml: names are matched by local name (prefixes ignored), unknown
// elements and attributes are skipped, and the first malformed number or boolean fails the read.
#include <charconv>
#include <exception>
#include <variant>

#include <fmt/format.h>
#include <pugixml.hpp>

#include "plcopen/xml_fields.hpp"

namespace kodrun::plcopen {
namespace xml {
namespace {

// Cuts at the last colon, so "ns:pou" gives "pou" and a name without a colon comes back whole. The
// result is a view into the argument and must not outlive it.
std::string_view LocalName(std::string_view name) {
    const size_t colon = name.rfind(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

std::string_view TrimSpace(std::string_view text) {
    constexpr std::string_view kSpace = " \t\n\r\v\f";
    const size_t first = text.find_first_not_of(kSpace);
    if (first == std::string_view::npos) return {};
    // A non-space character was found above, so the second search cannot fail: for " 12 " first is
    // 1, the last is 2, and 2 characters remain.
    return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

// An empty value reads as 0, as the importer's own files may leave numbers empty.
std::optional<int64_t> ParseInteger(std::string_view text) {
    text = TrimSpace(text);
    if (text.empty()) return 0;
    // from_chars takes a leading minus but no plus, so "+5" needs the plus removed. A lone "+"
    // leaves an empty range, which from_chars reports as an error.
    if (text.front() == '+') text.remove_prefix(1);
    int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Both tests are needed: "12ms" parses as 12 without an error but stops before the end, while
    // a number outside int64_t reaches the end with an error.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Only the spellings listed here count, so "yes" or "tRUE" gives nullopt, which the visitor turns
// into a read failure; an empty value is false.
std::optional<bool> ParseBoolean(std::string_view text) {
    text = TrimSpace(text);
    if (text.empty()) return false;
    for (std::string_view yes : {"1", "t", "T", "true", "TRUE", "True"}) {
        if (text == yes) return true;
    }
    for (std::string_view no : {"0", "f", "F", "false", "FALSE", "False"}) {
        if (text == no) return false;
    }
    return std::nullopt;
}

// Direct character data of an element (text and CDATA, not that of nested elements).
std::string TextOf(const pugi::xml_node& node) {
    // Pieces are joined in document order: "a<b>x</b>c" gives "ac".
    std::string text;
    for (const pugi::xml_node& child : node.children()) {
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) text += child.value();
    }
    return text;
}

struct DecodeState {
    std::optional<Error> error;

    // Keeps the first error. Reading may go on for a while after it, and later errors must not
    // hide the one that came first.
    void Fail(Error error_value) {
        if (!error) error = std::move(error_value);
    }
};

class DecodeVisitor {
  public:
    DecodeVisitor(pugi::xml_node node, DecodeState& state) : node_(node), state_(state) {}

    void Attr(std::string_view name, std::string& value) {
        // A missing attribute leaves the record's default in place; one that is present but empty
        // overwrites it with an empty string.
        if (const char* text = Attribute(name)) value = text;
    }
    void Attr(std::string_view name, std::optional<std::string>& value) {
        if (const char* text = Attribute(name)) value = text;
    }
    // The condition matters for writing only; reading takes the value as it is.
    void AttrIfNotEmpty(std::string_view name, std::string& value) { Attr(name, value); }
    void Attr(std::string_view name, int64_t& value) {
        const char* text = Attribute(name);
        if (!text) return;
        if (auto number = ParseInteger(text)) {
            value = *number;
        } else {
            state_.Fail(Malformed("integer", text, name));
        }
    }
    void Attr(std::string_view name, bool& value) {
        std::optional<bool> read;
        // Going through the optional overload keeps parsing and error reporting in one place. An
        // absent or malformed attribute leaves value unchanged.
        Attr(name, read);
        if (read) value = *read;
    }
    void Attr(std::string_view name, std::optional<bool>& value) {
        const char* text = Attribute(name);
        if (!text) return;
        if (auto flag = ParseBoolean(text)) {
            value = *flag;
        } else {
            state_.Fail(Malformed("boolean", text, name));
        }
    }

    template <typename T>
    void Child(std::string_view name, T& record) {
        if (pugi::xml_node child = FirstChild(name)) Read(child, record);
    }
    template <typename T>
    void Child(std::string_view name, std::optional<T>& record) {
        if (pugi::xml_node child = FirstChild(name)) Read(child, record.emplace());
    }
    template <typename T>
    void Children(std::string_view name, List<T>& records) {
        for (const pugi::xml_node& child : node_.children()) {
            if (state_.error) return;
            if (IsElement(child, name)) Read(child, records.push_back(T{}));
        }
    }
    template <typename T>
    void Children(std::string_view name, List<std::optional<T>>& records) {
        for (const pugi::xml_node& child : node_.children()) {
            if (state_.error) return;
            if (IsElement(child, name)) Read(child, records.push_back(T{}).value());
        }
    }
    template <typename T>
    void OnlyChildren(std::string_view name, List<T>& records) {
        for (const pugi::xml_node& child : node_.children()) {
            if (state_.error) return;
            if (child.type() != pugi::node_element) continue;  // text and comments are ignored
            if (LocalName(child.name()) != name) {
                state_.Fail(Error::Of(
                    ErrorKind::InvalidInput,
                    fmt::format("element name '{}' no datatype/datastructure found for unmarshal interface",
                                LocalName(child.name()))));
                return;
            }
            Read(child, records.push_back(T{}));
        }
    }

    void TextElement(std::string_view name, std::string& text) {
        if (pugi::xml_node child = FirstChild(name)) text = TextOf(child);
    }
    void TextElement(std::string_view name, std::optional<std::string>& text) {
        if (pugi::xml_node child = FirstChild(name)) text = TextOf(child);
    }
    void TextElementIfNotEmpty(std::string_view name, std::string& text) { TextElement(name, text); }
    void Text(std::string& text) { text = TextOf(node_); }
    void EmptyElement(std::string_view /*name*/) {}

    // The first child that is one of the alternatives decides.
    template <typename... Alternatives>
    void Choice(std::variant<std::monostate, Alternatives...>& choice, bool with_usint) {
        for (const pugi::xml_node& child : node_.children()) {
            if (child.type() != pugi::node_element) continue;
            const std::string_view name = LocalName(child.name());
            // The fold tries the alternatives in declared order and stops at the first that takes
            // the child. A child that none takes is passed over, and without a match the choice
            // stays as it was.
            if ((TryAlternative<Alternatives>(choice, child, name, with_usint) || ...)) return;
        }
    }

    // Base types of data types are not read back.
    template <typename Variant>
    void WrittenOnly(std::string_view /*name*/, Variant& /*choice*/) {}

    // The first child that names a payload kind decides; further payload children are skipped.
    template <typename... Kinds>
    void Payload(std::variant<std::monostate, Kinds...>& payload) {
        for (const pugi::xml_node& child : node_.children()) {
            if (child.type() != pugi::node_element) continue;
            const std::string_view name = LocalName(child.name());
            if ((TryPayload<Kinds>(payload, name) || ...)) return;
        }
    }

  private:
    // The recursive step: Fields calls back into methods such as Child and Children, which call
    // Read again one level deeper.
    template <typename T>
    void Read(const pugi::xml_node& node, T& record) {
        DecodeVisitor child(node, state_);
        Fields(child, record);
    }

    template <typename T, typename Variant>
    bool TryAlternative(Variant& choice, const pugi::xml_node& child, std::string_view name,
                        bool with_usint) {
        // An elementary type is told by the element name alone and has no fields to read, while
        // each other alternative has one fixed element name.
        if constexpr (std::is_same_v<T, Elementary>) {
            const auto elementary = ElementaryFromElement(name, with_usint);
            if (!elementary) return false;
            choice = *elementary;
        } else {
            if (name != kChoiceElement<T>) return false;
            T alternative;
            // A failure in here is recorded in the shared state only; the alternative still counts
            // as found, so Choice looks no further.
            Read(child, alternative);
            choice = std::move(alternative);
        }
        return true;
    }

    // The kind is read as its fields say, from the first child of its element name: this one.
    template <typename T, typename Variant>
    bool TryPayload(Variant& payload, std::string_view name) {
        if (name != kPayloadElement<T>) return false;
        // The visitor of the `data` node itself is passed on, not one for the matched child. Kinds
        // whose entries stand directly in the `data`, such as InputAssignments, can thus collect
        // them from there.
        PayloadFields(*this, payload.template emplace<T>());
        return true;
    }

    static bool IsElement(const pugi::xml_node& node, std::string_view name) {
        return node.type() == pugi::node_element && LocalName(node.name()) == name;
    }

    pugi::xml_node FirstChild(std::string_view name) const {
        for (const pugi::xml_node& child : node_.children()) {
            if (IsElement(child, name)) return child;
        }
        // A null node, which tests false in the callers' conditions.
        return {};
    }

    const char* Attribute(std::string_view name) const {
        // Both sides are reduced to local names, so an attribute `xmlns:xsd` is found as "xsd" and
        // the first match in document order wins.
        const std::string_view local = LocalName(name);
        for (const pugi::xml_attribute& attribute : node_.attributes()) {
            if (LocalName(attribute.name()) == local) return attribute.value();
        }
        // Null means absent, which callers tell apart from an empty value.
        return nullptr;
    }

    Error Malformed(std::string_view kind, std::string_view text, std::string_view attribute) const {
        return Error::Of(ErrorKind::InvalidInput,
                         fmt::format("invalid {} '{}' in attribute '{}' of element '{}'", kind, text,
                                     attribute, LocalName(node_.name())));
    }

    // A light handle: the xml_document in Decode owns the tree and must outlive the visitors.
    pugi::xml_node node_;
    DecodeState& state_;
};

}  // namespace
}  // namespace xml

Result<PLCOpenXML> PLCOpenXML::Decode(std::string_view bytes) {
    pugi::xml_document parsed;
    pugi::xml_parse_result result;
    try {
        // Whitespace-only text is kept: it may be the whole text of a body or documentation.
        result = parsed.load_buffer(bytes.data(), bytes.size(), pugi::parse_default | pugi::parse_ws_pcdata);
    } catch (const std::exception& error) {
        return fail(ErrorKind::InvalidInput, "xml read failed: {}", error.what());
    }
    if (!result)
        return fail(ErrorKind::InvalidInput, "xml syntax error at byte {}: {}", result.offset,
                    result.description());
    const pugi::xml_node root = parsed.document_element();
    if (xml::LocalName(root.name()) != "project") {
        return fail(ErrorKind::InvalidInput, "expected element type <project> but have <{}>", root.name());
    }
    PLCOpenXML doc;
    xml::DecodeState state;
    xml::DecodeVisitor visitor(root, state);
    xml::Fields(visitor, doc);
    if (state.error) return tl::unexpected(*state.error);
    return doc;
}

}  // namespace kodrun::plcopen
