/*
 * Finds what changed between two generations of a PLC document. ElementsOf walks a document and
 * reduces each program, global list, variable, task and library to a text of named parts, keyed by
 * application and name. CompareDocumentElements then sets two such collections against each other,
 * kind by kind. EarlierElements supplies the older side, from the index file where that fits the
 * document and otherwise by decoding the document itself. Texts from an index are compared
 * directly with freshly made ones, so a change in how parts are named or formatted here makes
 * unchanged elements look changed until the index is rebuilt.
 */
#include "plcopen/change_summary.hpp"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <system_error>

#include <fmt/format.h>

#include "common/file_io.hpp"
#include "common/utf8_path.hpp"
#include "plcopen/vendor_data.hpp"

namespace kodrun::plcopen {
namespace {

using stcode::ChangeKind;
using stcode::ElementMap;
using stcode::ElementParts;

// Declared ahead because ArrayText and this template call each other for nested types.
template <typename Base>
std::string BaseTypeText(const Base& base);

// An array of ten INT values from index 0 reads "ARRAY[0..9] OF INT"; the element type may itself
// be an array or a pointer.
std::string ArrayText(const Array& array) {
    return fmt::format("ARRAY[{}..{}] OF {}", array.dimension.lower, array.dimension.upper,
                       BaseTypeText(*array.baseType));
}

template <typename Base>
std::string BaseTypeText(const Base& base) {
    return std::visit(
        [](const auto& element) -> std::string {
            using Element = std::decay_t<decltype(element)>;
            if constexpr (std::is_same_v<Element, Derived>) {
                return element.name;
            } else if constexpr (std::is_same_v<Element, Elementary>) {
                return std::string(ElementName(element));
            } else if constexpr (std::is_same_v<Element, Pointer>) {
                return "POINTER TO " + BaseTypeText(element.baseType);
            } else if constexpr (std::is_same_v<Element, Array>) {
                return ArrayText(element);
            } else {
                // The remaining alternatives share one empty text. For a change between them to
                // show, they need a branch of their own.
                return "";
            }
        },
        base.element);
}

// Declared ahead, as structures and values contain each other.
void FlattenStruct(const StructValue& structure, const std::string& prefix, ElementParts& parts);

// Every value below a value element as "member.sub[0]" → text.
void FlattenValue(const Value& value, const std::string& at, ElementParts& parts) {
    // The three forms are tested independently, so whichever are present are recorded. A structure
    // or array adds no entry of its own, only those of the simple values below it.
    if (value.simpleValue) parts[at] = value.simpleValue->value;
    if (value.structValue) FlattenStruct(*value.structValue, at, parts);
    if (value.arrayValue) {
        size_t index = 0;
        for (const Value& element : value.arrayValue->values) {
            // Indexes count from zero in document order, whatever the declared bounds:
            // "speeds[0]", "speeds[1]", and "grid[1][0]" for an array within an array.
            FlattenValue(element, fmt::format("{}[{}]", at, index++), parts);
        }
    }
}

void FlattenStruct(const StructValue& structure, const std::string& prefix, ElementParts& parts) {
    for (const Value& member : structure.values) {
        // The member name wins over the plain name; with neither, the part is filed under an empty
        // name.
        const std::string name = member.member.value_or(member.name.value_or(""));
        // The top level has no prefix and so no leading dot: "limits" first, then "limits.max"
        // below it.
        FlattenValue(member, prefix.empty() ? name : prefix + "." + name, parts);
    }
}

// The type, the initial value member by member and the comment of a variable.
ElementParts VariableParts(const Variable& variable) {
    ElementParts parts{{"type", BaseTypeText(variable.type)}};
    if (variable.initialValue) {
        const InitialValue& initial = *variable.initialValue;
        if (initial.simpleValue) parts["value"] = initial.simpleValue->value;
        if (initial.structValue) FlattenStruct(*initial.structValue, "", parts);
        if (initial.arrayValue) {
            size_t index = 0;
            for (const Value& element : initial.arrayValue->values) {
                // Elements of a top-level array have no name in front: "[0]", "[1]".
                FlattenValue(element, fmt::format("[{}]", index++), parts);
            }
        }
    }
    // An empty comment counts as none, so adding or dropping an empty documentation element is no
    // change.
    if (variable.documentation && !variable.documentation->xhtml.text.empty()) {
        parts["comment"] = variable.documentation->xhtml.text;
    }
    return parts;
}

// A declared variable as one part of its program.
std::string DeclarationText(const ElementParts& parts) {
    std::string text;
    // An INT variable with initial value 5 becomes "type=INT;value=5;". The text is only compared,
    // not split again, so nothing in it is escaped.
    for (const auto& [item, value] : parts) text += item + "=" + value + ";";
    return text;
}

// The bytes from `at` as a little-endian number, the same on every platform.
uint64_t Word(std::string_view text, size_t at, size_t count) {
    // `count` may be at most 8 and the range must lie within the text. The bytes 01 02 give
    // 0x0201, and a count of 0 reads nothing and gives 0. The cast to uint8_t keeps bytes above
    // 0x7f from being sign-extended over the higher ones.
    uint64_t word = 0;
    for (size_t i = 0; i < count; ++i) word |= uint64_t{static_cast<uint8_t>(text[at + i])} << (8 * i);
    return word;
}

// Each step can be undone, as a shifted xor and a multiplication by an odd number modulo 2^64 lose
// nothing, so different inputs give different outputs. The constants must stay as they are because
// digests are stored in index files.
uint64_t Mixed(uint64_t value) {
    value ^= value >> 33;
    value *= 0xff51afd7ed558ccdULL;
    value ^= value >> 33;
    value *= 0xc4ceb9fe1a85ec53ULL;
    value ^= value >> 33;
    return value;
}

// Program parts are named in a change but never quoted, so a digest serves to compare them and keeps
// bodies of megabytes out of the index. It is kept in files, so it is fixed here rather than taken
// from a library whose hash may change; 128 bits, so that two texts of one element never meet by chance.
std::string Digest(std::string_view text) {
    // The length enters the start value. The tail below is filled up with zeros, so without it a
    // text and the same text with a zero byte appended could give the same digest.
    uint64_t first = 0x9e3779b97f4a7c15ULL ^ text.size();
    uint64_t second = 0x6a09e667f3bcc909ULL;
    size_t at = 0;
    // Takes whole blocks of 16 bytes: a text of 43 bytes has two of them and leaves 11.
    for (; at + 16 <= text.size(); at += 16) {
        first = Mixed(first ^ Word(text, at, 8)) + second;
        // Uses the `first` just computed, so each half depends on the other and on the order of
        // the blocks.
        second = Mixed(second ^ Word(text, at + 8, 8)) + first;
    }
    const size_t rest = text.size() - at;
    // The remainder is 0 to 15 bytes. Of 11 bytes, 8 go into `first` and 3 into `second`; the
    // limit of 8 keeps Word within its range.
    first = Mixed(first ^ Word(text, at, std::min<size_t>(rest, 8)));
    second = Mixed(second ^ (rest > 8 ? Word(text, at + 8, rest - 8) : 0) ^ first);
    // Padded to 16 digits per half, so a digest has 32 hex digits whatever its value.
    return fmt::format("{:016x}{:016x}", Mixed(first + second), second);
}

// A text as the file holds it once read back: the writer turns a literal "&#39;" (what the IO templates'
// escaping gives for an apostrophe) into an apostrophe.
std::string AsWritten(std::string text) {
    // The search goes on behind the inserted apostrophe, so adjacent occurrences are all replaced.
    for (size_t at = text.find("&#39;"); at != std::string::npos; at = text.find("&#39;", at + 1)) {
        text.replace(at, 5, "'");
    }
    return text;
}

// Body and declared variables of a program; its extension data (its id) is left out.
ElementParts PouParts(const Pou& pou) {
    ElementParts parts{{"kind", pou.pouType}};
    // Makes a body from memory equal to one read back from the file, and hides written times, so
    // that a new generation with the same code does not count as a change.
    if (pou.body) parts["body"] = MaskTimes(AsWritten(pou.body->st.xhtml.text));
    if (pou.interface_) {
        const Interface& declared = *pou.interface_;
        auto add = [&parts](const std::string& section, const auto& variables) {
            for (const Variable& variable : variables) {
                // The section is part of the item name, as in "input Start". A variable that moves
                // from input to local therefore appears as one item gone and another come.
                parts[section + " " + variable.name] = DeclarationText(VariableParts(variable));
            }
        };
        for (const InputVars& list : declared.inputVars) add("input", list.variables);
        // Several lists of one section are merged, so dividing the same variables differently
        // among them is no change.
        for (const LocalVars& list : declared.localVars) add("local", list.variables);
        if (declared.inOutVars) add("inOut", declared.inOutVars->variables);
        if (declared.outputVars) add("output", declared.outputVars->variables);
        if (declared.tempVars) add("temp", declared.tempVars->variables);
        if (declared.returnType) parts["returnType"] = BaseTypeText(*declared.returnType);
    }
    return parts;
}

ElementParts TaskParts(const Task& task) {
    ElementParts parts{
        {"interval", task.interval}, {"single", task.single}, {"priority", std::to_string(task.priority)}};
    // The instance names are joined in document order, for example "Main, Safety", so a changed
    // call order counts as a change.
    std::string programs;
    for (const PouInstance& instance : task.pouInstances)
        programs += (programs.empty() ? "" : ", ") + instance.name;
    parts["programs"] = programs;
    // A task without settings lacks these three parts altogether; with several settings entries
    // the last one stays.
    for (const TaskSettings* settings : task.addData.Payloads<TaskSettings>()) {
        parts["kindOfTask"] = settings->KindOfTask;
        parts["cycle"] = settings->Interval + settings->IntervalUnit;
        parts["watchdog"] = fmt::format("{} {} {}", settings->watchdog.Enabled ? "enabled" : "disabled",
                                        settings->watchdog.Sensitivity, settings->watchdog.TimeUnit);
    }
    return parts;
}

ElementParts LibraryParts(const Library& library) {
    // Each flag has a fixed place in the text: a system library that is hidden when referenced as
    // a dependency, with the other two unset, gives "H-S-".
    return {{"namespace", library.Namespace},
            {"defaultResolution", library.DefaultResolution},
            {"flags", fmt::format("{}{}{}{}", library.HideWhenReferencedAsDependency ? "H" : "-",
                                  library.PublishSymbolsInContainer ? "P" : "-",
                                  library.SystemLibrary ? "S" : "-", library.LinkAllContent ? "L" : "-")}};
}

// Collects the elements under their application; callers pass an empty name for what stands at
// document level. A second element with the same key replaces the first.
struct ElementsBuilder {
    DocumentElements elements;

