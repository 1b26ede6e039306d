// Modbus addresses of objects: the six areas and their counters, arrays, platform-bound elements, and the
// mapping file.
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>
#include <yaml-cpp/yaml.h>
#include <nlohmann/json.hpp>

#include "common/utf8_path.hpp"
#include "stcode/declaration_file.hpp"
#include "stcode/modbus_mapping.hpp"
#include "stcode/modbus_mapping_file.hpp"
#include "temp_folder.hpp"

namespace kodrun::stcode {
namespace {

Declaration Declared(const std::string& yaml) {
    return DecodeDeclaration(YAML::Load(yaml));
}

// "<AKSName> <MB_type> <MB_address>" per point, in the order made.
std::vector<std::string> Listed(const std::vector<ModBusPoint>& points) {
    std::vector<std::string> out;
    for (const ModBusPoint& p : points)
        out.push_back(p.AKSName + " " + p.MB_type + " " + std::to_string(p.MB_address));
    return out;
}

// The counters are the caller's and move on with each call, so a second call with the same ones
// continues behind the first object. A failure is recorded and gives an empty list, which then
// also fails the caller's comparison.
std::vector<std::string> PointsOf(const Declaration& declaration, const std::string& prefix,
                                  ModbusCounters& counters, const std::string& platform = "CODESYS") {
    auto points = GenerateModbusConfig(declaration, {"192.168.1.10", platform, prefix}, counters);
    EXPECT_TRUE(points) << points.error().text;
    return points ? Listed(*points) : std::vector<std::string>{};
}

TEST(ModbusMapping, AddressesRunOnOverObjectsPerCounter) {
    // Listed out of processing order on purpose: discrete inputs come first, then coils, the 16-bit and
    // then the 32-bit registers.
    const Declaration boiler = Declared(R"(
general: {name: Boiler}
modbus:
  holdingRegister32:
    - {name: Setpoint, type: REAL, offset: 0}
    - {name: Starts, type: UDINT, offset: 2}
  coils:
    - {name: Cmd_On, type: BOOL, offset: 0}
    - {name: Cmd_Off, type: BOOL, offset: 1}
  inputRegister32:
    - {name: Energy, type: DINT, offset: 0}
  inputRegister16:
    - {name: Temp, type: INT, offset: 0}
  holdingRegister16:
    - {name: Mode, type: INT, offset: 0}
    - {name: Level, type: UINT, offset: 1}
  discrete:
    - {name: Alarm, type: BOOL, offset: 0}
)");
    ModbusCounters counters;
    // An address is the area's counter plus the offset, and the counter moves on only after a
    // whole area. Temp takes input register 0, so Energy with offset 0 lands on 1. Mode and Level
    // take holding registers 0 and 1, so Setpoint gets 2 + 0 and Starts 2 + 2 = 4. An underscore
    // in a name becomes a colon, as in Cmd_On.
    EXPECT_EQ(
        PointsOf(boiler, "Area:K1", counters),
        (std::vector<std::string>{"Area:K1:Alarm Input 0", "Area:K1:Cmd:On Coil 0", "Area:K1:Cmd:Off Coil 1",
                                  "Area:K1:Temp InputRegister16 0", "Area:K1:Mode Register16 0",
                                  "Area:K1:Level Register16usg 1", "Area:K1:Energy InputRegister32 1",
                                  "Area:K1:Setpoint RegisterFloat 2", "Area:K1:Starts Register32usg 4"}));
    // A 32-bit register takes two addresses: the input registers stand at 1 + 2 = 3, the holding
    // registers at 2 + 2 × 2 = 6.
    EXPECT_EQ(counters.DiscreteAddresses, 1u);
    EXPECT_EQ(counters.CoilAddresses, 2u);
    EXPECT_EQ(counters.InputRegisterAddresses, 3u);
    EXPECT_EQ(counters.HoldingRegisterAddresses, 6u);

    // The same object again starts where K1 ended: Temp at 3 and Energy behind it at 4, Mode at 6,
    // Level at 6 + 1 = 7, Setpoint at 8 and Starts at 8 + 2 = 10.
    EXPECT_EQ(
        PointsOf(boiler, "Area:K2", counters),
        (std::vector<std::string>{"Area:K2:Alarm Input 1", "Area:K2:Cmd:On Coil 2", "Area:K2:Cmd:Off Coil 3",
                                  "Area:K2:Temp InputRegister16 3", "Area:K2:Mode Register16 6",
                                  "Area:K2:Level Register16usg 7", "Area:K2:Energy InputRegister32 4",
                                  "Area:K2:Setpoint RegisterFloat 8", "Area:K2:Starts Register32usg 10"}));
    EXPECT_EQ(counters.CoilAddresses, 4u);
    EXPECT_EQ(counters.InputRegisterAddresses, 6u);
    // K1 left 6; two 16-bit registers and two 32-bit ones add 2 + 2 × 2 = 6 more.
    EXPECT_EQ(counters.HoldingRegisterAddresses, 12u);
}

TEST(ModbusMapping, ArraysMakeOnePointPerElementAndPlatformBoundElementsStayOut) {
    const Declaration pump = Declared(R"(
general: {name: Pump}
modbus:
  inputRegister32:
    - {name: Values, type: REAL, offset: 0, array: 3}
    - {name: Twincat_Only, type: DINT, offset: 6, platform: TWINCAT}
    - {name: Codesys_Only, type: DINT, offset: 6, platform: CODESYS}
  coils:
    - {name: Flags, type: BOOL, offset: 0, array: 2}
    - {name: None, type: BOOL, offset: 2, array: 0}
)");
    ModbusCounters counters;
    // Elements of a 32-bit array stand two addresses apart, so Values runs 0, 2, 4, while coils
    // step by one. An array of 0 makes no point at all, and the element bound to the other
    // platform is left out although it shares offset 6.
    EXPECT_EQ(
        PointsOf(pump, "Area:P1", counters),
        (std::vector<std::string>{
            "Area:P1:Flags:Flags[0] Coil 0", "Area:P1:Flags:Flags[1] Coil 1",
            "Area:P1:Values:Values[0] InputRegisterFloat 0", "Area:P1:Values:Values[1] InputRegisterFloat 2",
            "Area:P1:Values:Values[2] InputRegisterFloat 4", "Area:P1:Codesys:Only InputRegister32 6"}));
    // Counters grow by the points made, not by the offsets.
    EXPECT_EQ(counters.CoilAddresses, 2u);
    // Four points of two addresses each: three elements of Values and Codesys_Only.
    EXPECT_EQ(counters.InputRegisterAddresses, 8u);

    // Fresh counters, so the address is the bare offset 6 and not 8 + 6.
    ModbusCounters twincat;
    EXPECT_EQ(PointsOf(pump, "Area:P1", twincat, "TWINCAT").back(), "Area:P1:Twincat:Only InputRegister32 6");
}

TEST(ModbusMapping, RefusesObjectsWithoutSectionAndAddressesBeyondTheAddressSpace) {
    ModbusCounters counters;
    // The misspelt key leaves the object without a modbus section, and the error takes the
    // object's name from its general section.
    auto missing = GenerateModbusConfig(Declared("general: {name: Valve}\nmodbus_typo: {}\n"), {}, counters);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().text, "no modbus paramters found in Valve");

