/*
 * Checks the way from YAML files on disk to devices, tasks and libraries. The reading tests write
 * small files into a temporary folder, run a reader or handler on it and compare what was kept and
 * what the progress recorder logged. The others build devices in memory and check the names,
 * versions, folders and lists derived from them. Message texts are compared word for word in most
 * places, so rewording one breaks a test here.
 */
#include <gtest/gtest.h>

#include "common/progress_recorder.hpp"
#include "common/utf8_path.hpp"
#include "iomap/extra_libraries.hpp"
#include "iomap/io_config.hpp"
#include "iomap/io_config_handler.hpp"
#include "iomap/io_config_yaml.hpp"
#include "temp_folder.hpp"

namespace kodrun::iomap {
namespace {

using catalogue::test_support::TempFolder;

// The head is a single flow-style line. `extra` is pasted in before the closing brace and so has
// to start with a comma, as in ", platform: [CODESYS]". Because the head takes one line, what is
// appended starts on the second one, which the expected message of the faulty device test counts
// on.
std::string Head(const std::string& plc, const std::string& name = "io", const std::string& extra = "") {
    return "general: {plcName: " + plc + ", name: " + name + ", type: IOMapping" + extra + "}\n";
}

// A block to append to a head. Written alone it makes a document without `general`.
const std::string kOneDevice = "ioMapping:\n  - {name: D, program: P, task: {name: T, interval: 10ms}}\n";

TEST(FindAllYAMLFile, ExactExtensionAtAnyDepthInByteOrder) {
    TempFolder folder;
    // Three near misses are among the files: an extension in capitals, `.yml`, and `.yaml`
    // followed by a further suffix. None of them may turn up in the result.
    for (const char* file : {"b.yaml", "a/z.yaml", "a/b/c.yaml", "B.yaml", "x.YAML", "y.yml", "z.yaml.bak"}) {
        folder.Write(file, "");
    }
    std::error_code link_error;
    // The link inside `a` leads back to the root, so a search that followed directory links would
    // meet the same files again and again. The overload with an error code does not throw, which
    // leaves it to the platform to decide whether a failure matters.
    std::filesystem::create_directory_symlink(folder.Path(), folder.Path() / "a" / "loop", link_error);
#ifndef _WIN32
    // The Windows standard library cannot make links (ENOSYS); there the search runs without the loop.
    ASSERT_FALSE(link_error) << link_error.message();
#endif
    auto found = FindAllYAMLFile(folder.Path());
    ASSERT_TRUE(found) << found.error().text;
    std::vector<std::string> relative;
    // Generic form puts forward slashes between the parts on each platform, so the expected lists
    // need no separators of their own.
    for (const auto& path : *found)
        relative.push_back(path.lexically_relative(folder.Path()).generic_string());
#ifdef _WIN32
    // Names that differ only in case are one file there: "B.yaml" was written into "b.yaml".
    EXPECT_EQ(relative, (std::vector<std::string>{"a/b/c.yaml", "a/z.yaml", "b.yaml"}));
#else
    // Byte order puts the capital B (0x42) before the small a (0x61). Within `a`, "b/c.yaml" comes
    // before "z.yaml", so a subfolder is sorted in among the files.
    EXPECT_EQ(relative, (std::vector<std::string>{"B.yaml", "a/b/c.yaml", "a/z.yaml", "b.yaml"}));
#endif

    auto missing = FindAllYAMLFile(folder.Path() / "nope");
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.error().text.find("nope"), std::string::npos);
}

TEST(ReadIOConfigs, LastFileWinsAndThePlatformFilterIsExact) {
    TempFolder folder;
    folder.Write("a.yaml", Head("A1", "first") + kOneDevice);
    folder.Write("sub/b.yaml", Head("A1", "second") + kOneDevice);
    folder.Write("z.yaml", Head("A1", "codesys only", ", platform: [CODESYS]") + kOneDevice);
    folder.Write("d.yaml", "general: {plcName: A1, name: other kind, type: Declaration}\n" + kOneDevice);
    folder.Write("e.yaml", kOneDevice);  // no general: skipped
    // The list is never closed, so this text does not parse as YAML.
    folder.Write("f.yaml", "general: {plcName: A2, name: io}\nioMapping: [not a device");
    ProgressRecorder progress;
    IOConfigHandler handler{folder.Path(), {}};

    struct Case {
        std::string platform;
        std::string winner;
    };
    // The handler is reused, so the second pass also shows that a new reading replaces the entry
    // of the first. With "codesys" the platform list of z.yaml does not match and sub/b.yaml is
    // the last file left; with "CODESYS" z.yaml comes last and wins. One device in the result
    // shows that documents replace each other and are not joined.
    for (const Case& c : {Case{"codesys", "second"}, Case{"CODESYS", "codesys only"}}) {
        ASSERT_TRUE(handler.ReadIOConfigs("A1", c.platform, progress)) << c.platform;
        ASSERT_TRUE(handler.IOMapping.contains("A1")) << c.platform;
        EXPECT_EQ(handler.IOMapping.at("A1").General->Name, c.winner);
        EXPECT_EQ(handler.IOMapping.at("A1").IOMapping.size(), 1u);
    }
    // The broken file is no error; it is noted.
    EXPECT_FALSE(progress.OfKind("warn").empty());
}

TEST(ReadIOConfigs, ADocumentNamedAfterTheApplicationWithoutDevicesStopsTheReading) {
    TempFolder folder;
    // This document bears the name of the application and has no `ioMapping`. The usable b.yaml
    // behind it does not rescue the reading.
    folder.Write("a.yaml", Head("A1", "A1"));
    folder.Write("b.yaml", Head("A1") + kOneDevice);
    ProgressRecorder progress;
    IOConfigHandler handler{folder.Path(), {}};
    auto read = handler.ReadIOConfigs("A1", "CODESYS", progress);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().text, "no field ioMapping in config 'a.yaml' found");
    // Another application reads past it.
    EXPECT_TRUE(handler.ReadIOConfigs("A2", "CODESYS", progress));

