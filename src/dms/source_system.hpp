#pragma once
// The generation's only door to the DMS: it opens the plant project, finds the plant objects of the
// PLC's applications, reads all their data points in one request, files them into the object model and
// resolves their parameter links; at the end it writes the Modbus addressing back.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "catalogue/plc_general.hpp"
#include "catalogue/plc_lib.hpp"
#include "common/progress.hpp"
#include "common/result.hpp"
#include "dms/dms_messages.hpp"
#include "dms/dms_object.hpp"
#include "dms/dms_project.hpp"
#include "dms/modbus_point.hpp"

namespace kodrun::dms {

inline constexpr const char* kDefaultDmsEndpoint = "http://127.0.0.1:9020/json_data";
inline constexpr const char* kSourceSystemWhois = "KodrunX";
inline constexpr const char* kProjectPointPath = "System:Project";
// The step name of the object discovery's warnings and errors.
inline constexpr const char* kGetObjectsStep = "SourceSystem.GetOBJECTs";
inline constexpr const char* kGetValuesStep = "SourceSystem.GetDMSValues";
// Results per page of a paged read unless the caller names a limit.
inline constexpr int64_t kDefaultPageLimit = 100000;

// The project name a project folder gives: its last element, backslashes counting as separators and
// trailing separators ignored; an empty folder gives ".", one of only separators "/".
std::string ProjectNameFromFolder(std::string folder);

// One generation's session with the DMS: the generation makes it, owns it and drops it at its end, so
// nothing one generation read survives into the next.
class SourceSystemHandler {
  public:
    // Every DMS exchange is bounded by the time limit.
    // `cancel`, when given, abandons a running DMS exchange as soon as it turns true.
    explicit SourceSystemHandler(Progress& progress,
                                 std::chrono::milliseconds time_limit = kDefaultDmsTimeLimit,
                                 const std::atomic<bool>* cancel = nullptr);

    // Where Init connects for an empty endpoint: kDefaultDmsEndpoint unless set otherwise.
    void SetDefaultEndpoint(std::string endpoint) { default_endpoint_ = std::move(endpoint); }
    const std::string& DefaultEndpoint() const { return default_endpoint_; }

    // Starts the generation's session: a new connection (the default endpoint for an empty one) and the
    // project folder read from the DMS.
    Result<void> Init(const catalogue::SourceSystem& source);

    // Finds the plant objects of the applications that the catalogue declares, with their type,
    // version, display name and program. Per-object problems are warnings and leave the object out; an
    // object directly below its application root is reported and fails the reading at its end. The
    // count is not used. The objects are the caller's: the reader keeps none of them.
    Result<DMSObjects> GetOBJECTs(const catalogue::PLCLibs& catalogue, const std::string& value_pattern,
                                  int count, const std::vector<catalogue::Application>& applications);
    // One query read over as many pages as the DMS needs (`limit` results each; 0 for the default).
    Result<Response> DMSGetRequest(ReqGet request, int64_t limit) const;
    // Reads every data point the declarations of the objects with a program need, in one request, and
    // files the answers; points the DMS does not know are counted and logged, unresolved parameter links
    // are warnings. It takes the discovered objects and gives them back with their values, keyed by
    // object path.
    Result<DMSObjects> GetDMSValues(const catalogue::PLCLibs& catalogue, const std::string& platform,
                                    DMSObjects objects);
    // Writes the points' Modbus addressing below the application `user`, all in one request.
    Result<void> DMSSetModbusData(const std::string& whois, const std::string& user,
                                  const std::vector<ModBusPoint>& points, int port);

    // The name of the generated project's folder.
    const std::string& ProjectName() const { return project_name_; }
    const dms::Project& Connection() const { return project_; }

  private:
    Result<void> ReadApplicationObjects(const catalogue::PLCLibs& catalogue, const std::string& value_pattern,
                                        const catalogue::Application& application, DMSObjects& objects,
                                        bool& path_too_short);
    // One "OBJECT" point with the "Vers_" point of the same object.
    Result<void> AddDiscoveredObject(const ResGet& type_point, const ResGet& version_point,
                                     const catalogue::Application& application,
                                     const catalogue::PLCLibs& catalogue, DMSObjects& objects,
                                     std::set<std::string>& undeclared_types, bool& path_too_short);
    // Sets the program of every discovered object from the DMS's "Program" points.
    Result<void> ReadPrograms(DMSObjects& objects);

    Progress& progress_;
    std::chrono::milliseconds time_limit_;
    const std::atomic<bool>* cancel_;
    std::string default_endpoint_ = kDefaultDmsEndpoint;
    dms::Project project_;
    std::string project_name_;
};

}  // namespace kodrun::dms
