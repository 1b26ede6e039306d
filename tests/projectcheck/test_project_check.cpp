// The rules of the project check on a small document: one resource, two tasks, a few programs and a
// global list, each with the fault a rule is for beside what must pass.
#include <gtest/gtest.h>

#include "common/progress_recorder.hpp"
#include "plcopen/vendor_names.hpp"
#include "projectcheck/project_check.hpp"

namespace kodrun::projectcheck {
namespace {

// Builds a document in memory with one resource. A test adds tasks, programs and lists through the
// helpers, then reads the findings of one rule with Found. The test framework constructs a new
// fixture for each test, so nothing carries over between them.
class ProjectCheck : public ::testing::Test {
  protected:
    ProjectCheck()
        : resource_(document_.instances.configurations.AddConfiguration("PLC1").AddResource("A1")) {}

    // Links programs to the task by name only, so a test may name a program here before it adds it
    // with Program.
    void Task(const std::string& name, const std::vector<std::string>& programs) {
        plcopen::Task& task = resource_.AddTask(name, "", "PT0.1S", 1);
        for (const std::string& program : programs) task.AddPOU(program);
    }

    // Adds a program with the given body and returns its local variables, so a test that needs
    // declarations can go on to fill them in. Most tests ignore the result and leave the program
    // without any.
    plcopen::LocalVars& Program(const std::string& name, const std::string& code) {
        plcopen::Pou& pou = resource_.AddAddData().AddPou("pou", "implementation", name, "program");
        pou.AddBody(plcopen::kXhtmlNamespace, code);
        return pou.AddInterface().AddLocalVars();
    }

    plcopen::GlobalVars& List(const std::string& name) { return resource_.AddGlobalVar(name); }

    // Runs the whole check and keeps the texts of one rule, in the order CheckProject returned
    // them. A sample may therefore trip other rules without disturbing the test, and the
    // comparisons below pin the order of the findings too.
    std::vector<std::string> Found(const std::string& rule, const BlockTypes& blocks = {}) {
        std::vector<std::string> texts;
        for (const Finding& finding : CheckProject(document_, blocks)) {
            if (finding.Rule == rule) texts.push_back(FindingText(finding));
        }
        return texts;
    }

