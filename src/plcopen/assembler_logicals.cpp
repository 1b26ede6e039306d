// The settings in which LOGICALS documents differ from CODESYS ones.
#include "plcopen/assembler_logicals.hpp"

namespace kodrun::plcopen {

AssemblerDialect LogicalsDialect() {
    AssemblerDialect dialect;
    dialect.xmlns = kTc6Namespace201;
    dialect.relative_data_names = true;
    dialect.convert_task_time = false;
    dialect.skip_general_type = false;
    dialect.plain_structure_members = false;
    dialect.connectors = {Connector{"256", "Common.PCI", "0", ""},
                          Connector{"769", "SafetyInterface", "1", ""}};
    return dialect;
}

}  // namespace kodrun::plcopen