    IOConfigHandler missing{folder.Path() / "none", {}};
    EXPECT_FALSE(missing.ReadIOConfigs("A1", "CODESYS", progress));
}

TEST(ReadIOConfigs, AFaultyDeviceIsLeftOutAndTheDevicesBeforeItAreKept) {
    TempFolder folder;
    // The port of D2 is not a number. D3 has no fault of its own but stands behind D2, so it is
    // lost as well.
    const auto path = folder.Write("a.yaml", Head("A1") + "ioMapping:\n  - {name: D1, program: P}\n" +
                                                 "  - {name: D2, port: x}\n  - {name: D3}\n");
    // A faulty head leaves the document without one, so it is not entered.
    folder.Write("b.yaml", "general: {plcName: A1, type: IOMapping, platform: CODESYS}\n" + kOneDevice);
    ProgressRecorder progress;
    IOConfigHandler handler{folder.Path(), {}};
    ASSERT_TRUE(handler.ReadIOConfigs("A1", "CODESYS", progress));
    ASSERT_TRUE(handler.IOMapping.contains("A1"));
    const IOMapping& document = handler.IOMapping.at("A1");
    ASSERT_EQ(document.IOMapping.size(), 1u);
    // The document in b.yaml also holds one device, so the size alone could not tell the two
    // apart. The name D1 shows that b.yaml, which is read later, did not replace the entry.
    EXPECT_EQ(document.IOMapping[0].Name, "D1");
    // One warning comes from each file, in reading order, so the first belongs to a.yaml.
    ASSERT_EQ(progress.OfKind("warn").size(), 2u);
    EXPECT_EQ(progress.OfKind("warn")[0].text,
              "'line 4: cannot read 'x' as integer for key 'port'' in file '" + Utf8Of(path) + "'");
}

