#pragma once
// The assembler of the LOGICALS platform: the CODESYS assembler with its own schema version, short
// data names, task cycles as written, its own object filter and structure members, and the two
// connectors of its device.
#include "plcopen/assembler_codesys.hpp"

namespace kodrun::plcopen {

// The dialect the LOGICALS documents are written in.
AssemblerDialect LogicalsDialect();

class PLCOpenXMLLogicals : public PLCOpenXMLCodesys {
  public:
    PLCOpenXMLLogicals(GenerateType kind, Progress& server, DocumentStamp stamp = {})
        : PLCOpenXMLCodesys(kind, server, LogicalsDialect(), stamp) {}
};

}  // namespace kodrun::plcopen
