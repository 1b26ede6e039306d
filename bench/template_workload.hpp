/*
 * Builds one set of synthetic records in two forms, so the same template can run over bound C++
 * structs and over JSON data. MakeRecords computes the varying values from the record's index
 * alone, so repeated runs get identical data, and RecordsJson serialises that same vector instead
 * of producing its own. The names given to the binder, the JSON keys and the template's field
 * references have to agree, so a renamed field must change in all three places.
 */
#pragma once
// The template workload of the benchmarks: 10,000 records of 20 fields (texts, integers, floats, flags) as
// bound C++ records or as the JSON data file of the template tool, and a template writing one line of
// Structured Text per record that reads every field.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "templating/binding.hpp"

namespace kodrun::templating {

struct BenchRecord {
    std::string name, type, path, unit, comment, program, device, area, task, library;
    std::int64_t id = 0, address = 0, priority = 0, cycle = 0, version = 0;
    double minimum = 0, maximum = 0, scale = 0;
    bool active = false, mapped = false;
};

template <>
struct RecordBinding<BenchRecord> {
    static constexpr std::string_view kName = "BenchRecord";
    static void Bind(RecordBinder<BenchRecord>& b) {
        // Each name is the spelling the template uses, paired with the member it reads: .Comment
        // in the template gives comment in the struct.
        b.Field("Name", &BenchRecord::name)
            .Field("Type", &BenchRecord::type)
            .Field("Path", &BenchRecord::path)
            .Field("Unit", &BenchRecord::unit)
            .Field("Comment", &BenchRecord::comment)
            .Field("Program", &BenchRecord::program)
            .Field("Device", &BenchRecord::device)
            .Field("Area", &BenchRecord::area)
            .Field("Task", &BenchRecord::task)
            .Field("Library", &BenchRecord::library)
            .Field("Id", &BenchRecord::id)
            .Field("Address", &BenchRecord::address)
            .Field("Priority", &BenchRecord::priority)
            .Field("Cycle", &BenchRecord::cycle)
            .Field("Version", &BenchRecord::version)
            .Field("Minimum", &BenchRecord::minimum)
            .Field("Maximum", &BenchRecord::maximum)
            .Field("Scale", &BenchRecord::scale)
            .Field("Active", &BenchRecord::active)
            .Field("Mapped", &BenchRecord::mapped);
    }
};

inline constexpr int kRecords = 10'000;

// One line of Structured Text per record, touching all 20 fields.
inline constexpr std::string_view kTemplate =
    "{{range .Records}}(* {{.Comment}} *) {{.Area}}_{{.Device}}_{{.Name}} : {{.Type}} := {{.Id}}; "
    "// {{.Path}} [{{.Unit}}] {{.Program}}/{{.Task}} {{.Library}} v{{.Version}} @{{.Address}} "
    "p{{.Priority}} c{{.Cycle}} {{.Minimum}}..{{.Maximum}} x{{.Scale}}"
    "{{if .Active}} ACTIVE{{end}}{{if .Mapped}} MAPPED{{else}} FREE{{end}}\n{{end}}";

inline std::vector<BenchRecord> MakeRecords(int count = kRecords) {
    // The elements are created up front and filled in place. Zero gives an empty vector; count
    // must not be negative, as the cast would turn -1 into a huge size.
    std::vector<BenchRecord> records(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        auto& r = records[static_cast<std::size_t>(i)];
        std::string n = std::to_string(i);
        r.name = "Pump" + n;
        r.type = i % 2 ? "FB_Pump" : "FB_Valve";
        r.path = "Plant:Area" + std::to_string(i % 40) + ":Pump" + n;
        r.unit = "m3/h";
        r.comment = "circulation pump " + n + " of the heating circuit";
        r.program = "Heating";
        // 17 and 40 share no factor, so a pair of device and area comes back only after 680
        // records.
        r.device = "Dev" + std::to_string(i % 17);
        r.area = "Area" + std::to_string(i % 40);
        r.task = "MainTask";
        r.library = "NorvikLib_1_4_2";
        r.id = i;
        // Steps by two, so record 3 gets 40007 and the last of 10,000 gets 59999.
        r.address = 40001 + i * 2;
        r.priority = i % 5;
        r.cycle = 100;
        r.version = 3;
        r.minimum = 0.5;
        r.maximum = 120.25 + i;
        r.scale = 0.001 * (i % 1000);
        // The two flags repeat every 12 records and cover all four combinations, so both
        // conditions in the template go each way: record 0 has both, 3 only active, 4 only mapped,
        // 1 neither.
        r.active = i % 3 == 0;
        r.mapped = i % 4 == 0;
    }
    return records;
}

// The records as the JSON data file of the template tool: an object with the list "Records".
inline std::string RecordsJson(int count = kRecords) {
    // Made an array explicitly, so a count of zero is written as an empty list and not as null.
    nlohmann::json rows = nlohmann::json::array();
    for (const auto& r : MakeRecords(count)) {
        rows.push_back(
            {{"Name", r.name},         {"Type", r.type},       {"Path", r.path},       {"Unit", r.unit},
             {"Comment", r.comment},   {"Program", r.program}, {"Device", r.device},   {"Area", r.area},
             {"Task", r.task},         {"Library", r.library}, {"Id", r.id},           {"Address", r.address},
             {"Priority", r.priority}, {"Cycle", r.cycle},     {"Version", r.version}, {"Minimum", r.minimum},
             {"Maximum", r.maximum},   {"Scale", r.scale},     {"Active", r.active},   {"Mapped", r.mapped}});
    }
    // The inner braces are one key and value pair, which makes the result an object; moving rows
    // avoids copying the whole array.
    return nlohmann::json{{"Records", std::move(rows)}}.dump();
}

}  // namespace kodrun::templating
