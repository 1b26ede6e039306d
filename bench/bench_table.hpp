#pragma once
// A row of the table scripts/bench.sh prints at its end: a measure, its peer or limit measured in the same
// run, their ratio and the goal. The rows go to the file named by KODRUNX_BENCH_TABLE (bench.sh sets it)
// and, so that a benchmark run alone shows them too, to standard output.
#include <cstdio>
#include <cstdlib>
#include <string>

#include <fmt/format.h>

namespace kodrun::bench {

struct TableRow {
    std::string measure;
    std::string value;
    std::string peer;
    std::string ratio;
    std::string goal;
};

inline void AddTableRow(const TableRow& row) {
    const std::string line =
        fmt::format("| {} | {} | {} | {} | {} |\n", row.measure, row.value, row.peer, row.ratio, row.goal);
    std::fputs(line.c_str(), stdout);
    const char* table = std::getenv("KODRUNX_BENCH_TABLE");
    if (!table || !*table) return;
    if (std::FILE* file = std::fopen(table, "a")) {
        std::fputs(line.c_str(), file);
        std::fclose(file);
    }
}

}  // namespace kodrun::bench
