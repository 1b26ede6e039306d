/*
 * Checks how two PLCopen documents are compared and how the result is summed up. Documents are
 * built by the assembler, copied, changed on one side and compared, and the change list must name
 * the kind, the element and the detail. A second group commits a document together with its change
 * index and checks that the index gives the same elements as the document, and that an index that
 * does not fit gives way to the document itself. The last test covers the masking of times, which
 * keeps a new generation time from counting as a change.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "assembler_fixture.hpp"
#include "common/file_io.hpp"
#include "common/staged_files.hpp"
#include "plcopen/change_summary.hpp"
#include "plcopen/vendor_data.hpp"
#include "plcopen/xml_generation.hpp"
#include "temp_folder.hpp"

namespace kodrun::plcopen {
namespace {

namespace fx = assembler_fixture;

// Supplies the assembled document and shortcuts to the parts of application "A1" that the cases
// change.
class ChangeSummary : public fx::FixedTime {
  protected:
    // The whole-PLC document of two applications, each with a program, tasks, a global list and a library.
    PLCOpenXML Build() {
        PLCOpenXMLCodesys builder(GenerateTypePLC, server_);
        fx::Assemble(builder, fx::MakePLC(), objects_);
        return **builder.GetXML();
    }
    // The copy goes through the XML text, so it shares nothing with its source and a change to one
    // document cannot reach another. Both sides of a comparison have then passed through the same
    // encoding and decoding.
    static PLCOpenXML Copy(const PLCOpenXML& document) {
        return PLCOpenXML::Decode(document.Encode()).value();
    }
    // The resource is dereferenced unchecked, so the document must contain "A1".
    static Resource& A1(PLCOpenXML& document) { return *document.FindResource("A1"); }
    static Pou& Prog1(PLCOpenXML& document) { return *A1(document).addData->Payloads<Pou>()[0]; }

    dms::DMSObjects objects_ = fx::MakeObjects({{"A1", "Boiler", "Boiler_1"}, {"A2", "Pump", "Pump_1"}});
};

// Each case starts from two fresh copies of one base and changes either side. Something added to
// the earlier document only is reported as removed, something added to the later one as added.
TEST_F(ChangeSummary, EachKindOfChangeIsNamedWithItsElement) {
    struct Case {
        std::string name;
        std::function<void(PLCOpenXML& earlier, PLCOpenXML& now)> change;
        std::string summary;
        std::string element;  // "<application>/<name>" of the first change
        std::string detail;   // "<item>: <from> -> <to>" of its first detail, when it has one
    };
    // A changed body is reported without its text: item "body" with empty From and To is put
    // together below as "body:  -> ", with two spaces after the colon.
    const Case cases[] = {
        {"program body",
         [](PLCOpenXML&, PLCOpenXML& now) { Prog1(now).AddBody(kXhtmlNamespace, "counter := 2;"); },
         "1 program changed", "A1/Prog1", "body:  -> "},
        {"program added",
         [](PLCOpenXML&, PLCOpenXML& now) {
             A1(now).AddAddData().AddPou("pou", "implementation", "Prog9", "program");
         },
         "1 program added", "A1/Prog9", ""},
        {"program removed",
         [](PLCOpenXML& earlier, PLCOpenXML&) {
             A1(earlier).AddAddData().AddPou("pou", "implementation", "Prog9", "program");
         },
         "1 program removed", "A1/Prog9", ""},
        {"only the time in a banner",
         [](PLCOpenXML& earlier, PLCOpenXML& now) {
             // The two bodies differ in nothing but the banner's date and time, which must be
             // masked before the comparison.
             Prog1(earlier).AddBody(kXhtmlNamespace, "(* generated: 12/07/2024 08:09:54 *)\nx := 1;");
             Prog1(now).AddBody(kXhtmlNamespace, "(* generated: 13/07/2024 09:10:11 *)\nx := 1;");
         },
         "nothing changed", "", ""},
        {"global list added",
         [](PLCOpenXML&, PLCOpenXML& now) { A1(now).AddGlobalVar("Extra").AddVariable("x", "INT", ""); },
         "1 global list added", "A1/Extra", ""},
        {"variable added",
         [](PLCOpenXML&, PLCOpenXML& now) { A1(now).globalVars[0].AddVariable("Extra", "INT", ""); },
         "1 variable added", "A1/Boiler.Extra", ""},
        {"variable removed",
         [](PLCOpenXML& earlier, PLCOpenXML&) { A1(earlier).globalVars[0].AddVariable("Extra", "INT", ""); },
         "1 variable removed", "A1/Boiler.Extra", ""},
        {"variable member value",
         [](PLCOpenXML& earlier, PLCOpenXML& now) {
             // Both documents get the valve, so it counts as changed and not as added. The detail
             // names the value by its path inside the struct: "Cfg" and "Setpoint" give
             // "Cfg.Setpoint".
             for (auto [document, value] : {std::pair{&earlier, "21.5"}, std::pair{&now, "22"}}) {
                 Variable& valve = A1(*document).globalVars[0].AddStruct("Valve", "FB_Valve", "");
                 valve.AddInitialStructValue().AddStructToStructValue("Cfg").AddStructValue("Setpoint",
                                                                                            value);
             }
         },
         "1 variable changed", "A1/Boiler.Valve", "Cfg.Setpoint: 21.5 -> 22"},
        {"task interval", [](PLCOpenXML&, PLCOpenXML& now) { A1(now).tasks[0].interval = "PT0.2S"; },
         "1 task changed", "A1/Main", "interval: PT0.1S -> PT0.2S"},
        {"task added", [](PLCOpenXML&, PLCOpenXML& now) { A1(now).AddTask("Extra", "", "PT1S", 5); },
         "1 task added", "A1/Extra", ""},
        {"library added",
         [](PLCOpenXML&, PLCOpenXML& now) {
             // The reported name is the library's full name with its version, not the namespace
             // given beside it.
             A1(now).addData->Payloads<Libraries>()[0]->AddLibrary("NorvikLib, 1.0.6 (X)", "NorvikLib_1_0_6",
                                                                   "", "", false, false, true, true);
         },
         "1 library added", "A1/NorvikLib, 1.0.6 (X)", ""},
        {"two kinds at once",
         [](PLCOpenXML&, PLCOpenXML& now) {
             // The task is changed first, yet the program leads both the summary and the list of
             // changes, so the order follows the kind of element and not the order of edits.
             A1(now).tasks[0].priority = 9;
             Prog1(now).AddBody(kXhtmlNamespace, "counter := 2;");
         },
         "1 program changed, 1 task changed", "A1/Prog1", "body:  -> "},
    };
    const PLCOpenXML base = Build();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PLCOpenXML earlier = Copy(base);
        PLCOpenXML now = Copy(base);
        c.change(earlier, now);
        stcode::ChangeList changes;
        changes.Add(CompareDocuments(&earlier, now));
        EXPECT_EQ(changes.Summary(), c.summary);
        // A case without an element expects no changes, so there is no first entry to read.
        if (c.element.empty()) continue;
        ASSERT_FALSE(changes.Changes().empty());
        const stcode::Change& first = changes.Changes()[0];
        EXPECT_EQ(first.Application + "/" + first.Name, c.element);
        if (c.detail.empty()) continue;
        ASSERT_FALSE(first.Details.empty());
        const stcode::ChangeDetail& detail = first.Details[0];
        EXPECT_EQ(detail.Item + ": " + detail.From + " -> " + detail.To, c.detail);
    }
}

TEST_F(ChangeSummary, ARegenerationWithNewIdsAndAnotherTimeChangesNothingAndAFirstOneAddsEverything) {
    const PLCOpenXML first = Build();
    // One day, one minute and one second are added, so both the date and the clock time in the
    // second document differ from the first.
    clock_.Set(TimePoint(std::chrono::seconds(1720771794 + 86400 + 61)));
    const PLCOpenXML second = Build();
    // Guards the next check: if both documents had the same text, an empty comparison would prove
    // nothing about ids and times.
    ASSERT_NE(first.Encode(), second.Encode());
    EXPECT_TRUE(CompareDocuments(&first, second).empty());

    stcode::ChangeList everything;
    // A null earlier document stands for a first generation, where every element of the new one
    // counts as added.
    everything.Add(CompareDocuments(nullptr, second));
    EXPECT_TRUE(everything.Summary().starts_with("2 programs added, ")) << everything.Summary();
    EXPECT_NE(everything.Summary().find("3 tasks added"), std::string::npos) << everything.Summary();
    // Nothing can be removed when there was no earlier document.
    EXPECT_EQ(everything.Summary().find("removed"), std::string::npos) << everything.Summary();
}

// The earlier document as the pipeline leaves it: the file and its change index, committed together.
class ChangeIndex : public ChangeSummary {
  protected:
    // Writes the document and its index under fixed names in the test's folder, so every commit in
    // a loop takes the place of the one before. EXPECT is used because gtest's ASSERT cannot stand
    // in a function that returns a value.
    std::filesystem::path Commit(const PLCOpenXML& document) {
        const std::filesystem::path path = folder_.Path() / "PLCOpenXMLImportPLC.xml";
        std::vector<BuiltDocument> built;
        built.push_back(BuiltDocument{path, document, ElementsOf(document)});
        StagedFiles files;
        EXPECT_TRUE(StageBuiltDocuments(built, files, true));
        EXPECT_TRUE(files.Commit());
        return path;
    }
    std::filesystem::path IndexPath() const { return folder_.Path() / kChangeIndexName; }

    catalogue::test_support::TempFolder folder_;
};

// For each case the earlier elements come once from the index and once from the document, and both
// ways must lead to the same changes.
TEST_F(ChangeIndex, TheIndexGivesTheChangesTheDocumentGivesWithoutReadingIt) {
    struct Case {
        std::string name;
        std::function<void(PLCOpenXML& earlier, PLCOpenXML& now)> change;
    };
    // Puts the same variable with a chosen comment into a document, so that two calls differ in
    // the comment alone.
    auto comment = [](PLCOpenXML& document, const char* text) {
        A1(document).globalVars[0].AddVariable("Noted", "INT", text);
    };
    const Case cases[] = {
        {"nothing", [](PLCOpenXML&, PLCOpenXML&) {}},
        {"program body",
         [](PLCOpenXML&, PLCOpenXML& now) { Prog1(now).AddBody(kXhtmlNamespace, "counter := 2;"); }},
        {"comment with tab, line break and backslash",
         [&](PLCOpenXML& earlier, PLCOpenXML& now) {
             // The text holds a backslash followed by the letter t as well as a real tab, then a
             // carriage return, a line feed and a closing backslash. The index separates its
             // fields by tabs and its records by line breaks, so all of these must survive writing
             // and reading without being mixed up.
             comment(earlier, "a\\tb\tc\r\nd\\");
             comment(now, "a\\tb\tc\nd");
         }},
        {"variable removed, task and library changed",
         [](PLCOpenXML& earlier, PLCOpenXML& now) {
             A1(earlier).globalVars[0].AddVariable("Extra", "INT", "");
             A1(now).tasks[0].interval = "PT0.2S";
             A1(now).addData->Payloads<Libraries>()[0]->libraries[0].Namespace = "Other";
         }},
        {"global list added", [](PLCOpenXML&, PLCOpenXML& now) { A1(now).AddGlobalVar("Extra"); }},
    };
    const PLCOpenXML base = Build();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PLCOpenXML earlier = Copy(base);
        PLCOpenXML now = Copy(base);
        c.change(earlier, now);
        const std::filesystem::path path = Commit(earlier);
        // Same size, no XML: only the index can give the earlier elements.
        const auto size = std::filesystem::file_size(path);
        std::ofstream(path, std::ios::binary) << std::string(size, ' ');

        const std::optional<DocumentElements> read = EarlierElements(path, server_);
        ASSERT_TRUE(read.has_value());
        EXPECT_TRUE(*read == ElementsOf(earlier));
        stcode::ChangeList from_index, from_documents;
        from_index.Add(CompareDocumentElements(*read, ElementsOf(now)));
        from_documents.Add(CompareDocuments(&earlier, now));
        // The JSON is compared instead of the summary, so a difference in a name or a detail also
        // shows, not just one in the counts.
        EXPECT_EQ(from_index.ToJson(), from_documents.ToJson());
    }
    // Reading through the index must not log a warning, even though the document itself is now
    // blank.
    EXPECT_TRUE(server_.OfKind("warning").empty());
}

// Every damaged index must be ignored without a warning and the elements read from the intact
// document instead.
TEST_F(ChangeIndex, AnIndexThatDoesNotDescribeTheDocumentInPlaceIsPassedOverForTheDocument) {
    struct Case {
        std::string name;
        std::function<std::string(const std::string& index)> damage;
    };
    // If the searched text is missing, find returns npos and replace throws. A changed index
    // format therefore fails the test instead of passing with an undamaged index.
    auto replace = [](std::string text, const std::string& from, const std::string& to) {
        return text.replace(text.find(from), from.size(), to);
    };
    // The first case stands for no file, the next three break the heading (version, document name,
    // size) and the last three append a malformed record. The size case puts a 1 before the
    // digits, so 5321 would read as 15321.
    const Case cases[] = {
        {"missing", [](const std::string&) { return std::string(); }},
        {"older version", [&](const std::string& index) { return replace(index, "index 1", "index 0"); }},
        {"another document",
         [&](const std::string& index) { return replace(index, "ImportPLC.xml", "ImportApp.xml"); }},
        {"another size", [&](const std::string& index) { return replace(index, ".xml\t", ".xml\t1"); }},
        {"cut line", [](const std::string& index) { return index + "variable\tA1\n"; }},
        {"unknown escape", [](const std::string& index) { return index + "task\tA1\tX\tkind\t\\q\n"; }},
        {"item without value", [](const std::string& index) { return index + "task\tA1\tX\tkind\n"; }},
    };
    PLCOpenXML earlier = Build();
    A1(earlier).globalVars[0].AddVariable("Extra", "INT", "");
    const std::filesystem::path path = Commit(earlier);
    // Read once before the loop, since each case deletes the index and writes its own damaged
    // form.
    const std::string index = ReadTextFile(IndexPath()).value();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string damaged = c.damage(index);
        std::filesystem::remove(IndexPath());
        // An empty result means that no index is written, which is the "missing" case.
        if (!damaged.empty()) std::ofstream(IndexPath(), std::ios::binary) << damaged;
        const std::optional<DocumentElements> read = EarlierElements(path, server_);
        ASSERT_TRUE(read.has_value());
        EXPECT_TRUE(*read == ElementsOf(earlier));
    }
    EXPECT_TRUE(server_.OfKind("warning").empty());

    // An index without its document: the document is new, so everything is added.
    std::filesystem::remove(path);
    // The intact index is put back because the loop has left a damaged one. The missing document
    // alone must then decide the outcome.
    std::ofstream(IndexPath(), std::ios::binary) << index;
    // The result must hold an empty set of elements; an empty optional would compare unequal to
    // it.
    EXPECT_TRUE(EarlierElements(path, server_) == DocumentElements{});
}

// A time is masked only with two-digit day and month, four-digit year and seconds, so a time
// without seconds, a year-first date and a one-digit day stay as they are.
TEST(MaskTimes, OnlyDayMonthYearTimesAreMasked) {
    EXPECT_EQ(MaskTimes("generated: 07/03/2024 14:05:09 *)"), "generated: <time> *)");
    EXPECT_EQ(MaskTimes("a 07/03/2024 14:05 b 2024-03-07"), "a 07/03/2024 14:05 b 2024-03-07");
    // The matches need no separator between them: the second date starts right after the first
    // time's last digit.
    EXPECT_EQ(MaskTimes("01/01/2000 00:00:0001/01/2000 00:00:00"), "<time><time>");
    // The match may start in the middle of a run of digits and slashes, so the leading "/1/" is
    // kept and only the full time after it is replaced.
    EXPECT_EQ(MaskTimes("/1/07/03/2024 14:05:09/"), "/1/<time>/");
    EXPECT_EQ(MaskTimes("7/03/2024 14:05:09"), "7/03/2024 14:05:09");
}

}  // namespace
}  // namespace kodrun::plcopen
