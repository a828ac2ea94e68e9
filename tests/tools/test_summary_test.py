#!/usr/bin/env python3
"""tools/test-summary on a CTest log and GoogleTest reports made up here: the counts of
CTest entries and GoogleTest cases, the entries and cases that passed only on their
retry, and a program that ended without a report counting as a failed case."""

import os
import subprocess
import tempfile
import unittest

SUMMARY = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "test-summary")


def report(cases):
    """A GoogleTest XML report; each case is (suite, name, outcome)."""
    rows = []
    for suite, name, outcome in cases:
        inner = {"passed": "", "failed": '<failure message="x"/>', "skipped": "<skipped/>"}[outcome]
        result = ' result="skipped"' if outcome == "skipped" else ' result="completed"'
        rows.append('<testcase name="%s" classname="%s"%s>%s</testcase>' % (name, suite, result, inner))
    return '<?xml version="1.0"?><testsuites><testsuite name="all">%s</testsuite></testsuites>' % "".join(rows)


def summarise(log, reports):
    with tempfile.TemporaryDirectory(prefix="test-summary-test-") as folder:
        results = os.path.join(folder, "results")
        os.mkdir(results)
        for entry, text in reports.items():
            with open(os.path.join(results, entry + ".xml"), "w", encoding="utf-8") as file:
                file.write(text)
        log_path = os.path.join(folder, "ctest.log")
        with open(log_path, "w", encoding="utf-8") as file:
            file.write(log)
        run = subprocess.run([SUMMARY, "win64", log_path, results], capture_output=True, text=True, check=True)
        return run.stdout.splitlines()


# steady passes; flaky fails a case once and passes on its retry; broken fails a case twice;
# silent ends twice before writing a report.
LOG = """\
1/4 Test #1: steady ...........................   Passed    0.50 sec
[ RUN      ] Flaky.Case
[  FAILED  ] Flaky.Case (12 ms)
2/4 Test #2: flaky ............................***Failed    1.00 sec
2/4 Test #2: flaky ............................   Passed    0.70 sec
[  FAILED  ] Broken.Case (3 ms)
3/4 Test #3: broken ...........................***Failed    0.30 sec
[  FAILED  ] Broken.Case (3 ms)
3/4 Test #3: broken ...........................***Failed    0.30 sec
4/4 Test #4: silent ...........................***Exception: SegFault  0.10 sec
4/4 Test #4: silent ...........................***Exception: SegFault  0.10 sec

50% tests passed, 2 tests failed out of 4
"""

REPORTS = {
    "steady": report([("Steady", "One", "passed"), ("Steady", "Two", "passed"), ("Steady", "Later", "skipped")]),
    "flaky": report([("Flaky", "Case", "passed"), ("Flaky", "Other", "passed")]),
    "broken": report([("Broken", "Case", "failed"), ("Broken", "Fine", "passed")]),
}


class TestSummary(unittest.TestCase):
    def test_counts_entries_and_cases_and_names_what_passed_only_on_its_retry(self):
        lines = summarise(LOG, REPORTS)
        self.assertEqual([
            "win64: CTest entries: 2 passed, 2 failed",
            "win64: GoogleTest cases: 5 passed, 1 failed, 1 skipped",
            "win64: passed only on its retry: CTest entry flaky",
            "win64: passed only on its retry: Flaky.Case (flaky)",
            # the failed case, and the program that ended without a report
            "counts: 5 2 1",
        ], lines)

    def test_a_run_without_retries_names_none(self):
        log = "1/1 Test #1: steady ...........   Passed    0.50 sec\n\n100% tests passed, 0 tests failed out of 1\n"
        lines = summarise(log, {"steady": REPORTS["steady"]})
        self.assertEqual([
            "win64: CTest entries: 1 passed, 0 failed",
            "win64: GoogleTest cases: 2 passed, 0 failed, 1 skipped",
            "counts: 2 0 1",
        ], lines)

    def test_a_report_cut_short_counts_its_entry_as_one_failed_case(self):
        log = "1/1 Test #1: cut ...........***Failed    0.50 sec\n"
        lines = summarise(log, {"cut": '<?xml version="1.0"?><testsuites><testsuite'})
        self.assertEqual("counts: 0 1 0", lines[-1])


if __name__ == "__main__":
    unittest.main()
