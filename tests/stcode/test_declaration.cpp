// The declaration view of library declaration files and the queries templates make on it.
#include <gtest/gtest.h>

#include <filesystem>

#include <yaml-cpp/yaml.h>

#include "catalogue/plc_lib.hpp"
#include "common/yaml_read.hpp"
#include "declaration_fixture.hpp"
#include "stcode/code_model.hpp"
#include "stcode/declaration_file.hpp"
#include "stcode/declaration_handler.hpp"
#include "temp_folder.hpp"

namespace kodrun::stcode {
namespace {

using catalogue::test_support::TempFolder;

// Parses the text again on each call, so a test may alter its declaration without touching what
// another test sees.
Declaration Boiler() {
    return DecodeDeclaration(YAML::Load(test::kBoilerDeclaration));
}

// Keeps the order of the list, so comparing names also checks that the declared order survives.
std::vector<std::string> NamesOf(const VarsList& variables) {
    std::vector<std::string> names;
    for (const Vars& variable : variables) names.push_back(variable.Name);
    return names;
}

// The catalogue and the declaration view read the same file: an item's platform list may be given as
// "platforms" or "platform", and both readers take the same one ("platforms" when both are given).
TEST(Declaration, BothReadersOfALibraryFileFilterAnItemByTheSamePlatformList) {
    // The keys are pasted into the variable's mapping as they stand, which lets a case give both
    // spellings in either order.
    struct Case {
        std::string keys;
        bool codesys;
        bool twincat;
    };
    const Case cases[] = {
        {"platforms: [CODESYS]", true, false},
        {"platform: [CODESYS]", true, false},
        {"platforms: [TWINCAT], platform: [CODESYS]", false, true},
        {"platform: [TWINCAT], platforms: [CODESYS]", true, false},
    };
    // With both keys present, platforms wins wherever it stands: TWINCAT in platforms and CODESYS
    // in platform gives only TWINCAT, and swapping the lists gives only CODESYS. If the readers
    // disagreed, a variable could be kept by one and dropped by the other.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        const std::string text =
            "general: {name: Boiler}\ntemps:\n  - {name: tRun, type: {baseType: INT}, " + c.keys + "}\n";
        const catalogue::PLCLib lib = catalogue::DecodePLCLib(YAML::Load(text));
        const Declaration declaration = DecodeDeclaration(YAML::Load(text));
        // The sizes are asserted first because the checks below index the first element.
        ASSERT_EQ(lib.VarTemp.size(), 1u);
        ASSERT_EQ(declaration.TempVars.size(), 1u);
        EXPECT_EQ(lib.VarTemp[0].CheckPlatform("CODESYS"), c.codesys);
        EXPECT_EQ(lib.VarTemp[0].CheckPlatform("TWINCAT"), c.twincat);
        EXPECT_EQ(declaration.TempVars[0].HasPlatform("CODESYS"), c.codesys);
        EXPECT_EQ(declaration.TempVars[0].HasPlatform("TWINCAT"), c.twincat);
    }
}

TEST(Declaration, ReadsTheViewOfTheFile) {
    const Declaration d = Boiler();
    EXPECT_EQ(d.General.Name, "Boiler");
    EXPECT_EQ(d.General.Type, "FB_Boiler");
    EXPECT_TRUE(d.General.NonPersistent);
    // Has to hold before the next line, since GetGlobalStruct returns null when there is no global
    // structure.
    ASSERT_TRUE(d.HasGlobalStruct());
    EXPECT_EQ(d.GetGlobalStruct()->StructureName, "ST_Boiler");
    EXPECT_EQ(d.GetGlobalVarName(), "gBoiler");
    EXPECT_EQ(NamesOf(d.InputVars), (std::vector<std::string>{"Setpoint", "Limits"}));
    EXPECT_EQ(NamesOf(d.TempVars), (std::vector<std::string>{"tAll", "tCodesys", "tTwincat", "tEmptyList"}));
    EXPECT_EQ(NamesOf(d.LocalVars), (std::vector<std::string>{"lCount"}));
    EXPECT_TRUE(d.InOutVars.empty());

    const Vars& setpoint = d.InputVars[0];
    EXPECT_EQ(*setpoint.Type->BaseType, "REAL");
    EXPECT_EQ(*setpoint.Type->InitialValue, "60.0");
    // Parameters stay an undecoded YAML node, so they are read by key and Scalar gives the text.
    EXPECT_EQ(setpoint.Parameters[0]["PAR_DATA"].Scalar(), "Source");
    // A missing list is told apart from an empty one: here the optional holds nothing, while an
    // empty list would be present.
    EXPECT_FALSE(setpoint.Platforms.has_value());
    // Structure members carry their own platform list and attributes, separate from those of the
    // variable around them.
    const Variable& hi = (*d.InputVars[1].Type->Variables)[0];
    EXPECT_EQ(hi.Platform, std::vector<std::string>{"CODESYS"});
    EXPECT_TRUE(hi.CheckPlatform("CODESYS"));
    EXPECT_FALSE(hi.CheckPlatform("TWINCAT"));
    EXPECT_TRUE(hi.CheckAttribute("symbol", "read"));
    // The attribute value must match as a whole; "read" is not accepted as "readwrite".
    EXPECT_FALSE(hi.CheckAttribute("symbol", "readwrite"));
    EXPECT_TRUE(hi.Attribute[0].CheckPlatform("CODESYS"));
    EXPECT_TRUE(d.OutputVars[0].Attribute[0].CheckPlatform("TWINCAT"));  // no list: every platform

    const Array& array = *d.TempVars[3].Type->Array;
    // The size comes from the explicit array mapping here, not from bounds in the base type. One
    // initial value with quantity 2 covers both elements.
    EXPECT_EQ(array.Size, 2);
    EXPECT_EQ((*array.InitialValues)[0].Quantity, 2);

    ASSERT_TRUE(d.IsModbus());
    EXPECT_TRUE(d.Modbus->HasCoils());
    EXPECT_TRUE(d.Modbus->HasHoldingRegister16());  // present though empty
    // The declaration has no discrete key, so the area is absent; an area counts as present by its
    // key, not by its elements.
    EXPECT_FALSE(d.Modbus->HasDiscreteInputs());
    const ModbusElement& values = (*d.Modbus->InputRegister32)[0];
    EXPECT_EQ(values.Offset, 2u);
    EXPECT_EQ(values.Array, 3);
    // The platform is a single word here instead of a list and must filter in the same way.
    EXPECT_TRUE(values.CheckPlatform("CODESYS"));
    EXPECT_FALSE(values.CheckPlatform("TWINCAT"));
    EXPECT_TRUE((*d.Modbus->Coils)[0].CheckPlatform("TWINCAT"));
    // The configuration section is a separate optional; filling modbus does not fill it.
    EXPECT_FALSE(d.ConfigurationModbus.has_value());
}

TEST(Declaration, TemporariesByPlatformWithTheObjectPrefix) {
    const Declaration d = Boiler();
    // An empty platform switches the filter off, so all four temporaries come back. The one with
    // the empty platform list appears in each case, because an empty list restricts nothing.
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        {"CODESYS", {"tAll", "tCodesys", "tEmptyList"}},
        {"TWINCAT", {"tAll", "tTwincat", "tEmptyList"}},
        {"", {"tAll", "tCodesys", "tTwincat", "tEmptyList"}},
    };
    for (const auto& [platform, names] : cases) {
        // The colons of the path become underscores behind "vl_", so Area:Sub:Boiler and tAll give
        // vl_Area_Sub_Boiler_tAll.
        const VarsList temps = d.GetAllTempVars("Area:Sub:Boiler", platform);
        EXPECT_EQ(NamesOf(temps), names) << platform;
        // Several temporaries: the object's temp prefix and each one's own name.
        for (const Vars& temp : temps) EXPECT_EQ(temp.Prefix, "vl_Area_Sub_Boiler_" + temp.Name);
    }
    // The declaration itself is not changed.
    for (const Vars& temp : d.TempVars) EXPECT_EQ(temp.Prefix, "");
}

