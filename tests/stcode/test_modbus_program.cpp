// The Modbus program: start and upper addresses for the template, the exchange arrays and the port of
// its declarations, and its failures.
#include <gtest/gtest.h>

#include "builder_fixture.hpp"
#include "stcode/modbus_program.hpp"

namespace kodrun::stcode {
namespace {

using test::MakeObject;

// Each Boiler takes 2 coils, no discrete input, 2 input registers (the 32-bit Energy fills two)
// and 3 holding registers: Mode at 0, the 32-bit Setpoint at 1 and 2. The start addresses and
// array sizes expected below are sums of these counts, so a changed row here moves them.
const std::string kBoiler = R"(
general: {name: Boiler}
modbus:
  coils:
    - {name: Cmd_On, type: BOOL, offset: 0}
    - {name: Cmd_Off, type: BOOL, offset: 1}
  holdingRegister16:
    - {name: Mode, type: INT, offset: 0}
  holdingRegister32:
    - {name: Setpoint, type: REAL, offset: 1}
  inputRegister32:
    - {name: Energy, type: UDINT, offset: 0}
)";
// A Pump takes 1 discrete input and 2 input registers. The array gives one point per element, so a
// Pump has 3 points.
const std::string kPump = R"(
general: {name: Pump}
modbus:
  discrete:
    - {name: Fault, type: BOOL, offset: 0}
  inputRegister16:
    - {name: Speed, type: UINT, offset: 0, array: 2}
)";
// Declared like the other types but without a modbus section, which GenerateModbus answers with an
// error instead of leaving the object out.
const std::string kNoModbus = "general: {name: Valve}\n";

// The program's own declarations, the way a Modbus server program declares its exchange.
const std::string kProgramDeclaration = R"(
general: {name: ModbusServer, nonPersistent: true}
locals:
  - {name: Port, type: {baseType: UINT}}
  - {name: Coils, type: {baseType: "ARRAY[0..0] OF BOOL"}}
  - {name: CompareCoils, type: {baseType: BOOL}}
  - {name: DiscreteInput, type: {baseType: "ARRAY[0..0] OF BOOL"}}
  - {name: InputRegisters, type: {baseType: "ARRAY[0..0] OF WORD"}}
  - {name: HoldingRegisters, type: {baseType: "ARRAY[0..0] OF WORD"}}
  - {name: CompareHoldingRegisters, type: {baseType: "ARRAY[0..0] OF WORD"}}
  - {name: Server, type: {baseType: "$LibraryNamespace.FB_ModbusServer"}}
)";

// Prints one group per object, such as "B:K2 c2 d0 i2 h3;", and then the upper addresses once. The
// groups follow the order of the objects in the template's data, so the text shows the sorting as
// well as the numbers.
const std::string kAddressTemplate =
    "{{range .ObjectData.Objects}}{{.Prefix}} c{{.GetMetaValue \"StartAddressCoils\"}} "
    "d{{.GetMetaValue \"StartAddressDiscreteInputs\"}} i{{.GetMetaValue \"StartAddressInputRegister\"}} "
    "h{{.GetMetaValue \"StartAddressHoldingRegister\"}};{{end}}"
    "{{with .ObjectData}}upper c{{.GetMetaValue \"UpperCoilAddress\"}} "
    "d{{.GetMetaValue \"UpperDiscreteInputsAddress\"}} i{{.GetMetaValue \"UpperInputRegisterAddress\"}} "
    "h{{.GetMetaValue \"UpperRegisterAddress\"}}{{end}}";

class ModbusProgramTest : public ::testing::Test, protected test::BuilderFixture {
  protected:
    void SetUp() override {
        Declare("1.0.0", "Boiler", kBoiler);
        Declare("1.0.0", "Pump", kPump);
        Declare("1.0.0", "Valve", kNoModbus);
    }
    // The folder of the Modbus program's template and declaration file.
    std::string Folder(const std::string& tmpl, const std::string& declaration = "") const {
        // Both files lie in one folder, so cutting the path at its last slash gives the directory
        // for either. With an empty declaration no YAML file is written, and the generation still
        // succeeds without it.
        const std::string path = Template("codesys/ModbusServer.tmpl", tmpl);
        if (!declaration.empty()) folder.Write("templates/codesys/ModbusServer.yaml", declaration);
        return path.substr(0, path.rfind('/'));
    }
    Data ModbusData(std::vector<Object> objects, const std::string& template_dir) const {
        Data data = Program(std::move(objects), template_dir);
        // The name leads to the files: GenerateModbus looks for ModbusServer.tmpl in the template
        // folder, so it must match what Folder writes.
        data.ProgramName = "ModbusServer";
        return data;
    }
};

