#include "iomap/template_binding.hpp"

#include "iomap/input_assignment.hpp"
#include "stcode/template_values.hpp"
#include "templating/field_binding.hpp"

namespace kodrun::templating {

using namespace kodrun::iomap;

// The root record of a template run. GetDeclaration is its one bound operation; everything else
// here is reached as a field.
void RecordBinding<Builder>::Bind(RecordBinder<Builder>& b) {
    b.Field("Company", &Builder::Company)
        .Field("Url", &Builder::Url)
        .Field("Productname", &Builder::Productname)
        .Field("Version", &Builder::Version)
        .Field("Modulname", &Builder::Modulname)
        .Field("PLCName", &Builder::PLCName)
        .Field("Author", &Builder::Author)
        .Field("ProjectName", &Builder::ProjectName)
        .Field("GenerateText", &Builder::GenerateText)
        .Field("ModbusRTUGateway", &Builder::ModbusRTUGateway)
        .Field("Dh", &Builder::Dh)
        .Field("Libraries", &Builder::Libraries)
        .Field("MapFolder", &Builder::MapFolder)
        .Field("TargetSystem", &Builder::TargetSystem)
        .Field("Declarations", &Builder::Declarations)
        .Field("ObjectData", &Builder::ObjectData)
        .Method("GetDeclaration", &Builder::GetDeclaration);
}

// GetObject gives null past the end, so with two objects position 2 is null. AddObject appends a
// copy, and that may move the stored objects, so a pointer taken from GetObject before must not be
// used afterwards.
void RecordBinding<Data>::Bind(RecordBinder<Data>& b) {
    b.Field("Objects", &Data::Objects)
        .Field("Namespace", &Data::Namespace)
        .Field("Platform", &Data::Platform)
        .Field("ProgramName", &Data::ProgramName)
        .Field("TemplateDir", &Data::TemplateDir)
        .Field("TemplateFile", &Data::TemplateFile)
        .Field("Description", &Data::Description)
        .Field("Meta", &Data::Meta)
        .Method("GetMetaValue", &Data::GetMetaValue)
        .Method("GetMetaSlice", &Data::GetMetaSlice)
        .Method("GetObject", &Data::GetObject)
        .Method("AddObject", &Data::AddObject);
}

// IOSlots and IODevice are pointers into the run's document, so a change made through them is seen
// by every other holder of the same device. For prefix "K1" and function name "X", GetPrefix gives
// "K1.", GetFunctionBlockCall "FB_X" and MergePrefixAndFBName "fb_K1_X"; an empty prefix gives an
// empty text without the dot. HasKey is needed to tell a missing meta key from an empty one,
// because GetMetaValue returns an empty text for both.
void RecordBinding<Object>::Bind(RecordBinder<Object>& b) {
    b.Field("Prefix", &Object::Prefix)
        .Field("FunctionName", &Object::FunctionName)
        .Field("FunctionType", &Object::FunctionType)
        .Field("Comment", &Object::Comment)
        .Field("IOSlots", &Object::IOSlots)
        .Field("IODevice", &Object::IODevice)
        .Field("Version", &Object::Version)
        .Field("Meta", &Object::Meta)
        .Method("GetPrefix", &Object::GetPrefix)
        .Method("HasFunctionName", &Object::HasFunctionName)
        .Method("HasIOSlots", &Object::HasIOSlots)
        .Method("GetIOSlotZeroFunctionName", &Object::GetIOSlotZeroFunctionName)
        .Method("GetIOSlot", &Object::GetIOSlot)
        .Method("GetIODevice", [](Object& o) { return o.IODevice; })
        .Method("GetFunctionBlockCall", &Object::GetFunctionBlockCall)
        .Method("MergePrefixAndFBName", &Object::MergePrefixAndFBName)
        .Method("HasKey", &Object::HasKey)
        .Method("GetMetaValue",
                [](const Object& o, const std::string& key) { return GetMetaValue(o.Meta, key); })
        .Method("GetMetaSlice",
                [](const Object& o, const std::string& key) { return GetMetaSlice(o.Meta, key); });
}

void RecordBinding<IODevice>::Bind(RecordBinder<IODevice>& b) {
    BindFields(b)
        .Method("GetProgramName", &IODevice::GetProgramName)
        .Method("GetNamespace", &IODevice::GetNamespace)
        .Method("GetLibraryVersion", &IODevice::GetLibraryVersion)
        .Method("GetLibraryVersionWitoutLetters", &IODevice::GetLibraryVersionWitoutLetters)
        .Method("ModbusProtocol", &IODevice::ModbusProtocol)
        .Method("IsModbusRTU", &IODevice::IsModbusRTU)
        .Method("HasIOSlots", &IODevice::HasIOSlots)
        .Method("GetIOSlot", &IODevice::GetIOSlot);
}

void RecordBinding<IOSlots>::Bind(RecordBinder<IOSlots>& b) {
    BindFields(b);
}

void RecordBinding<Config>::Bind(RecordBinder<Config>& b) {
    BindFields(b);
}

void RecordBinding<ModbusRTU>::Bind(RecordBinder<ModbusRTU>& b) {
    BindFields(b)
        .Method("SetRTUMasterCall", &ModbusRTU::SetRTUMasterCall)
        .Method("GetDeclarationInit", [](const ModbusRTU& m) { return GetDeclarationInit(m); });
}

void RecordBinding<Task>::Bind(RecordBinder<Task>& b) {
    BindFields(b)
        .Method("GetTaskName", &Task::GetTaskName)
        .Method("CycleTimeGreaterZero", &Task::CycleTimeGreaterZero);
}

// A gateway from FindGateway starts with only Name filled; HandleGateway then adds RTUMasterCall.
// Type, Version and Program stay empty, so templates should ask TypeEmpty before using
// GetFBPrefixOnType, which would give just "FB_". AddNewModbusRTUGateway overwrites Name, Type and
// Version but leaves RTUMasterCall and Program as they were.
void RecordBinding<ModbusRTUGateway>::Bind(RecordBinder<ModbusRTUGateway>& b) {
    b.Field("Name", &ModbusRTUGateway::Name)
        .Field("Type", &ModbusRTUGateway::Type)
        .Field("RTUMasterCall", &ModbusRTUGateway::RTUMasterCall)
        .Field("Version", &ModbusRTUGateway::Version)
        .Field("Program", &ModbusRTUGateway::Program)
        .Method("AddNewModbusRTUGateway", &ModbusRTUGateway::AddNewModbusRTUGateway)
        .Method("TypeEmpty", &ModbusRTUGateway::TypeEmpty)
        .Method("GetFBPrefixOnType", &ModbusRTUGateway::GetFBPrefixOnType)
        .Method("SetRTUMasterCall", &ModbusRTUGateway::SetRTUMasterCall);
}

// ReadDeclaration has to run before Declaration is read, and each successful read replaces the one
// before. It takes a path as returned by GetFilename or GetFilenameByObject, not a bare name.
// BaseDir is not bound here, so templates cannot change the folder through this record.
void RecordBinding<DeclarationHandler>::Bind(RecordBinder<DeclarationHandler>& b) {
    b.Field("Declaration", &DeclarationHandler::Declaration)
        .Method("GetFilename", &DeclarationHandler::GetFilename)
        .Method("GetFilenameByObject", &DeclarationHandler::GetFilenameByObject)
        .Method("ReadDeclaration", &DeclarationHandler::ReadDeclaration);
}

void RecordBinding<Declaration>::Bind(RecordBinder<Declaration>& b) {
    BindFields(b)
        .Method("Add", &Declaration::Add)
        .Method("GetType", &Declaration::GetType)
        .Method("GetGlobalStructPrefix", &Declaration::GetGlobalStructPrefix)
        .Method("GetGlobalStructType", &Declaration::GetGlobalStructType);
}

void RecordBinding<General>::Bind(RecordBinder<General>& b) {
    BindFields(b);
}

void RecordBinding<GlobalStruct>::Bind(RecordBinder<GlobalStruct>& b) {
    BindFields(b);
}

void RecordBinding<Vars>::Bind(RecordBinder<Vars>& b) {
    BindFields(b)
        .Method("GetBaseType", &Vars::GetBaseType)
        .Method("CheckPlatform", &Vars::CheckPlatform)
        .Method("GetVariableInputCall", [](const Vars& v, const IODevice& device, Rest<std::string> extra) {
            return GetVariableInputCall(v, device, extra.items);
        });
}

void RecordBinding<Type>::Bind(RecordBinder<Type>& b) {
    BindFields(b);
}

void RecordBinding<Array>::Bind(RecordBinder<Array>& b) {
    BindFields(b);
}

void RecordBinding<InitialValues>::Bind(RecordBinder<InitialValues>& b) {
    BindFields(b);
}

void RecordBinding<Variable>::Bind(RecordBinder<Variable>& b) {
    BindFields(b);
}

void RecordBinding<Attribute>::Bind(RecordBinder<Attribute>& b) {
    BindFields(b);
}

void RecordBinding<Library>::Bind(RecordBinder<Library>& b) {
    BindFields(b)
        .Method("CheckPlatform", &Library::CheckPlatform)
        .Method("GetNamespace", &Library::GetNamespace)
        .Method("GetDefaultResolution", &Library::GetDefaultResolution)
        .Method("GetResolverGuid", &Library::GetResolverGuid)
        .Method("GetHideWhenReferencedAsDependency", &Library::GetHideWhenReferencedAsDependency)
        .Method("GetPublishSymbolsInContainer", &Library::GetPublishSymbolsInContainer)
        .Method("GetSystemLibrary", &Library::GetSystemLibrary)
        .Method("GetLinkAllContent", &Library::GetLinkAllContent);
}

void RecordBinding<LibraryParameter>::Bind(RecordBinder<LibraryParameter>& b) {
    BindFields(b);
}

void RecordBinding<Libraries>::Bind(RecordBinder<Libraries>& b) {
    b.Field("Items", &Libraries::Items).Method("AddNewLibrary", [](Libraries& l, const IODevice& device) {
        // The lambda ends in an empty text so that the call adds nothing to the generated output.
        l.AddNewLibrary(device);
        return std::string();
    });
}

}  // namespace kodrun::templating
