/*
 * Registers the fields and operations of the IO mapping records under the names templates use.
 * Each Bind pairs a text name with a member pointer, or with a lambda where a free function has to
 * be reached or a result adapted. The records nest, starting at Builder: its ObjectData leads to
 * objects, their devices and slots, and a type's variables lead back to types. The compiler checks
 * the member pointers but not the texts, so renaming a text breaks the templates that use it while
 * the build still passes.
 */
#include "iomap/template_binding.hpp"

#include "iomap/input_assignment.hpp"
#include "stcode/template_values.hpp"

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

// The ModbusRTU field leads to the serial settings whose RTUMasterCall is set by HandleGateway.
// The text "GetLibraryVersionWitoutLetters" repeats the member's spelling, and templates have to
// call it in exactly that form.
void RecordBinding<IODevice>::Bind(RecordBinder<IODevice>& b) {
    b.Field("Name", &IODevice::Name)
        .Field("Brand", &IODevice::Brand)
        .Field("Protocol", &IODevice::Protocol)
        .Field("LibraryName", &IODevice::LibraryName)
        .Field("LibraryVendor", &IODevice::LibraryVendor)
        .Field("LibraryVersion", &IODevice::LibraryVersion)
        .Field("FunctionName", &IODevice::FunctionName)
        .Field("IOSlots", &IODevice::IOSlots)
        .Field("IPAddress", &IODevice::IPAddress)
        .Field("SlaveAddress", &IODevice::SlaveAddress)
        .Field("Port", &IODevice::Port)
        .Field("ModbusRTU", &IODevice::ModbusRTU)
        .Field("Program", &IODevice::Program)
        .Field("Task", &IODevice::Task)
        .Method("GetProgramName", &IODevice::GetProgramName)
        .Method("GetNamespace", &IODevice::GetNamespace)
        .Method("GetLibraryVersion", &IODevice::GetLibraryVersion)
        .Method("GetLibraryVersionWitoutLetters", &IODevice::GetLibraryVersionWitoutLetters)
        .Method("ModbusProtocol", &IODevice::ModbusProtocol)
        .Method("IsModbusRTU", &IODevice::IsModbusRTU)
        .Method("HasIOSlots", &IODevice::HasIOSlots)
        .Method("GetIOSlot", &IODevice::GetIOSlot);
}

// BaseType is among the slot values a run changes, so what a template reads here depends on the
// steps that ran before it.
void RecordBinding<IOSlots>::Bind(RecordBinder<IOSlots>& b) {
    b.Field("IOSlot", &IOSlots::IOSlot)
        .Field("FunctionName", &IOSlots::FunctionName)
        .Field("BaseType", &IOSlots::BaseType)
        .Field("Config", &IOSlots::Config);
}

// Reached through the Config field of a slot.
void RecordBinding<Config>::Bind(RecordBinder<Config>& b) {
    b.Field("Name", &Config::Name)
        .Field("Variable", &Config::Variable)
        .Field("Description", &Config::Description);
}

// GetDeclarationInit is a free function, so a lambda makes it callable on the settings. It returns
// four variables whose initial values are texts: a Baudrate of 9600 arrives as "9600".
void RecordBinding<ModbusRTU>::Bind(RecordBinder<ModbusRTU>& b) {
    b.Field("Baudrate", &ModbusRTU::Baudrate)
        .Field("Databit", &ModbusRTU::Databit)
        .Field("Stopbit", &ModbusRTU::Stopbit)
        .Field("Parity", &ModbusRTU::Parity)
        .Field("RTUMasterCall", &ModbusRTU::RTUMasterCall)
        .Method("SetRTUMasterCall", &ModbusRTU::SetRTUMasterCall)
        .Method("GetDeclarationInit", [](const ModbusRTU& m) { return GetDeclarationInit(m); });
}