TEST(IOConfigFiles, AValueOfTheWrongKindNamesKeyLineAndFile) {
    struct Case {
        std::string text;
        std::string error;
    };
    // The message names the innermost key being read, not its parent: `general: [x]` is reported
    // for `plcName`, which is looked up inside it. The line is that of the faulty value, as with
    // `size: big`, which stands on the third line of its text.
    const Case declarations[] = {
        {"inputs: {name: x}", "line 1: cannot read key 'inputs' as a list"},
        {"general: [x]", "line 1: cannot read key 'plcName' from a value that is not a mapping"},
        {"general: {name: F, globalStruct: s}",
         "line 1: cannot read key 'structureName' from a value that is not a mapping"},
        {"locals:\n  - name: a\n    type: {array: {size: big}}",
         "line 3: cannot read 'big' as integer for key 'size'"},
        {"temps: [{name: a, platforms: [[x]]}]", "line 1: cannot read key 'platforms' as text"},
        {"outputs: [{type: {variables: [{attribute: [{platform: {a: b}}]}]}}]",
         "line 1: cannot read key 'platform' as a list"},
    };
    // The first text has a list at its root, so even the lookup of `name` fails. A single platform
    // has to be written as a list too.
    const Case libraries[] = {
        {"- name: L", "line 1: cannot read key 'name' from a value that is not a mapping"},
        {"name: L\nsystemLibrary: maybe", "line 2: cannot read 'maybe' as boolean for key 'systemLibrary'"},
        {"name: L\nplatform: CODESYS", "line 2: cannot read key 'platform' as a list"},
        {"name: L\nparameters: [{name: [P]}]", "line 2: cannot read key 'name' as text"},
    };
    TempFolder folder;
    // Takes the result of either reader. A failed ASSERT leaves just this lambda, so the loops
    // below go on with their next case.
    const auto expect = [](const auto& read, const std::filesystem::path& path, const Case& c) {
        ASSERT_FALSE(read) << c.text;
        EXPECT_EQ(read.error().kind, ErrorKind::InvalidInput) << c.text;
        EXPECT_EQ(read.error().text, "'" + c.error + "' in file '" + Utf8Of(path) + "'") << c.text;
    };
    for (const Case& c : declarations) {
        const auto path = folder.Write("declaration.yaml", c.text);
        expect(ReadDeclaration(path), path, c);
    }
    for (const Case& c : libraries) {
        const auto path = folder.Write("library.yaml", c.text);
        expect(ReadLibrary(path), path, c);
    }
}

// An empty optional stands for a key that the YAML does not have. The vendor has a default because
// most callers are concerned with name and version.
IODevice Device(std::optional<std::string> name, std::optional<std::string> version,
                std::optional<std::string> vendor = "Maker") {
    IODevice device;
    device.Name = "D1";
    device.LibraryName = std::move(name);
    device.LibraryVersion = std::move(version);
    device.LibraryVendor = std::move(vendor);
    return device;
}

