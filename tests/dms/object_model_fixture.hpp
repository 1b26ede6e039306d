#pragma once
// A small plant for the object model tests: a pump declaration, objects of it, and the answers a DMS
// gives to the reads the declaration derives (each echoing its request's tag).
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/yaml_read.hpp"
#include "dms/dms_object.hpp"
#include "dms/lib_requests.hpp"

namespace kodrun::dms::fixture {

inline constexpr const char* kVersion = "1.0.5";

inline const char* kPumpDeclaration = R"(
general: {name: Pump, type: FB_Pump, nonPersistent: true}
inputs:
  - {name: Cmd_On, type: {baseType: BOOL}, parameters: [PAR_IN]}
  - {name: Values, type: {baseType: INT, array: {size: 3}}}
  - name: Set_Up
    type:
      baseType: ST_Setup
      variables:
        - {name: Speed, type: {baseType: REAL}}
        - {name: Max_Flow, noInit: true, type: {baseType: REAL}}
  - {name: Label, type: {baseType: STRING}}
inOutputs:
  - {name: Mode, type: {baseType: INT}, parameters: [PAR_DATA]}
outputs:
  - {name: Out, type: {baseType: REAL}, parameters: [PAR_OUT]}
)";

inline catalogue::PLCLibs Catalogue() {
    auto lib = yaml::Decode<catalogue::PLCLib>(kPumpDeclaration, "Pump.yaml", catalogue::DecodePLCLib);
    EXPECT_TRUE(lib) << lib.error().text;
    catalogue::PLCLibs libs;
    libs.AddLibVersion(kVersion)["Pump"] = lib ? *lib : catalogue::PLCLib{};
    return libs;
}

inline DMSObjectPtr Object(const std::string& path, const std::string& description = "",
                           const std::string& application = "PLC1") {
    auto object = std::make_shared<DMSObject>();
    object->PLCName = application;
    object->Name = "Pump";
    object->Namespace = "NorvikLib";
    object->Path = path;
    object->Description = description;
    object->Version = kVersion;
    object->Program = "Heating";
    return object;
}

inline std::string DmsTypeOf(const Any& value) {
    if (value.is_string()) return "string";
    if (value.is_boolean()) return "bool";
    return value.is_number() ? "double" : "";
}

// One answer as the DMS sends it back: the tag travels as JSON and is decoded again.
inline DMSData Answer(const std::string& path, const Any& value,
                      const std::optional<Tag>& tag = std::nullopt) {
    DMSData answer;
    answer.Response.Code = "ok";
    answer.Response.Path = path;
    answer.Response.Value = value;
    answer.Response.Type = DmsTypeOf(value);
    if (tag) {
        answer.Response.Tag = Any(*tag);
        auto decoded = answer.UnmarshalTag();
        EXPECT_TRUE(decoded) << decoded.error().text;
        if (decoded) answer.Tag = *decoded;
    }
    return answer;
}

// The answers to every read of the object's declaration for which `values` holds a value, in read order;
// reads without a value are points the DMS does not know.
inline std::vector<DMSData> AnswersFor(const std::string& object_path,
                                       const std::map<std::string, Any>& values) {
    const catalogue::PLCLibs libs = Catalogue();
    auto reads = GetAllObjectRequests(*libs.Find(kVersion, "Pump"), object_path, "CODESYS");
    EXPECT_TRUE(reads) << reads.error().text;
    std::vector<DMSData> answers;
    for (const ReqGet& read : reads ? *reads : std::vector<ReqGet>{}) {
        const auto found = values.find(read.Path);
        if (found == values.end()) continue;
        auto tag = DecodeTag(read.Tag);
        EXPECT_TRUE(tag) << read.Path;
        answers.push_back(Answer(read.Path, found->second, tag ? std::optional<Tag>(*tag) : std::nullopt));
    }
    return answers;
}

inline void FileAll(DMSObjects& objects, const std::vector<DMSData>& answers) {
    for (const DMSData& answer : answers) {
        auto filed = objects.AddObject(answer);
        EXPECT_TRUE(filed) << answer.GetPath() << ": " << filed.error().text;
    }
}

inline std::vector<std::string> NamesOf(const std::vector<Value>& values) {
    std::vector<std::string> names;
    for (const Value& value : values) names.push_back(value.Name + (value.IsParameter ? "(parameter)" : ""));
    return names;
}

}  // namespace kodrun::dms::fixture
