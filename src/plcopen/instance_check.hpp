#pragma once
// A check over a finished document: every instance a program calls must be declared, in the program
// itself or in a global list of its application, or the PLC refuses to compile the program. The
// templates cannot see the declarations the assembler writes, so the check runs on the document.
#include <string>
#include <string_view>
#include <vector>

#include "common/progress.hpp"
#include "plcopen/plcopen_xml.hpp"

namespace kodrun::plcopen {

inline constexpr const char* kInstanceCheckStep = "GeneratePLCOpenXML";

// The names called as statements of Structured Text ("Area.Pump1();", "fb_Area_TS(Data := x);"), in
// the order they appear. Comments and string literals are skipped; a function called inside an
// expression ("x := TO_INT(y);") is no statement and does not count.
std::vector<std::string> CalledInstances(std::string_view code);

struct UndeclaredInstance {
    std::string program;
    std::string instance;
};

// The calls of the document's programs that name neither a variable of the program, nor a variable of
// a global list of its application ("List.Variable" for a list's variable), nor a pou.
std::vector<UndeclaredInstance> FindUndeclaredInstances(PLCOpenXML& document);

// Reports each undeclared instance as a warning naming the program, the instance and the document.
void WarnOfUndeclaredInstances(PLCOpenXML& document, std::string_view document_name, Progress& progress);

}  // namespace kodrun::plcopen
