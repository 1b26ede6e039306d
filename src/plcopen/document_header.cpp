/*
 * Fills the opening parts of a document, namely the namespace, the two headers and the project
 * properties; it adds no programs or types, which the builders append separately.
 */
#include "plcopen/document_header.hpp"

#include <string>
#include <utility>

namespace kodrun::plcopen {

// Overwrites both the file header and the content name, while other content header data stays. All
// three diagram languages get a scaling of 1 by 1.
void StartDocument(PLCOpenXML& doc, std::string_view xmlns, FileHeader header,
                   std::string_view content_name) {
    doc.xmlns = std::string(xmlns);
    doc.fileHeader = std::move(header);
    doc.contentHeader.name = std::string(content_name);
    doc.contentHeader.coordinateInfo.fbd.scaling = {1, 1};
    doc.contentHeader.coordinateInfo.ld.scaling = {1, 1};
    doc.contentHeader.coordinateInfo.sfc.scaling = {1, 1};
}

void FillProjectInformation(ProjectInformation& information, std::string_view author,
                            std::string_view company, std::string_view project, std::string_view title,
                            std::string_view version) {
    information.AddProperty("Author", "string", author);
    information.AddProperty("Company", "string", company);
    information.AddProperty("Project", "string", project);
    information.AddProperty("Title", "string", title);
    information.AddProperty("Version", "version", version);
}

}  // namespace kodrun::plcopen
