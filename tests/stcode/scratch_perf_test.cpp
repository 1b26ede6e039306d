/*
 * Times one generation over 10000 objects for four templates of growing work and prints the
 * milliseconds; it fails only when a generation fails, not when it is slow.
 */
#include <gtest/gtest.h>
#include <chrono>
#include "builder_fixture.hpp"
#include "declaration_fixture.hpp"
namespace kodrun::stcode {
TEST(ScratchPerf, TenThousand) {
    // The empty template gives the base cost, so the differences to the later ones show what
    // looping, a method call and a nested loop add.
    for (std::string tmpl : {std::string(""), std::string("{{range .ObjectData.Objects}}x{{end}}"), std::string("{{range .ObjectData.Objects}}{{.GetPrefix}}{{end}}"), std::string("{{range .ObjectData.Objects}}{{range .Parameters.GetInputPars}}{{.Name}}{{end}}{{end}}")}) {
    test::BuilderFixture f;
    f.Declare("1.0.0", "Boiler", test::kBoilerDeclaration);
    std::vector<Object> objects;
    for (int i = 0; i < 10000; ++i) {
        Object o = test::MakeObject("Boiler", "Area:Sub:B" + std::to_string(i));
        Parameter p; p.Name = "Area.B.x"; p.ParData = "Input"; p.BaseType = "int"; p.ValueBaseType = "real"; p.Value = "A.B";
        o.AddParameters(ParameterKind::PAR_IN, p);
        objects.push_back(o);
    }
    auto path = f.Template("p.tmpl", tmpl);
    Builder b(f.Root(), f.progress);
    // The measured span also includes copying the 10000 objects into Program.
    auto t0 = std::chrono::steady_clock::now();
    auto code = b.Generate(f.Program(objects, path), "PROGRAM");
    auto t1 = std::chrono::steady_clock::now();
    ASSERT_TRUE(code) << code.error().text;
    std::cout << "ms " << std::chrono::duration<double, std::milli>(t1 - t0).count() << " " << tmpl << "\n";
    }
}
}
