// Parameter links turned into typed Structured Text: the conversion rules and the input/output lists.
#include <gtest/gtest.h>

#include "stcode/parameter_lists.hpp"

namespace kodrun::stcode {
namespace {

// Fills five fields and leaves OnInstance and IsInstance at their defaults; a test that needs them
// sets them afterwards. base_type is the type of the parameter itself, value_base_type that of the
// value it is linked to.
Parameter Link(std::string par_data, std::string base_type, std::string value_base_type, std::string value,
               std::string name = "Area.Boiler.Item") {
    Parameter p;
    p.Name = std::move(name);
    p.ParData = std::move(par_data);
    p.BaseType = std::move(base_type);
    p.ValueBaseType = std::move(value_base_type);
    p.Value = std::move(value);
    return p;
}

// For an input the value is converted to base_type, for an output the name is converted to
// value_base_type. The pair int and real therefore gives TO_INT around the value in one direction
// and TO_REAL around the name in the other.
struct Conversion {
    std::string base_type;
    std::string value_base_type;
    std::string value;
    std::string converted;  // the value of an input, the name of an output
};

TEST(Conversion, InputRows) {
    const Conversion cases[] = {
        // Enumerations stay, in any letter case.
        {"e_mode", "int", "Area.Pump.Mode", "Area.Pump.Mode"},
        {"E_Mode", "int", "Area.Pump.Mode", "Area.Pump.Mode"},
        // The widenings.
        {"dint", "byte", "Area.Pump.B", "TO_DINT(TO_SINT(Area.Pump.B))"},
        {"dint", "word", "Area.Pump.W", "TO_DINT(TO_INT(Area.Pump.W))"},
        {"real", "byte", "Area.Pump.B", "TO_REAL(TO_SINT(Area.Pump.B))"},
        {"real", "word", "Area.Pump.Count", "TO_REAL(TO_INT(Area.Pump.Count))"},
        {"real", "dword", "%ID4", "TO_REAL(TO_DINT(%ID4))"},
        // Strings: quoted texts stay, anything else is converted.
        {"string", "int", "'on'", "'on'"},
        {"string(80)", "int", "Area.Pump.Count", "TO_STRING(Area.Pump.Count)"},
        // Constants every integer type reads as they stand.
        {"int", "real", "5", "5"},
        {"sint", "", "-3", "-3"},
        {"uint", "", "7", "7"},
        {"dint", "", "7", "7"},
        {"lint", "", "7", "7"},
        {"udint", "", "7", "7"},
        {"ulint", "", "7", "7"},
        {"usint", "", "7", "7"},
        {"real", "int", "5.0", "5.0"},
        {"real", "int", "5", "TO_REAL(5)"},
        {"word", "int", "5", "TO_WORD(5)"},
        // Everything else.
        {"int", "real", "Area.Pump.Out", "TO_INT(Area.Pump.Out)"},
        {"bool", "word", "%IW3", "TO_BOOL(%IW3)"},
        // Shorter than an enumeration prefix.
        {"e", "int", "x", "TO_E(x)"},
        // An item without type: "TO_(...)" is no function, the value is taken as it is.
        {"", "bool", "%IX0.1", "%IX0.1"},
    };
    for (const Conversion& c : cases) {
        Parameter p = Link("Input", c.base_type, c.value_base_type, c.value);
        InputConversion(p);
        EXPECT_EQ(p.Value, c.converted) << c.base_type << " <- " << c.value_base_type << " " << c.value;
        EXPECT_EQ(p.Name, "Area.Boiler.Item");
    }
}

TEST(Conversion, OutputRows) {
    // value stands for the link target's value; only a quoted text changes anything there.
    const Conversion cases[] = {
        {"byte", "dint", "Area.Pump.In", "TO_DINT(TO_SINT(Area.Boiler.Out))"},
        {"word", "dint", "Area.Pump.In", "TO_DINT(TO_INT(Area.Boiler.Out))"},
        {"byte", "real", "Area.Pump.In", "TO_REAL(TO_SINT(Area.Boiler.Out))"},
        {"word", "real", "Area.Pump.In", "TO_REAL(TO_INT(Area.Boiler.Out))"},
        {"dword", "real", "Area.Pump.In", "TO_REAL(TO_DINT(Area.Boiler.Out))"},
        {"string", "int", "'text'", "Area.Boiler.Out"},
        {"string", "int", "Area.Pump.In", "TO_STRING(Area.Boiler.Out)"},
        {"e_mode", "int", "Area.Pump.In", "Area.Boiler.Out"},
        {"E_MODE", "int", "Area.Pump.In", "Area.Boiler.Out"},
        {"int", "real", "Area.Pump.In", "TO_REAL(Area.Boiler.Out)"},
        {"bool", "word", "%QW2", "TO_WORD(Area.Boiler.Out)"},
        {"int", "", "Area.Pump.In", "Area.Boiler.Out"},
    };
    for (const Conversion& c : cases) {
        Parameter p = Link("Output", c.base_type, c.value_base_type, c.value, "Area.Boiler.Out");
        OutputConversion(p);
        EXPECT_EQ(p.Name, c.converted) << c.base_type << " -> " << c.value_base_type;
        EXPECT_EQ(p.Value, c.value);
    }
}

TEST(Conversion, TypeConversionNamesInstancesFirst) {
    // The last dot of the name stays and the one before it becomes an underscore behind "fb_".
    // OnInstance changes the name and the differing types change the value, and one call does
    // both.
    Parameter on = Link("Input", "int", "real", "Area.Pump.Out", "Area.Boiler.Cmd");
    on.OnInstance = true;
    TypeConversion(on);
    EXPECT_EQ(on.Name, "fb_Area_Boiler.Cmd");
    EXPECT_EQ(on.Value, "TO_INT(Area.Pump.Out)");

    // IsInstance rewrites the value where OnInstance rewrites the name. Both types are fb_pump, so
    // no conversion is added.
    Parameter instance = Link("Output", "fb_pump", "fb_pump", "Area.Pump.Sub", "Area.Boiler.Pump");
    instance.IsInstance = true;
    TypeConversion(instance);
    EXPECT_EQ(instance.Value, "fb_Area_Pump.Sub");
    EXPECT_EQ(instance.Name, "Area.Boiler.Pump");

    // Equal types, and kinds other than Input and Output, convert nothing.
    for (const std::string par_data : {"Input", "Output", "InOut", "Temp", ""}) {
        // The value 5 is chosen because a real input linked to an int would turn it into
        // TO_REAL(5). That it stays shows that equal types skip the conversion rules altogether.
        Parameter same = Link(par_data, "real", "real", "5");
        TypeConversion(same);
        EXPECT_EQ(same.Value, "5") << par_data;
        EXPECT_EQ(same.Name, "Area.Boiler.Item") << par_data;
    }
    Parameter inout = Link("InOut", "int", "real", "Area.Pump.Out");
    TypeConversion(inout);
    EXPECT_EQ(inout.Value, "Area.Pump.Out");
}

TEST(ParameterLists, InputsAndOutputsByKindAndParData) {
    // A link is listed by the kind it is stored under together with its ParData. Inputs come from
    // PAR_IN and then PAR_DATA, outputs from PAR_DATA and then PAR_OUT. The InOut link and the
    // Input link under PAR_OUT end up in neither list.
    Object o;
    o.AddParameters(ParameterKind::PAR_IN, Link("Input", "int", "real", "A.In1", "O.In1"));
    o.AddParameters(ParameterKind::PAR_IN, Link("InOut", "int", "real", "A.InOut", "O.InOut"));
    o.AddParameters(ParameterKind::PAR_DATA, Link("Output", "int", "real", "%QW1", "O.Data1"));
    o.AddParameters(ParameterKind::PAR_DATA, Link("Input", "int", "int", "A.In2", "O.Data2"));
    o.AddParameters(ParameterKind::PAR_OUT, Link("Output", "int", "int", "A.Out", "O.Out1"));
    o.AddParameters(ParameterKind::PAR_OUT, Link("Input", "int", "int", "A.Out", "O.Out2"));
    Parameters& parameters = *o.Parameters;

    const auto names = [](const std::vector<Parameter>& list) {
        std::vector<std::string> out;
        for (const Parameter& p : list) out.push_back(p.Name + "=" + p.Value);
        return out;
    };
    EXPECT_EQ(names(GetInputPars(parameters)),
              (std::vector<std::string>{"O.In1=TO_INT(A.In1)", "O.Data2=A.In2"}));
    EXPECT_EQ(names(GetOutputPars(parameters)),
              (std::vector<std::string>{"TO_REAL(O.Data1)=%QW1", "O.Out1=A.Out"}));
    // The stored parameters were converted; the one of neither list was not.
    EXPECT_EQ(parameters.PAR_IN->Items[0].Value, "TO_INT(A.In1)");
    EXPECT_EQ(parameters.PAR_IN->Items[1].Value, "A.InOut");
    // Taking the lists again gives the same texts: a stored parameter is converted once.
    EXPECT_EQ(names(GetInputPars(parameters)),
              (std::vector<std::string>{"O.In1=TO_INT(A.In1)", "O.Data2=A.In2"}));
    // Converting a second time would wrap the stored name again, to TO_REAL(TO_REAL(O.Data1)). A
    // caller may therefore take the lists more than once.
    EXPECT_EQ(names(GetOutputPars(parameters)),
              (std::vector<std::string>{"TO_REAL(O.Data1)=%QW1", "O.Out1=A.Out"}));
    EXPECT_EQ(parameters.PAR_IN->Items[0].Value, "TO_INT(A.In1)");

    // With no kind filled in, both lists must be empty rather than fail.
    Parameters none;
    EXPECT_TRUE(GetInputPars(none).empty());
    EXPECT_TRUE(GetOutputPars(none).empty());
    EXPECT_TRUE(ValidateParData(Link("Input", "", "", ""), ParameterKind::PAR_IN));
    EXPECT_FALSE(ValidateParData(Link("Input", "", "", ""), ParameterKind::PAR_OUT));
    EXPECT_TRUE(ValidateParData(Link("Output", "", "", ""), ParameterKind::PAR_OUT));
    // An Output is refused here for PAR_DATA, although GetOutputPars lists one stored under that
    // kind above. The result for a kind does not tell which list a link lands in.
    EXPECT_FALSE(ValidateParData(Link("Output", "", "", ""), ParameterKind::PAR_DATA));
}

TEST(ParameterLists, TemporariesByPrefixAndName) {
    Object o;
    o.AddParameters(ParameterKind::PAR_TEMP, Link("Temp", "int", "int", "first", "Area:Boiler:tValue"));
    // A second link for the same temporary: the lookup has to return the later one.
    o.AddParameters(ParameterKind::PAR_TEMP, Link("Temp", "int", "int", "second", "Area:Boiler:tValue"));
    const auto found = CheckIfTempIsParData(*o.Parameters, "Area:Boiler", "tValue");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->Value, "second");
    EXPECT_FALSE(CheckIfTempIsParData(*o.Parameters, "Area:Boiler", "tOther"));
    EXPECT_FALSE(CheckIfTempIsParData(Parameters{}, "Area:Boiler", "tValue"));
}

// The object model hands temporaries over under the PLC name of their item; the templates ask by the
// object's prefix and the temporary's name.
TEST(ParameterLists, TemporariesLinkedByTheObjectModelAreFoundByPrefixAndName) {
    struct Case {
        std::string stored;  // the PLC name the object model gives the holding item
        std::string prefix;
        std::string name;
    };
    // The first and last colon become dots and one between them an underscore: Area:Sub:Boiler
    // with tRun is stored as Area.Sub_Boiler.tRun. Where a single colon is all there is, it
    // becomes an underscore, as in Area_tRun.
    const Case cases[] = {
        {"Area.Boiler.tValue", "Area:Boiler", "tValue"},
        {"Area.Sub_Boiler.tRun", "Area:Sub:Boiler", "tRun"},
        {"Area_tRun", "Area", "tRun"},
    };
    for (const Case& c : cases) {
        Object o;
        o.AddParameters(ParameterKind::PAR_TEMP, Link("Temp", "int", "int", "%IW4", c.stored));
        const auto found = CheckIfTempIsParData(*o.Parameters, c.prefix, c.name);
        ASSERT_TRUE(found) << c.stored;
        EXPECT_EQ(found->Value, "%IW4") << c.stored;
        // The name must match as a whole: asking for tRun2 may not return tRun.
        EXPECT_FALSE(CheckIfTempIsParData(*o.Parameters, c.prefix, c.name + "2")) << c.stored;
    }
}

}  // namespace
}  // namespace kodrun::stcode