TEST(IODevice, NamesAndVersionsKeepLettersWhereTheyMayAndDropThemWhereTheyMustNot) {
    struct Case {
        std::optional<std::string> library;
        std::optional<std::string> version;
        std::string name_space, underscored, numeric;
    };
    // Namespace and underscored version turn dots into underscores and keep the rest, hyphens
    // included. The numeric version keeps digits and dots alone, so in "V2.0-rc1" the final 1
    // moves up to the 0 and gives "2.01". A missing version leaves the namespace with a trailing
    // underscore, while a missing library name leaves it empty.
    const Case cases[] = {
        {"RIO", "1.2.3b", "RIO_1_2_3b", "1_2_3b", "1.2.3"},
        {"RIO", "V2.0-rc1", "RIO_V2_0-rc1", "V2_0-rc1", "2.01"},
        {"RIO", std::nullopt, "RIO_", "", ""},
        {std::nullopt, "1.0", "", "1_0", "1.0"},
    };
    for (const Case& c : cases) {
        const IODevice device = Device(c.library, c.version);
        EXPECT_EQ(device.GetNamespace(), c.name_space) << c.version.value_or("-");
        EXPECT_EQ(device.GetLibraryVersion(), c.underscored);
        EXPECT_EQ(device.GetLibraryVersionWitoutLetters(), c.numeric);
    }

    IODevice device = Device("RIO", "1.2.3b");
    EXPECT_EQ(device.GetProgramName().error().text, "missing program name of device: D1");
    device.Program = "IO";
    EXPECT_EQ(*device.GetProgramName(), "NorvikIO");
    // The message ends after the colon, although the device is called D1.
    EXPECT_EQ(device.Task.GetTaskName().error().text, "missing task name of device: ");

    struct Protocol {
        std::optional<std::string> protocol;
        bool ip, rtu;
        bool modbus, is_rtu;
    };
    // The protocol is compared without regard to case. Serial use needs the modbus protocol, RTU
    // settings and no IP address: the second entry has both address and settings and does not
    // count as RTU.
    for (const Protocol& p :
         {Protocol{"ModBus", false, true, true, true}, Protocol{"modbus", true, true, true, false},
          Protocol{"modbus", false, false, true, false}, Protocol{"profinet", false, true, false, false},
          Protocol{std::nullopt, false, true, false, false}}) {
        IODevice d;
        d.Protocol = p.protocol;
        if (p.ip) d.IPAddress = "10.0.0.1";
        if (p.rtu) d.ModbusRTU.emplace();
        EXPECT_EQ(d.ModbusProtocol(), p.modbus) << p.protocol.value_or("-");
        EXPECT_EQ(d.IsModbusRTU(), p.is_rtu) << p.protocol.value_or("-");
    }
}

TEST(GetGenDir, NamesWhatIsMissingAndChecksTheFolder) {
    TempFolder folder;
    // The folder name carries the version as written, with its letter and dots.
    folder.Write("RIO/gen_1.2.3b/x.yaml", "");
    const IODevice complete = Device("RIO", "1.2.3b");
    EXPECT_EQ(*GetGenDir(&complete, folder.Path()), folder.Path() / "RIO" / "gen_1.2.3b");
    // Without a device the given folder itself is the answer.
    EXPECT_EQ(*GetGenDir(nullptr, folder.Path()), folder.Path());

    struct Case {
        IODevice device;
        std::string error;
    };
    // Two missing parameters share one message, while a single one gets its own. The last two
    // devices are complete: one has no folder on disk, the other a library name that would lead
    // out of the root.
    const Case cases[] = {
        {Device(std::nullopt, std::nullopt),
         "device 'D1': parameters 'libraryName' and 'libraryVersion' missing in IOMapping file"},
        {Device(std::nullopt, "1.0"), "parameter 'libraryName' missing in IOMapping file"},
        {Device("RIO", std::nullopt), "parameter 'libraryVersion' missing in IOMapping file"},
        {Device("RIO", "1.0", std::nullopt), "parameter 'libraryVendor' missing in IOMapping file"},
        {Device("RIO", "9.9"), "gen folder '" + (folder.Path() / "RIO" / "gen_9.9").string() + "' not found"},
        {Device("..", "1.0"), "invalid path element '..': it must not be '.' or '..'"},
    };
    for (const Case& c : cases) {
        auto dir = GetGenDir(&c.device, folder.Path());
        ASSERT_FALSE(dir) << c.error;
        // Only the start is compared, so a message may go on after the expected text.
        EXPECT_EQ(dir.error().text.substr(0, c.error.size()), c.error);
    }
}