    // An empty section is a section: no points, no error.
    auto empty =
        GenerateModbusConfig(Declared("general: {name: Valve}\nmodbus: {coils: []}\n"), {}, counters);
    ASSERT_TRUE(empty) << empty.error().text;
    EXPECT_TRUE(empty->empty());

    // The largest array that fits: 32768 elements of two addresses fill 0 to 65535 exactly. The
    // last one starts at 2 × 32767 = 65534, and the counter ends at 65536, one more than 16 bits
    // can hold.
    const Declaration wide = Declared(R"(
general: {name: Meter}
modbus:
  holdingRegister32:
    - {name: Log, type: DINT, offset: 0, array: 32768}
)");
    ModbusCounters fits;
    auto filled = GenerateModbusConfig(wide, {"", "CODESYS", "M1"}, fits);
    ASSERT_TRUE(filled) << filled.error().text;
    EXPECT_EQ(filled->back().MB_address, 65534u);
    EXPECT_EQ(fits.HoldingRegisterAddresses, 65536u);

    // The next object's first register would be 65536; an array of a billion elements fails before
    // anything is made.
    const Declaration one =
        Declared("general: {name: Meter}\nmodbus: {holdingRegister16: [{name: X, type: INT}]}");
    const Declaration huge = Declared(
        "general: {name: Meter}\nmodbus: {holdingRegister16: [{name: X, type: INT, array: 1000000000}]}");
    ModbusCounters fresh;
    // Each pair holds a copy of its counters, so the calls change neither fits nor fresh. The
    // first case fails on its starting address, the second on its length alone, starting from 0.
    for (auto [declaration, start] : {std::pair{&one, fits}, std::pair{&huge, fresh}}) {
        auto beyond = GenerateModbusConfig(*declaration, {"", "CODESYS", "M2"}, start);
        ASSERT_FALSE(beyond);
        EXPECT_EQ(beyond.error().text,
                  "modbus addresses of 'M2:X' run beyond 65535 in the 'register16' area");
    }
}

TEST(ModbusMappingFile, NameJoinsDelimiterAndApplication) {
    // An empty delimiter adds nothing in front, not even an underscore; otherwise every colon
    // becomes one, including the last, which separates the prefix from the application.
    EXPECT_EQ(ModbusMappingFileName("", "PLC1"), "PLC1_Modbusmapping.json");
    EXPECT_EQ(ModbusMappingFileName("Site:", "PLC1"), "Site_PLC1_Modbusmapping.json");
    EXPECT_EQ(ModbusMappingFileName("Site:Hall:", "PLC1"), "Site_Hall_PLC1_Modbusmapping.json");
}

TEST(ModbusMappingFile, OneCompactArrayAndALineFeedReplacingTheFile) {
    catalogue::test_support::TempFolder folder;
    const auto path = folder.Write("PLC1_Modbusmapping.json", "an older and much longer mapping file\n");
    ModBusPoint coil;
    coil.MB_address = 4;
    coil.MB_ip = "192.168.1.10";
    coil.MB_type = "Coil";
    coil.AKSName = "Area:K1:Cmd:On";
    ModBusPoint reg = coil;
    reg.MB_type = "RegisterFloat";
    // The JSON library's dump throws on invalid UTF-8 by default, so this byte shows that the
    // writer handles it differently.
    reg.AKSName = "Area:K1:Set\xff";
    ASSERT_TRUE(WriteModbusMappingFile(path, {coil, reg}));

    // Closed again before the next write: Windows cannot replace a file that is still open.
    const auto read = [&path] {
        // Binary mode keeps Windows from turning CR LF into a line feed, which would hide a wrong
        // line end.
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    };
    // A byte that is no UTF-8 is replaced, not a reason to lose the file.
    EXPECT_EQ(
        read(),
        R"([{"mb_address":4,"mb_ip":"192.168.1.10","scaleParams":{},"mb_type":"Coil","aksName":"Area:K1:Cmd:On"},)"
        R"({"mb_address":4,"mb_ip":"192.168.1.10","scaleParams":{},"mb_type":"RegisterFloat","aksName":"Area:K1:Set)"
        "\xEF\xBF\xBD"
        R"("}])"
        "\n");

    // Three bytes over the much longer file written above: anything left of the old content would
    // show here. No points still give a valid empty array.
    ASSERT_TRUE(WriteModbusMappingFile(path, {}));
    EXPECT_EQ(read(), "[]\n");

    // The writer does not create a missing folder; it returns an error that contains the path.
    auto refused = WriteModbusMappingFile(folder.Path() / "missing" / "PLC1_Modbusmapping.json", {coil});
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().text.find(Utf8Of(std::filesystem::path("missing") / "PLC1_Modbusmapping.json")),
              std::string::npos)
        << refused.error().text;
}