    plcopen::PLCOpenXML document_;
    // Refers into document_, so document_ must stay declared above it: members are initialised in
    // declaration order, and the constructor reaches through the document to create the resource.
    plcopen::Resource& resource_;
};

// Main is run by the task and Helper is reached through the call in Main's body, so both count as
// called. Forgotten has neither and is the single finding.
TEST_F(ProjectCheck, ProgramsThatNoTaskAndNoProgramCalls) {
    Task("MainTask", {"Main"});
    Program("Main", "Helper();");
    Program("Helper", "");
    Program("Forgotten", "");
    EXPECT_EQ(Found(rule::kProgramNotCalled),
              (std::vector<std::string>{"programNotCalled: program 'Forgotten': 'Forgotten': no task calls "
                                        "the program, so it never runs"}));
}

TEST_F(ProjectCheck, OverlappingAddressesAndAddressesWrittenFromTwoTasks) {
    Task("FastTask", {"Fast"});
    Task("NormalTask", {"Normal"});
    // %QW0 holds %QX0.0 and %QX1.7; %IW2 (bytes 2-3) holds none of byte 0's bits; %MW1 is bytes 2-3 of
    // the memory area and overlaps %MB3, not %MB1.
    Program("Fast", "%QW0 := TO_WORD(a);\nx := %IW2;\n%QX4.0 := TRUE;\nm := %MW1;");
    // The lower-case %qx1.7 must still meet %QW0, and the finding shows it in upper case. %QX4.0
    // stands in both programs as the very same address, which is a matter for the two-task rule
    // below and not an overlap.
    Program("Normal", "%QX0.0 := b;\n%qx1.7 := c;\ny := %IX0.0;\n%QX4.0 := FALSE;\nn := %MB3 + %MB1;");
    // The findings do not follow the code: %MW1 comes before %QW0 although Fast uses %QW0 first.
    EXPECT_EQ(Found(rule::kOverlappingAddress),
              (std::vector<std::string>{
                  "overlappingAddress: program 'Fast': '%MW1': overlaps '%MB3' of program 'Normal'",
                  "overlappingAddress: program 'Fast': '%QW0': overlaps '%QX0.0' of program 'Normal'",
                  "overlappingAddress: program 'Fast': '%QW0': overlaps '%QX1.7' of program 'Normal'",
              }));
    // Fast writes %QW0 and Normal writes bits inside it, but this rule reports only the address
    // that both write under the same name.
    EXPECT_EQ(Found(rule::kAddressWrittenByTasks),
              (std::vector<std::string>{"addressWrittenByTasks: program 'Fast': '%QX4.0': written from more "
                                        "than one task: 'FastTask', 'NormalTask'"}));
}

TEST_F(ProjectCheck, UndeclaredInstancesAndUnboundInOuts) {
    Task("MainTask", {"Main"});
    plcopen::GlobalVars& area = List("Area");
    area.AddVariable("Boiler1", "FB_Boiler", "Lib_1_0_0");
    // Area.Boiler1 is declared in the global list and called with its in/out bound. AREA.boiler1
    // must resolve to the same instance despite its case, so it is not undeclared, only unbound.
    // Area.Boiler9 shows that a known list does not vouch for its members, and fb_Missing, called
    // twice, must be reported once.
    plcopen::LocalVars& locals = Program("Main",
                                         "tonCounter(IN := TRUE);\n"
                                         "Area.Boiler1(stBus := bus);\n"
                                         "AREA.boiler1();\n"
                                         "fb_Meter(rPower := p);\n"
                                         "Area.Boiler9();\n"
                                         "fb_Missing();\nfb_Missing();\n");
    // TON has no entry in the block map below, so its call is checked for a declaration but has no
    // in/outs to miss.
    locals.AddVariable("tonCounter", "TON", "", std::nullopt);
    locals.AddVariable("fb_Meter", "Lib_1_0_0.FB_Meter", "", std::nullopt);
    // Each entry holds the in/out names first and the member types second. The keys test the
    // lookup: fb_boiler must serve the type FB_Boiler, and FB_Meter must serve the declared
    // Lib_1_0_0.FB_Meter, so letter case and the library prefix do not count.
    const BlockTypes blocks{{"fb_boiler", {{"stBus"}, {}}}, {"FB_Meter", {{"rPower", "rEnergy"}, {}}}};
    EXPECT_EQ(Found(rule::kUndeclaredInstance, blocks),
              (std::vector<std::string>{
                  "undeclaredInstance: program 'Main': 'Area.Boiler9': the program calls it, but it is "
                  "declared nowhere",
                  "undeclaredInstance: program 'Main': 'fb_Missing': the program calls it, but it is "
                  "declared nowhere",
              }));
    // The instance path is spelled as the call wrote it, while the block name follows the declared
    // type without its prefix and not the map key. fb_Meter binds rPower, so only rEnergy is left
    // over.
    EXPECT_EQ(
        Found(rule::kUnboundInOut, blocks),
        (std::vector<std::string>{"unboundInOut: program 'Main': 'AREA.boiler1.stBus': the call leaves the "
                                  "in/out 'stBus' of 'FB_Boiler' unbound",
                                  "unboundInOut: program 'Main': 'fb_Meter.rEnergy': the call leaves the "
                                  "in/out 'rEnergy' of 'FB_Meter' unbound"}));
}

TEST_F(ProjectCheck, TheSameAssignmentTwiceInTheStraightPartOfABody) {
    Task("MainTask", {"Main"});
    // Only the Pump1 line is a repeat. The Pump2 line has another target, the two y := 1 stand in
    // branches of an IF, and the two z lines assign different values. The second Pump1 line has
    // extra spaces, which must not hide the match.
    Program("Main",
            "A.Pump1.Cmd_Auto := A.TS.Release;\nA.Pump2.Cmd_Auto := A.TS.Release;\n"
            "IF x THEN y := 1; ELSE y := 1; END_IF;\n"
            "A.Pump1.Cmd_Auto  :=  A.TS.Release;\nz := 1;\nz := 2;\n");
    EXPECT_EQ(
        Found(rule::kDuplicateAssignment),
        (std::vector<std::string>{"duplicateAssignment: program 'Main': 'A.Pump1.Cmd_Auto': "
                                  "'A.Pump1.Cmd_Auto := A.TS.Release;' is written 2 times in the body"}));
}

TEST_F(ProjectCheck, InitialValuesThatAreNoLiteralOfTheirType) {
    Task("MainTask", {"Main"});
    plcopen::LocalVars& locals = Program("Main", "");
    // Refused because an exponent needs a decimal point: 1.0E6 would pass, 1e+06 does not.
    locals.AddVariable("Limit", "REAL", "", std::string("1e+06"));
    locals.AddVariable("Count", "UINT", "", std::string("7"));
    // Array values are judged one by one, so the middle value is reported as Curve[1] while 0 and
    // 70 pass.
    locals.AddArrayVariable("Curve", "INT", {"0", "<nil>", "70"}, 0, 2);
    plcopen::GlobalVars& heating = List("Heating");
    plcopen::Variable& flow = heating.AddStruct("TempFlow", "FB_AnalogInput", "Lib_1_0_0");
    plcopen::StructValue& members = flow.AddInitialStructValue();
    members.AddStructValue("Scale_Lo", "abc");
    members.AddStructValue("Scale_Hi", "100.0");
    members.AddStructValue("Mode", "-5");
    members.AddStructValue("Unknown", "whatever");
    // Gives the struct members their types, again matched without regard to case: scale_lo types
    // Scale_Lo. The member Unknown is not listed, so its value cannot be judged and yields no
    // finding.
    const BlockTypes blocks{
        {"FB_AnalogInput", {{}, {{"scale_lo", "REAL"}, {"Scale_Hi", "REAL"}, {"Mode", "UINT"}}}}};
    // Findings from the global list come first and name no program. Within Main, Curve precedes
    // Limit although Limit was declared first.
    EXPECT_EQ(Found(rule::kInvalidLiteral, blocks),
              (std::vector<std::string>{
                  "invalidLiteral: 'Heating.TempFlow.Scale_Lo': 'abc' is no valid REAL literal",
                  "invalidLiteral: 'Heating.TempFlow.Mode': '-5' is no valid UINT literal",
                  "invalidLiteral: program 'Main': 'Curve[1]': '<nil>' is no valid INT literal",
                  "invalidLiteral: program 'Main': 'Limit': '1e+06' is no valid REAL literal",
              }));
}

TEST_F(ProjectCheck, ACleanProjectHasNoFindingsAndEachFindingIsAWarningRow) {
    Task("MainTask", {"Main"});
    List("Area").AddVariable("Pump1", "FB_Pump", "Lib_1_0_0");
    // Nothing here may trip a rule: the instance is declared, and the two bits share a byte but
    // not a bit, so they do not overlap.
    Program("Main", "Area.Pump1();\n%QX0.0 := Area.Pump1.Out;\n%QX0.1 := TRUE;\n");
    EXPECT_TRUE(CheckProject(document_).empty());

    // One program without a caller is added to the project just shown to be free of findings, so
    // the single warning below can only come from it.
    Program("Spare", "");
    ProgressRecorder progress;
    ReportFindings(CheckProject(document_), progress);
    const auto warnings = progress.OfKind("warning");
    // Stops the test here on a wrong count, since the next lines index the first row.
    ASSERT_EQ(warnings.size(), 1u);
    // The step name is the row's text and the finding itself goes into the detail.
    EXPECT_EQ(warnings[0].text, kCheckStep);
    EXPECT_EQ(warnings[0].detail,
              "programNotCalled: program 'Spare': 'Spare': no task calls the program, so it never runs");
}

// A document of plain files has no tasks: which programs run it cannot say.
TEST(ProjectCheckOfFiles, NoTaskRulesWithoutTasks) {
    plcopen::PLCOpenXML document;
    // The two writes share bit 0 of byte 0 and no task calls Main, yet neither leads to a finding
    // here. The undeclared fb_X, which can be judged without tasks, is still reported.
    document.types.pous.AddPou("Main", "program")
        .AddBody(plcopen::kXhtmlNamespace, "%QW0 := 1;\n%QX0.0 := TRUE;\nfb_X();");
    std::vector<std::string> rules;
    for (const Finding& finding : CheckProject(document)) rules.push_back(finding.Rule);
    EXPECT_EQ(rules, (std::vector<std::string>{rule::kUndeclaredInstance}));
}

}  // namespace
}  // namespace kodrun::projectcheck
