#pragma once
// The IO mapping of one application: merged into every PLCopen XML document that holds the application,
// then asked for its IO tasks (for the definition) and its remote-IO libraries (for the target).
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/library_infos.hpp"
#include "catalogue/plc_definition.hpp"
#include "common/result.hpp"
#include "plcopen/assembler_builder.hpp"
#include "plcopen/object_ids.hpp"
#include "plcopen/plcopen_xml.hpp"

namespace kodrun::iomap {

class IOMapBuilder {
  public:
    virtual ~IOMapBuilder() = default;

    virtual Result<void> GenerateIOMap(const std::string& application, const std::string& platform,
                                       plcopen::PLCOpenXML& document, plcopen::GenerateType kind) = 0;
    virtual std::vector<catalogue::PLCTask> GetTasks() const = 0;
    // No list at all when the builder has no libraries.
    virtual std::optional<std::vector<catalogue::LibraryInfos>> Getlibraries() const = 0;
    virtual void SetIOConfigDir(std::string folder) = 0;
    virtual void SetProjectConfigDir(std::string folder) = 0;
    virtual void SetRIOLibsDir(std::string folder) = 0;
    // Where the next GenerateIOMap takes its ids and times from: the stamp of the document it completes.
    virtual void SetDocumentStamp(const plcopen::DocumentStamp& stamp) { (void)stamp; }
};

// Application name to its IO map builder; an application whose platform has no IO mapping has none.
using IOMapBuilderList = std::map<std::string, std::shared_ptr<IOMapBuilder>>;

}  // namespace kodrun::iomap
