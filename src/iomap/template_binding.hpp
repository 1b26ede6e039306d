#pragma once
// What the IO templates see. A template runs with the Builder as data and reaches, by their names, the
// builder's fields and GetDeclaration; Data, Object, the device records, the declaration records, the
// libraries and the gateway with their fields and operations. Operations that only change something
// return an empty text so templates can call them.
#include <string_view>

#include "iomap/io_mapping_builder.hpp"
#include "templating/binding.hpp"

namespace kodrun::templating {

#define KODRUN_IOMAP_BINDING(Record, RecordName)              \
    template <>                                               \
    struct RecordBinding<Record> {                            \
        static constexpr std::string_view kName = RecordName; \
        static void Bind(RecordBinder<Record>& b);            \
    }

KODRUN_IOMAP_BINDING(iomap::Builder, "Builder");
KODRUN_IOMAP_BINDING(iomap::Data, "Data");
KODRUN_IOMAP_BINDING(iomap::Object, "Object");
KODRUN_IOMAP_BINDING(iomap::IODevice, "IODevice");
KODRUN_IOMAP_BINDING(iomap::IOSlots, "IOSlots");
KODRUN_IOMAP_BINDING(iomap::Config, "Config");
KODRUN_IOMAP_BINDING(iomap::ModbusRTU, "ModbusRTU");
KODRUN_IOMAP_BINDING(iomap::Task, "Task");
KODRUN_IOMAP_BINDING(iomap::ModbusRTUGateway, "ModbusRTUGateway");
KODRUN_IOMAP_BINDING(iomap::DeclarationHandler, "DeclarationHandler");
KODRUN_IOMAP_BINDING(iomap::Declaration, "Declaration");
KODRUN_IOMAP_BINDING(iomap::General, "General");
KODRUN_IOMAP_BINDING(iomap::GlobalStruct, "GlobalStruct");
KODRUN_IOMAP_BINDING(iomap::Vars, "Vars");
KODRUN_IOMAP_BINDING(iomap::Type, "Type");
KODRUN_IOMAP_BINDING(iomap::Array, "Array");
KODRUN_IOMAP_BINDING(iomap::InitialValues, "InitialValues");
KODRUN_IOMAP_BINDING(iomap::Variable, "Variable");
KODRUN_IOMAP_BINDING(iomap::Attribute, "Attribute");
KODRUN_IOMAP_BINDING(iomap::Library, "Library");
KODRUN_IOMAP_BINDING(iomap::LibraryParameter, "LibraryParameter");
KODRUN_IOMAP_BINDING(iomap::Libraries, "Libraries");

#undef KODRUN_IOMAP_BINDING

}  // namespace kodrun::templating