TEST_F(ModbusProgramTest, TemplateSeesStartAndUpperAddressesOfTheSortedObjects) {
    Builder builder(Root(), progress);
    const auto dir = Folder(kAddressTemplate);
    auto modbus = GenerateModbus(
        builder, "192.168.1.10", 502,
        ModbusData({MakeObject("Pump", "A:P1"), MakeObject("Boiler", "B:K2"), MakeObject("Boiler", "B:K1")},
                   dir),
        "PROGRAM", progress);
    ASSERT_TRUE(modbus) << modbus.error().text;
    // The objects went in as P1, K2, K1 and come out by type, then by prefix: Boiler before Pump
    // although "A:P1" is less than "B:K1". K2 starts at coil 2 and holding register 3, right after
    // K1. An upper address is the first free one: input registers 2 + 2 + 2 = 6.
    EXPECT_EQ(modbus->Program.Code, "B:K1 c0 d0 i0 h0;B:K2 c2 d0 i2 h3;A:P1 c4 d0 i4 h6;upper c4 d1 i6 h6");
    EXPECT_EQ(modbus->Program.Name, "ModbusServer");
    EXPECT_EQ(modbus->Program.Type, "PROGRAM");
    // 5 points for each of the two Boilers and 3 for the Pump.
    ASSERT_EQ(modbus->Points.size(), 13u);
    EXPECT_EQ(modbus->Points.front().AKSName, "B:K1:Cmd:On");
    EXPECT_EQ(modbus->Points.back().AKSName, "A:P1:Speed:Speed[1]");
    // The Pump's input registers start at 4, so Speed[1] lies at 5: the address counts from the
    // start of the exchange array, not from the object.
    EXPECT_EQ(modbus->Points.back().MB_address, 5u);
    for (const ModBusPoint& point : modbus->Points) EXPECT_EQ(point.MB_ip, "192.168.1.10");
}

TEST_F(ModbusProgramTest, SizesTheExchangeArraysAndSetsThePort) {
    Builder builder(Root(), progress);
    const auto dir = Folder("", kProgramDeclaration);
    auto modbus = GenerateModbus(builder, "10.0.0.2", 503,
                                 ModbusData({MakeObject("Boiler", "B:K1"), MakeObject("Boiler", "B:K2"),
                                             MakeObject("Boiler", "B:K3"), MakeObject("Pump", "A:P1")},
                                            dir),
                                 "PROGRAM", progress);
    ASSERT_TRUE(modbus) << modbus.error().text;
    EXPECT_TRUE(modbus->Program.NonPersistent);
    std::vector<std::string> declared;
    for (const Vars& v : modbus->Program.Declaration) {
        declared.push_back(v.Name + " " + *v.Type->BaseType +
                           (v.Type->Array ? "[" + std::to_string(v.Type->Array->Size) + "]" : "") +
                           (v.Type->InitialValue ? " := " + *v.Type->InitialValue : ""));
    }
    // 6 coils, 1 discrete input, 3 × 2 + 2 input registers, 3 × (1 + 2) holding registers; two entries
    // per register. A plain type becomes an array of it.
    EXPECT_EQ(declared, (std::vector<std::string>{
                            "Port UINT := 503", "Coils BOOL[6]", "CompareCoils BOOL[6]",
                            "DiscreteInput BOOL[1]", "InputRegisters WORD[16]", "HoldingRegisters WORD[18]",
                            "CompareHoldingRegisters WORD[18]", "Server NorvikLib_1_0_0.FB_ModbusServer"}));
    EXPECT_TRUE(progress.OfKind("warning").empty());
}

TEST_F(ModbusProgramTest, FailuresNameTheirCause) {
    const auto dir = Folder("{{.ObjectData.ProgramName}}");
    struct Case {
        std::string name;
        std::vector<Object> objects;
        std::string error;
    };
    // A good Boiler stands first in each case, so the message must pick out the second object or
    // its type.
    const Case cases[] = {
        {"object without version",
         {MakeObject("Boiler", "B:K1"), MakeObject("Pump", "A:P1", std::nullopt)},
         "object version missing path: 'A:P1'"},
        {"type without modbus section",
         {MakeObject("Boiler", "B:K1"), MakeObject("Valve", "C:V1")},
         "no modbus paramters found in Valve"},
    };
    for (const Case& c : cases) {
        Builder builder(Root(), progress);
        auto modbus =
            GenerateModbus(builder, "10.0.0.2", 502, ModbusData(c.objects, dir), "PROGRAM", progress);
        ASSERT_FALSE(modbus) << c.name;
        EXPECT_EQ(modbus.error().text, c.error) << c.name;
    }

    Builder builder(Root(), progress);
    // The template is looked for even without objects. Only the end of the path is compared,
    // because its beginning depends on the test's temporary folder.
    auto missing =
        GenerateModbus(builder, "10.0.0.2", 502, ModbusData({}, dir + "/elsewhere"), "PROGRAM", progress);
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.error().text.find("elsewhere/ModbusServer.tmpl"), std::string::npos)
        << missing.error().text;

    // The template written above is still in place, so only the declaration can fail. The missing
    // type is reported although there are no objects to size the array for.
    folder.Write("templates/codesys/ModbusServer.yaml", "locals:\n  - {name: HoldingRegisters}\n");
    auto untyped = GenerateModbus(builder, "10.0.0.2", 502, ModbusData({}, dir), "PROGRAM", progress);
    ASSERT_FALSE(untyped);
    EXPECT_EQ(untyped.error().text, "modbus program variable 'HoldingRegisters' has no base type");
}

}  // namespace
}  // namespace kodrun::stcode