TEST(Declaration, Queries) {
    Declaration d = Boiler();
    // With a global structure the instance name is "fb_" plus the path with dots turned into
    // underscores. Without one, as checked further down, the path comes back unchanged.
    EXPECT_EQ(d.GetFBInstance("Area.Sub.Boiler"), "fb_Area_Sub_Boiler");
    EXPECT_TRUE(d.HasInputs());   // "readwrite" and "read"
    EXPECT_TRUE(d.HasOutputs());  // "readwrite"
    // The separator is left out at index 0 and returned for index 3, which lets a template put it
    // in front of each element after the first.
    EXPECT_EQ(d.GetEOLChar(0, ","), "");
    EXPECT_EQ(d.GetEOLChar(3, ","), ",");
    EXPECT_EQ(d.Add(2, 3), 5);

    d.General.GlobalStruct.reset();
    // Setpoint held the only "readwrite", so outputs disappear while inputs remain. Running stands
    // in the outputs section with "read" and still does not make HasOutputs true: the attribute
    // value decides, not the section.
    d.InputVars[0].Attribute[0].Value = "read";
    EXPECT_FALSE(d.HasGlobalStruct());
    EXPECT_EQ(d.GetGlobalStruct(), nullptr);
    EXPECT_EQ(d.GetGlobalVarName(), "");
    EXPECT_EQ(d.GetFBInstance("Area.Boiler"), "Area.Boiler");
    EXPECT_TRUE(d.HasInputs());
    EXPECT_FALSE(d.HasOutputs());
    // Structure members and temporaries do not count.
    EXPECT_FALSE(Declaration{}.HasInputs());
}

