/*
 * Generates programs from a device list and checks their code, declarations, globals and error
 * texts. The fixture tests run the builder in its order of reading, collecting devices and
 * generating, over a temporary folder that is filled before each test; a failing step ends the
 * run. The other tests call single steps with objects built by hand: the device table, the
 * declarations, the slot array of a coupler and the assignment of one input. The last test follows
 * an apostrophe into the written XML file.
 */
#include <gtest/gtest.h>

#include "common/file_io.hpp"
#include "common/utf8_path.hpp"
#include "iomap/device_table.hpp"
#include "iomap/input_assignment.hpp"
#include "iomap/io_mapping_builder.hpp"
#include "iomap/program_declarations.hpp"
#include "iomap_fixture.hpp"
#include "plcopen/xml_file_writer.hpp"

namespace kodrun::iomap {
namespace {

namespace fx = fixture;

// Holds the folder and the builder. `builder_` is empty until Run or a test fills it, so Program
// may be called only after that.
class ProgramBuilder : public fx::FixedTime {
  protected:
    void SetUp() override {
        // GoogleTest calls just the most derived SetUp, so the one of the base class has to be
        // called by hand.
        fx::FixedTime::SetUp();
        fx::WriteLibrary(folder_);
        fx::WriteTemplates(folder_);
    }

    // The application has to match the one in the document that Run writes, and `proj` is the
    // folder it writes to. The other paths lead into the same temporary folder, which SetUp has
    // filled.
    IOMappingSettings Settings() const {
        IOMappingSettings settings;
        settings.Application = "A1";
        settings.Platform = "CODESYS";
        settings.ProjectConfigDir = folder_.Path() / "proj";
        settings.RIOLibsDir = folder_.Path() / "rio";
        settings.TemplateDir = folder_.Path() / "iocfg" / "templates";
        settings.LibraryDir = folder_.Path() / "iocfg" / "libs";
        return settings;
    }

    // Reads the document, collects the devices and generates, merging into the target when given.
    Result<void> Run(const std::string& devices, plcopen::PLCOpenXML* target = nullptr) {
        folder_.Write("proj/io.yaml", fx::Document(devices));
        // A new builder for each run keeps devices and programs of an earlier run out of the
        // result. The progress recorder is shared between runs.
        builder_.emplace(Settings(), progress_);
        // A failure is handed on as it is and the later steps are not tried, so a test sees the
        // message of the step that failed.
        if (auto read = builder_->ReadConfig(); !read) return read;
        if (auto collected = builder_->GetDeviceData(); !collected) return collected;
        return builder_->Generate(target, "");
    }

    // The reference points into the builder's own list, so it must not be used after another Run
    // has replaced the builder.
    const STCode& Program(const std::string& name) const {
        for (const STCode& code : builder_->Programs()) {
            if (code.Name == name) return code;
        }
        // ADD_FAILURE records the failure but does not leave the function. An empty static object
        // gives the caller something valid to refer to.
        ADD_FAILURE() << "no program " << name;
        static const STCode none;
        return none;
    }

