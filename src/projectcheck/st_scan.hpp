#pragma once
// A light reading of generated Structured Text: enough to see its statements, the calls and assignments
// among them and the direct addresses it uses, not a parser of the language.
#include <string>
#include <string_view>
#include <vector>

namespace kodrun::projectcheck {

struct Statement {
    enum class Kind { Assignment, Call };
    Kind kind = Kind::Assignment;
    // The assigned variable or the called instance, as written.
    std::string target;
    // The statement with its tokens separated by single blanks, without the ";".
    std::string text;
    // Outside every IF, CASE and loop: such a statement runs each time the body does.
    bool top_level = true;
    // For a call, the parameters it names (":=" and "=>"), as written.
    std::vector<std::string> bound;
};

// The assignments and calls that begin statements, in order. Comments and string literals are skipped;
// a function called inside an expression ("x := TO_INT(y);") is no statement.
std::vector<Statement> Statements(std::string_view code);

// The names called as statements ("Area.Pump1();", "fb_Area_TS(Data := x);"), in order.
std::vector<std::string> CalledInstances(std::string_view code);

struct AddressUse {
    std::string address;   // as written, "%QX0.1"
    bool written = false;  // the target of an assignment
};

// Every direct address of the code, in order.
std::vector<AddressUse> AddressUses(std::string_view code);

}  // namespace kodrun::projectcheck
