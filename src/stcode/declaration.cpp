/*
 * Answers what the program templates ask of a decoded declaration: which platforms a variable
 * belongs to, how its IEC type maps to Modbus, and under which names temporaries and function
 * block instances are declared. The queries leave the records unchanged, and prepared temporaries
 * are returned as copies. The platform filters share one list lookup and treat an empty list as a
 * match.
 */
#include "stcode/declaration.hpp"

#include <algorithm>

#include "dms/dms_path.hpp"

namespace kodrun::stcode {
namespace {

bool ListHolds(const std::vector<std::string>& list, const std::string& platform) {
    return std::find(list.begin(), list.end(), platform) != list.end();
}

bool HasSymbolAccess(const VarsList& variables, std::string_view access) {
    return std::any_of(variables.begin(), variables.end(), [&](const Vars& variable) {
        return std::any_of(variable.Attribute.begin(), variable.Attribute.end(), [&](const Attribute& a) {
            // The value is searched as text, so "readwrite" counts for both "read" and "write". An
            // attribute without a value is passed over before the dereference.
            return a.Name == "symbol" && a.Value && a.Value->find(access) != std::string::npos;
        });
    });
}

bool HasSymbolAccess(const Declaration& declaration, std::string_view access) {
    return HasSymbolAccess(declaration.InputVars, access) ||
           HasSymbolAccess(declaration.OutputVars, access) || HasSymbolAccess(declaration.InOutVars, access);
}

const std::string kNoType;

}  // namespace

bool Attribute::CheckPlatform(const std::string& platform) const {
    return Platform.empty() || ListHolds(Platform, platform);
}

bool Variable::CheckPlatform(const std::string& platform) const {
    return Platform.empty() || ListHolds(Platform, platform);
}

bool Variable::CheckAttribute(const std::string& name, const std::string& value) const {
    // A missing name or value is unequal to every string, the empty one included.
    return std::any_of(Attribute.begin(), Attribute.end(),
                       [&](const stcode::Attribute& a) { return a.Name == name && a.Value == value; });
}

bool Vars::HasPlatform(const std::string& platform) const {
    // The order matters: the list is dereferenced only once it is known to exist. Unlike the
    // CheckPlatform queries, an empty platform matches here even when the variable has a list.
    return platform.empty() || !Platforms || Platforms->empty() || ListHolds(*Platforms, platform);
}

bool Vars::IsCoil(std::string_view type) const {
    return type.find("BOOL") != std::string_view::npos;
}

// Returns a reference, so the fallback has to be an object that outlives the call; a temporary
// would dangle.
const std::string& Vars::BaseTypeText() const {
    return Type && Type->BaseType ? *Type->BaseType : kNoType;
}

std::string Vars::GetModbusDataArea() const {
    const std::string& type = BaseTypeText();
    // The whole type text is compared, so a variable without a type ends at "Register16".
    if (type == "BOOL") return "Coil";
    if (type == "DINT" || type == "UDINT") return "Register32";
    if (type == "REAL") return "RegisterFloat";
    return "Register16";
}

int64_t Vars::GetModbusDatasize() const {
    const std::string& type = BaseTypeText();
    if (type == "BOOL" || type.empty()) return 1;
    if (type == "DINT" || type == "UDINT" || type == "REAL") return 4;
    return 2;
}

bool CheckEmpty(const VarsList& variables, const std::string& platform) {
    if (variables.empty()) return false;
    return variables.front().HasPlatform(platform);
}

std::string TempPrefixOf(std::string_view object_prefix) {
    return "vl_" + dms::dms_path::ReplaceAll(std::string(object_prefix), ":", "_");
}

std::string Declaration::GetGlobalVarName() const {
    return General.GlobalStruct ? General.GlobalStruct->VariableName : std::string();
}

std::string Declaration::GetFBInstance(const std::string& name) const {
    if (!HasGlobalStruct()) return name;
    return "fb_" + dms::dms_path::ReplaceAll(name, ".", "_");
}

bool Declaration::HasInputs() const {
    return HasSymbolAccess(*this, "read");
}

bool Declaration::HasOutputs() const {
    return HasSymbolAccess(*this, "write");
}

VarsList Declaration::GetAllTempVars(const std::string& object_prefix, const std::string& platform) const {
    const std::string prefix = TempPrefixOf(object_prefix);
    VarsList prepared;
    for (const Vars& temp : TempVars) {
        if (!temp.HasPlatform(platform)) continue;
        Vars& copy = prepared.emplace_back(temp);
        // Only the copy gets the prefix, but its Type pointer is still shared with the
        // declaration.
        copy.Prefix = prefix;
    }
    // Counted after the platform filter: with tRun and tStop declared but only tRun for this
    // platform, tRun keeps the plain "vl_Area_Boiler".
    if (prepared.size() > 1) {
        for (Vars& copy : prepared) copy.Prefix += "_" + copy.Name;
    }
    return prepared;
}

std::string Declaration::GetEOLChar(int64_t index, const std::string& separator) const {
    return index > 0 ? separator : std::string();
}

DeclarationTypes& AddDeclaration(Declarations& declarations, const std::string& version) {
    // An existing version keeps its entries, and the reference stays valid when further versions
    // are added.
    return declarations[version];
}

}  // namespace kodrun::stcode