TEST(Declaration, PlatformChecksOfVariableLists) {
    const Declaration d = Boiler();
    const Vars& all = d.TempVars[0];
    const Vars& codesys = d.TempVars[1];
    const Vars& empty_list = d.TempVars[3];
    EXPECT_TRUE(all.HasPlatform("TWINCAT"));
    EXPECT_TRUE(codesys.HasPlatform("CODESYS"));
    EXPECT_FALSE(codesys.HasPlatform("TWINCAT"));
    // An empty platform matches even a variable that is limited to CODESYS.
    EXPECT_TRUE(codesys.HasPlatform(""));
    EXPECT_TRUE(empty_list.HasPlatform("TWINCAT"));

    // Read the result as "has something to declare": an empty list gives false, and a list whose
    // first variable fits the platform gives true.
    EXPECT_FALSE(CheckEmpty({}, ""));
    EXPECT_FALSE(CheckEmpty({}, "CODESYS"));
    EXPECT_TRUE(CheckEmpty({codesys, all}, "CODESYS"));
    // Only the first variable decides.
    EXPECT_FALSE(CheckEmpty({codesys, all}, "TWINCAT"));
    EXPECT_TRUE(CheckEmpty({codesys}, ""));
}

TEST(Declaration, ModbusQueriesOfDeclaredVariables) {
    // Without a type the pointer stays null, which is the state of a variable whose declaration
    // names none.
    const auto typed = [](std::optional<std::string> type) {
        Vars v;
        if (type) v.Type = std::make_shared<Type>(Type{type, {}, {}, {}});
        return v;
    };
    // A variable without a type shares the area Register16 with INT but has size 1 instead of 2,
    // so the missing type is a case of its own and must not be treated as INT.
    const std::tuple<std::optional<std::string>, std::string, int64_t> cases[] = {
        {"BOOL", "Coil", 1},          {"DINT", "Register32", 4}, {"UDINT", "Register32", 4},
        {"REAL", "RegisterFloat", 4}, {"INT", "Register16", 2},  {std::nullopt, "Register16", 1},
    };
    for (const auto& [type, area, size] : cases) {
        EXPECT_EQ(typed(type).GetModbusDataArea(), area) << type.value_or("none");
        EXPECT_EQ(typed(type).GetModbusDatasize(), size) << type.value_or("none");
    }
    // IsCoil judges the type passed in, so a variable without any type of its own can answer.
    EXPECT_TRUE(Vars{}.IsCoil("BOOL"));
    EXPECT_FALSE(Vars{}.IsCoil("WORD"));
}

