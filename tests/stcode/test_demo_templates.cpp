// The program templates of the bundled CODESYS configuration, run by the real builder on the demo
// library declarations: what an engineer gets for a few objects of the demo plant.
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "builder_fixture.hpp"
#include "stcode/modbus_program.hpp"

namespace kodrun::stcode {
namespace {

using test::MakeObject;
using ::testing::HasSubstr;
using ::testing::Not;

// KODRUN_SOURCE_DIR has to be a string literal macro, because it is joined to the path by literal
// concatenation. The templates are read from the source tree, so a change to their wording or line
// layout shows up directly in the expected texts below.
const std::string kTemplateDir = KODRUN_SOURCE_DIR "/cfg/KodrunX/templates/codesys";
const std::string kDemoDeclarations = KODRUN_SOURCE_DIR "/cfg/KodrunX/PLCLibs/gen";

// All five arguments are strings, so a swapped pair still compiles. par_data gives the direction
// of the link; base_type belongs to the object's own variable and value_base_type to what it is
// linked to. Where the two differ the program has to convert: "int" against "word" gives
// TO_INT(%IW6) on the way in and TO_WORD(...) on the way out.
Parameter Link(std::string name, std::string par_data, std::string base_type, std::string value_base_type,
               std::string value) {
    Parameter p;
    p.Name = std::move(name);
    p.ParData = std::move(par_data);
    p.BaseType = std::move(base_type);
    p.ValueBaseType = std::move(value_base_type);
    p.Value = std::move(value);
    return p;
}

// Objects of the demo plant with their links as the parameter resolution leaves them.
std::vector<Object> DemoObjects() {
    // The colon form of the prefix becomes a dotted path in the program: Heating:Pump1 is called
    // as Heating.Pump1(). The link names below already use the dotted form.
    Object pump = MakeObject("Pump", "Heating:Pump1");
    pump.AddParameters(ParameterKind::PAR_IN,
                       Link("Heating.Pump1.Cmd_Auto", "Input", "bool", "bool", "Heating.TS_Heating.Release"));
    pump.AddParameters(ParameterKind::PAR_IN,
                       Link("Heating.Pump1.Fb_Run", "Input", "bool", "bool", "%IX0.0"));
    pump.AddParameters(ParameterKind::PAR_OUT,
                       Link("Heating.Pump1.Out_Start", "Output", "bool", "bool", "%QX0.0"));

    // The target, Heating.Pump2, is not among the objects returned here. The link is still
    // expected as a plain assignment after the schedule's call, so a target need not belong to the
    // same program.
    Object schedule = MakeObject("TimeSchedule", "Heating:TS_Heating");
    schedule.AddParameters(ParameterKind::PAR_OUT, Link("Heating.TS_Heating.Release", "Output", "bool",
                                                        "bool", "Heating.Pump2.Cmd_Auto"));

    Object temperature = MakeObject("AnalogInput", "Heating:TempFlow");
    temperature.AddParameters(ParameterKind::PAR_IN,
                              Link("Heating.TempFlow.Raw", "Input", "int", "word", "%IW0"));

    // Input and output links share PAR_DATA here, so the parameter kind alone cannot place them.
    // Setpoint is "Input" and is assigned before the call, while Out_Position is "Output" and is
    // copied out after it.
    Object damper = MakeObject("AirValve", "Ventilation:Damper");
    damper.AddParameters(ParameterKind::PAR_IN,
                         Link("Ventilation.Damper.Position_Fb", "Input", "int", "word", "%IW6"));
    damper.AddParameters(ParameterKind::PAR_DATA, Link("Ventilation.Damper.Setpoint", "Input", "real", "real",
                                                       "Ventilation.TempSupply.Value"));
    damper.AddParameters(ParameterKind::PAR_DATA,
                         Link("Ventilation.Damper.Out_Position", "Output", "int", "word", "%QW0"));

    // The position command linked to another object's variable rather than to an output address.
    Object mixer = MakeObject("AirValve", "Ventilation:Mixer");
    // Both types are "int", so the expected assignment carries no conversion, unlike the damper's
    // word output.
    mixer.AddParameters(ParameterKind::PAR_DATA, Link("Ventilation.Mixer.Out_Position", "Output", "int",
                                                      "int", "Ventilation.Actuators.Mixer"));
    // The pump comes first here but the AirValve blocks come first in the generated program, so
    // the tests would notice if the sorting by type were lost.
    return {pump, schedule, temperature, damper, mixer};
}

// The meaning of template_path depends on the caller: Generate gets the path of one template file,
// whereas GenerateInit and GenerateModbus get the template folder. The namespace set here turns up
// in front of library types, as in NorvikLib_1_0_0.FB_ModbusServer.
Data DemoProgram(std::vector<Object> objects, std::string program_name, std::string template_path) {
    Data data;
    data.Objects = std::move(objects);
    data.Namespace = "NorvikLib_1_0_0";
    data.Platform = "CODESYS";
    data.ProgramName = std::move(program_name);
    data.Template = std::move(template_path);
    return data;
}

// The order of declaration is kept, so comparing the result with a list checks the order as well
// as the names.
std::vector<std::string> DeclaredNames(const STCode& code) {
    std::vector<std::string> names;
    for (const Vars& variable : code.Declaration) names.push_back(variable.Name);
    return names;
}

// The pointer refers into code.Declaration and is valid only while that code object lives and its
// list is unchanged. A missing name gives nullptr, so callers establish that the variable exists
// before they dereference the result.
const Vars* Declared(const STCode& code, const std::string& name) {
    for (const Vars& variable : code.Declaration) {
        if (variable.Name == name) return &variable;
    }
    return nullptr;
}

// Every point written back into the DMS has its exchange in the program, in its area and at its
// address; register bytes are twice the address.
void ExpectEveryPointExchanged(const std::string& code, const std::vector<ModBusPoint>& points) {
    // For example, an InputRegister32 point at address 6 must appear as ADR(InputRegisters[12]),
    // since the register arrays are made of bytes. Discrete inputs and coils use the address
    // itself as index.
    for (const ModBusPoint& point : points) {
        const std::string address = std::to_string(point.MB_address);
        const std::string bytes = std::to_string(2 * point.MB_address);
        std::string exchange;
        // "Input" is compared in full because the register types also begin with it; a prefix test
        // here would take InputRegister16 for a discrete input.
        if (point.MB_type == "Input") {
            exchange = "DiscreteInput[" + address + "] := ";
        } else if (point.MB_type == "Coil") {
            exchange = "IF Coils[" + address + "] <> CompareCoils[" + address + "] THEN";
        } else if (point.MB_type.starts_with("InputRegister")) {
            exchange = "ADR(InputRegisters[" + bytes + "]);";
        } else {
            exchange = "ADR(CompareHoldingRegisters[" + bytes + "]);";
        }
        // An expectation rather than an assertion, so one run reports each point without an
        // exchange, together with its name and type.
        EXPECT_THAT(code, HasSubstr(exchange)) << point.AKSName << " " << point.MB_type;
    }
}

class DemoTemplates : public ::testing::Test {
  protected:
    // This member must stay above the builder: members are initialised in the order of their
    // declaration, and the builder's initialiser takes it. The tests read the recorded warnings
    // from it afterwards.
    ProgressRecorder progress;
    Builder builder{kDemoDeclarations, progress};
};

TEST_F(DemoTemplates, InitProgramHoldsThePlantProgramsBackUntilStartUpEnds) {
    // The object list is empty because this program calls no instances. It only runs the start-up
    // timer and publishes xInitDone, on which the plant programs and the Modbus server wait.
    Data data = DemoProgram({}, "NorvikInit", kTemplateDir);
    // The template takes both entries from Meta: the program names are written into the comment
    // separated by a space, and the protocol decides whether the Modbus line appears.
    data.Meta = {{"Programs", dms::Any::array({"Fast", "Normal"})}, {"Protocol", "Modbus"}};
    auto code = builder.GenerateInit(data, "PROGRAM");
    ASSERT_TRUE(code) << code.error().text;

    EXPECT_THAT(code->Code, HasSubstr("(* Plant programs waiting for xInitDone: Fast Normal *)"));
    EXPECT_THAT(code->Code,
                HasSubstr("(* The Modbus server program starts serving once xInitDone is set. *)"));
    // Both statements are matched as one text to fix their order. The timer has to be called
    // before its output is read, otherwise xInitDone would lag one cycle behind.
    EXPECT_THAT(code->Code,
                HasSubstr("tonStartUp(IN := TRUE, PT := tStartUpDelay);\nxInitDone := tonStartUp.Q;"));
    // An assertion, because the next check dereferences the pointer found for tStartUpDelay.
    ASSERT_EQ(DeclaredNames(*code), (std::vector<std::string>{"tStartUpDelay", "tonStartUp", "xInitDone"}));
    EXPECT_EQ(Declared(*code, "tStartUpDelay")->Type->InitialValue, "T#5S");
    EXPECT_TRUE(code->NonPersistent);
    EXPECT_TRUE(progress.OfKind("warning").empty());

    // Only the protocol changes, so the difference between the two programs comes from this entry.
    // The word must then be missing from the whole text, not just from the comment matched above.
    data.Meta["Protocol"] = "None";
    auto without_modbus = builder.GenerateInit(data, "PROGRAM");
    ASSERT_TRUE(without_modbus) << without_modbus.error().text;
    EXPECT_THAT(without_modbus->Code, Not(HasSubstr("Modbus")));
}

TEST_F(DemoTemplates, PlantProgramCallsEveryInstanceBetweenItsConvertedLinks) {
    // The objects carry their links already resolved, so the expected text depends on the template
    // and the builder's sorting and type conversion, not on a search for link targets.
    Data data = DemoProgram(DemoObjects(), "Normal", kTemplateDir + "/program.tmpl");
    data.Meta = {{"PLCName", "DemoPLC"}, {"Protocol", "Modbus"}};
    // The text is set on the builder, not in the data, and must open the program unchanged,
    // including its tab. The test framework makes a new fixture for each test, so the setting does
    // not reach the others.
    builder.GenerateText = "(*\tbanner *)";
    auto code = builder.Generate(data, "PROGRAM");
    ASSERT_TRUE(code) << code.error().text;

    // Each object's block as a whole: the objects come sorted by type, then prefix.
    const char* blocks[] = {
        "(*\tbanner *)\n(* Program Normal of DemoPLC *)\nIF NOT NorvikInit.xInitDone THEN\n    "
        "RETURN;\nEND_IF;\n",
        "(* AirValve Ventilation.Damper *)\n"
        "Ventilation.Damper.Position_Fb := TO_INT(%IW6);\n"
        "Ventilation.Damper.Setpoint := Ventilation.TempSupply.Value;\n"
        "Ventilation.Damper();\n"
        "%QW0 := TO_WORD(Ventilation.Damper.Out_Position);\n",
        "(* AirValve Ventilation.Mixer *)\nVentilation.Mixer();\n"
        "Ventilation.Actuators.Mixer := Ventilation.Mixer.Out_Position;\n",
        "(* AnalogInput Heating.TempFlow *)\nHeating.TempFlow.Raw := TO_INT(%IW0);\nHeating.TempFlow();\n",
        "(* Pump Heating.Pump1 *)\n"
        "Heating.Pump1.Cmd_Auto := Heating.TS_Heating.Release;\n"
        "Heating.Pump1.Fb_Run := %IX0.0;\n"
        "Heating.Pump1();\n"
        "%QX0.0 := Heating.Pump1.Out_Start;\n",
        // A type with a global structure runs the object's data through the program's instance.
        "(* TimeSchedule Heating.TS_Heating *)\n"
        "fb_Heating_TS_Heating(Data := Heating.TS_Heating);\n"
        "Heating.Pump2.Cmd_Auto := Heating.TS_Heating.Release;",
    };
    // Each search starts where the previous block was found, so a block that exists but stands too
    // early counts as missing. Text between two blocks is allowed, which leaves room for additions
    // to the template as long as the blocks stay whole.
    size_t position = 0;
    for (const char* block : blocks) {
        const size_t found = code->Code.find(block, position);
        // The assertion ends the test at the first missing block; going on would store npos as the
        // start of the next search.
        ASSERT_NE(found, std::string::npos) << "missing in order:\n" << block << "\nin:\n" << code->Code;
        position = found;
    }
    EXPECT_TRUE(code->Declaration.empty());  // no demo type has temporaries
}

// A type with temporaries, a temporary link and Modbus elements the demo types lack: arrays, 16- and
// 32-bit registers of one area, and an element of another platform.
const std::string kMeter = R"(
general: {name: Meter, type: FB_Meter, version: 1.0.0}
temps:
  - {name: tSamples, type: {baseType: "ARRAY[0..3] OF $LibraryNamespace.ST_Sample"}}
modbus:
  discrete:
    - {name: Alarms, type: BOOL, offset: 0, array: 3}
    - {name: Diag, type: BOOL, offset: 3, platform: TWINCAT}
  inputRegister16:
    - {name: Temp, type: INT, offset: 0}
  inputRegister32:
    - {name: Energy, type: UDINT, offset: 0}
  holdingRegister16:
    - {name: Limit, type: UINT, offset: 0}
  holdingRegister32:
    - {name: Factor, type: REAL, offset: 0}
)";

class MeterTemplates : public ::testing::Test, protected test::BuilderFixture {
  protected:
    // Runs before each test of this fixture, so Meter is declared by the time a test creates its
    // own Builder. A test that needs a further type declares it first, as the Dosing test does.
    void SetUp() override { Declare("1.0.0", "Meter", kMeter); }
};

TEST_F(MeterTemplates, TemporariesAreDeclaredPerObjectAndHandedToTheCall) {
    Builder builder(Root(), progress);
    Object meter = MakeObject("Meter", "Area:M1");
    // The key the temporary lookup of the template asks for: object prefix, ":", temporary name.
    Parameter link = Link("Area:M1:tSamples", "Temp", "int", "int", "Area.Source.Samples");
    meter.AddParameters(ParameterKind::PAR_TEMP, link);
    auto code = builder.Generate(DemoProgram({meter}, "Normal", kTemplateDir + "/program.tmpl"), "PROGRAM");
    ASSERT_TRUE(code) << code.error().text;

    // With a single temporary the variable is named after the object alone, vl_Area_M1. It is
    // filled from the link before the call and then passed under the temporary's own name.
    EXPECT_THAT(code->Code,
                HasSubstr("vl_Area_M1 := Area.Source.Samples;\nArea.M1(tSamples := vl_Area_M1);\n"));
    // An assertion, because the checks below index the first element.
    ASSERT_EQ(code->Declaration.size(), 1u);
    EXPECT_EQ(code->Declaration[0].Prefix, "vl_Area_M1");
    // The declared type was "ARRAY[0..3] OF $LibraryNamespace.ST_Sample": the array part is no
    // longer in BaseType, and the placeholder is replaced by NorvikLib rather than by the
    // program's NorvikLib_1_0_0.
    EXPECT_EQ(code->Declaration[0].Type->BaseType, "NorvikLib.ST_Sample");  // the object's namespace
}

// Two temporaries of one object and an in/out: each temporary is declared and passed under a name of
// its own, and the in/out is bound in the call, as every in/out must be.
TEST_F(MeterTemplates, SeveralTemporariesKeepTheirOwnNamesAndTheInOutIsBound) {
    // Two temporaries under one object would collide on vl_Area_D1, so each name gets the
    // temporary's name appended, as in vl_Area_D1_tLevel.
    Declare("1.0.0", "Dosing", R"(
general: {name: Dosing, type: FUNCTION_BLOCK, version: 1.0.0}
temps:
  - {name: tFlow, type: {baseType: BOOL}}
  - {name: tLevel, type: {baseType: INT}}
inOutputs:
  - {name: Valve_Pos, type: {baseType: INT}}
)");
    Builder builder(Root(), progress);
    Object dosing = MakeObject("Dosing", "Area:D1");
    // Only tLevel gets a link. tFlow has no source to be filled from, yet it is still declared and
    // passed in the call.
    dosing.AddParameters(ParameterKind::PAR_TEMP,
                         Link("Area:D1:tLevel", "Temp", "int", "int", "Area.Tank.Level"));
    // The kind is the same PAR_DATA as for ordinary links, but "InOut" sends the target into the
    // argument list of the call instead of into an assignment before or after it.
    dosing.AddParameters(ParameterKind::PAR_DATA,
                         Link("Area.D1.Valve_Pos", "InOut", "int", "int", "Area.Actuators.Valve"));
    auto code = builder.Generate(DemoProgram({dosing}, "Normal", kTemplateDir + "/program.tmpl"), "PROGRAM");
    ASSERT_TRUE(code) << code.error().text;

    EXPECT_THAT(code->Code, HasSubstr("vl_Area_D1_tLevel := Area.Tank.Level;\n"
                                      "Area.D1(tFlow := vl_Area_D1_tFlow, tLevel := vl_Area_D1_tLevel, "
                                      "Valve_Pos := Area.Actuators.Valve);\n"));
    std::vector<std::string> declared;
    // Type and base type are joined into one string so that a single comparison covers names,
    // types, count and order.
    for (const Vars& v : code->Declaration) declared.push_back(v.Prefix + " : " + *v.Type->BaseType);
    EXPECT_EQ(declared, (std::vector<std::string>{"vl_Area_D1_tFlow : BOOL", "vl_Area_D1_tLevel : INT"}));
    EXPECT_TRUE(progress.OfKind("warning").empty());
}

TEST_F(MeterTemplates, ModbusProgramUsesTheAddressesTheGeneratorWritesBack) {
    Builder builder(Root(), progress);
    // M2 is passed before M1, but M1 is expected at address 0: addresses are given in sorted
    // order, not in the order of the list. M2 then starts at discrete input 3 and at register 3,
    // which is byte 6.
    auto modbus = GenerateModbus(builder, "192.168.1.10", 502,
                                 DemoProgram({MakeObject("Meter", "Area:M2"), MakeObject("Meter", "Area:M1")},
                                             "ModbusServer", kTemplateDir),
                                 "PROGRAM", progress);
    ASSERT_TRUE(modbus) << modbus.error().text;
    // A reference into the result, so modbus has to stay alive for the rest of the test.
    const std::string& code = modbus->Program.Code;

    // Per object: three discrete inputs, one 16-bit and one 32-bit register per register area. The
    // 32-bit registers follow the 16-bit ones; register bytes are twice the address.
    for (const char* line : {
             "DiscreteInput[0] := Area.M1.Alarms[0];\nDiscreteInput[1] := Area.M1.Alarms[1];\n"
             "DiscreteInput[2] := Area.M1.Alarms[2];\n",
             "pWord := ADR(InputRegisters[0]);\npWord^ := TO_WORD(Area.M1.Temp);\n",
             "pWord := ADR(HoldingRegisters[0]);\npCompareWord := ADR(CompareHoldingRegisters[0]);\n"
             "IF pWord^ <> pCompareWord^ THEN\n    Area.M1.Limit := TO_UINT(pWord^);\nEND_IF;\n"
             "pWord^ := TO_WORD(Area.M1.Limit);\npCompareWord^ := pWord^;\n",
             "pDWord := ADR(InputRegisters[2]);\npDWord^ := TO_DWORD(Area.M1.Energy);\n",
             "pDWord := ADR(HoldingRegisters[2]);\npCompareDWord := ADR(CompareHoldingRegisters[2]);\n"
             "pReal := ADR(HoldingRegisters[2]);\nIF pDWord^ <> pCompareDWord^ THEN\n"
             "    Area.M1.Factor := pReal^;\nEND_IF;\npReal^ := Area.M1.Factor;\npCompareDWord^ := "
             "pDWord^;\n",
             "DiscreteInput[3] := Area.M2.Alarms[0];",
             "pWord := ADR(InputRegisters[6]);\npWord^ := TO_WORD(Area.M2.Temp);",
             "pDWord := ADR(InputRegisters[8]);\npDWord^ := TO_DWORD(Area.M2.Energy);",
         }) {
        // A holding register is compared with its copy first. If they differ, the new register
        // value is taken into the object's variable; only then are register and copy refreshed
        // from that variable. Refreshing first would overwrite the value just received.
        EXPECT_THAT(code, HasSubstr(line));
    }
    // Diag is bound to TWINCAT while the program is made for CODESYS. It takes no address either,
    // since M2's alarms follow directly at 3.
    EXPECT_THAT(code, Not(HasSubstr("Diag")));

    // Each meter gives three alarms, two input registers and two holding registers, seven points
    // in all, and there are two meters.
    ASSERT_EQ(modbus->Points.size(), 14u);
    ExpectEveryPointExchanged(code, modbus->Points);
}

TEST_F(DemoTemplates, ModbusProgramServesTheDemoObjects) {
    auto modbus =
        GenerateModbus(builder, "192.168.1.10", 502, DemoProgram(DemoObjects(), "ModbusServer", kTemplateDir),
                       "PROGRAM", progress);
    ASSERT_TRUE(modbus) << modbus.error().text;
    // The server call below is given counts of registers, not bytes: 8 input registers, although
    // the array behind them has 16 elements.
    const STCode& program = modbus->Program;

    // AirValve Damper and Mixer, AnalogInput TempFlow, Pump Pump1, TimeSchedule TS_Heating: 7 discrete
    // inputs, 1 coil, 8 input registers (four 32-bit values), 5 holding registers (two REAL, one INT).
    EXPECT_THAT(program.Code,
                HasSubstr("fbServer(\n    xEnable := NorvikInit.xInitDone,\n    uiPort := Port,\n"
                          "    pDiscreteInputs := ADR(DiscreteInput), uiDiscreteInputs := 7,\n"
                          "    pCoils := ADR(Coils), uiCoils := 1,\n"
                          "    pInputRegisters := ADR(InputRegisters), uiInputRegisters := 8,\n"
                          "    pHoldingRegisters := ADR(HoldingRegisters), uiHoldingRegisters := 5);"));
    for (const char* line : {
             "(* AirValve Ventilation.Damper *)\nDiscreteInput[0] := Ventilation.Damper.Fault;\n"
             "pReal := ADR(InputRegisters[0]);\npReal^ := Ventilation.Damper.Position;\n",
             "    Ventilation.Damper.Setpoint := pReal^;\n",
             "IF Coils[0] <> CompareCoils[0] THEN\n    Heating.Pump1.Cmd_Auto := Coils[0];\nEND_IF;\n"
             "Coils[0] := Heating.Pump1.Cmd_Auto;\nCompareCoils[0] := Coils[0];\n",
             "pWord := ADR(HoldingRegisters[8]);",
             "    Heating.Pump1.Mode := TO_INT(pWord^);\n",
             "pDWord := ADR(InputRegisters[12]);\npDWord^ := TO_DWORD(Heating.Pump1.RunHours);\n",
             "(* TimeSchedule Heating.TS_Heating *)\nDiscreteInput[6] := Heating.TS_Heating.Release;",
         }) {
        // The byte offsets follow from the running addresses. The two REAL setpoints take holding
        // registers 0 to 3, so the pump's Mode stands at 4, which is byte 8. RunHours comes after
        // three 32-bit values, at input register 6, which is byte 12.
        EXPECT_THAT(program.Code, HasSubstr(line));
    }
    ExpectEveryPointExchanged(program.Code, modbus->Points);

    // The declarations the generator sizes: the register arrays take two bytes per register.
    for (const char* name : {"Port", "fbServer", "Coils", "CompareCoils", "DiscreteInput", "InputRegisters",
                             "HoldingRegisters", "CompareHoldingRegisters", "pReal"}) {
        // Establishes that the names used below are declared, so the later checks can dereference
        // the result without testing for nullptr.
        ASSERT_NE(Declared(program, name), nullptr) << name;
    }
    // Use it for array variables only: the array description is dereferenced without a check.
    const auto size_of = [&](const char* name) { return Declared(program, name)->Type->Array->Size; };
    EXPECT_EQ(size_of("Coils"), 1);
    EXPECT_EQ(size_of("CompareCoils"), 1);
    EXPECT_EQ(size_of("DiscreteInput"), 7);
    // Eight registers of two bytes give 16, and the five holding registers give 10. The compare
    // array must match the holding registers in size, since both are read at the same byte
    // offsets.
    EXPECT_EQ(size_of("InputRegisters"), 16);
    EXPECT_EQ(size_of("HoldingRegisters"), 10);
    EXPECT_EQ(size_of("CompareHoldingRegisters"), 10);
    EXPECT_EQ(Declared(program, "InputRegisters")->Type->BaseType, "BYTE");
    // The port number passed to the generator arrives as text, as the initial value of a variable.
    EXPECT_EQ(Declared(program, "Port")->Type->InitialValue, "502");
    EXPECT_EQ(Declared(program, "fbServer")->Type->BaseType, "NorvikLib_1_0_0.FB_ModbusServer");
    EXPECT_EQ(Declared(program, "pReal")->Type->BaseType, "POINTER TO REAL");
    EXPECT_TRUE(program.NonPersistent);
    EXPECT_TRUE(progress.OfKind("warning").empty());
}

}  // namespace
}  // namespace kodrun::stcode
