/*
 * Turns the elements of a document into a line-based text and reads that text back. Encoding
 * writes a version line, a line with the document's name and size, and then one line per element
 * with kind, application, name and parts. Decoding checks the first two lines before it looks at
 * any element, so an index for another document is refused early. The parts of an element stay in
 * their escaped form throughout: PartsText makes that form, the index carries it unchanged, and
 * PartsOfText takes it apart only when a caller needs the single items.
 */
#include "plcopen/change_index.hpp"

#include <charconv>
#include <vector>

namespace kodrun::plcopen {
namespace {

// Compared as a whole line when reading. A change to the line format or to how parts are formed
// needs a new text here, or older indexes would still be accepted.
constexpr std::string_view kVersionLine = "kodrunx change index 1";
constexpr std::string_view kDocumentTag = "document";

// Tabs separate the fields and lines the elements, so neither may stay in a field.
void AppendFieldEscaped(std::string& out, std::string_view text) {
    // The backslash is escaped too; otherwise a backslash followed by 't' in the original text
    // would read back as a tab.
    for (const char c : text) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                out += c;
        }
    }
}

// The inverse of AppendFieldEscaped. It accepts only the four escapes written there and fails on
// others instead of passing them through.
Result<std::string> Unescaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t at = 0; at < text.size(); ++at) {
        if (text[at] != '\\') {
            out += text[at];
            continue;
        }
        // Steps onto the character after the backslash, which the loop then skips with its own
        // increment.
        if (++at == text.size()) return fail(ErrorKind::InvalidInput, "change index: a field ends in '\\'");
        switch (text[at]) {
            case '\\':
                out += '\\';
                break;
            case 't':
                out += '\t';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            default:
                return fail(ErrorKind::InvalidInput, "change index: unknown escape '\\{}'", text[at]);
        }
    }
    return out;
}

// The lines without their breaks; a last line without break counts too.
std::vector<std::string_view> Lines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // Accepts Windows line ends. No content is lost, because a carriage return inside a field
        // is written as an escape.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        // A final line break adds no empty line: "a\n" gives one line, while "a\n\nb" gives three.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    return lines;
}

// Splits at tabs until `at_most` fields exist; the last field keeps the remainder, tabs included.
// With a limit of 4, a line of six tab-separated texts gives three single fields and a fourth that
// holds the last three. The result has at least one field, even for an empty line.
std::vector<std::string_view> Fields(std::string_view line, size_t at_most) {
    std::vector<std::string_view> fields;
    while (fields.size() + 1 < at_most) {
        const size_t tab = line.find('\t');
        if (tab == std::string_view::npos) break;
        fields.push_back(line.substr(0, tab));
        line.remove_prefix(tab + 1);
    }
    fields.push_back(line);
    return fields;
}

// Whether a parts text reads back: an even number of fields and only known escapes. Checked once when an
// index is read, so that a damaged one is not taken.
bool WellFormedParts(std::string_view text) {
    if (text.empty()) return true;
    size_t tabs = 0;
    for (size_t at = 0; at < text.size(); ++at) {
        if (text[at] == '\t') ++tabs;
        if (text[at] != '\\') continue;
        if (++at == text.size()) return false;
        const char c = text[at];
        if (c != '\\' && c != 't' && c != 'n' && c != 'r') return false;
    }
    // One tab makes two fields, an item and its value, and three tabs make two such pairs. An even
    // count would leave an item without a value.
    return tabs % 2 == 1;
}

// Ties a kind to the map that holds its elements, so writing and reading share one table.
struct KindTexts {
    stcode::ChangeKind kind;
    ElementTexts DocumentElements::*texts;
};

// The order here is the order of the kinds in the file. A kind missing from this table would be
// neither written nor accepted when read.
constexpr KindTexts kKinds[] = {
    {stcode::ChangeKind::Program, &DocumentElements::programs},
    {stcode::ChangeKind::GlobalList, &DocumentElements::lists},
    {stcode::ChangeKind::Variable, &DocumentElements::variables},
    {stcode::ChangeKind::Task, &DocumentElements::tasks},
    {stcode::ChangeKind::Library, &DocumentElements::libraries},
};

}  // namespace

