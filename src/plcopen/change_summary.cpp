#include "plcopen/change_summary.hpp"

#include <cctype>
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

template <typename Base>
std::string BaseTypeText(const Base& base);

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
                return "";
            }
        },
        base.element);
}

void FlattenStruct(const StructValue& structure, const std::string& prefix, ElementParts& parts);

// Every value below a value element as "member.sub[0]" → text.
void FlattenValue(const Value& value, const std::string& at, ElementParts& parts) {
    if (value.simpleValue) parts[at] = value.simpleValue->value;
    if (value.structValue) FlattenStruct(*value.structValue, at, parts);
    if (value.arrayValue) {
        size_t index = 0;
        for (const Value& element : value.arrayValue->values) {
            FlattenValue(element, fmt::format("{}[{}]", at, index++), parts);
        }
    }
}

void FlattenStruct(const StructValue& structure, const std::string& prefix, ElementParts& parts) {
    for (const Value& member : structure.values) {
        const std::string name = member.member.value_or(member.name.value_or(""));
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
                FlattenValue(element, fmt::format("[{}]", index++), parts);
            }
        }
    }
    if (variable.documentation && !variable.documentation->xhtml.text.empty()) {
        parts["comment"] = variable.documentation->xhtml.text;
    }
    return parts;
}

std::string PartsText(const ElementParts& parts) {
    std::string text;
    for (const auto& [item, value] : parts) text += item + "=" + value + ";";
    return text;
}

// A text as the file holds it once read back: the writer turns a literal "&#39;" (what the IO templates'
// escaping gives for an apostrophe) into an apostrophe.
std::string AsWritten(std::string text) {
    for (size_t at = text.find("&#39;"); at != std::string::npos; at = text.find("&#39;", at + 1)) {
        text.replace(at, 5, "'");
    }
    return text;
}

// Body and declared variables of a program; its extension data (its id) is left out.
ElementParts PouParts(const Pou& pou) {
    ElementParts parts{{"kind", pou.pouType}};
    if (pou.body) parts["body"] = MaskTimes(AsWritten(pou.body->st.xhtml.text));
    if (pou.interface_) {
        const Interface& declared = *pou.interface_;
        auto add = [&parts](const std::string& section, const auto& variables) {
            for (const Variable& variable : variables) {
                parts[section + " " + variable.name] = PartsText(VariableParts(variable));
            }
        };
        for (const InputVars& list : declared.inputVars) add("input", list.variables);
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
    std::string programs;
    for (const PouInstance& instance : task.pouInstances)
        programs += (programs.empty() ? "" : ", ") + instance.name;
    parts["programs"] = programs;
    for (const TaskSettings* settings : task.addData.Payloads<TaskSettings>()) {
        parts["kindOfTask"] = settings->KindOfTask;
        parts["cycle"] = settings->Interval + settings->IntervalUnit;
        parts["watchdog"] = fmt::format("{} {} {}", settings->watchdog.Enabled ? "enabled" : "disabled",
                                        settings->watchdog.Sensitivity, settings->watchdog.TimeUnit);
    }
    return parts;
}

ElementParts LibraryParts(const Library& library) {
    return {{"namespace", library.Namespace},
            {"defaultResolution", library.DefaultResolution},
            {"flags", fmt::format("{}{}{}{}", library.HideWhenReferencedAsDependency ? "H" : "-",
                                  library.PublishSymbolsInContainer ? "P" : "-",
                                  library.SystemLibrary ? "S" : "-", library.LinkAllContent ? "L" : "-")}};
}

struct Elements {
    ElementMap programs, lists, variables, tasks, libraries;

    void AddPou(const std::string& application, const Pou& pou) {
        programs[{application, pou.name}] = PouParts(pou);
    }
    void AddList(const std::string& application, const GlobalVars& list) {
        lists[{application, list.name}] = {
            {"retain", list.retain.value_or(false) ? "true" : "false"},
            {"persistent", list.persistent.value_or(false) ? "true" : "false"}};
        for (const Variable& variable : list.variables) {
            variables[{application, list.name + "." + variable.name}] = VariableParts(variable);
        }
    }
    void AddLibraries(const std::string& application, const std::vector<const Library*>& found) {
        for (const Library* library : found) libraries[{application, library->Name}] = LibraryParts(*library);
    }
};

Elements ElementsOf(const PLCOpenXML& document) {
    Elements elements;
    for (const Pou& pou : document.types.pous.pous) elements.AddPou("", pou);
    if (document.addData) {
        for (const Pou* pou : document.addData->Payloads<Pou>()) elements.AddPou("", *pou);
        for (const GlobalVars* list : document.addData->Payloads<GlobalVars>()) elements.AddList("", *list);
        for (const Libraries* found : document.addData->Payloads<Libraries>()) {
            std::vector<const Library*> libraries;
            for (const Library& library : found->libraries) libraries.push_back(&library);
            elements.AddLibraries("", libraries);
        }
    }
    if (auto resources = document.GetAllResources()) {
        for (const Resource* resource : *resources) {
            const std::string& application = resource->name;
            for (const Task& task : resource->tasks)
                elements.tasks[{application, task.name}] = TaskParts(task);
            for (const GlobalVars& list : resource->globalVars) elements.AddList(application, list);
            if (!resource->addData) continue;
            for (const Pou* pou : resource->addData->Payloads<Pou>()) elements.AddPou(application, *pou);
            elements.AddLibraries(application, resource->addData->GetAllLibraries());
        }
    }
    return elements;
}

// Variables of lists that came or went are counted with their list, not one by one.
ElementMap WithoutListsOnlyIn(const ElementMap& variables, const ElementMap& own_lists,
                              const ElementMap& other_lists) {
    ElementMap kept;
    for (const auto& [key, parts] : variables) {
        const std::pair<std::string, std::string> list{key.first, key.second.substr(0, key.second.find('.'))};
        if (own_lists.contains(list) && !other_lists.contains(list)) continue;
        kept.emplace(key, parts);
    }
    return kept;
}

}  // namespace