TEST(IOMapping, TasksOnePerNameWithTheFirstDevicesProgramAndPriority15WhenNoneIsGiven) {
    IOMapping document;
    auto add = [&](std::string program, std::string task, std::optional<int64_t> priority) {
        IODevice device = Device("RIO", "1.0");
        // The name has to be put together before `program` and `task` are moved from in the lines
        // below.
        device.Name = program + task;
        device.Program = std::move(program);
        device.Task.Name = std::move(task);
        device.Task.Interval = "10ms";
        device.Task.Priority = priority;
        document.IOMapping.push_back(device);
    };
    // Both "Fast" devices end up in one task. It takes P1 from the first device and, as that one
    // gives no priority, 15; the 3 of the second device is not used.
    add("P1", "Fast", std::nullopt);
    add("P2", "Fast", 3);
    add("P3", "Slow", 7);
    auto tasks = document.GetAllTasks();
    ASSERT_TRUE(tasks) << tasks.error().text;
    ASSERT_EQ(tasks->size(), 2u);
    EXPECT_EQ((*tasks)[0].Name, "NorvikFast");
    EXPECT_EQ((*tasks)[0].Program, "NorvikP1");
    EXPECT_EQ((*tasks)[0].Priority, 15);
    EXPECT_EQ((*tasks)[1].Name, "NorvikSlow");
    EXPECT_EQ((*tasks)[1].Priority, 7);

    // An empty task name counts as missing, and it fails the whole call although the three devices
    // before it are valid.
    add("P4", "", std::nullopt);
    EXPECT_EQ(document.GetAllTasks().error().text, "missing task name of device: ");
}

TEST(IOMapping, LibrariesOnePerNamespaceWithNumericVersionAndThePlatformsFolder) {
    IOMapping document;
    // Five devices give two libraries: the repeated one is merged, and those without a vendor or
    // library name are passed over without an error.
    document.IOMapping = {Device("RIO", "1.2.3b"), Device("RIO", "1.2.3b"), Device("RIO", "2.0"),
                          Device("RIO", "3.0", std::nullopt), Device(std::nullopt, "1.0")};
    auto libraries = document.GetAllLibraries("CODESYS");
    ASSERT_TRUE(libraries) << libraries.error().text;
    ASSERT_EQ(libraries->size(), 2u);
    const LibraryInfos& first = (*libraries)[0];
    EXPECT_EQ(first.Name, "RIO");
    // The version loses its letter here, while namespace and path below keep it. The path also has
    // the platform in small letters.
    EXPECT_EQ(first.Version, "1.2.3");
    EXPECT_EQ(first.Vendor, "Maker");
    EXPECT_EQ(first.Namespace, "RIO_1_2_3b");
    EXPECT_EQ(first.LibraryPath, "RIO/codesys/lib_1.2.3b");
    EXPECT_EQ((*libraries)[1].Namespace, "RIO_2_0");

    // The path reaches the target's file copies: a version that climbs out is refused.
    document.IOMapping = {Device("RIO", "/../../etc")};
    EXPECT_FALSE(document.GetAllLibraries("CODESYS"));
}

TEST(Libraries, DeviceLibrariesAreSystemLibrariesUnderTheirNameAndAreNotReplaced) {
    Libraries set;
    // The set is keyed by library name, not by namespace, so RIO 2.0 finds the key taken and is
    // dropped. The device without a vendor adds nothing.
    set.AddNewLibrary(Device("RIO", "1.2.3b"));
    set.AddNewLibrary(Device("RIO", "2.0"));
    set.AddNewLibrary(Device("Other", "1.0", std::nullopt));
    ASSERT_EQ(set.Items.size(), 1u);
    const Library& library = set.Items.at("RIO");
    EXPECT_EQ(library.Name, "RIO, 1.2.3 (Maker)");
    EXPECT_EQ(library.GetNamespace(), "RIO_1_2_3b");
    EXPECT_TRUE(library.GetSystemLibrary() && library.GetLinkAllContent());
    EXPECT_FALSE(library.GetHideWhenReferencedAsDependency() || library.GetPublishSymbolsInContainer());

    Library extra;
    // With no platform list the library fits. Once a list is set, the platform has to match
    // including its case.
    EXPECT_TRUE(extra.CheckPlatform("CODESYS"));
    extra.Platform = {"CODESYS"};
    EXPECT_TRUE(extra.CheckPlatform("CODESYS"));
    EXPECT_FALSE(extra.CheckPlatform("codesys"));
    EXPECT_EQ(extra.GetDefaultResolution(), "");
}