TEST(DeclarationHandler, ReadsTheFileOfTypeAndVersion) {
    TempFolder folder;
    folder.Write("gen/gen_1.0.0/Boiler.yaml", test::kBoilerDeclaration);
    folder.Write("gen/gen_1.0.0/Broken.yaml", "general: [unclosed");
    const DeclarationHandler handler((folder.Path() / "gen").string());
    Object boiler;
    // The path plays no part in finding the file; it appears only in the message for names that
    // are refused.
    boiler.Prefix = "Area:Boiler";
    boiler.Name = "Boiler";
    boiler.Version = "1.0.0";

    // The file name is made of root, "gen_" with the version, and the object's name as the type.
    EXPECT_EQ(handler.GetFilenameByObjectVersion(boiler), handler.Root() + "/gen_1.0.0/Boiler.yaml");
    auto read = handler.ReadDeclaration(boiler);
    ASSERT_TRUE(read) << read.error().text;
    EXPECT_EQ(read->General.Name, "Boiler");

    Object broken = boiler;
    broken.Name = "Broken";
    const std::string broken_file = handler.Root() + "/gen_1.0.0/Broken.yaml";
    const std::string parse_error = handler.ReadDeclaration(broken).error().text;
    // The parser's own wording comes between the opening quote and the file part, so only the two
    // ends of the message are checked.
    EXPECT_EQ(parse_error.front(), '\'');
    EXPECT_NE(parse_error.find("' in file '" + broken_file + "'"), std::string::npos) << parse_error;

    Object missing = boiler;
    // The version folder does not exist; the error has to name the file that was looked for.
    missing.Version = "9.9.9";
    EXPECT_NE(handler.ReadDeclaration(missing).error().text.find("gen_9.9.9/Boiler.yaml"), std::string::npos);

    // Names from the DMS never reach outside the version folder.
    for (const auto& [type, version] : {std::pair<std::string, std::string>{"../Boiler", "1.0.0"},
                                        {"Boiler", ".."},
                                        {"C:Boiler", "1.0.0"},
                                        {"", "1.0.0"}}) {
        // Covers a type that climbs a folder, a version made of dots, a type with a drive letter
        // and an empty type. The message differs from that of a missing file, so a refused name
        // can be told from an absent declaration.
        Object unsafe = boiler;
        unsafe.Name = type;
        unsafe.Version = version;
        EXPECT_EQ(handler.ReadDeclaration(unsafe).error().text,
                  "object type '" + type + "' with version '" + version +
                      "' of path 'Area:Boiler' names no declaration file");
    }
}

TEST(DeclarationFile, WrongKindsNameKeyAndLine) {
    TempFolder folder;
    const auto file = folder.Write("Bad.yaml", "general:\n  name: Bad\ntemps:\n  - name: t\n    type: INT\n");
    // Lines are counted from 1: "type: INT" is the fifth line of the text. A type must be a
    // mapping with baseType, so the short form is refused.
    const std::string error = ReadDeclarationFile(file).error().text;
    EXPECT_EQ(error, "'line 5: cannot read a type from a value that is not a mapping' in file '" +
                         file.string() + "'");
}

// Every record of the view names itself when its value is not a mapping; values of the wrong kind name
// key and line; null stands for absent.
TEST(DeclarationFile, EachRecordAndValueOfTheWrongKindIsNamed) {
    struct Case {
        const char* text;
        const char* expected_error;
    };
    // The expected texts leave out the quotes and the file name, which the loop adds around each
    // of them.
    const Case cases[] = {
        {"This folder holds declarations.\n",
         "line 1: cannot read key 'general' from a value that is not a mapping"},
        {"general: text\n", "line 1: cannot read the general section from a value that is not a mapping"},
        {"general:\n  globalStruct: text\n",
         "line 2: cannot read the global structure from a value that is not a mapping"},
        {"general:\n  nonPersistent: often\n",
         "line 2: cannot read 'often' as boolean for key 'nonPersistent'"},
        {"inputs: text\n", "line 1: cannot read key 'inputs' as a list"},
        {"locals: [text]\n", "line 1: cannot read a variable from a value that is not a mapping"},
        {"outputs:\n  - attribute: [text]\n",
         "line 2: cannot read an attribute from a value that is not a mapping"},
        {"temps:\n  - platforms: CODESYS\n", "line 2: cannot read key 'platforms' as a list"},
        {"inputs:\n  - type: {variables: [text]}\n",
         "line 2: cannot read a structure member from a value that is not a mapping"},
        {"inputs:\n  - type: {variables: [{platform: [[a]]}]}\n",
         "line 2: cannot read key 'platform' as text"},
        {"inputs:\n  - type: {array: text}\n",
         "line 2: cannot read an array from a value that is not a mapping"},
        {"inputs:\n  - type: {array: {size: big}}\n", "line 2: cannot read 'big' as integer for key 'size'"},
        {"inputs:\n  - type: {array: {initialValues: [text]}}\n",
         "line 2: cannot read initial values from a value that is not a mapping"},
        {"modbus: text\n", "line 1: cannot read the modbus section from a value that is not a mapping"},
        {"configurationModbus: {coils: [text]}\n",
         "line 1: cannot read a modbus element from a value that is not a mapping"},
        {"modbus:\n  discrete:\n    - {name: A, offset: -1}\n", "line 3: offset of 'A' is negative"},
    };
    for (const auto& c : cases) {
        // The file name is used only for the message; the text comes straight from the case, so no
        // file is needed.
        auto read = yaml::Decode<Declaration>(c.text, "x.yaml", DecodeDeclaration);
        ASSERT_FALSE(read) << c.text;
        EXPECT_EQ(read.error().text, std::string("'") + c.expected_error + "' in file 'x.yaml'") << c.text;
    }

    // A null value counts as absent, but an empty list does not: coils with ~ gives no coils,
    // while discrete with [] gives an area that is present and empty.
    auto nulls = yaml::Decode<Declaration>(
        "general: ~\ninputs:\n  - {name: a, type: ~, platforms: ~, parameters: ~}\nmodbus: {coils: ~, "
        "discrete: []}\n",
        "x.yaml", DecodeDeclaration);
    ASSERT_TRUE(nulls) << nulls.error().text;
    ASSERT_EQ(nulls->InputVars.size(), 1u);
    EXPECT_EQ(nulls->InputVars[0].Type, nullptr);
    EXPECT_FALSE(nulls->InputVars[0].Platforms.has_value());
    // Parameters have no optional around them, so absence shows as a null node.
    EXPECT_TRUE(nulls->InputVars[0].Parameters.IsNull());
    ASSERT_TRUE(nulls->Modbus);
    EXPECT_FALSE(nulls->Modbus->HasCoils());
    EXPECT_TRUE(nulls->Modbus->HasDiscreteInputs());
}

