// Writing a document: walks the field descriptions with the text writer.
#include <variant>

#include "plcopen/xml_fields.hpp"
#include "plcopen/xml_writer.hpp"

namespace kodrun::plcopen {
namespace xml {
namespace {

// The target of the field walk: Fields is handed this visitor and calls back into it, and Child
// calls Fields again for a nested record, so the document is written depth first. An element's
// attributes must come before its text and children, because the writer appends them straight to
// the start tag that is still open.
class EncodeVisitor {
  public:
    explicit EncodeVisitor(XmlWriter& writer) : writer_(writer) {}

    void Attr(std::string_view name, const std::string& value) { writer_.Attribute(name, value); }
    void Attr(std::string_view name, const std::optional<std::string>& value) {
        // An empty optional leaves the attribute out, while an optional holding "" is still
        // written as name="".
        if (value) writer_.Attribute(name, *value);
    }
    void Attr(std::string_view name, int64_t value) { writer_.Attribute(name, std::to_string(value)); }
    void Attr(std::string_view name, bool value) { writer_.Attribute(name, value ? "true" : "false"); }
    void Attr(std::string_view name, const std::optional<bool>& value) {
        if (value) Attr(name, *value);
    }
    void AttrIfNotEmpty(std::string_view name, const std::string& value) {
        // Here the empty string itself means absent, unlike in Attr, which would write name="".
        if (!value.empty()) writer_.Attribute(name, value);
    }

    template <typename T>
    void Child(std::string_view name, const T& record) {
        writer_.StartElement(name);
        Fields(*this, record);
        writer_.EndElement();
    }
    // More specialised than the overload above, so an optional is unwrapped here instead of being
    // passed to Fields as a record.
    template <typename T>
    void Child(std::string_view name, const std::optional<T>& record) {
        if (record) Child(name, *record);
    }
    // Absent entries of a project-structure list are written as nothing (Child of an empty optional).
    template <typename T>
    void Children(std::string_view name, const List<T>& records) {
        // The records become siblings in list order, with no element around them, so an empty list
        // leaves no trace.
        for (const T& record : records) Child(name, record);
    }
    // Gives the same output as Children; the separate name makes no difference when writing.
    template <typename T>
    void OnlyChildren(std::string_view name, const List<T>& records) {
        Children(name, records);
    }

    void TextElement(std::string_view name, const std::string& text) {
        writer_.StartElement(name);
        writer_.Text(text);
        writer_.EndElement();
    }
    void TextElement(std::string_view name, const std::optional<std::string>& text) {
        if (text) TextElement(name, *text);
    }
    void TextElementIfNotEmpty(std::string_view name, const std::string& text) {
        if (!text.empty()) TextElement(name, text);
    }
    void Text(const std::string& text) { writer_.Text(text); }
    // Comes out as a start and an end tag, since the writer has no self-closing form.
    void EmptyElement(std::string_view name) {
        writer_.StartElement(name);
        writer_.EndElement();
    }

    // The held alternative decides the element name: an Elementary gives it by its value and has
    // no content, the others by their type. An empty choice writes nothing, and the flag has no
    // effect on writing.
    template <typename... Alternatives>
    void Choice(const std::variant<std::monostate, Alternatives...>& choice, bool /*with_usint*/) {
        std::visit(
            [this](const auto& alternative) {
                using T = std::decay_t<decltype(alternative)>;
                if constexpr (std::is_same_v<T, Elementary>) {
                    EmptyElement(ElementName(alternative));
                } else if constexpr (!std::is_same_v<T, std::monostate>) {
                    Child(kChoiceElement<T>, alternative);
                }
            },
            choice);
    }

    // The caller names the element, so unlike with Choice the tag does not tell which alternative
    // was held.
    template <typename... Alternatives>
    void WrittenOnly(std::string_view name, const std::variant<std::monostate, Alternatives...>& choice) {
        std::visit(
            [&](const auto& alternative) {
                if constexpr (!std::is_same_v<std::decay_t<decltype(alternative)>, std::monostate>) {
                    Child(name, alternative);
                }
            },
            choice);
    }

    // Opens no element of its own: the fields of the held kind go into the element that is open at
    // the call.
    template <typename... Kinds>
    void Payload(const std::variant<std::monostate, Kinds...>& payload) {
        std::visit(
            [this](const auto& kind) {
                if constexpr (!std::is_same_v<std::decay_t<decltype(kind)>, std::monostate>) {
                    PayloadFields(*this, kind);
                }
            },
            payload);
    }

  private:
    XmlWriter& writer_;
};

// The writer comes by value, so each encoding fills its own buffer. Take comes last, when Child
// has closed the project element.
std::string EncodeDocument(const PLCOpenXML& doc, XmlWriter writer) {
    EncodeVisitor visitor(writer);
    visitor.Child("project", doc);
    return writer.Take();
}

}  // namespace
}  // namespace xml

std::string PLCOpenXML::Encode() const {
    return xml::EncodeDocument(*this, XmlWriter(XmlWriter::Layout::kCompact));
}

std::string PLCOpenXML::EncodeIndented() const {
    return xml::EncodeDocument(*this, XmlWriter(XmlWriter::Layout::kIndented));
}

std::string PLCOpenXML::EncodeIndentedFile(std::string_view declaration) const {
    return xml::EncodeDocument(*this, XmlWriter(XmlWriter::Layout::kIndented, declaration));
}

}  // namespace kodrun::plcopen
