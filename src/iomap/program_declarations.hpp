#pragma once
// The locals and globals of one IO mapping program: declared variables with their array parts and
// namespaces, the slot arrays and slot globals of couplers, the in-out globals of devices.
#include <set>
#include <string>
#include <vector>

#include "common/result.hpp"
#include "iomap/io_config.hpp"
#include "iomap/program_model.hpp"

namespace kodrun::iomap {

// One program being built, with the slot arrays this run made itself.
struct ProgramUnderConstruction {
    STCode& Code;
    std::set<std::size_t> MadeSlotArrays;
};

// Appends the variables as locals: an ARRAY type becomes its element type with an array part (fewer
// than two bounds is refused, naming the variable); "$LibraryNamespace" is replaced by the namespace,
// otherwise a non-empty namespace and "." go in front of any type but an elementary one.
Result<void> AddDeclarations(STCode& code, const std::vector<Vars>& variables, const std::string& name_space);

// The coupler's slot array "<prefix>IOSlots" of the slots after the first, or a declared slot array
// with no size taken over for it. A made array has the bounds and element type of the coupler block's
// ARRAY input named "...IOSlots..." when it has one; more slots than that input takes is an error.
Result<void> AddIOSlotDeclaration(ProgramUnderConstruction& program, const std::string& prefix,
                                  const std::vector<IOSlots>* slots, const std::string& name_space,
                                  const Declaration* coupler);

// One global "IOSlot<nn>" per slot in the list named after the device.
void AddIOSlotGlobals(STCode& code, const std::string& prefix, const std::string& name_space,
                      const std::vector<IOSlots>& slots);

// One global per in-out variable of the device's declaration, in the list named after the device; its
// type in the device's namespace unless elementary.
void AddInOutGlobals(STCode& code, const std::string& prefix, const std::string& name_space,
                     const Declaration& declaration);

// The temps and locals of the program's declaration file "<template dir>/<program>.yaml" when it
// exists, else one instance "fb_<device>" per function-block device.
Result<void> AddOwnDeclarations(STCode& code, const Data& data);

}  // namespace kodrun::iomap
