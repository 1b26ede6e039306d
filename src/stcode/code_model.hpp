#pragma once
// The code model of one program: its plant objects as the object model hands them over, with the
// queries the program templates make, and the generated programs.
#include <map>
#include <string>
#include <vector>

#include "dms/st_object.hpp"

namespace kodrun::stcode {

// The object model's records serve as they are; their code-model operations are the free functions below.
using Object = dms::STObject;
using Parameters = dms::STParameters;
using Parameter = dms::Parameter;
using ParameterSlice = dms::ParameterSlice;
using ParameterKind = dms::ParameterKind;

// Values for the templates.
using MetaMap = std::map<std::string, dms::Any>;

// The default text of the entry, empty when absent.
std::string GetMetaValue(const MetaMap& meta, const std::string& key);
// The entry's elements in their default text; empty when absent or not a list.
std::vector<std::string> GetMetaSlice(const MetaMap& meta, const std::string& key);

// "Area:Sub:Boiler" → "Area.Sub_Boiler".
std::string GetPrefix(const Object& object);
// "Area:Sub:Boiler" → "vl_Area_Sub_Boiler".
std::string GetTempPrefix(const Object& object);
// "gen_" and the version.
std::string GetDeclarationVersionDir(const Object& object);
inline const std::string& GetNamespace(const Object& object) {
    return object.Namespace;
}
inline bool HasKey(const Object& object, const std::string& key) {
    return object.Meta.contains(key);
}

// One program to generate.
struct Data {
    std::vector<Object> Objects;
    // The library namespace ("NorvikLib_1_0_5").
    std::string Namespace;
    std::string Platform;
    std::string ProgramName;
    // The template file, or the folder of the template and declaration files.
    std::string Template;
    std::string Description;
    MetaMap Meta;

    std::string GetMetaValue(const std::string& key) const { return stcode::GetMetaValue(Meta, key); }
    std::vector<std::string> GetMetaSlice(const std::string& key) const {
        return stcode::GetMetaSlice(Meta, key);
    }
    const std::string& GetNamespace() const { return Namespace; }
};

// By object type, then by prefix, both byte-wise ascending.
void SortObjects(std::vector<Object>& objects);

}  // namespace kodrun::stcode
