#!/usr/bin/env python3
"""Turns the measures of one or more benchmark runs into the results table (Markdown).

    report.py RUN_FOLDER...
    report.py --rows        (the rows' names, in table order)

Each run folder holds measures.txt (the lines the benchmark programs print, see
bench/harness/BenchHarness.h) and hyperfine.<row>.<case>.json files (whole processes timed
by hyperfine: the first command is the subject, the second the baseline). One table per
run, its rows in the order of ROWS; with several runs, a last table shows how far their
ratios differ.
"""
import json
import pathlib
import statistics
import sys
from dataclasses import dataclass, field

THRESHOLD_MS = 200.0  # the browser's notice threshold for a slow add-on

# The benchmark rows by name, in the order of the tables.
ROWS = ["frame-attach", "module-load", "text-conversion", "upload", "option-read", "run-protected", "logon",
        "browser-frames", "soak", "throw"]


def in_table_order(key):
    """Sort key of (row, case): the rows as ROWS orders them, any other after them."""
    row, name = key
    return (ROWS.index(row) if row in ROWS else len(ROWS), row, name)


@dataclass
class Measure:
    unit: str
    median: float
    p10: float
    p90: float
    samples: int


@dataclass
class Case:
    row: str
    name: str
    subject: Measure | None = None
    baseline: Measure | None = None
    figures: dict = field(default_factory=dict)  # name -> (values, unit)


def percentile(values, fraction):
    ordered = sorted(values)
    position = fraction * (len(ordered) - 1)
    below = int(position)
    above = min(below + 1, len(ordered) - 1)
    weight = position - below
    return ordered[below] * (1 - weight) + ordered[above] * weight


def read_run(folder):
    cases = {}
    figures = {}

    def case(row, name):
        return cases.setdefault((row, name), Case(row, name))

    measures = folder / "measures.txt"
    for line in measures.read_text().splitlines() if measures.exists() else []:
        parts = line.split()
        if len(parts) == 9 and parts[0] == "measure":
            _, row, name, role, unit, median, p10, p90, samples = parts
            setattr(case(row, name), role, Measure(unit, float(median), float(p10), float(p90), int(samples)))
        elif len(parts) == 5 and parts[0] == "figure":
            _, row, name, value, unit = parts
            figures.setdefault((row, name), ([], unit))[0].append(float(value))
    for file in sorted(folder.glob("hyperfine.*.json")):
        _, row, name = file.stem.split(".", 2)
        results = json.loads(file.read_text())["results"]
        for role, result in zip(("subject", "baseline"), results):
            times = [t * 1e3 for t in result["times"]]
            setattr(case(row, name), role,
                    Measure("ms", statistics.median(times), percentile(times, 0.1), percentile(times, 0.9), len(times)))
    return cases, figures


def goal_for(case):
    """(goal text, met or None when the row has no goal for this case)."""
    s, b = case.subject, case.baseline
    ratio = s.median / b.median if s and b and b.median > 0 else None
    kind = case.name.split("/")[1] if case.row == "text-conversion" else ""
    if case.row == "text-conversion":
        if kind == "invalid":
            return "none (invalid input)", None
        return "ratio <= 1.0", ratio <= 1.0
    if case.row == "upload":
        # Throughput is bytes over time: the subject's throughput ratio is baseline time over subject time.
        return "throughput ratio >= 0.8", (b.median / s.median) >= 0.8
    if case.row == "run-protected":
        return "< 1 us per call", s.median < 1.0
    limits = {"frame-attach": 1.2, "module-load": 1.5, "option-read": 1.1, "logon": 1.5, "browser-frames": 1.2}
    if case.row in limits:
        return f"ratio <= {limits[case.row]}", ratio <= limits[case.row]
    return "", None


# Row soak: what 10,000 loads or frames left behind. Slots, threads and handles: nothing.
# Committed memory: no more than the baseline's in the same run (the bare DLL's loads, the
# bare helper's frames) and this margin.
SOAK_MARGIN_KIB = {"loads": 64, "frames": 1024}


