/*
 * Turns one application's IO mapping document into generated programs and an IO map document,
 * which can then be merged into an existing PLC document. The steps build on each other:
 * ReadConfig fills IOMapping_, GetDeviceData groups its devices by program in device_data_, and
 * Generate works on both. One Builder goes through the whole of Generate; it gathers declarations,
 * gateway and libraries and is also the data the templates run on. Objects in device_data_ point
 * into IOMapping_, so that document must stay in place while they are used.
 */
#include "iomap/io_mapping_builder.hpp"

#include <system_error>

#include <fmt/format.h>

#include "common/time_text.hpp"
#include "common/utf8_path.hpp"
#include "iomap/declaration_cache.hpp"
#include "iomap/device_table.hpp"
#include "iomap/extra_libraries.hpp"
#include "iomap/serial_gateway.hpp"
#include "iomap/template_binding.hpp"

namespace kodrun::iomap {
namespace {

constexpr std::string_view kBannerNotice = "Changes are overwritten by the next generation.";
constexpr const char* kDefaultDocumentFolder = "../dist";

// The date comes from the stamp in the settings, not from the clock, so a repeated run with the
// same stamp gives the same text.
std::string ProgramBanner(const std::string& application, const WrittenTime& time) {
    return fmt::format(
        "(*\tThis is a automatic generated QOR IOMap file for {} DO NOT CHANGE!!!!\n\t{} generated: {}, *)",
        application, kBannerNotice, FormatDayMonthYear(time));
}

// "FB_<name>" for a function block, "FN_<name>" for a function, the plain name otherwise.
std::string SlotBaseType(const std::string& kind, const std::string& function_name) {
    if (kind == "FUNCTION_BLOCK") return "FB_" + function_name;
    if (kind == "FUNCTION") return "FN_" + function_name;
    return function_name;
}

}  // namespace

const Declaration* Builder::GetDeclaration(const std::optional<std::string>& pou_name,
                                           const std::optional<std::string>& version) const {
    return LookUpDeclaration(Declarations, pou_name, version);
}

IOMappingBuilder::IOMappingBuilder(IOMappingSettings settings, Progress& progress)
    : settings_(std::move(settings)), progress_(progress) {
    // Reads settings_ and not the parameter, which has been moved from by now. The default folder
    // is relative, so it depends on the working directory.
    handler_.Dir = settings_.ProjectConfigDir.empty() ? std::filesystem::path(kDefaultDocumentFolder)
                                                      : settings_.ProjectConfigDir;
}

Result<void> IOMappingBuilder::ReadConfig() {
    // A project folder not made yet (a dry run makes none) holds no document either.
    std::error_code code;
    if (!std::filesystem::is_directory(handler_.Dir, code))
        return fail(ErrorKind::NotFound, "no io mapping file found for '{}'", settings_.Application);
    if (auto read = handler_.ReadIOConfigs(settings_.Application, settings_.Platform, progress_); !read)
        return read;
    auto found = handler_.IOMapping.find(settings_.Application);
    if (found == handler_.IOMapping.end())
        return fail(ErrorKind::NotFound, "no io mapping file found for '{}'", settings_.Application);
    // Moving the document out leaves a moved-from entry in the map; clearing drops it together
    // with any other entries, after which found is no longer valid.
    IOMapping_ = std::move(found->second);
    handler_.IOMapping.clear();
    return {};
}

Result<void> IOMappingBuilder::GetDeviceData() {
    auto table = iomap::GetDeviceData(IOMapping_, settings_.Application, settings_.Platform,
                                      settings_.TemplateDir, settings_.Stamp.TimeWritten());
    if (!table) return fail(table.error());
    device_data_ = std::move(*table);
    return {};
}

plcopen::PLCOpenXML* IOMappingBuilder::GeneratedDocument() const {
    return document_ ? document_->GetXML() : nullptr;
}

Result<void> IOMappingBuilder::Generate(plcopen::PLCOpenXML* target, const std::string& resource_name) {
    // A new Builder per call means that declarations, libraries and the gateway start afresh,
    // while parsed templates stay in templates_ for the next call.
    Builder builder;
    builder.Company = settings_.Header.CompanyName;
    builder.Url = settings_.Header.CompanyURL;
    builder.Productname = settings_.Header.ProductName;
    builder.Version = settings_.Header.ProductVersion;
    builder.Modulname = settings_.Header.CompanyName;
    builder.PLCName = settings_.Application;
    builder.Author = settings_.Header.DevelopmentDepartment;
    builder.GenerateText = ProgramBanner(settings_.Application, settings_.Stamp.TimeWritten());
    builder.Dh.BaseDir = settings_.RIOLibsDir;
    builder.MapFolder = settings_.MapFolder;
    builder.TargetSystem = settings_.Platform;
    builder.ModbusRTUGateway = FindGateway(target);

    programs_.clear();
    if (auto generated = GeneratePrograms(builder); !generated) {
        programs_.clear();
        return generated;
    }
    // The libraries, including those the devices need, must be complete before GeneratePLCOpenXML,
    // which puts them into the document.
    builder.Libraries = ReadExtraLibraries(settings_.LibraryDir, settings_.Platform, progress_);
    for (const IODevice& device : IOMapping_.IOMapping) builder.Libraries.AddNewLibrary(device);

    if (auto built = GeneratePLCOpenXML(builder); !built) return built;
    // Without a target there is nothing to merge into, and a platform without a document builder
    // leaves document_ null; both count as success with programs_ filled.
    if (target == nullptr || !document_) return {};
    if (auto merged = document_->AddDifference(*target); !merged) return merged;
    // The tasks come after the merge, so they go into a resource of the merged document.
    return document_->AddNewTasks(resource_name.empty() ? kDefaultResource : resource_name,
                                  IOMapping_.IOMapping);
}

Result<void> IOMappingBuilder::GeneratePrograms(Builder& builder) {
    for (auto& [name, data] : device_data_) {
        // The reference holds only until the next emplace_back, which may move the list's
        // elements, so code and the ProgramUnderConstruction built on it must not outlive this
        // pass of the loop.
        STCode& code = programs_.emplace_back();
        code.Name = name;
        code.Type = "PROGRAM";
        ProgramUnderConstruction program{code, {}};
        for (Object& object : data.Objects) {
            if (auto generated = GenerateObject(builder, object, program); !generated) return generated;
        }
        // Comes after the objects, since the "fb_" instances depend on the FunctionType and
        // Comment that GenerateObject fills in. The template runs last and so sees completed data.
        if (auto added = AddOwnDeclarations(code, data); !added) return added;
        auto body = RunTemplate(builder, data);
        if (!body) return fail(body.error());
        code.Code = std::move(*body);
    }
    return {};
}

Result<void> IOMappingBuilder::GenerateObject(Builder& builder, Object& object,
                                              ProgramUnderConstruction& program) {
    IODevice& device = *object.IODevice;
    HandleGateway(builder.ModbusRTUGateway, device, program.Code);
    const std::string name_space = device.GetNamespace();
    // Slots win over a function name: a device with both is treated as a coupler. One with neither
    // gets only the gateway step, and an empty slot list adds no declarations or globals.
    if (device.IOSlots) {
        // The first slot is the coupler itself.
        const Declaration* coupler = nullptr;
        for (IOSlots& slot : *device.IOSlots) {
            auto declaration =
                iomap::GetDeclaration(builder.Declarations, slot.FunctionName, device, settings_.RIOLibsDir);
            if (!declaration) return fail(declaration.error());
            object.FunctionType = (*declaration)->General.Type;
            object.Comment = (*declaration)->General.Comment.value_or("");
            // Written into the document's own slot, where AddIOSlotGlobals reads it; the loop must
            // therefore have passed every slot before that call.
            slot.BaseType = SlotBaseType((*declaration)->General.Type, slot.FunctionName);
            if (coupler == nullptr) coupler = *declaration;
        }
        if (auto added = AddIOSlotDeclaration(program, object.Prefix, &*device.IOSlots, name_space, coupler);
            !added) {
            return added;
        }
        AddIOSlotGlobals(program.Code, object.Prefix, name_space, *device.IOSlots);
    } else if (device.FunctionName) {
        auto declaration =
            iomap::GetDeclaration(builder.Declarations, *device.FunctionName, device, settings_.RIOLibsDir);
        if (!declaration) return fail(declaration.error());
        object.FunctionType = (*declaration)->General.Type;
        object.Comment = (*declaration)->General.Comment.value_or("");
        AddInOutGlobals(program.Code, object.Prefix, name_space, **declaration);
    }
    return {};
}

Result<std::string> IOMappingBuilder::RunTemplate(Builder& builder, Data& data) {
    // Programs with the same template file share one parsed template. A file that fails to parse
    // is not stored, so the next request tries it again.
    auto parsed = templates_.find(data.TemplateFile);
    if (parsed == templates_.end()) {
        templating::ParseOptions options;
        options.html = true;
        auto tmpl = templating::ParseFiles({PathFromUtf8(data.TemplateFile)}, options);
        if (!tmpl) return fail(tmpl.error());
        parsed = templates_.emplace(data.TemplateFile, std::move(*tmpl)).first;
    }
    // Must be set before Execute: the builder is shared by all programs, and the template would
    // otherwise see the previous program's objects, or none.
    builder.ObjectData = &data;
    return templating::Execute(*parsed->second, templating::ValueRef(builder));
}

Result<void> IOMappingBuilder::GeneratePLCOpenXML(Builder& builder) {
    auto chosen = GetDocumentBuilder(settings_.Platform, settings_.Stamp);
    if (!chosen) return fail(chosen.error());
    document_ = std::move(*chosen);
    if (!document_) return {};
    PLCOpenXMLBuilder& document = *document_;
    document.AddHeader(builder.Company, builder.Url, builder.Productname, builder.Version, builder.Modulname);
    if (auto added = document.AddProjectInformation(builder.Author, builder.Company, builder.ProjectName,
                                                    builder.PLCName, builder.Version);
        !added) {
        return added;
    }
    if (auto added = document.AddGlobalVars(settings_.Application, builder.MapFolder, programs_); !added)
        return added;
    if (auto added = document.AddProgram(settings_.Application, programs_); !added) return added;
    if (auto added = document.AddLibraries(builder.Libraries); !added) return added;
    return document.AddProjectStructure();
}

}  // namespace kodrun::iomap