    fx::TempFolder folder_;
    std::optional<IOMappingBuilder> builder_;
};

// A path text in this system's own form (backslashes between the parts on Windows).
std::string Native(const std::string& path) {
    // The path is normalised as text, without a look at the disk, so the folders named in the
    // tests need not exist.
    return Utf8Of(PathFromUtf8(path).lexically_normal());
}

// Puts each variable into one text, prefix/name:type, such as "Meter1/rPower:REAL". An empty
// prefix leaves a leading slash and a missing type a trailing colon, so both can be seen in a
// comparison.
std::vector<std::string> Names(const std::vector<Vars>& variables) {
    std::vector<std::string> names;
    for (const Vars& variable : variables)
        names.push_back(variable.Prefix + "/" + variable.Name + ":" + variable.GetBaseType());
    return names;
}

TEST(GetDeviceData, DevicesShareTheirProgramAndTheFirstChoosesItsTemplate) {
    IOMapping document;
    // The two flags decide which address the device gets: an IP address, a slave address, both or
    // none.
    auto device = [](std::string name, std::string program, bool ip, bool slave) {
        IODevice d;
        d.Name = std::move(name);
        d.Program = std::move(program);
        d.Protocol = "modbus";
        d.LibraryName = "RIO";
        d.LibraryVersion = "1.0";
        if (ip) d.IPAddress = "10.0.0.1";
        if (slave) d.SlaveAddress = 3;
        return d;
    };
    // S1 and T1 share a program. S1 has a slave address alone, T1 has both kinds, and T2 is by
    // itself in a second program.
    document.IOMapping = {device("S1", "Bus", false, true), device("T1", "Bus", true, true),
                          device("T2", "Net", true, false)};
    auto table = GetDeviceData(document, "A1", "CODESYS", "/cfg/templates");
    ASSERT_TRUE(table) << table.error().text;
    ASSERT_EQ(table->size(), 2u);
    const Data& bus = table->at("NorvikBus");
    ASSERT_EQ(bus.Objects.size(), 2u);
    EXPECT_EQ(bus.Objects[0].Prefix, "S1");
    // The entry points at the device inside the document's own vector. The document has to outlive
    // the table, and its list must not change while the table is in use.
    EXPECT_EQ(bus.Objects[1].IODevice, &document.IOMapping[1]);
    // S1 comes first and has no IP address, so the serial template serves the whole program, T1
    // included. The platform is in small letters in the path.
    EXPECT_EQ(bus.TemplateFile, Native("/cfg/templates/codesys/NorvikSerialModbus.tmpl"));
    EXPECT_EQ(bus.Namespace, "RIO_1_0");
    EXPECT_EQ(bus.GetMetaValue("PLCName"), "A1");
    EXPECT_EQ(table->at("NorvikNet").TemplateFile, Native("/cfg/templates/codesys/NorvikRIOModbusTCP.tmpl"));

    struct Case {
        std::vector<IODevice> devices;
        std::string error;
    };
    // A device name has to be unique over the whole document, not just within its program. An
    // empty program name counts as missing.
    const Case cases[] = {
        {{device("S1", "Bus", true, false), device("S1", "Other", true, false)},
         "device name 'S1' exists already"},
        {{device("S1", "Bus", false, false)},
         "either ip-address or slaveaddress parameter needed, both are missing"},
        {{device("S1", "", true, false)}, "missing program name of device: S1"},
    };
    for (const Case& c : cases) {
        // From here on the pointers in `table` are stale, as the list they lead into is replaced.
        // Nothing below reads them.
        document.IOMapping = c.devices;
        auto failed = GetDeviceData(document, "A1", "CODESYS", "/cfg/templates");
        ASSERT_FALSE(failed) << c.error;
        EXPECT_EQ(failed.error().text, c.error);
    }
}

TEST_F(ProgramBuilder, CouplerGetsItsSlotArrayAndSlotGlobalsAndTheMeterItsInstanceAndInOutGlobals) {
    auto run = Run(fx::CouplerAndMeter());
    ASSERT_TRUE(run) << run.error().text;
    // Sorted by program name.
    ASSERT_EQ(builder_->Programs().size(), 2u);
    EXPECT_EQ(builder_->Programs()[0].Name, "NorvikIO");

    const STCode& io = Program("NorvikIO");
    // A failed ASSERT ends the test before the access by index that follows. The ones below do the
    // same for the array and for the slot's variables.
    ASSERT_EQ(io.Declaration.size(), 1u);
    const Vars& slots = io.Declaration[0];
    EXPECT_EQ(slots.Name, "RIO1IOSlots");
    // Declared as the coupler block's input it is assigned to: ARRAY[0..15] OF intf_IOSlot of its library.
    EXPECT_EQ(slots.GetBaseType(), "RIO_1_0a.intf_IOSlot");
    ASSERT_TRUE(slots.Type->Array);
    EXPECT_EQ(slots.Type->Array->Lower, 0);
    EXPECT_EQ(slots.Type->Array->Size, 16);
    // The array has room for 16 slots but gets values just for the two modules. Slot 0 is the
    // coupler itself: it has a global, RIO1.IOSlot00, but no place in the array.
    ASSERT_EQ(slots.Type->Array->InitialValues.size(), 2u);
    EXPECT_EQ(slots.Type->Array->InitialValues[0].Value, "RIO1.IOSlot01");
    EXPECT_EQ(slots.Type->Array->InitialValues[1].Value, "RIO1.IOSlot02");
    EXPECT_EQ(Names(io.Globals),
              (std::vector<std::string>{"RIO1/IOSlot00:RIO_1_0a.FB_CPL", "RIO1/IOSlot01:RIO_1_0a.FB_DI8",
                                        "RIO1/IOSlot02:RIO_1_0a.FN_Scale"}));
    ASSERT_TRUE(io.Globals[2].Type->Variables);
    EXPECT_EQ((*io.Globals[2].Type->Variables)[0].Name, "eMode");
    // The initial value is an enumeration value of the library and is written with the library's
    // namespace in front.
    EXPECT_EQ((*io.Globals[2].Type->Variables)[0].Type->InitialValue, "RIO_1_0a.E_Mode.Fast");
    // A slot global may have no list of variables at all, so that has to be checked before it is
    // read.
    EXPECT_FALSE(io.Globals[0].Type->Variables);
    // The input assignments of the coupler's block, HTML-escaped by the template engine.
    EXPECT_EQ(io.Code,
              "TCP NorvikIO: RIO1.xEnable := TRUE; RIO1.sIpAddress := &#39;10.0.0.5&#39;; "
              "RIO1.aIOSlots := RIO1IOSlots;");

    const STCode& meters = Program("NorvikMeters");
    // The block instance is a local of the program, while the meter's own variables become globals
    // with the device name as prefix. `rEnergy` has no type, which leaves nothing after its colon.
    EXPECT_EQ(Names(meters.Declaration), (std::vector<std::string>{"/fb_Meter1:RIO_1_0a.FB_Meter"}));
    EXPECT_EQ(Names(meters.Globals), (std::vector<std::string>{"Meter1/rPower:REAL", "Meter1/rEnergy:"}));
    EXPECT_EQ(meters.Globals[0].Comment, "power");
}

TEST_F(ProgramBuilder, TwoSerialDevicesTalkThroughTheGatewayOfTheFirstDevicesProgram) {
    struct Case {
        std::string name;
        std::string devices;
        bool gateway_in_target;
        std::string master_one, master_two;
    };
    // However many programs there are, the serial devices share one gateway. It is made in the
    // list of the first device's program, or taken from the target if that already holds one, as
    // `Lines.gw` in the third case.
    const Case cases[] = {
        {"same program", fx::Serial("S1", 1, "Bus") + fx::Serial("S2", 2, "Bus"), false,
         "ADR(Bus.Gateway.Client)", "ADR(Bus.Gateway.Client)"},
        // The reference names the list that holds the gateway, whichever program the device is in.
        {"two programs", fx::Serial("S1", 1, "BusA") + fx::Serial("S2", 2, "BusB"), false,
         "ADR(BusA.Gateway.Client)", "ADR(BusA.Gateway.Client)"},
        {"gateway in the PLC", fx::Serial("S1", 1, "Bus") + fx::Serial("S2", 2, "Bus"), true,
         "ADR(Lines.gw.Client)", "ADR(Lines.gw.Client)"},
    };
    for (const Case& c : cases) {
        // Each case needs its own target. Generating merges into it, so a gateway made in one case
        // would be found in the next.
        plcopen::PLCOpenXML target = fx::TargetDocument(plcopen::GenerateTypeFiles, {"A1"}, progress_);
        // The gateway is recognised although neither its name nor its library prefix is the one
        // the generator uses for its own.
        if (c.gateway_in_target) {
            target.AddAddData()
                .AddGlobalVars("x", "implementation")
                .AddGlobalVar("Lines")
                .AddVariable("gw", "Lib.ST_RQL04", "");
        }
        auto run = Run(c.devices, &target);
        ASSERT_TRUE(run) << c.name << ": " << run.error().text;
        // The two devices can be in different programs, so code and variables of all programs are
        // gathered before they are searched.
        std::string code;
        std::vector<std::string> locals, globals;
        for (const STCode& program : builder_->Programs()) {
            code += program.Code + "\n";
            for (const std::string& name : Names(program.Declaration)) locals.push_back(name);
            for (const std::string& name : Names(program.Globals)) globals.push_back(name);
        }
        EXPECT_NE(code.find("S1.Master := " + c.master_one + ";"), std::string::npos) << c.name << "\n"
                                                                                      << code;
        EXPECT_NE(code.find("S2.Master := " + c.master_two + ";"), std::string::npos) << c.name << "\n"
                                                                                      << code;
        EXPECT_NE(code.find("S2.usiSlaveId := 2;"), std::string::npos) << c.name;
        const bool made = !c.gateway_in_target;
        // Counting, rather than searching, shows that the second serial device does not bring a
        // second gateway, and that none is made when the target has one.
        EXPECT_EQ(std::count(locals.begin(), locals.end(), "/fb_Gateway:RIO_1_0a.FB_RQL04"), made ? 1 : 0)
            << c.name;
        // The global list has the program name as given in the YAML, so it is "BusA" here and not
        // "NorvikBusA".
        const std::string owner = c.name == "two programs" ? "BusA" : "Bus";
        EXPECT_EQ(std::count(globals.begin(), globals.end(), owner + "/Gateway:RIO_1_0a.RQL04"), made ? 1 : 0)
            << c.name;
    }
    // The gateway's settings, in order.
    const std::vector<Variable> init = GetDeclarationInit(ModbusRTU{19200, 8, 1, 2, ""});
    std::vector<std::string> members;
    for (const Variable& member : init) members.push_back(member.Name + "=" + *member.Type->InitialValue);
    EXPECT_EQ(members, (std::vector<std::string>{"Baudrate=19200", "Databit=8", "Stopbit=1", "Parity=2"}));
}

TEST_F(ProgramBuilder, FailuresNameTheirCause) {
    struct Case {
        std::string devices;
        std::string error;
    };
    // A device that is complete so far. Each case adds a key to it, which has to keep the
    // indentation of four spaces to belong to device X.
    const std::string head =
        std::string("  - name: X\n") + fx::kDeviceHead + "    ipAddress: 1.2.3.4\n    program: P\n";
    // The second case writes out a head of its own because it has to leave out `libraryVersion`.
    // The third shows that a function named in a slot is looked up like the one of the device.
    const Case cases[] = {
        {head + "    functionName: Nope\n", "Nope not found in IOMapping file"},
        {"  - name: X\n    protocol: modbus\n    libraryName: RIO\n    libraryVendor: M\n    ipAddress: "
         "1.2.3.4\n"
         "    functionName: Meter\n    program: P\n",
         "parameter 'libraryVersion' missing in IOMapping file"},
        {head + "    ioSlots: [{ioSlot: 0, functionName: Gone}]\n", "Gone not found in IOMapping file"},
    };
    for (const Case& c : cases) {
        auto run = Run(c.devices);
        ASSERT_FALSE(run) << c.error;
        EXPECT_EQ(run.error().text, c.error);
        // A failed run leaves no half-finished programs behind.
        EXPECT_TRUE(builder_->Programs().empty());
    }

    // The steps are done by hand because Run writes its document for A1. This one belongs to A2,
    // so the settings for A1 find no document and reading fails before any device is looked at.
    builder_.emplace(Settings(), progress_);
    folder_.Write("proj/io.yaml", fx::Document(head, "A2"));
    auto read = builder_->ReadConfig();
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().text, "no io mapping file found for 'A1'");
}

TEST(AddDeclarations, ArraysBecomeTheirElementTypeAndLibraryTypesGetTheNamespace) {
    struct Case {
        std::string base_type;
        std::string name_space;
        std::string expected;  // base type, or the error
        int64_t size = -1;     // -1: no array part
    };
    // The size is upper minus lower plus one: 1..4 gives 4 and 0..7 gives 8. The namespace
    // placeholder is replaced even with a blank after its dot, and BOOL stays as it is. In the
    // rows near the limit, -1..9000000000000000000 gives 9000000000000000002, which still fits
    // into 64 bits, whereas a span of twice that is refused. Bounds in falling order give a
    // negative size.
    const Case cases[] = {
        {"ARRAY[1..4] OF ST_Y", "RIO_1", "RIO_1.ST_Y", 4},
        {"ARRAY [0..7] OF $LibraryNamespace. ST_X", "RIO_1", "RIO_1.ST_X", 8},
        {"$LibraryNamespace.ST_X", "RIO_1", "RIO_1.ST_X"},
        {"BOOL", "RIO_1", "BOOL"},
        {"BOOL", "", "BOOL"},
        {"ARRAY[5] OF INT", "RIO_1",
         "variable 'v': ARRAY type 'ARRAY[5] OF INT' needs a lower and an upper bound"},
        {"ARRAY OF INT", "RIO_1", "variable 'v': ARRAY type 'ARRAY OF INT' needs a lower and an upper bound"},
        {"ARRAY[1,000..2] OF INT", "RIO_1", "parsing '1,000.'"},
        // Bounds near the ends of the 64-bit range: a size that does not fit is refused.
        {"ARRAY[-9000000000000000000..9000000000000000000] OF INT", "RIO_1",
         "variable 'v': ARRAY type 'ARRAY[-9000000000000000000..9000000000000000000] OF INT' has bounds too "
         "far apart"},
        {"ARRAY[9000000000000000000..-9000000000000000000] OF INT", "RIO_1",
         "variable 'v': ARRAY type 'ARRAY[9000000000000000000..-9000000000000000000] OF INT' has bounds too "
         "far apart"},
        {"ARRAY[-1..9000000000000000000] OF INT", "RIO_1", "INT", 9000000000000000002},
        {"ARRAY[9000000000000000000..-1] OF INT", "RIO_1", "INT", -9000000000000000000},
    };
    for (const Case& c : cases) {
        STCode code;
        Vars variable;
        variable.Name = "v";
        variable.Type.emplace().BaseType = c.base_type;
        auto added = AddDeclarations(code, {variable}, c.name_space);
        if (!added) {
            // Only the start is compared, since the message of the number parser goes on after the
            // expected part.
            EXPECT_EQ(added.error().text.substr(0, c.expected.size()), c.expected) << c.base_type;
            // A refused variable must not leave a partial declaration in the program.
            EXPECT_TRUE(code.Declaration.empty());
            continue;
        }
        ASSERT_EQ(code.Declaration.size(), 1u) << c.base_type;
        const Vars& declared = code.Declaration[0];
        EXPECT_EQ(declared.GetBaseType(), c.expected) << c.base_type;
        // A type without an array part reads as -1 here, the default of the table.
        EXPECT_EQ(declared.Type->Array ? declared.Type->Array->Size : -1, c.size) << c.base_type;
    }
}

TEST(AddIOSlotDeclaration, ADeclaredEmptySlotArrayIsTakenOverButOneMadeForAnotherCouplerIsNot) {
    STCode code;
    // `program` refers to `code` and does not copy it, so the declaration added to `code` further
    // down is seen by the next call.
    ProgramUnderConstruction program{code, {}};
    const std::vector<IOSlots> single{{0, "CPL", "", std::nullopt}};
    // The slot numbers have a gap between 1 and 4, which tells the number of modules apart from
    // the highest slot.
    const std::vector<IOSlots> three{
        {0, "CPL", "", std::nullopt}, {1, "DI8", "", std::nullopt}, {4, "DO8", "", std::nullopt}};

    // A coupler of its own slot only: an empty array.
    ASSERT_TRUE(AddIOSlotDeclaration(program, "C1", &single, "RIO", nullptr));
    // An empty slot array as a library or template might declare it, with a type name that differs
    // in case from the usual one. C2 takes it over and puts its own name in front, so "Slots"
    // becomes "C2Slots". The array of C1 is empty as well but stays untouched.
    Vars declared;
    declared.Name = "Slots";
    declared.Type.emplace().BaseType = "RIO.intf_IOSLOT";
    declared.Type->Array.emplace();
    code.Declaration.push_back(declared);
    ASSERT_TRUE(AddIOSlotDeclaration(program, "C2", &three, "RIO", nullptr));
    // A device without a slot list succeeds and adds nothing, so the count below stays at two.
    ASSERT_TRUE(AddIOSlotDeclaration(program, "C3", nullptr, "RIO", nullptr));

    ASSERT_EQ(code.Declaration.size(), 2u);
    EXPECT_EQ(code.Declaration[0].Name, "C1IOSlots");
    EXPECT_EQ(code.Declaration[0].Type->Array->Size, 0);
    EXPECT_EQ(code.Declaration[1].Name, "C2Slots");
    // With no coupler declaration at hand the size is the number of modules, here 2. The element
    // for slot 4 is therefore the second one.
    EXPECT_EQ(code.Declaration[1].Type->Array->Size, 2);
    EXPECT_EQ(code.Declaration[1].Type->Array->InitialValues[1].Value, "C2.IOSlot04");
}

// The array takes the bounds and element type of the coupler's input; more modules than it holds fail.
TEST(AddIOSlotDeclaration, TheSlotArrayIsShapedLikeTheCouplersInput) {
    Declaration coupler;
    coupler.General.Name = "CPL";
    Vars input;
    input.Name = "aIOSlots";
    // Room for two modules, counted from 1. The placeholder has to be replaced by the namespace
    // given in the call.
    input.Type.emplace().BaseType = "ARRAY[1..2] OF $LibraryNamespace.intf_IOSlot";
    coupler.InputVars = {input};
    const std::vector<IOSlots> three{
        {0, "CPL", "", std::nullopt}, {1, "DI8", "", std::nullopt}, {2, "DO8", "", std::nullopt}};

    STCode code;
    ProgramUnderConstruction program{code, {}};
    // Three slots less the coupler's own make two modules, which just fill the array.
    ASSERT_TRUE(AddIOSlotDeclaration(program, "C1", &three, "RIO_1", &coupler));
    ASSERT_EQ(code.Declaration.size(), 1u);
    const Vars& slots = code.Declaration[0];
    EXPECT_EQ(slots.GetBaseType(), "RIO_1.intf_IOSlot");
    EXPECT_EQ(slots.Type->Array->Lower, 1);
    EXPECT_EQ(slots.Type->Array->Size, 2);
    EXPECT_EQ(slots.Type->Array->InitialValues.size(), 2u);

    std::vector<IOSlots> four = three;
    // The third module is one more than the input takes. The message counts modules without the
    // coupler, hence 3 and not 4.
    four.push_back({3, "DI8", "", std::nullopt});
    STCode other;
    ProgramUnderConstruction crowded{other, {}};
    auto refused = AddIOSlotDeclaration(crowded, "C2", &four, "RIO_1", &coupler);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text, "coupler 'C2' has 3 modules, but the input 'aIOSlots' of 'CPL' takes 2");
}