std::string MaskTimes(std::string_view text) {
    // "dd/mm/yyyy hh:mm:ss": digits everywhere but the separators at these places.
    constexpr std::string_view kShape = "00/00/0000 00:00:00";
    std::string out;
    out.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        bool matches = at + kShape.size() <= text.size();
        for (size_t i = 0; matches && i < kShape.size(); ++i) {
            const char c = text[at + i];
            matches = kShape[i] == '0' ? std::isdigit(static_cast<unsigned char>(c)) != 0 : c == kShape[i];
        }
        if (matches) {
            out += "<time>";
            at += kShape.size();
        } else {
            out += text[at++];
        }
    }
    return out;
}

std::vector<stcode::Change> CompareDocuments(const PLCOpenXML* earlier, const PLCOpenXML& now) {
    const Elements before = earlier ? ElementsOf(*earlier) : Elements{};
    const Elements after = ElementsOf(now);
    std::vector<stcode::Change> changes;
    auto add = [&changes](std::vector<stcode::Change> found) {
        for (stcode::Change& change : found) changes.push_back(std::move(change));
    };
    add(stcode::CompareElements(ChangeKind::Program, before.programs, after.programs, false));
    add(stcode::CompareElements(ChangeKind::GlobalList, before.lists, after.lists));
    add(stcode::CompareElements(ChangeKind::Variable,
                                WithoutListsOnlyIn(before.variables, before.lists, after.lists),
                                WithoutListsOnlyIn(after.variables, after.lists, before.lists)));
    add(stcode::CompareElements(ChangeKind::Task, before.tasks, after.tasks));
    add(stcode::CompareElements(ChangeKind::Library, before.libraries, after.libraries));
    return changes;
}

std::vector<stcode::Change> DocumentChanges(const std::filesystem::path& path, const PLCOpenXML& now,
                                            Progress& progress) {
    std::error_code code;
    if (!std::filesystem::exists(path, code)) return CompareDocuments(nullptr, now);
    auto text = ReadTextFile(path);
    auto earlier = text ? PLCOpenXML::Decode(*text) : Result<PLCOpenXML>(fail(text.error()));
    if (!earlier) {
        progress.UpdateWarning("Changes", fmt::format("the earlier document '{}' cannot be compared: {}",
                                                      Utf8Of(path.filename()), earlier.error().text));
        return {};
    }
    return CompareDocuments(&*earlier, now);
}

}  // namespace kodrun::plcopen