def soak_goal(name, value, figures):
    kind, case, what = name.split("/")
    if what != "committed-growth":
        return "0", "met" if value == 0 else "missed"
    if case == "bare":
        return "", "-"
    baseline = figures.get(("soak", f"{kind}/bare/{what}"))
    if not baseline:
        return "", "not measured"
    limit = statistics.median(baseline[0]) + SOAK_MARGIN_KIB[kind]
    return f"<= {limit:g} KiB (bare + {SOAK_MARGIN_KIB[kind]})", "met" if value <= limit else "missed"


def spread(m):
    return f"{m.p10:.4g}-{m.p90:.4g}"


def ratio_of(case):
    if not case.subject or not case.baseline or case.baseline.median <= 0:
        return None
    if case.row == "upload":
        return case.baseline.median / case.subject.median
    return case.subject.median / case.baseline.median


def run_table(cases, figures):
    lines = [
        "| row | case | subject median | spread (p10-p90) | baseline median | spread (p10-p90) | samples | ratio | goal | result |",
        "|---|---|---|---|---|---|---|---|---|---|",
    ]
    for (row, name), case in sorted(cases.items(), key=lambda item: in_table_order(item[0])):
        s, b = case.subject, case.baseline
        if not s or not b:
            lines.append(f"| {row} | {name} | missing | | | | | | | not measured |")
            continue
        goal, met = goal_for(case)
        result = "-" if met is None else ("met" if met else "missed")
        ratio = ratio_of(case)
        ratio_text = f"{ratio:.2f}" + (" (throughput)" if row == "upload" else "")
        lines.append(f"| {row} | {name} | {s.median:.4g} {s.unit} | {spread(s)} | {b.median:.4g} {b.unit} | "
                     f"{spread(b)} | {s.samples}/{b.samples} | {ratio_text} | {goal} | {result} |")
    lines.append("")
    if figures:
        lines.append("| row | further figure | median | range | count | goal | result |")
        lines.append("|---|---|---|---|---|---|---|")
        for (row, name), (values, unit) in sorted(figures.items(), key=lambda item: in_table_order(item[0])):
            median = statistics.median(values)
            goal, result = "", "-"
            if row == "module-load" and name == "cold/subject":
                limit = 0.05 * THRESHOLD_MS
                goal = f"< {limit:g} ms (5% of {THRESHOLD_MS:g} ms)"
                result = "met" if median < limit else "missed"
            if row == "upload" and name.startswith("peak-working-set-growth"):
                goal = "<= 2 MiB"
                result = "met" if median <= 2.0 else "missed"
            if row == "soak":
                goal, result = soak_goal(name, median, figures)
            lines.append(f"| {row} | {name} | {median:.4g} {unit} | {min(values):.4g}-{max(values):.4g} | "
                         f"{len(values)} | {goal} | {result} |")
        lines.append("")
    return lines


def comparison_table(runs):
    keys = sorted({key for cases, _ in runs for key in cases}, key=in_table_order)
    header = "| row | case | " + " | ".join(f"ratio run {i + 1}" for i in range(len(runs))) + " | largest difference |"
    lines = ["## How far the runs differ", "", header, "|---|---|" + "---|" * (len(runs) + 1)]
    for key in keys:
        ratios = [ratio_of(cases[key]) if key in cases else None for cases, _ in runs]
        known = [r for r in ratios if r is not None]
        difference = f"{(max(known) / min(known) - 1) * 100:.0f}%" if len(known) > 1 and min(known) > 0 else "-"
        cells = " | ".join(f"{r:.2f}" if r is not None else "-" for r in ratios)
        lines.append(f"| {key[0]} | {key[1]} | {cells} | {difference} |")
    lines.append("")
    return lines


def main(folders):
    runs = [read_run(pathlib.Path(f)) for f in folders]
    out = ["# Benchmark results", "",
           "Each subject beside its baseline, measured alternately in the same run on the same machine.",
           "Medians of many repetitions; the spread is the 10th to 90th percentile. Ratio: subject over",
           "baseline (row upload: the subject's throughput over the baseline's).", ""]
    for index, (cases, figures) in enumerate(runs):
        out += [f"## Run {index + 1}", ""] + run_table(cases, figures)
    if len(runs) > 1:
        out += comparison_table(runs)
    print("\n".join(out))


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    if sys.argv[1:] == ["--rows"]:
        print(" ".join(ROWS))
    else:
        main(sys.argv[1:])