std::string PartsText(const stcode::ElementParts& parts) {
    std::string text;
    for (const auto& [item, value] : parts) {
        // After the first pair the text holds at least that pair's tab, so the separator is set
        // even when item and value are empty.
        if (!text.empty()) text += '\t';
        AppendFieldEscaped(text, item);
        text += '\t';
        AppendFieldEscaped(text, value);
    }
    return text;
}

Result<stcode::ElementParts> PartsOfText(std::string_view text) {
    stcode::ElementParts parts;
    // Without this return an empty text would split into one empty field and fail as an item
    // without value.
    if (text.empty()) return parts;
    const std::vector<std::string_view> fields = Fields(text, std::string_view::npos);
    if (fields.size() % 2 != 0) return fail(ErrorKind::InvalidInput, "change index: an item without value");
    for (size_t i = 0; i < fields.size(); i += 2) {
        auto item = Unescaped(fields[i]);
        if (!item) return fail(item.error());
        auto value = Unescaped(fields[i + 1]);
        if (!value) return fail(value.error());
        parts.emplace(std::move(*item), std::move(*value));
    }
    return parts;
}

std::string EncodeChangeIndex(const DocumentElements& elements, std::string_view document_name,
                              std::uintmax_t document_bytes) {
    std::string text(kVersionLine);
    text += '\n';
    text += kDocumentTag;
    text += '\t';
    AppendFieldEscaped(text, document_name);
    text += '\t' + std::to_string(document_bytes) + '\n';
    for (const KindTexts& kind : kKinds) {
        for (const auto& [key, parts] : elements.*kind.texts) {
            text += stcode::KindName(kind.kind);
            text += '\t';
            AppendFieldEscaped(text, key.first);
            text += '\t';
            AppendFieldEscaped(text, key.second);
            text += '\t';
            // Already escaped by PartsText; escaping again would double its backslashes and hide
            // the tabs between its fields.
            text += parts;
            text += '\n';
        }
    }
    return text;
}

Result<DocumentElements> DecodeChangeIndex(std::string_view text, std::string_view document_name,
                                           std::uintmax_t document_bytes) {
    const std::vector<std::string_view> lines = Lines(text);
    if (lines.size() < 2 || lines[0] != kVersionLine) {
        return fail(ErrorKind::InvalidInput, "change index: not of version '{}'", kVersionLine);
    }
    const std::vector<std::string_view> document = Fields(lines[1], 3);
    auto name = document.size() == 3 && document[0] == kDocumentTag ? Unescaped(document[1])
                                                                    : Result<std::string>(std::string());
    std::uintmax_t bytes = 0;
    const std::string_view size = document.back();
    const auto parsed = std::from_chars(size.data(), size.data() + size.size(), bytes);
    // The number must fill the whole field: "12x" parses as 12 but stops before the end and is
    // refused.
    if (!name || *name != document_name || parsed.ec != std::errc() ||
        parsed.ptr != size.data() + size.size() || bytes != document_bytes) {
        return fail(ErrorKind::InvalidInput, "change index: it describes another document");
    }
    DocumentElements elements;
    for (size_t at = 2; at < lines.size(); ++at) {
        const std::vector<std::string_view> fields = Fields(lines[at], 4);
        // Four is also the limit of the split, so the tabs inside the parts remain in the last
        // field. A blank line gives a single field and fails here.
        if (fields.size() != 4) return fail(ErrorKind::InvalidInput, "change index: line {} is cut", at + 1);
        const KindTexts* kind = nullptr;
        for (const KindTexts& known : kKinds) {
            if (fields[0] == stcode::KindName(known.kind)) kind = &known;
        }
        if (kind == nullptr) {
            return fail(ErrorKind::InvalidInput, "change index: unknown kind '{}'", fields[0]);
        }
        if (!WellFormedParts(fields[3])) {
            return fail(ErrorKind::InvalidInput, "change index: line {} is malformed", at + 1);
        }
        auto application = Unescaped(fields[1]);
        if (!application) return fail(application.error());
        auto element = Unescaped(fields[2]);
        if (!element) return fail(element.error());
        ElementTexts& texts = elements.*kind->texts;
        // Lines are written in map order, so the end is the right hint within a kind. Lines out of
        // order still land in their place, and of two with the same key the first stays.
        texts.emplace_hint(texts.end(), std::pair{std::move(*application), std::move(*element)},
                           std::string(fields[3]));
    }
    return elements;
}

}  // namespace kodrun::plcopen
