// Loading JSON data for templates, and rendering throughput of the template engine: 10,000 records of 20
// fields, as JSON-like maps and as bound C++ records, with the plain and the HTML variant. Reports bytes of
// output per second.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "template_workload.hpp"
#include "templating/json_value.hpp"
#include "templating/template.hpp"

namespace kodrun::templating {

namespace {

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
    const std::string text = RecordsJson(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto loaded = ParseJsonValue(text);
        if (!loaded) {
            state.SkipWithError(loaded.error().text.c_str());
            return;
        }
        benchmark::DoNotOptimize(loaded->kind());
    }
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
