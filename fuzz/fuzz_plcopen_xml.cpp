// PLCopen XML documents: decoding arbitrary text, and a decoded document is written back as a text
// that decodes to the same document, compact or indented. What decodes is then walked and merged the
// way documents read back from a target are.
#include "plcopen/plcopen_xml.hpp"
#include "property.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using kodrun::plcopen::PLCOpenXML;
    auto decoded = PLCOpenXML::Decode(kodrun::fuzz::Text(data, size));
    if (!decoded) return 0;
    const std::string compact = decoded->Encode();
    auto again = PLCOpenXML::Decode(compact);
    kodrun::fuzz::Require(again.has_value(), "the compact form of a decoded document decodes");
    kodrun::fuzz::Require(again->Encode() == compact, "decode, encode, decode gives the same document");
    auto indented = PLCOpenXML::Decode(decoded->EncodeIndented());
    kodrun::fuzz::Require(indented.has_value(), "the indented form of a decoded document decodes");
    kodrun::fuzz::Require(indented->Encode() == compact, "the indented form holds the same document");

    const PLCOpenXML& document = *decoded;
    (void)document.GetAllResources();
    (void)document.GetAllPous();
    (void)document.GetAllGlobalVars();
    (void)document.GetAllTasks();
    (void)document.GetProjectStructure();
    (void)document.FindTemplates("a");
    (void)document.GetObject();
    (void)document.GetObjectForLibrary();
    PLCOpenXML merged = *again;
    (void)merged.AddNewInformation(*indented);
    (void)merged.AddDifference(document);
    (void)merged.Encode();
    return 0;
}
