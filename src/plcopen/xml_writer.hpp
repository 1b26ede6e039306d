#pragma once
// Our own XML text writer: the importer expects exact text (character references for quotes and
// line breaks, start and end tag for every element, no prefixes), which general writers do not give.
#include <string>
#include <string_view>
#include <vector>

namespace kodrun::plcopen {

// Appends the text with "&", "<", ">", quotes, tab and line breaks as references; characters that
// XML does not allow and bytes that are not UTF-8 become U+FFFD. With apostrophe_references, a literal
// "&#39;" (what the IO templates' escaping gives for an apostrophe) is written "&apos;", so that it
// reaches the importer as an apostrophe.
void AppendEscaped(std::string& out, std::string_view text, bool apostrophe_references = false);

class XmlWriter {
  public:
    enum class Layout { kCompact, kIndented };

    explicit XmlWriter(Layout layout) : layout_(layout) {}
    // The file form: the text starts with the preamble (the indented layout puts the root element on the
    // next line) and literal "&#39;" references are kept as apostrophes (see AppendEscaped).
    XmlWriter(Layout layout, std::string_view preamble)
        : layout_(layout), out_(preamble), apostrophe_references_(true) {}

    // Element names must outlive the element (they are literals in practice).
    void StartElement(std::string_view name);
    // Only directly after StartElement.
    void Attribute(std::string_view name, std::string_view value);
    void Text(std::string_view text);
    void EndElement();

    std::string Take() { return std::move(out_); }

  private:
    struct Open {
        std::string_view name;
        bool has_children = false;
    };

    void CloseStartTag();
    void NewLine(size_t depth);

    Layout layout_;
    std::string out_;
    bool apostrophe_references_ = false;
    std::vector<Open> open_;
    bool start_tag_open_ = false;
};

}  // namespace kodrun::plcopen