TEST(DeclarationFile, ReadsTheBundledLibrary) {
    // The source folder comes from a macro the build has to define, and the test reads the library
    // files in place.
    const std::filesystem::path version_folder =
        std::filesystem::path(KODRUN_SOURCE_DIR) / "cfg/KodrunX/PLCLibs/gen/gen_1.0.0";
    size_t files = 0;
    // Each direct entry of the folder is read as a declaration, so anything else placed there
    // fails the test. The name in the general section must equal the file name without its
    // extension.
    for (const auto& entry : std::filesystem::directory_iterator(version_folder)) {
        auto read = ReadDeclarationFile(entry.path());
        ASSERT_TRUE(read) << read.error().text;
        EXPECT_EQ(read->General.Name, entry.path().stem().string());
        ++files;
    }
    // Without this check an empty folder would pass, as the loop would have nothing to compare.
    EXPECT_GT(files, 0u);
}

TEST(CodeModel, ObjectQueries) {
    Object o;
    o.Prefix = "Area:Sub:Boiler";
    o.Version = "1.0.5";
    o.Namespace = "NorvikLib";
    // Mixes a text, a list holding text and a number, and a plain number, to cover the conversions
    // below.
    o.Meta = {{"version", "0.0.1"}, {"Programs", dms::Any::array({"Heating", 2})}, {"Count", 3}};
    // The first colon becomes a dot and the next one an underscore, while the temp prefix uses
    // underscores throughout.
    EXPECT_EQ(GetPrefix(o), "Area.Sub_Boiler");
    EXPECT_EQ(GetTempPrefix(o), "vl_Area_Sub_Boiler");
    EXPECT_EQ(GetDeclarationVersionDir(o), "gen_1.0.5");
    EXPECT_EQ(GetNamespace(o), "NorvikLib");
    EXPECT_TRUE(HasKey(o, "version"));
    EXPECT_FALSE(HasKey(o, "Version"));
    // A number is returned as text, and an absent key gives an empty text instead of an error.
    EXPECT_EQ(GetMetaValue(o.Meta, "Count"), "3");
    EXPECT_EQ(GetMetaValue(o.Meta, "absent"), "");
    // List elements are converted one by one, so 2 becomes "2". A value that is not a list, like
    // Count, gives an empty result rather than a list of one.
    EXPECT_EQ(GetMetaSlice(o.Meta, "Programs"), (std::vector<std::string>{"Heating", "2"}));
    EXPECT_TRUE(GetMetaSlice(o.Meta, "Count").empty());
    EXPECT_TRUE(GetMetaSlice(o.Meta, "absent").empty());

    // A path without a colon has nothing to replace and stays as it is.
    o.Prefix = "Area";
    EXPECT_EQ(GetPrefix(o), "Area");
    EXPECT_EQ(GetTempPrefix(o), "vl_Area");
}

}  // namespace
}  // namespace kodrun::stcode
