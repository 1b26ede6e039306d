#pragma once
// The IO map document: the generated programs, their global lists and libraries as a PLCopen XML
// document with the CODESYS extensions, merged into the PLC's document, plus the IO tasks.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.hpp"
#include "common/written_time.hpp"
#include "iomap/io_config.hpp"
#include "iomap/program_model.hpp"
#include "plcopen/object_ids.hpp"
#include "plcopen/plcopen_xml.hpp"

namespace kodrun::iomap {

// Operations in slot order; a run calls AddHeader, AddProjectInformation, AddGlobalVars, AddProgram,
// AddLibraries, AddProjectStructure, then AddDifference and AddNewTasks on the PLC's document.
class PLCOpenXMLBuilder {
  public:
    virtual ~PLCOpenXMLBuilder() = default;

    // The target takes over what this document adds; afterwards this builder works on the target.
    virtual Result<void> AddDifference(plcopen::PLCOpenXML& target) = 0;
    virtual Result<void> AddGlobalVars(const std::string& application, const std::string& map_folder,
                                       const STCodeList& programs) = 0;
    virtual void AddHeader(std::string_view companyName, std::string_view companyURL,
                           std::string_view productName, std::string_view productVersion,
                           std::string_view contentName) = 0;
    virtual Result<void> AddLibraries(const Libraries& libraries) = 0;
    // Only in a resource of exactly that name; nothing without one.
    virtual Result<void> AddNewTasks(const std::string& resource_name,
                                     const std::vector<IODevice>& devices) = 0;
    // A variable that cannot be declared ends the step with an error naming program and variable.
    virtual Result<void> AddProgram(const std::string& application, const STCodeList& programs) = 0;
    virtual Result<void> AddProjectInformation(std::string_view author, std::string_view company,
                                               std::string_view project, std::string_view title,
                                               std::string_view version) = 0;
    virtual Result<void> AddProjectStructure() = 0;
    // Null before AddHeader.
    virtual plcopen::PLCOpenXML* GetXML() = 0;
};

class PLCOpenXMLCodesys : public PLCOpenXMLBuilder {
  public:
    explicit PLCOpenXMLCodesys(plcopen::DocumentStamp stamp = {}) : stamp_(stamp) {}
    Result<void> AddDifference(plcopen::PLCOpenXML& target) override;
    Result<void> AddGlobalVars(const std::string& application, const std::string& map_folder,
                               const STCodeList& programs) override;
    void AddHeader(std::string_view companyName, std::string_view companyURL, std::string_view productName,
                   std::string_view productVersion, std::string_view contentName) override;
    Result<void> AddLibraries(const Libraries& libraries) override;
    Result<void> AddNewTasks(const std::string& resource_name, const std::vector<IODevice>& devices) override;
    Result<void> AddProgram(const std::string& application, const STCodeList& programs) override;
    Result<void> AddProjectInformation(std::string_view author, std::string_view company,
                                       std::string_view project, std::string_view title,
                                       std::string_view version) override;
    Result<void> AddProjectStructure() override;
    plcopen::PLCOpenXML* GetXML() override { return PLCOpenXML_; }

  private:
    Result<plcopen::PLCOpenXML*> Document(std::string_view operation);
    // An object id from the document's source, for the element at the path.
    Result<void> AddObjectId(plcopen::AddData& add_data, const std::string& path);

    plcopen::DocumentStamp stamp_;

    std::optional<plcopen::PLCOpenXML> own_;
    // The own document, or the target once merged.
    plcopen::PLCOpenXML* PLCOpenXML_ = nullptr;
};

// "CODESYS" (any case) gives a builder; "TWINCAT" and "BECKHOFF" none; other platforms
// "platform '%s' not implemented".
Result<std::unique_ptr<PLCOpenXMLBuilder>> GetDocumentBuilder(const std::string& platform,
                                                              const plcopen::DocumentStamp& stamp = {});

// The banner of generated lists and programs, with the application and the time written.
std::string GeneratedBanner(const std::string& application, const WrittenTime& time);

}  // namespace kodrun::iomap
