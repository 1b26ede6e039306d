#pragma once
// The opening every generated document shares, whoever assembles it: file header, content header and
// project information.
#include <string_view>

#include "plcopen/plcopen_xml.hpp"
#include "plcopen/vendor_data.hpp"

namespace kodrun::plcopen {

// A fresh document's header: the file header, the content name and unit scaling of the three graphical
// languages.
void StartDocument(PLCOpenXML& doc, std::string_view xmlns, FileHeader header, std::string_view content_name);

// The five properties of the project information, in the order they are written.
void FillProjectInformation(ProjectInformation& information, std::string_view author,
                            std::string_view company, std::string_view project, std::string_view title,
                            std::string_view version);

}  // namespace kodrun::plcopen
