#pragma once
// The DMS reads one object needs: a read per data point of its library declaration, each carrying the
// request tag that files the answer, plus the reads of the points its parameters live in.
#include <optional>
#include <string>
#include <vector>

#include "catalogue/plc_lib.hpp"
#include "common/result.hpp"
#include "dms/dms_messages.hpp"
#include "dms/dms_tag.hpp"

namespace kodrun::dms {

// The list an item came from, as parameter requests carry it in the tag's VariableType.
namespace variable_kind {
inline constexpr const char* kInput = "Input";
inline constexpr const char* kInOut = "InOut";
inline constexpr const char* kOutput = "Output";
inline constexpr const char* kTemp = "Temp";
}  // namespace variable_kind

// All reads of one object: inputs, retained inputs and in/outputs with their values, outputs and
// temporaries with their parameters only, in that order.
Result<std::vector<ReqGet>> GetAllObjectRequests(const catalogue::PLCLib& lib, const std::string& object_path,
                                                 const std::string& platform);

// The reads of one item list, in list order; items of other platforms and ignored items are skipped.
// With parameters_only, only the reads of the items' parameters are made.
Result<std::vector<ReqGet>> GetObjectRequests(const catalogue::PLCLibItems& items,
                                              const std::string& object_path,
                                              const std::string& variable_kind, const std::string& platform,
                                              bool parameters_only);

// The reads of an array item, one per element ("<object>:Values:Values[0]", ...); none when the item
// is not an array.
Result<std::optional<std::vector<ReqGet>>> CheckIfArray(const catalogue::PLCLibItem& item,
                                                        const std::string& object_path,
                                                        const std::string& variable_kind,
                                                        bool parameters_only);

// One read per entry of the item's parameter list, for the item's data point at `path`.
std::vector<ReqGet> GetParameters(const catalogue::PLCLibItem& item, const std::string& path,
                                  const std::string& variable_kind, const Tag& tag);

}  // namespace kodrun::dms
