#!/usr/bin/env python3
"""bench/report.py on two made-up runs: the rows, named, come in their table order, a
hyperfine file whose row name has a hyphen is read as that row, each row's goal is the
one its name gives it, and the last table compares the runs."""
import json
import os
import subprocess
import sys
import tempfile
import unittest

REPORT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "bench", "report.py")

MEASURES = """\
measure throw throw-and-catch/x64 subject us 2.0 1.9 2.1 31
measure throw throw-and-catch/x64 baseline us 1.0 0.9 1.1 31
measure upload upload-100MB/x64 subject s 4.0 3.9 4.1 7
measure upload upload-100MB/x64 baseline s 3.0 2.9 3.1 7
measure module-load load/x64 subject ms 2.0 1.9 2.1 15
measure module-load load/x64 baseline ms 1.0 0.9 1.1 15
measure text-conversion Utf8ToWide/invalid/x64 subject ms 7.0 6.9 7.1 21
measure text-conversion Utf8ToWide/invalid/x64 baseline ms 12.0 11.9 12.1 21
measure run-protected RunProtected/x64 subject us 0.15 0.14 0.16 31
measure frame-attach attach/x64 subject us 400 390 410 31
measure frame-attach attach/x64 baseline us 410 400 420 31
figure module-load cold/subject 12.0 ms
figure soak loads/bare/committed-growth 0 KiB
figure soak loads/accepted/committed-growth 96 KiB
figure soak loads/accepted/handles-added 0 handles
"""


def hyperfine(subject_seconds, baseline_seconds):
    return json.dumps({"results": [{"times": subject_seconds}, {"times": baseline_seconds}]})


def write_run(folder, logon_subject):
    os.makedirs(folder)
    with open(os.path.join(folder, "measures.txt"), "w") as file:
        file.write(MEASURES)
    files = {"hyperfine.logon.enrolix-x86.json": hyperfine([logon_subject] * 3, [0.1] * 3),
             "hyperfine.browser-frames.frames-x64.json": hyperfine([10.0] * 3, [10.0] * 3)}
    for name, text in files.items():
        with open(os.path.join(folder, name), "w") as file:
            file.write(text)


class ReportOfNamedRows(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        with tempfile.TemporaryDirectory(prefix="bench-report-test-") as folder:
            runs = [os.path.join(folder, "run-1"), os.path.join(folder, "run-2")]
            write_run(runs[0], logon_subject=0.12)
            write_run(runs[1], logon_subject=0.2)
            done = subprocess.run([sys.executable, REPORT] + runs, capture_output=True, text=True, check=True)
        cls.lines = done.stdout.splitlines()
        first_run = cls.lines[cls.lines.index("## Run 1"):cls.lines.index("## Run 2")]
        cls.run_rows = [[cell.strip() for cell in line.strip("|").split("|")]
                        for line in first_run if line.startswith("| ") and "---" not in line]

    def row(self, row, case):
        found = [cells for cells in self.run_rows if cells[:2] == [row, case]]
        self.assertEqual(len(found), 1, (row, case, self.run_rows))
        return found[0]

    def test_the_rows_come_in_table_order(self):
        measured = [cells[0] for cells in self.run_rows if cells[0] != "row" and len(cells) == 10]
        self.assertEqual(measured, ["frame-attach", "module-load", "text-conversion", "upload", "run-protected",
                                    "logon", "browser-frames", "throw"])

    def test_each_row_has_the_goal_of_its_name(self):
        cases = [
            # row, case, ratio, goal, result
            ("frame-attach", "attach/x64", "0.98", "ratio <= 1.2", "met"),
            ("module-load", "load/x64", "2.00", "ratio <= 1.5", "missed"),
            ("text-conversion", "Utf8ToWide/invalid/x64", "0.58", "none (invalid input)", "-"),
            ("upload", "upload-100MB/x64", "0.75 (throughput)", "throughput ratio >= 0.8", "missed"),
            ("logon", "enrolix-x86", "1.20", "ratio <= 1.5", "met"),
            ("browser-frames", "frames-x64", "1.00", "ratio <= 1.2", "met"),
        ]
        for row, case, ratio, goal, result in cases:
            with self.subTest(row=row):
                cells = self.row(row, case)
                self.assertEqual(cells[-3:], [ratio, goal, result])

    def test_a_row_without_its_baseline_is_not_measured(self):
        self.assertEqual(self.row("run-protected", "RunProtected/x64")[2], "missing")

    def test_further_figures_take_the_goals_of_their_rows(self):
        cases = [
            ("module-load", "cold/subject", "< 10 ms (5% of 200 ms)", "missed"),
            ("soak", "loads/accepted/committed-growth", "<= 64 KiB (bare + 64)", "missed"),
            ("soak", "loads/accepted/handles-added", "0", "met"),
        ]
        for row, case, goal, result in cases:
            with self.subTest(row=row, case=case):
                self.assertEqual(self.row(row, case)[-2:], [goal, result])

    def test_the_last_table_compares_the_runs_row_by_row(self):
        comparison = self.lines[self.lines.index("## How far the runs differ"):]
        self.assertIn("| logon | enrolix-x86 | 1.20 | 2.00 | 67% |", comparison)
        self.assertIn("| browser-frames | frames-x64 | 1.00 | 1.00 | 0% |", comparison)


if __name__ == "__main__":
    unittest.main(verbosity=2)