// Both the stored fields and the two derived operations are bound, so a template can use either
// form.
void RecordBinding<Task>::Bind(RecordBinder<Task>& b) {
    b.Field("Name", &Task::Name)
        .Field("Interval", &Task::Interval)
        .Field("Priority", &Task::Priority)
        .Field("Program", &Task::Program)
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

// The variable lists are separate fields by kind, so a template that needs all variables has to
// walk each list.
void RecordBinding<Declaration>::Bind(RecordBinder<Declaration>& b) {
    b.Field("General", &Declaration::General)
        .Field("InputVars", &Declaration::InputVars)
        .Field("InOutVars", &Declaration::InOutVars)
        .Field("OutputVars", &Declaration::OutputVars)
        .Field("TempVars", &Declaration::TempVars)
        .Field("LocalVars", &Declaration::LocalVars)
        .Method("Add", &Declaration::Add)
        .Method("GetType", &Declaration::GetType)
        .Method("GetGlobalStructPrefix", &Declaration::GetGlobalStructPrefix)
        .Method("GetGlobalStructType", &Declaration::GetGlobalStructType);
}

// GlobalStruct is a record of its own and needs the binding that follows.
void RecordBinding<General>::Bind(RecordBinder<General>& b) {
    b.Field("PLCName", &General::PLCName)
        .Field("Name", &General::Name)
        .Field("Comment", &General::Comment)
        .Field("Type", &General::Type)
        .Field("GlobalStruct", &General::GlobalStruct)
        .Field("Platform", &General::Platform);
}

void RecordBinding<GlobalStruct>::Bind(RecordBinder<GlobalStruct>& b) {
    b.Field("StructureName", &GlobalStruct::StructureName).Field("VariableName", &GlobalStruct::VariableName);
}

// The platform field is called Platforms here but Platform on Variable, Attribute, General and
// Library, so the names are not interchangeable in a template. On a global made by HandleGateway,
// Prefix holds the name of the list it belongs to.
void RecordBinding<Vars>::Bind(RecordBinder<Vars>& b) {
    b.Field("Name", &Vars::Name)
        .Field("Prefix", &Vars::Prefix)
        .Field("Type", &Vars::Type)
        .Field("Comment", &Vars::Comment)
        .Field("Attribute", &Vars::Attribute)
        .Field("Parameters", &Vars::Parameters)
        .Field("Platforms", &Vars::Platforms)
        .Method("GetBaseType", &Vars::GetBaseType)
        .Method("CheckPlatform", &Vars::CheckPlatform)
        .Method("GetVariableInputCall", [](const Vars& v, const IODevice& device, Rest<std::string> extra) {
            // The call inside resolves to the free function, which takes the extra texts as one
            // list; the Rest parameter gathers them from the template call.
            return GetVariableInputCall(v, device, extra.items);
        });
}

// Variables holds member initialisations, each with a Type of its own, so structures can nest.
// GetDeclarationInit sets only InitialValue on its members, while HandleGateway sets BaseType and
// Variables on the global.
void RecordBinding<Type>::Bind(RecordBinder<Type>& b) {
    b.Field("BaseType", &Type::BaseType)
        .Field("Variables", &Type::Variables)
        .Field("Array", &Type::Array)
        .Field("InitialValue", &Type::InitialValue);
}

// The array part of a Type; its InitialValues are bound as a separate record below.
void RecordBinding<Array>::Bind(RecordBinder<Array>& b) {
    b.Field("Size", &Array::Size).Field("InitialValues", &Array::InitialValues);
}

void RecordBinding<InitialValues>::Bind(RecordBinder<InitialValues>& b) {
    b.Field("Value", &InitialValues::Value).Field("Quantity", &InitialValues::Quantity);
}

// A member within a Type, as distinct from Vars, which is a declared variable; it has no
// operations bound.
void RecordBinding<Variable>::Bind(RecordBinder<Variable>& b) {
    b.Field("Name", &Variable::Name)
        .Field("Type", &Variable::Type)
        .Field("Attribute", &Variable::Attribute)
        .Field("Comment", &Variable::Comment)
        .Field("Platform", &Variable::Platform)
        .Field("Parameters", &Variable::Parameters);
}

// Reached from the Attribute fields of both Vars and Variable.
void RecordBinding<Attribute>::Bind(RecordBinder<Attribute>& b) {
    b.Field("Name", &Attribute::Name)
        .Field("Value", &Attribute::Value)
        .Field("Platform", &Attribute::Platform);
}

// Some settings, such as GetSystemLibrary and GetLinkAllContent, are bound only as operations,
// with no field of that name for templates to read.
void RecordBinding<Library>::Bind(RecordBinder<Library>& b) {
    b.Field("Name", &Library::Name)
        .Field("Namespace", &Library::Namespace)
        .Field("DefaultResolution", &Library::DefaultResolution)
        .Field("ResolverGuid", &Library::ResolverGuid)
        .Field("Parameters", &Library::Parameters)
        .Field("Comment", &Library::Comment)
        .Field("Platform", &Library::Platform)
        .Method("CheckPlatform", &Library::CheckPlatform)
        .Method("GetNamespace", &Library::GetNamespace)
        .Method("GetDefaultResolution", &Library::GetDefaultResolution)
        .Method("GetResolverGuid", &Library::GetResolverGuid)
        .Method("GetHideWhenReferencedAsDependency", &Library::GetHideWhenReferencedAsDependency)
        .Method("GetPublishSymbolsInContainer", &Library::GetPublishSymbolsInContainer)
        .Method("GetSystemLibrary", &Library::GetSystemLibrary)
        .Method("GetLinkAllContent", &Library::GetLinkAllContent);
}

// One name and value pair from a library's Parameters.
void RecordBinding<LibraryParameter>::Bind(RecordBinder<LibraryParameter>& b) {
    b.Field("Name", &LibraryParameter::Name).Field("Value", &LibraryParameter::Value);
}

void RecordBinding<Libraries>::Bind(RecordBinder<Libraries>& b) {
    b.Field("Items", &Libraries::Items).Method("AddNewLibrary", [](Libraries& l, const IODevice& device) {
        // The lambda ends in an empty text so that the call adds nothing to the generated output.
        l.AddNewLibrary(device);
        return std::string();
    });
}

}  // namespace kodrun::templating
