#pragma once
// The DMS reads one object needs: a read per data point of its library declaration, each carrying the
// request tag that files the answer, plus the reads of the points its parameters live in.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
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

// Takes the reads as they are made: the point's path and the tag its answer is filed by.
using ReadSink = std::function<void(const std::string& path, const Tag& tag)>;

// The read of one point: its path, the extra information asked for and the tag.
ReqGet MakeRead(const std::string& path, const Tag& tag);
// Appends the read's JSON as Request::Encode writes MakeRead(path, tag); false for text JSON cannot carry.
bool PutRead(std::string& out, std::string_view path, const Tag& tag);

// The body of one request holding reads only, written read by read: a plant's reads held as records
// were the bulk of a generation's memory.
class ReadListEncoder : public RequestListEncoder {
  public:
    ReadListEncoder();
    void Add(const std::string& path, const Tag& tag);
};

// All reads of one object: inputs, retained inputs and in/outputs with their values, outputs and
// temporaries with their parameters only, in that order.
Result<void> AppendAllObjectReads(const catalogue::PLCLib& lib, const std::string& object_path,
                                  const std::string& platform, const ReadSink& out);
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
