// Loading JSON data for templates, and rendering throughput of the template engine: 10,000 records of 20
// fields, as JSON-like maps and as bound C++ records, with the plain and the HTML variant. Reports bytes of
// output per second.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "templating/json_value.hpp"
#include "templating/template.hpp"

namespace kodrun::templating {

// The 20 fields are listed again by name in Bind, AsMaps, kTemplate and BM_LoadJsonData. A field
// added or renamed here has to change in all of them, or the map, record and JSON variants stop
// handling the same data.
struct BenchRecord {
    std::string name, type, path, unit, comment, program, device, area, task, library;
    std::int64_t id = 0, address = 0, priority = 0, cycle = 0, version = 0;
    double minimum = 0, maximum = 0, scale = 0;
    bool active = false, mapped = false;
};

// Ties each member to the name that kTemplate uses for it. The names equal the keys that AsMaps
// writes, which is what lets one template text render both forms of the data.
template <>
struct RecordBinding<BenchRecord> {
    static constexpr std::string_view kName = "BenchRecord";
    static void Bind(RecordBinder<BenchRecord>& b) {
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

namespace {

// Size of the render benchmarks' data; BM_LoadJsonData passes its own counts instead.
constexpr int kRecords = 10'000;

// One line of Structured Text per record, touching all 20 fields.
constexpr std::string_view kTemplate =
    "{{range .Records}}(* {{.Comment}} *) {{.Area}}_{{.Device}}_{{.Name}} : {{.Type}} := {{.Id}}; "
    "// {{.Path}} [{{.Unit}}] {{.Program}}/{{.Task}} {{.Library}} v{{.Version}} @{{.Address}} "
    "p{{.Priority}} c{{.Cycle}} {{.Minimum}}..{{.Maximum}} x{{.Scale}}"
    "{{if .Active}} ACTIVE{{end}}{{if .Mapped}} MAPPED{{else}} FREE{{end}}\n{{end}}";

// Every value follows from the index alone, so two calls with the same count give equal records
// and the variants stay comparable. Record 7, for example, is an FB_Pump named Pump7 in Area7 on
// Dev7, with address 40015, priority 2, maximum 127.25 and both flags false.
std::vector<BenchRecord> MakeRecords(int count = kRecords) {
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
        r.device = "Dev" + std::to_string(i % 17);
        r.area = "Area" + std::to_string(i % 40);
        r.task = "MainTask";
        r.library = "NorvikLib_1_4_2";
        r.id = i;
        // Steps by two: the last of 10,000 records gets 40001 + 9999 * 2 = 59999.
        r.address = 40001 + i * 2;
        r.priority = i % 5;
        r.cycle = 100;
        r.version = 3;
        r.minimum = 0.5;
        r.maximum = 120.25 + i;
        // Starts again at 0 after every 1000 records, so record 1500 has the same scale as record
        // 500, about 0.5.
        r.scale = 0.001 * (i % 1000);
        // The periods 3 and 4 bring all four flag combinations into every 12 records: 0 has both,
        // 3 only active, 4 only mapped, 1 neither. Both branches of the template's conditions are
        // therefore rendered.
        r.active = i % 3 == 0;
        r.mapped = i % 4 == 0;
    }
    return records;
}

// Builds the unbound counterpart of Data: a map for each record, with the values of the bound
// fields under the same names.
Value AsMaps(const std::vector<BenchRecord>& records) {
    std::vector<Value> rows;
    rows.reserve(records.size());
    for (const auto& r : records) {
        rows.push_back(Value::Map(
            {{"Name", Value(r.name)},         {"Type", Value(r.type)},       {"Path", Value(r.path)},
             {"Unit", Value(r.unit)},         {"Comment", Value(r.comment)}, {"Program", Value(r.program)},
             {"Device", Value(r.device)},     {"Area", Value(r.area)},       {"Task", Value(r.task)},
             {"Library", Value(r.library)},   {"Id", Value(r.id)},           {"Address", Value(r.address)},
             {"Priority", Value(r.priority)}, {"Cycle", Value(r.cycle)},     {"Version", Value(r.version)},
             {"Minimum", Value(r.minimum)},   {"Maximum", Value(r.maximum)}, {"Scale", Value(r.scale)},
             {"Active", Value(r.active)},     {"Mapped", Value(r.mapped)}}));
    }
    // The template ranges over .Records, so the list needs this outer map, just as the bound
    // variant needs Data.
    return Value::Map({{"Records", Value::List(std::move(rows))}});
}

// Root object of the bound variants; its binding supplies the .Records that the template starts
// from.
struct Data {
    std::vector<BenchRecord> Records;
};

}  // namespace

// The unnamed namespace is closed before this specialization and reopened after it, because a
// template can only be specialized in a namespace that encloses it.
template <>
struct RecordBinding<Data> {
    static constexpr std::string_view kName = "Data";
    static void Bind(RecordBinder<Data>& b) { b.Field("Records", &Data::Records); }
};

namespace {

// Shared body of the three render benchmarks. Parsing happens once, before the timed loop, so only
// execution is measured. An error in either step marks the benchmark as failed and returns at
// once, leaving no throughput figure.
void Render(benchmark::State& state, const Value& data, bool html) {
    ParseOptions options;
    options.html = html;
    auto tmpl = Parse("bench", std::string(kTemplate), options);
    if (!tmpl) {
        state.SkipWithError(tmpl.error().text.c_str());
        return;
    }
    std::size_t bytes = 0;
    std::string out;
    for (auto _ : state) {
        out.clear();  // the buffer is reused, as a caller generating many programs would
        // The result holds a pointer to the template, hence the double dereference.
        auto run = ExecuteInto(out, **tmpl, (*tmpl)->Name(), data);
        if (!run) {
            state.SkipWithError(run.error().text.c_str());
            return;
        }
        // Adds up the real output sizes, since the HTML variant may produce a different length
        // from the plain one.
        bytes += out.size();
        benchmark::DoNotOptimize(out.data());
    }
    // The library expects the total over all iterations here and divides it by the measured time
    // itself.
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

// The library may call this function several times while it looks for a suitable iteration count.
// The static keeps the records from being built again on each call, and its setup lies outside the
// timed loop.
void BM_RenderMaps(benchmark::State& state) {
    static const Value data = AsMaps(MakeRecords());
    Render(state, data, false);
}

// Renders the bound structs without first turning them into maps, so the difference from
// BM_RenderMaps is the cost of the data's form. The records are static and so outlive whatever
// ValueRef keeps of them.
void BM_RenderRecords(benchmark::State& state) {
    static const Data records{MakeRecords()};
    Render(state, ValueRef(records), false);
}

// Same data and template as BM_RenderRecords; only the html option differs, so comparing the two
// shows what the HTML variant costs.
void BM_RenderRecordsHtml(benchmark::State& state) {
    static const Data records{MakeRecords()};
    Render(state, ValueRef(records), true);
}

// The JSON data file of the template tool read into values, at sizes that show how it grows.
void BM_LoadJsonData(benchmark::State& state) {
    // The JSON text is prepared completely before the loop, so neither making the records nor
    // dumping them is timed.
    nlohmann::json rows = nlohmann::json::array();
    for (const auto& r : MakeRecords(static_cast<int>(state.range(0)))) {
        // nlohmann reads a brace list made up only of pairs that start with a string as an object,
        // so each record becomes one object with 20 keys, not an array of pairs.
        rows.push_back(
            {{"Name", r.name},         {"Type", r.type},       {"Path", r.path},       {"Unit", r.unit},
             {"Comment", r.comment},   {"Program", r.program}, {"Device", r.device},   {"Area", r.area},
             {"Task", r.task},         {"Library", r.library}, {"Id", r.id},           {"Address", r.address},
             {"Priority", r.priority}, {"Cycle", r.cycle},     {"Version", r.version}, {"Minimum", r.minimum},
             {"Maximum", r.maximum},   {"Scale", r.scale},     {"Active", r.active},   {"Mapped", r.mapped}});
    }
    const std::string text = nlohmann::json{{"Records", std::move(rows)}}.dump();
    for (auto _ : state) {
        auto loaded = ParseJsonValue(text);
        if (!loaded) {
            state.SkipWithError(loaded.error().text.c_str());
            return;
        }
        // Using the loaded value keeps the compiler from dropping the work as unused.
        benchmark::DoNotOptimize(loaded->kind());
    }
    // Counts input bytes, unlike Render, which counts output. The text is the same in each
    // iteration, so a product is enough.
    state.SetBytesProcessed(static_cast<std::int64_t>(text.size()) * state.iterations());
}

// Each size doubles the one before. A loader of linear cost keeps its bytes per second roughly
// level across them, while a falling rate shows that the cost grows faster than the data.
BENCHMARK(BM_LoadJsonData)->Unit(benchmark::kMillisecond)->Arg(5'000)->Arg(10'000)->Arg(20'000)->Arg(40'000);
BENCHMARK(BM_RenderMaps)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderRecords)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderRecordsHtml)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kodrun::templating

BENCHMARK_MAIN();