// Elementary types, strings of any length included, belong to no library.
TEST(AddDeclarations, ElementaryTypesGetNoNamespace) {
    STCode code;
    std::vector<Vars> variables;
    // `lreal` shows that case does not matter for the test and is kept in the output. The array is
    // judged by its element type INT. FB_X is not elementary and is the one entry that gets the
    // namespace.
    for (const char* type : {"REAL", "lreal", "STRING(80)", "WSTRING", "ARRAY[1..4] OF INT", "FB_X"}) {
        Vars variable;
        // The type text serves as the name too, so each expected entry shows the type before and
        // after.
        variable.Name = type;
        variable.Type.emplace().BaseType = type;
        variables.push_back(variable);
    }
    ASSERT_TRUE(AddDeclarations(code, variables, "RIO_1"));
    EXPECT_EQ(Names(code.Declaration),
              (std::vector<std::string>{"/REAL:REAL", "/lreal:lreal", "/STRING(80):STRING(80)",
                                        "/WSTRING:WSTRING", "/ARRAY[1..4] OF INT:INT", "/FB_X:RIO_1.FB_X"}));
    EXPECT_EQ(code.Declaration[4].Type->Array->Lower, 1);
}

TEST(GetVariableInputCall, TheFirstRuleThatAppliesGivesTheAssignment) {
    // Four devices cover the rules: one with both addresses, a port and slots, a serial one with a
    // gateway, the same without its gateway reference, and one with nothing set.
    IODevice full;
    full.Name = "D1";
    full.IPAddress = "10.0.0.9";
    full.SlaveAddress = 5;
    full.Port = 502;
    // An empty slot list is enough for the slot input to be assigned.
    full.IOSlots.emplace();
    IODevice serial;
    serial.Name = "S1";
    serial.SlaveAddress = 7;
    serial.ModbusRTU.emplace().RTUMasterCall = "Bus.Gateway.Client";
    // Copied after the serial device is complete, so the two differ in the gateway reference
    // alone.
    IODevice serial_without_master = serial;
    serial_without_master.ModbusRTU->RTUMasterCall.clear();
    const IODevice bare;

    struct Case {
        std::string name;
        // A value here beats what the device offers: `xEnable` becomes FALSE and not TRUE, and
        // `uiPort` gives 80 even for the device without a port.
        std::optional<std::string> initial;
        // This decides the form of the gateway reference. With CODESYS or no list it is wrapped in
        // ADR(), with LOGICALS it is written plainly.
        std::optional<std::vector<std::string>> platforms;
        const IODevice* device;
        // The first entry is the list a global input is read from, so "GVL" gives "GVL.Global". A
        // second entry is not used.
        std::vector<std::string> extra;
        // An empty text means that the input gets no assignment. That is not the same as "Master
        // := ", where a rule applied but had no value to give.
        std::string expected;
    };
    const Case cases[] = {
        {"xEnable", std::nullopt, std::nullopt, &full, {}, "xEnable := TRUE"},
        {"xEnable", "FALSE", std::nullopt, &full, {}, "xEnable := FALSE"},
        {"sIpAddress", std::nullopt, std::nullopt, &full, {}, "sIpAddress := '10.0.0.9'"},
        {"ip_address", std::nullopt, std::nullopt, &bare, {}, ""},
        {"xValid", std::nullopt, std::nullopt, &full, {}, "xValid := 5"},
        {"SlaveAddress", std::nullopt, std::nullopt, &serial, {}, "SlaveAddress := 7"},
        {"aIOSlots", std::nullopt, std::nullopt, &full, {}, "aIOSlots := D1IOSlots"},
        {"uiPort", std::nullopt, std::nullopt, &full, {}, "uiPort := 502"},
        {"uiPort", "80", std::nullopt, &bare, {}, "uiPort := 80"},
        {"Master", std::nullopt, std::nullopt, &serial, {}, "Master := ADR(Bus.Gateway.Client)"},
        {"MASTER",
         std::nullopt,
         std::vector<std::string>{"CODESYS"},
         &serial,
         {},
         "MASTER := ADR(Bus.Gateway.Client)"},
        {"Master",
         std::nullopt,
         std::vector<std::string>{"LOGICALS"},
         &serial,
         {},
         "Master := Bus.Gateway.Client"},
        {"Master", std::nullopt, std::nullopt, &serial_without_master, {}, "Master := "},
        {"Master", std::nullopt, std::nullopt, &bare, {}, ""},
        {"Global", std::nullopt, std::nullopt, &bare, {"GVL", "ignored"}, "Global := GVL.Global"},
        {"global", std::nullopt, std::nullopt, &bare, {}, "global := "},
        {"rValue", std::nullopt, std::nullopt, &full, {}, ""},
    };
    for (const Case& c : cases) {
        Vars variable;
        variable.Name = c.name;
        // The type is created only when there is an initial value, so the other cases also show
        // that a variable without any type is accepted.
        if (c.initial) variable.Type.emplace().InitialValue = c.initial;
        variable.Platforms = c.platforms;
        // The result has neither the instance name nor a semicolon. In a generated program these
        // stand around it, as in "RIO1.xEnable := TRUE;".
        EXPECT_EQ(GetVariableInputCall(variable, *c.device, c.extra), c.expected)
            << c.name << " / " << c.device->Name;
    }
}

TEST_F(ProgramBuilder, AnApostropheOfTheTemplateReachesTheFileAsAnApostrophe) {
    auto run = Run(fx::CouplerAndMeter());
    ASSERT_TRUE(run) << run.error().text;
    // The document exists even though Run was given no target to merge into.
    ASSERT_NE(builder_->GeneratedDocument(), nullptr);
    const auto path = folder_.Path() / "io.xml";
    ASSERT_TRUE(plcopen::WriteXMLFile(path, *builder_->GeneratedDocument()));
    auto text = ReadTextFile(path);
    ASSERT_TRUE(text);
    // The program code holds the apostrophe as `&#39;`, put there by the template engine. It has
    // to be turned back before the XML is written, and the writer then escapes it in its own way
    // as `&apos;`.
    EXPECT_NE(text->find("RIO1.sIpAddress := &apos;10.0.0.5&apos;;"), std::string::npos);
    // This form would appear if the template's escape reached the writer unchanged and its
    // ampersand were escaped again.
    EXPECT_EQ(text->find("&amp;#39;"), std::string::npos);
    EXPECT_EQ(text->find("&#39;"), std::string::npos);
}

}  // namespace
}  // namespace kodrun::iomap