TEST(ReadExtraLibraries, LibrariesOfThePlatformUnderTheirNameAndFaultsOnlyLogged) {
    TempFolder folder;
    folder.Write("libs/a.yaml", "name: Util\nnamespace: U\nparameters: [{name: P, value: '1'}]\n");
    folder.Write("libs/b.yaml", "name: Other\nplatform: [LOGICALS]\n");
    folder.Write("libs/c/d.yaml", "name: Codesys\nplatform: [CODESYS]\nsystemLibrary: true\n");
    ProgressRecorder progress;
    Libraries libraries = ReadExtraLibraries(folder.Path() / "libs", "CODESYS", progress);
    ASSERT_EQ(libraries.Items.size(), 2u);
    EXPECT_EQ(libraries.Items.at("Util").GetNamespace(), "U");
    EXPECT_EQ(libraries.Items.at("Util").Parameters->at(0).Value, "1");
    EXPECT_TRUE(libraries.Items.at("Codesys").GetSystemLibrary());
    // Leaving out b.yaml because of its platform is not logged.
    EXPECT_TRUE(progress.Entries().empty());

    // A file without name ends the walk with what was read before it.
    folder.Write("libs/b.yaml", "namespace: X\n");
    libraries = ReadExtraLibraries(folder.Path() / "libs", "CODESYS", progress);
    // Util from a.yaml is all that remains, since c/d.yaml sorts behind b.yaml and is not reached.
    EXPECT_EQ(libraries.Items.size(), 1u);
    ASSERT_EQ(progress.OfKind("warn").size(), 1u);
    EXPECT_EQ(progress.OfKind("warn")[0].text,
              "no library name defined in: " + Utf8Of(folder.Path() / "libs" / "b.yaml"));

    EXPECT_TRUE(ReadExtraLibraries(folder.Path() / "none", "CODESYS", progress).Items.empty());
    // A missing folder is logged as information, not as a warning. Only the start of that text is
    // compared.
    EXPECT_TRUE(progress.OfKind("info").back().text.starts_with(
        "library dir '" + (folder.Path() / "none").string() + "' not found: '"));
}

TEST(Task, IntervalsConvertLikeTheDefinitionsTasks) {
    struct Case {
        std::string interval;
        bool greater_zero;
        std::string seconds, literal, unit, error;
    };
    // Seconds come as decimal text and the literal is in milliseconds, so "1s" gives "t#1000ms".
    // "100" has no unit: it counts as greater than zero and yet cannot be converted, so a true
    // from CycleTimeGreaterZero does not promise a task time.
    const Case cases[] = {
        {"500ms", true, "0.5", "t#500ms", "ms", ""},   {"1s", true, "1", "t#1000ms", "ms", ""},
        {"0ms", false, "0", "t#0ms", "ms", ""},        {"ms", false, "", "", "", "no numbers found"},
        {"100", true, "", "", "", "no letters found"},
    };
    for (const Case& c : cases) {
        Task task;
        task.Interval = c.interval;
        EXPECT_EQ(task.CycleTimeGreaterZero(), c.greater_zero) << c.interval;
        auto time = task.GetCodesysTasktime();
        // An empty expected error marks a case that must succeed. The failing ones stop here
        // because their result holds no time to compare.
        if (!c.error.empty()) {
            ASSERT_FALSE(time) << c.interval;
            EXPECT_EQ(time.error().text, c.error);
            continue;
        }
        ASSERT_TRUE(time) << c.interval << ": " << time.error().text;
        EXPECT_EQ(time->Seconds, c.seconds) << c.interval;
        EXPECT_EQ(time->TimeLiteral, c.literal) << c.interval;
        EXPECT_EQ(time->Unit, c.unit) << c.interval;
    }
}

}  // namespace
}  // namespace kodrun::iomap