// Written point by point, the file is the one the JSON library writes for the list.
TEST(ModbusMappingFile, EveryKindOfFieldIsWrittenAsTheLibraryWritesIt) {
    catalogue::test_support::TempFolder folder;
    const auto path = folder.Path() / "PLC1_Modbusmapping.json";
    std::vector<ModBusPoint> points(3);
    points[0].MB_address = 40001;
    points[0].MB_ip = "10.0.0.1";
    // The JSON library holds floats as double, so 0.1f prints as 0.10000000149011612. A writer
    // that formatted the float directly would differ, as it could for very small and very large
    // values.
    points[0].ScaleParams = {100.0f, -0.1f, 1e-7f, 3.4e38f};
    points[0].MB_diff = 0.1f;
    points[0].MB_station = 2;
    points[0].MB_telegram = 3;
    points[0].MB_type = "RegisterFloat";
    points[0].MB_logic = true;
    // A quote, a backslash, a line feed and a control character each need their own escape in
    // JSON.
    points[0].BMOName = "B\"\\\n\x01";
    points[0].DMSDataType = 7;
    points[0].AKSName = "Hall:Pumpe-Süd:温度";
    // Key b comes before a on purpose: the ordered JSON type keeps this order, where the default
    // one would sort the keys.
    points[0].Value = nlohmann::ordered_json::parse(R"({"b":[1,-2,2.5,null,true],"a":"x"})");
    // The other two points keep their defaults apart from Value, so unset fields are compared as
    // well, next to a plain number and a plain string.
    points[1].Value = 12.75;
    points[2].Value = "text";
    ASSERT_TRUE(WriteModbusMappingFile(path, points));
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // Built as an array from the start, since a default JSON value is null and would print as such
    // for an empty list.
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const ModBusPoint& point : points) list.push_back(point);
    EXPECT_EQ(text.str(), list.dump() + "\n");
}

}  // namespace
}  // namespace kodrun::stcode
