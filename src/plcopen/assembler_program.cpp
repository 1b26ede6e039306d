// The programs of the CODESYS assembler: one pou per generated code record, with the function-block
// instances of its objects and its declared variables.
#include <algorithm>

#include "plcopen/assembler_codesys.hpp"
#include "plcopen/vendor_names.hpp"

namespace kodrun::plcopen {
namespace {

constexpr std::string_view kProgramPouType = "program";
constexpr std::string_view kFunctionBlock = "FUNCTION_BLOCK";

// "<namespace>_<version>.FB_<name>"; an object without version names the library namespace alone.
std::string InstanceTypeName(const dms::DMSObject& object) {
    // Version is tested before GetVersion is used; without one, namespace "Lib" and name "Motor"
    // give "Lib.FB_Motor".
    if (!object.Version) return fmt::format("{}.FB_{}", object.Namespace, object.Name);
    return fmt::format("{}_{}.FB_{}", object.Namespace, object.GetVersion(), object.Name);
}

// Each initial value repeated as often as its quantity says.
std::vector<std::string> ArrayValues(const stcode::Array& array) {
    // Entries of quantity 2 with "1" and quantity 3 with "0" give 1, 1, 0, 0, 0. A quantity of
    // zero or less adds nothing, and absent initial values give an empty list.
    std::vector<std::string> values;
    if (!array.InitialValues) return values;
    for (const stcode::InitialValues& entry : *array.InitialValues) {
        for (int64_t i = 0; i < entry.Quantity; ++i) values.push_back(entry.Value);
    }
    return values;
}

}  // namespace

// Adds one pou per code record, in record order. The first failure ends the run, and the pous
// added before it stay in the document.
Result<void> PLCOpenXMLCodesys::AddProgram(const std::string& application, const dms::DMSObjects& objects,
                                           const stcode::STCodeList& codeList, const catalogue::PLC&) {
    Result<Resource*> resource = RequireResource("AddProgram", application);
    if (!resource) return fail(resource.error());
    // An application missing from the list is an error, while one with an empty record list
    // succeeds without adding a pou.
    auto codes = codeList.find(application);
    if (codes == codeList.end()) {
        return fail(ErrorKind::NotFound, "plc name '{}' not found for function AddProgram in PLCOpenXML",
                    application);
    }
    // Grouped once, when the first program that is not bare needs it.
    std::optional<dms::DMSObjects> by_program;
    for (const stcode::STCode& code : codes->second) {
        // Without a resource the pou goes into the document's own types section instead of the
        // application's extension data.
        Pou& pou = *resource != nullptr
                       ? (*resource)->AddAddData().AddPou(CodesysDataName(payload_path::kPou),
                                                          kHandleImplementation, code.Name, kProgramPouType)
                       : PLCOpenXML_->types.pous.AddPou(code.Name, kProgramPouType);
        if (Result<void> filled = AddPou(pou, application, code, objects, by_program); !filled) return filled;
    }
    return {};
}

Result<void> PLCOpenXMLCodesys::AddPou(Pou& pou, const std::string& application, const stcode::STCode& code,
                                       const dms::DMSObjects& objects,
                                       std::optional<dms::DMSObjects>& by_program) {
    // Created before the check below, so a bare pou still has an interface with an empty local
    // list, but neither body nor object id.
    LocalVars& locals = pou.AddInterface().AddLocalVars();
    // Only a record with neither declarations nor code is a bare pou; a program without temporaries
    // still has its body.
    if (code.Declaration.empty() && code.Code.empty()) return {};

    // The caller owns the grouping and passes it to each call, so later programs reuse it. A
    // grouping error therefore shows only when some program is not bare.
    if (!by_program) {
        Result<dms::DMSObjects> grouped = objects.GetObjectsByProgram();
        if (!grouped) return fail(grouped.error());
        by_program = std::move(*grouped);
    }
    // Groups are looked up by the program's name; a program without a group simply gets no
    // instances.
    if (auto group = by_program->Items.find(code.Name); group != by_program->Items.end()) {
        for (const dms::DMSObjectPtr& object : group->second.Objects) {
            // Both conditions must hold: the object has a global struct and its type is exactly
            // "FUNCTION_BLOCK".
            if (!object->HasGlobalStruct || object->Type != kFunctionBlock) continue;
            // An objects prefix "Motor" gives the instance "fb_Motor".
            locals.AddVariable("fb_" + object->GetObjectsPrefix(), InstanceTypeName(*object), Namespace,
                               std::nullopt);
        }
    }

    for (const stcode::Vars& declaration : code.Declaration) {
        // A prefix, where there is one, replaces the declared name.
        const std::string& name = declaration.Prefix.empty() ? declaration.Name : declaration.Prefix;
        // Stands in for a missing type. It has to be a named object, since `type` refers to it for
        // the rest of the pass.
        const stcode::Type empty_type;
        const stcode::Type& type = declaration.Type ? *declaration.Type : empty_type;
        const std::string base_type = type.BaseType.value_or("");
        // An array takes its expanded initial values and its size, and type.InitialValue is used
        // only for the other variables.
        Variable& variable = type.Array ? locals.AddArrayVariable(name, base_type, ArrayValues(*type.Array),
                                                                  0, type.Array->Size)
                                        : locals.AddVariable(name, base_type, Namespace, type.InitialValue);
        variable.AddDocumentation(kXhtmlNamespace, declaration.Comment);
    }

    pou.AddBody(kXhtmlNamespace, code.Code);
    return AddObjectId(pou.AddAddData(), CodesysDataName(payload_path::kObjectId),
                       ApplicationPath(application) + "/pou:" + pou.name);
}

}  // namespace kodrun::plcopen
