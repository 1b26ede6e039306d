#!/usr/bin/env python3
"""Prints the goals table of a benchmark run from the results scripts/bench.sh collected.

    scripts/bench_table.py RESULTS_FOLDER

The folder holds one Google Benchmark JSON file per program (<program>.json, from --benchmark_out) and
load_types_route.json from bench/load_types_route.sh. Each measure and its peer or limit are read from
the counters the benchmarks print; a figure no benchmark printed is shown as "not measured", never
guessed. Exit status 0 whatever the figures are.
"""

import json
import os
import subprocess
import sys
from datetime import datetime, timezone

# Where each figure comes from: the program's JSON file, the benchmark's name (its start) and the counter.
GENERATION = ("bench_generate_plant", "BM_GeneratePlant/units:1000/apart:1")
TEMPLATE = ("bench_template_tool", "BM_TemplateToolAgainstGo")
STATUS = ("bench_status_channel", "BM_StatusChannelClientsDuringGeneration/1000")

STATUS_P99_LIMIT_MS = 15.0


def load_runs(folder, program):
    path = os.path.join(folder, program + ".json")
    try:
        with open(path, encoding="utf-8") as f:
            return json.load(f).get("benchmarks", [])
    except (OSError, ValueError):
        return None


def find_run(folder, source):
    """The first run of the program whose name starts with the prefix; a text when there is none."""
    program, prefix = source
    runs = load_runs(folder, program)
    if runs is None:
        return None, f"{program} not run"
    for run in runs:
        if run.get("run_type", "iteration") != "iteration" or not run.get("name", "").startswith(prefix):
            continue
        if run.get("error_occurred"):
            return None, f"{program} failed: {run.get('error_message', '')}"
        return run, None
    return None, f"{program} printed no {prefix or 'run'}"


def counter(folder, source, name):
    """The counter from the run the source names, or from any run of the program when that run lacks it."""
    run, missing = find_run(folder, source)
    if run is not None and name in run:
        return run[name]
    runs = load_runs(folder, source[0]) or []
    for other in runs:
        if name in other and not other.get("error_occurred"):
            return other[name]
    return None


def fmt(value, unit, digits=2):
    return "not measured" if value is None else f"{value:,.{digits}f} {unit}"


def ratio_text(value, peer, invert=False):
    if value is None or peer is None or peer == 0 or value == 0:
        return "—"
    return f"{(peer / value) if invert else (value / peer):.2f}x"


def verdict(value, peer, goal, invert=False, at_most=True):
    if value is None or peer is None or peer == 0 or value == 0:
        return "not measured"
    ratio = (peer / value) if invert else (value / peer)
    met = ratio <= goal if at_most else ratio >= goal
    return "met" if met else "not met"


def generation_rows(folder):
    run, missing = find_run(folder, GENERATION)
    cpu = counter(folder, GENERATION, "process_cpu_s")
    limit = counter(folder, GENERATION, "parse_write_limit_cpu_s")
    wall = run["real_time"] / 1000.0 if run and run.get("time_unit") == "ms" else None
    note = f"; wall {wall:.2f} s (goal <= 1.5 s)" if wall is not None else ""
    rss = counter(folder, GENERATION, "peak_rss_MiB")
    answers_mb = counter(folder, GENERATION, "dms_answer_MB")
    answers = None if answers_mb is None else answers_mb * 1e6 / (1 << 20)
    return [
        (
            "kodrunx CPU per 10,000-object generation, stand-in apart" + note,
            fmt(cpu, "s") if run or cpu is not None else missing,
            "parse-and-write limit " + fmt(limit, "s CPU", 3),
            ratio_text(cpu, limit),
            "<= 10x",
            verdict(cpu, limit, 10),
        ),
        (
            "peak RSS of kodrunx, stand-in apart",
            fmt(rss, "MiB", 0) if run or rss is not None else missing,
            "DMS answer bytes " + fmt(answers, "MiB", 1),
            ratio_text(rss, answers),
            "<= 4x",
            verdict(rss, answers, 4),
        ),
    ]


def template_row(folder):
    ours_ms = counter(folder, TEMPLATE, "kodrunx_ms")
    go_ms = counter(folder, TEMPLATE, "go_ms")
    ours = None if ours_ms is None else ours_ms / 1000.0
    go = None if go_ms is None else go_ms / 1000.0
    return (
        "kodrunx-template on 10,000 records, whole process",
        fmt(ours, "s", 3),
        "Go text/template " + fmt(go, "s", 3),
        ratio_text(ours, go, invert=True) + (" faster" if ours and go else ""),
        ">= 5x",
        verdict(ours, go, 5, invert=True, at_most=False),
    )


def types_route_row(folder):
    try:
        with open(os.path.join(folder, "load_types_route.json"), encoding="utf-8") as f:
            load = json.load(f)
        ours, nginx = load.get("kodrunx_requests_per_s"), load.get("nginx_requests_per_s")
    except (OSError, ValueError):
        ours = nginx = None
    return (
        "GET /v1/platforms/CODESYS/types, requests/s (same 2 CPUs)",
        fmt(ours, "/s", 0),
        "nginx " + fmt(nginx, "/s", 0),
        ratio_text(ours, nginx),
        ">= 1.0x",
        verdict(ours, nginx, 1.0, at_most=False),
    )


def status_row(folder):
    run, missing = find_run(folder, STATUS)
    p99 = counter(folder, STATUS, "p99_ms") if run else None
    delivered = run.get("rows_delivered") if run else None
    expected = run.get("rows_expected") if run else None
    lost = None if delivered is None or expected is None else expected - delivered
    measure = fmt(p99, "ms p99", 1) if run else missing
    if lost is not None:
        measure += f", {lost:,.0f} of {expected:,.0f} rows lost"
    met = verdict(p99, STATUS_P99_LIMIT_MS, 1.0)
    if lost:
        met = "not met"
    return (
        "status rows to 1,000 WebSocket clients during generations",
        measure,
        f"limit {STATUS_P99_LIMIT_MS:.0f} ms (fixed)",
        ratio_text(p99, STATUS_P99_LIMIT_MS),
        "<= 1.0x, none lost",
        met,
    )


def run_header():
    try:
        commit = subprocess.run(
            ["git", "rev-parse", "--short", "HEAD"], capture_output=True, text=True, check=True
        ).stdout.strip()
    except (OSError, subprocess.CalledProcessError):
        commit = "unknown"
    load = os.getloadavg()[0] if hasattr(os, "getloadavg") else float("nan")
    when = datetime.now(timezone.utc).strftime("%Y-%m-%d %H:%M UTC")
    return f"Run of {when}, commit {commit}, load average {load:.1f} at the end"


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    folder = sys.argv[1]
    rows = generation_rows(folder) + [template_row(folder), types_route_row(folder), status_row(folder)]
    print(run_header())
    print()
    print("| Measure | kodrunx | Peer or limit, same run | Ratio | Goal | |")
    print("|---|---|---|---|---|---|")
    for row in rows:
        print("| " + " | ".join(row) + " |")
    return 0


if __name__ == "__main__":
    sys.exit(main())