    void AddPou(const std::string& application, const Pou& pou) {
        ElementParts parts = PouParts(pou);
        // Only the values are digested. The item names stay readable, so a change can still say
        // which part of the program differs.
        for (auto& [item, value] : parts) value = Digest(value);
        elements.programs[{application, pou.name}] = PartsText(parts);
    }
    void AddList(const std::string& application, const GlobalVars& list) {
        // A list has only its flags as parts, and an absent flag equals false. Its variables are
        // elements of their own, so a changed variable does not mark the list as changed.
        elements.lists[{application, list.name}] =
            PartsText({{"retain", list.retain.value_or(false) ? "true" : "false"},
                       {"persistent", list.persistent.value_or(false) ? "true" : "false"}});
        for (const Variable& variable : list.variables) {
            // The key joins list and variable with a dot, as in "GVL.Motor". WithoutListsOnlyIn
            // cuts at the first dot to find the list again.
            elements.variables[{application, list.name + "." + variable.name}] =
                PartsText(VariableParts(variable));
        }
    }
    void AddLibraries(const std::string& application, const std::vector<const Library*>& found) {
        for (const Library* library : found)
            elements.libraries[{application, library->Name}] = PartsText(LibraryParts(*library));
    }
};

// Variables of lists that came or went are counted with their list, not one by one.
ElementTexts WithoutListsOnlyIn(const ElementTexts& variables, const ElementTexts& own_lists,
                                const ElementTexts& other_lists) {
    ElementTexts kept;
    for (const auto& [key, parts] : variables) {
        // "GVL.Motor" belongs to "GVL" of the same application; a list of that name in another
        // application does not count.
        const std::pair<std::string, std::string> list{key.first, key.second.substr(0, key.second.find('.'))};
        // If "GVL" exists only on this side, its variables are dropped here and the list itself
        // accounts for the change.
        if (own_lists.contains(list) && !other_lists.contains(list)) continue;
        // The source is walked in key order, so inserting at the end is the right hint each time.
        kept.emplace_hint(kept.end(), key, parts);
    }
    return kept;
}

// Elements whose texts are equal change nothing, so only the others are taken apart for the comparison.
// The texts are made here or read from a checked index, so they read back.
std::vector<stcode::Change> CompareTexts(ChangeKind kind, const ElementTexts& before,
                                         const ElementTexts& after, bool with_texts = true) {
    auto parts = [](const std::string& text) { return PartsOfText(text).value_or(ElementParts{}); };
    ElementMap old_parts, new_parts;
    for (const auto& [key, text] : after) {
        auto found = before.find(key);
        if (found != before.end() && found->second == text) continue;
        // Found only in `after`, the element is new; found in both with different texts, it goes
        // into both maps and is compared part by part.
        new_parts.emplace(key, parts(text));
        if (found != before.end()) old_parts.emplace(key, parts(found->second));
    }
    for (const auto& [key, text] : before) {
        // The loop above walks `after` only, so elements that are gone have to be collected
        // separately.
        if (!after.contains(key)) old_parts.emplace(key, parts(text));
    }
    return stcode::CompareElements(kind, old_parts, new_parts, with_texts);
}

}  // namespace

std::string MaskTimes(std::string_view text) {
    // "dd/mm/yyyy hh:mm:ss": digits everywhere but the separators at these places. Every time has its
    // first slash at its third place, so only the places before slashes are tried.
    constexpr std::string_view kShape = "00/00/0000 00:00:00";
    auto matches_at = [&](size_t at) {
        // The length is checked first, so reading at + i below stays inside the text.
        if (at + kShape.size() > text.size()) return false;
        for (size_t i = 0; i < kShape.size(); ++i) {
            const char c = text[at + i];
            // std::isdigit is undefined for negative values, which a plain char can have for
            // non-ASCII bytes, hence the cast.
            if (kShape[i] == '0' ? std::isdigit(static_cast<unsigned char>(c)) == 0 : c != kShape[i])
                return false;
        }
        return true;
    };
    std::string out;
    out.reserve(text.size());
    size_t copied = 0;
    // The search starts at 2 so that slash - 2 cannot wrap below zero.
    for (size_t slash = text.find('/', 2); slash != std::string_view::npos;
         slash = text.find('/', slash + 1)) {
        const size_t start = slash - 2;
        // A slash directly behind a masked time would begin its match inside the part already
        // replaced, so it is passed over.
        if (start < copied || !matches_at(start)) continue;
        out.append(text.substr(copied, start - copied)).append("<time>");
        copied = start + kShape.size();
        // The loop continues at slash + 1, the first character after the time. For a time starting
        // at 10, `copied` becomes 29, `slash` 28, and the search resumes at 29.
        slash = copied - 1;
    }
    out.append(text.substr(copied));
    return out;
}

DocumentElements ElementsOf(const PLCOpenXML& document) {
    ElementsBuilder builder;
    DocumentElements& elements = builder.elements;
    // Programs can stand in the types section, in the document's extension data or in that of a
    // resource, so all three places are read. The first two are filed without an application.
    for (const Pou& pou : document.types.pous.pous) builder.AddPou("", pou);
    if (document.addData) {
        for (const Pou* pou : document.addData->Payloads<Pou>()) builder.AddPou("", *pou);
        for (const GlobalVars* list : document.addData->Payloads<GlobalVars>()) builder.AddList("", *list);
        for (const Libraries* found : document.addData->Payloads<Libraries>()) {
            std::vector<const Library*> libraries;
            for (const Library& library : found->libraries) libraries.push_back(&library);
            builder.AddLibraries("", libraries);
        }
    }
    if (auto resources = document.GetAllResources()) {
        for (const Resource* resource : *resources) {
            const std::string& application = resource->name;
            for (const Task& task : resource->tasks)
                elements.tasks[{application, task.name}] = PartsText(TaskParts(task));
            for (const GlobalVars& list : resource->globalVars) builder.AddList(application, list);
            if (!resource->addData) continue;
            for (const Pou* pou : resource->addData->Payloads<Pou>()) builder.AddPou(application, *pou);
            builder.AddLibraries(application, resource->addData->GetAllLibraries());
        }
    }
    // A member of a local is not moved on return by itself; without std::move the maps would be
    // copied.
    return std::move(builder.elements);
}

std::vector<stcode::Change> CompareDocumentElements(const DocumentElements& before,
                                                    const DocumentElements& after) {
    std::vector<stcode::Change> changes;
    auto add = [&changes](std::vector<stcode::Change> found) {
        for (stcode::Change& change : found) changes.push_back(std::move(change));
    };
    // Programs are compared without texts, since their values are digests that would mean nothing
    // to a reader. The order of these calls is the order of the changes in the result.
    add(CompareTexts(ChangeKind::Program, before.programs, after.programs, false));
    add(CompareTexts(ChangeKind::GlobalList, before.lists, after.lists));
    // The two calls pass the lists in opposite order: the first drops the variables of lists that
    // were removed, the second those of lists that were added.
    add(CompareTexts(ChangeKind::Variable, WithoutListsOnlyIn(before.variables, before.lists, after.lists),
                     WithoutListsOnlyIn(after.variables, after.lists, before.lists)));
    add(CompareTexts(ChangeKind::Task, before.tasks, after.tasks));
    add(CompareTexts(ChangeKind::Library, before.libraries, after.libraries));
    return changes;
}

std::vector<stcode::Change> CompareDocuments(const PLCOpenXML* earlier, const PLCOpenXML& now) {
    // Without an earlier document the comparison runs against an empty set, so all elements count
    // as new and the variables are covered by their lists.
    return CompareDocumentElements(earlier ? ElementsOf(*earlier) : DocumentElements{}, ElementsOf(now));
}

// An absent document gives empty elements, so everything counts as new. One that exists but cannot
// be read or decoded gives nullopt after a warning, which lets the caller tell the two apart.
std::optional<DocumentElements> EarlierElements(const std::filesystem::path& path, Progress& progress) {
    std::error_code code;
    if (!std::filesystem::exists(path, code)) return DocumentElements{};
    // The index describes the document when it names it with its size; otherwise (none yet, an older
    // version, a document replaced by hand) the document itself is read.
    const std::uintmax_t bytes = std::filesystem::file_size(path, code);
    // Without a size the index cannot be matched to the document and is not tried.
    if (!code) {
        if (auto index = ReadTextFile(path.parent_path() / kChangeIndexName)) {
            // A refused index is no error for the user: its reason is dropped and the document
            // below is decoded instead.
            if (auto elements = DecodeChangeIndex(*index, Utf8Of(path.filename()), bytes))
                return std::move(*elements);
        }
    }
    auto text = ReadTextFile(path);
    // Carries a read error over into the decode result, so that both failures end in the one
    // warning below.
    auto earlier = text ? PLCOpenXML::Decode(*text) : Result<PLCOpenXML>(fail(text.error()));
    if (!earlier) {
        progress.UpdateWarning("Changes", fmt::format("the earlier document '{}' cannot be compared: {}",
                                                      Utf8Of(path.filename()), earlier.error().text));
        return std::nullopt;
    }
    return ElementsOf(*earlier);
}

}  // namespace kodrun::plcopen
