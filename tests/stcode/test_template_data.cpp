// Everything a program template may reach, reached from one template.
#include <gtest/gtest.h>

#include "builder_fixture.hpp"
#include "declaration_fixture.hpp"

namespace kodrun::stcode {
namespace {

// Each line exercises one record; together they call every field and operation templates are given.
const std::string kEveryOperation = R"(
{{- $d := .GetDeclaration "Boiler" "1.0.0" -}}
{{- $platform := .ObjectData.Platform -}}
builder {{.GenerateText}} {{.GetGenerateText}} {{if .DeclarationDir}}root{{end}} {{len .Declarations}} {{(index .Declarations "1.0.0").Boiler.General.Name}}
data {{.ObjectData.Namespace}} {{.ObjectData.GetNamespace}} {{$platform}} {{.ObjectData.ProgramName}} {{.ObjectData.Description}} {{if .ObjectData.Template}}template{{end}} {{.ObjectData.Meta.PLCName}} {{.ObjectData.GetMetaValue "PLCName"}} {{.ObjectData.GetMetaSlice "Programs"}}
{{- range .ObjectData.Objects}}
object {{.Prefix}} {{.Name}} {{.Namespace}} {{.Description}} {{.Version}} {{.Meta.version}} {{.Meta.list}}
names {{.GetPrefix}} {{.GetTempPrefix}} {{.GetDeclarationVersionDir}} {{.GetNamespace}} {{.HasKey "version"}} {{.HasKey "none"}} {{.GetMetaValue "version"}} {{.GetMetaSlice "list"}}
{{- with .Parameters}}
in{{range .GetInputPars}} {{.Name}}:={{.Value}}{{end}}
out{{range .GetOutputPars}} {{.Value}}:={{.Name}}{{end}}
lists {{len .PAR_IN.Items}} {{len .PAR_DATA.Items}} {{len .PAR_OUT.Items}} {{len .PAR_TEMP}} {{len (.PAR_IN.GetPars 3)}}
temp {{with .CheckIfTempIsParData "Area:Sub:Boiler1" "tAll"}}{{.Name}} {{.ParData}}{{end}} {{.CheckIfTempIsParData "x" "y"}}
{{- end}}
{{- with index .Parameters.PAR_IN.Items 0}}
parameter {{.Name}} {{.Comment}} {{.ParData}} {{.BaseType}} {{.ValueBaseType}} {{.IsInstance}} {{.OnInstance}} {{.Value}} {{.Version}} {{.ValidateParData 1}} {{.ValidateParData 3}}
{{- end}}
added{{.AddParameters 4 "P:x" "c" "Input" "int" "real" false false "A.B"}}{{.AddParameters 4 "P:in" "" "Input" "real" "word" false false "A.W"}}{{.AddParameters 4 "P:out" "" "Output" "int" "real" false false "A.Out"}}
{{- with .Parameters}}
convert {{(.CheckIfTempIsParData "P" "x").TypeConversion 4}} {{((.CheckIfTempIsParData "P" "in").InputConversion 1).Value}} {{((.CheckIfTempIsParData "P" "out").OutputConversion 3).Name}}
{{- end}}
{{- end}}
{{- with $d}}
general {{.General.Name}} {{.General.Type}} {{.General.Description}} {{.General.Version}} {{.General.NonPersistent}} {{.General.GlobalStruct.StructureName}} {{.General.GetGlobalStruct.VariableName}}
declaration {{.HasGlobalStruct}} {{.GetGlobalStruct.StructureName}} {{.GetGlobalVarName}} {{.GetFBInstance "Area.Boiler"}} {{.IsModbus}} {{.HasInputs}} {{.HasOutputs}} {{.Add 2 3}}
lists {{range $i, $v := .InputVars}}{{$d.GetEOLChar $d.InputVars $i ", "}}{{$v.Name}}{{end}} {{len .InOutVars}} {{len .OutputVars}} {{len .TempVars}} {{len .LocalVars}}
{{- with index .InputVars 0}}
vars {{.Name}} {{.Type.BaseType}} {{.Type.InitialValue}} {{.Type.Array}} {{.Type.Variables}} {{.Comment}} {{range .Attribute}}{{.Name}}={{.Value}}{{end}} {{.Parameters}} {{.Platforms}} {{.Prefix}} {{.HasPlatform "X"}} {{.IsCoil "BOOL"}} {{.GetModbusDataArea}} {{.GetModbusDatasize}}
{{- end}}
{{- with index (index .InputVars 1).Type.Variables 0}}
variable {{.Name}} {{.Type.BaseType}} {{.Comment}} {{.Platform}} {{.Parameters}} {{.CheckPlatform "CODESYS"}} {{.CheckPlatform "TWINCAT"}} {{.CheckAttribute "symbol" "read"}}{{range .Attribute}} {{.Name}} {{.Value}} {{.Platform}} {{.CheckPlatform "TWINCAT"}}{{end}}
{{- end}}
temps{{range .GetAllTempVars "Area:Sub:Boiler1" $platform}} {{.Prefix}}.{{.Name}}:{{.Type.BaseType}}{{with .Type.Array}}[{{.Size}}]{{end}}{{end}}
array {{with (index .TempVars 3).Type.Array}}{{.Size}}{{range .InitialValues}} {{.Value}}x{{.Quantity}}{{end}}{{end}} {{(index .TempVars 1).Platforms}}
empty {{CheckEmpty .InOutVars $platform}} {{CheckEmpty .TempVars $platform}} {{CheckEmpty .TempVars "TWINCAT"}} {{CheckEmpty nil $platform}}
{{- with .Modbus}}
modbus {{.HasCoils}} {{.HasDiscreteInputs}} {{.HasInputRegister16}} {{.HasHoldingRegister16}} {{.HasInputRegister32}} {{.HasHoldingRegister32}} {{len .Coils}} {{.DiscreteInput}} {{.InputRegister16}} {{len .HoldingRegister16}} {{.HoldingRegister32}}{{range .InputRegister32}} {{.Name}} {{.Type}} {{.Array}} {{.Offset}} {{.Platform}} {{.CheckPlatform "TWINCAT"}}{{end}}
{{- end}} {{.ConfigurationModbus}}
{{- end}}
)";

// Holds one parameter of each of the four kinds, so the template finds a first input at index 0
// and prints a length of 1 for every list. The conversions seen in the expected text follow from
// the pairs of base type and value type chosen here.
Object BoilerWithParameters() {
    Object boiler = test::MakeObject("Boiler", "Area:Sub:Boiler1");
    boiler.Description = "Boiler 1";
    // An array value, so that the template can read the same entry directly and through
    // GetMetaSlice; both print as [a b].
    boiler.Meta["list"] = dms::Any::array({"a", "b"});
    // The two type arguments are easy to swap: base_type belongs to the parameter itself,
    // value_base_type to the variable or address it is connected to.
    const auto add = [&](ParameterKind kind, std::string name, std::string par_data, std::string base_type,
                         std::string value_base_type, std::string value, bool on_instance = false) {
        Parameter p;
        p.Name = std::move(name);
        // The input gets a comment of its own because it is the parameter whose comment the
        // template prints.
        p.Comment = "'" + std::string(kind == ParameterKind::PAR_IN ? "PAR_IN" : "PAR") + "'";
        p.ParData = std::move(par_data);
        p.BaseType = std::move(base_type);
        p.ValueBaseType = std::move(value_base_type);
        p.Value = std::move(value);
        p.OnInstance = on_instance;
        boiler.AddParameters(kind, std::move(p));
    };
    // A word value feeding a real parameter is converted in two steps, by way of INT:
    // TO_REAL(TO_INT(Area.Pump.Count)).
    add(ParameterKind::PAR_IN, "Area.Sub_Boiler1.Setpoint", "Input", "real", "word", "Area.Pump.Count");
    // For outputs the assignment is turned round: the connected variable stands on the left, and
    // the parameter is converted to that variable's type, giving
    // Area.Valve.In:=TO_REAL(Area.Sub_Boiler1.Out).
    add(ParameterKind::PAR_DATA, "Area.Sub_Boiler1.Out", "Output", "int", "real", "Area.Valve.In");
    // With on_instance set, the parameter is read from the function block instance, so the name
    // prints as fb_Area_Sub_Boiler1.Running. Both types are bool, so no conversion is wrapped
    // around it.
    add(ParameterKind::PAR_OUT, "Area.Sub_Boiler1.Running", "Output", "bool", "bool", "%QX0.1", true);
    // The name has to be the object name, a colon and the temporary's name, because
    // CheckIfTempIsParData finds it from those two parts. A pair without a match, such as x and y,
    // prints <nil>.
    add(ParameterKind::PAR_TEMP, "Area:Sub:Boiler1:tAll", "Temp", "int", "int", "5");
    return boiler;
}

// Renders the template once and compares the entire result, so a field or operation that is
// renamed, dropped or formatted differently fails here. The template also adds three parameters of
// kind 4 while it runs and looks them up again with CheckIfTempIsParData; the list lengths are
// printed before that, so they don't count the additions.
TEST(TemplateData, EveryFieldAndOperationIsReachable) {
    test::BuilderFixture fixture;
    // The version and name must match what the template passes to GetDeclaration and to the index
    // into Declarations.
    fixture.Declare("1.0.0", "Boiler", test::kBoilerDeclaration);
    Data data = fixture.Program({BoilerWithParameters()}, fixture.Template("program.tmpl", kEveryOperation));
    data.Description = "Heating program";
    // One plain value and one array, since GetMetaValue and GetMetaSlice are both called on the
    // program's data.
    data.Meta = {{"PLCName", "PLC1"}, {"Programs", dms::Any::array({"Heating", "Lighting"})}};

    Builder builder(fixture.Root(), fixture.progress);
    // Has to be set before Generate; the template prints it once through the field and once
    // through GetGenerateText, hence the banner appears twice.
    builder.GenerateText = "(*banner*)";
    auto code = builder.Generate(data, "PROGRAM");
    // Stops here on failure, as the code is dereferenced below, and prints the error text so that
    // a broken template line can be found.
    ASSERT_TRUE(code) << code.error().text;
    // Each line starts with the label of the template line that made it, which is the quickest way
    // from a mismatch to its cause. The range and with lines trim the line break before them and
    // leave no blank line behind. Unset optional values print as <nil>. Of the four declared
    // temporaries, the temps line lists the three that GetAllTempVars returns for CODESYS. Spaces
    // count too, including the double ones where an empty value was printed.
    const std::string expected = R"(builder (*banner*) (*banner*) root 1 Boiler
data NorvikLib_1_0_0 NorvikLib_1_0_0 CODESYS Heating Heating program template PLC1 PLC1 [Heating Lighting]
object Area:Sub:Boiler1 Boiler NorvikLib Boiler 1 1.0.0 0.0.1 [a b]
names Area.Sub_Boiler1 vl_Area_Sub_Boiler1 gen_1.0.0 NorvikLib true false 0.0.1 [a b]
in Area.Sub_Boiler1.Setpoint:=TO_REAL(TO_INT(Area.Pump.Count))
out Area.Valve.In:=TO_REAL(Area.Sub_Boiler1.Out) %QX0.1:=fb_Area_Sub_Boiler1.Running
lists 1 1 1 1 0
temp Area:Sub:Boiler1:tAll Temp <nil>
parameter Area.Sub_Boiler1.Setpoint 'PAR_IN' Input real word false false TO_REAL(TO_INT(Area.Pump.Count))  true false
added
convert {P:x c int real  Input false false TO_INT(A.B)} TO_REAL(TO_INT(A.W)) TO_REAL(P:out)
general Boiler FB_Boiler Gas boiler 1.0.0 true ST_Boiler gBoiler
declaration true ST_Boiler gBoiler fb_Area_Boiler true true true 5
lists Setpoint, Limits 0 1 4 1
vars Setpoint REAL 60.0 <nil> <nil> Flow temperature setpoint symbol=readwrite [map[PAR_DATA:Source]] <nil>  true true RegisterFloat 4
variable Hi REAL <nil> [CODESYS] <no value> true false true symbol read [CODESYS] false
temps vl_Area_Sub_Boiler1_tAll.tAll:INT vl_Area_Sub_Boiler1_tCodesys.tCodesys:NorvikLib.ST_Value[8] vl_Area_Sub_Boiler1_tEmptyList.tEmptyList:WORD[2]
array 2 1x2 [CODESYS]
empty false true true false
modbus true false false true true false 1 <nil> <nil> 0 <nil> Values REAL 3 2 CODESYS false <nil>
)";
    EXPECT_EQ(code->Code, expected);
}

}  // namespace
}  // namespace kodrun::stcode
