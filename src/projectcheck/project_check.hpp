#pragma once
// The check of a generated project, run on the finished document of the whole PLC before anything is
// written: what CODESYS or a PLC engineer would refuse, found while the generator can still say so.
#include <map>
#include <string>
#include <vector>

#include "common/progress.hpp"
#include "plcopen/plcopen_xml.hpp"
#include "projectcheck/finding.hpp"

namespace kodrun::projectcheck {

inline constexpr const char* kCheckStep = "ProjectCheck";

// What the check knows of a function-block type the document only names (a library's block): its
// in/out variables, which every call must bind, and the elementary type of each input and output a
// structure value may set. Names in any letter case.
struct BlockType {
    std::vector<std::string> InOuts;
    std::map<std::string, std::string> MemberTypes;
};

// Keyed by the type name without its library namespace ("FB_Pump"), in any letter case.
using BlockTypes = std::map<std::string, BlockType>;

// Every finding of every rule, rule by rule, each rule in document order. A document without tasks
// (one of plain files) cannot tell which programs run, so the task rules skip it.
Findings CheckProject(const plcopen::PLCOpenXML& document, const BlockTypes& blocks = {});

// Each finding as a warning row of the check's step.
void ReportFindings(const Findings& findings, Progress& progress);

}  // namespace kodrun::projectcheck
