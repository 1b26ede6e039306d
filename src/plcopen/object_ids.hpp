#pragma once
// Where the object ids of a document come from: random version-4 UUIDs by default; for a reproducible
// generation name-based version-5 UUIDs, so an element keeps its id from one generation to the next.
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "common/name_uuid.hpp"
#include "common/result.hpp"
#include "common/written_time.hpp"

namespace kodrun::plcopen {

class ObjectIdSource {
  public:
    virtual ~ObjectIdSource() = default;
    // A new id for the element at the path ("application:PLC1/task:Fast"); the path is what a
    // name-based source derives the id from.
    virtual Result<std::string> NewId(std::string_view path) = 0;
};

class RandomObjectIds final : public ObjectIdSource {
  public:
    Result<std::string> NewId(std::string_view path) override;
};

// The process-wide random source, which keeps no state.
ObjectIdSource& RandomIds();

// Ids derived from the project name, the document and the element's path. A path met again in the same
// document gets "#1", "#2", ... appended, so ids stay unique within the document while the order of
// building stays the same.
class NameBasedObjectIds final : public ObjectIdSource {
  public:
    NameBasedObjectIds(std::string_view project_name, std::string_view document_name);
    Result<std::string> NewId(std::string_view path) override;

  private:
    UUIDBytes namespace_;
    std::map<std::string, int, std::less<>> seen_;
};

// What a document's ids and times come from.
struct DocumentStamp {
    ObjectIdSource* Ids = &RandomIds();
    // Absent: the time of the writing.
    std::optional<WrittenTime> Time;

    WrittenTime TimeWritten() const { return Time ? *Time : WrittenTime{Now(), false}; }
};

}  // namespace kodrun::plcopen
