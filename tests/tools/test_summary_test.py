#!/usr/bin/env python3
"""tools/test-summary on a CTest log and GoogleTest reports made up here: the counts of
CTest entries and GoogleTest cases, the entries and cases that passed only on their
retry, a program that ended without a report counting as a failed case, and each failed
case named with its attempts, its file and line and the command that runs it alone; and
tools/collapse-retries, which leaves out a retry's output that failed the same way."""

import json
import os
import subprocess
import tempfile
import unittest

TOOLS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools")
REPOSITORY = os.path.realpath(os.path.join(TOOLS, ".."))
SUMMARY = os.path.join(TOOLS, "test-summary")
COLLAPSE_RETRIES = os.path.join(TOOLS, "collapse-retries")


def report(cases):
    """A GoogleTest XML report; each case is (suite, name, outcome), or with a fourth item
    the failure's message."""
    rows = []
    for suite, name, outcome, *message in cases:
        failure = '<failure message="%s"/>' % (message[0] if message else "x")
        inner = {"passed": "", "failed": failure, "skipped": "<skipped/>"}[outcome]
        result = ' result="skipped"' if outcome == "skipped" else ' result="completed"'
        rows.append('<testcase name="%s" classname="%s"%s>%s</testcase>' % (name, suite, result, inner))
    return '<?xml version="1.0"?><testsuites><testsuite name="all">%s</testsuite></testsuites>' % "".join(rows)


def summarise(log, reports, tests=None):
    """The summary's lines; `tests` is CTest's JSON listing of the tests, if any."""
    with tempfile.TemporaryDirectory(prefix="test-summary-test-") as folder:
        results = os.path.join(folder, "results")
        os.mkdir(results)
        for entry, text in reports.items():
            with open(os.path.join(results, entry + ".xml"), "w", encoding="utf-8") as file:
                file.write(text)
        log_path = os.path.join(folder, "ctest.log")
        with open(log_path, "w", encoding="utf-8") as file:
            file.write(log)
        arguments = [SUMMARY, "win64", log_path, results]
        if tests is not None:
            arguments.append(os.path.join(folder, "tests.json"))
            with open(arguments[-1], "w", encoding="utf-8") as file:
                json.dump({"kind": "ctestInfo", "tests": tests}, file)
        run = subprocess.run(arguments, capture_output=True, text=True, check=True)
        return run.stdout.splitlines()


def listed_test(name, command, folder, environment=()):
    """A test as `ctest --show-only=json-v1` lists it."""
    return {"name": name, "command": command,
            "properties": [{"name": "ENVIRONMENT", "value": list(environment)},
                           {"name": "WORKING_DIRECTORY", "value": folder}]}


# steady passes; flaky fails a case and a table's case once and passes on its retry; broken
# fails a case twice;
# silent ends twice before writing a report.
LOG = """\
1/4 Test #1: steady ...........................   Passed    0.50 sec
[ RUN      ] Flaky.Case
[  FAILED  ] Flaky.Case (12 ms)
[  FAILED  ] Rows/Flaky.Table/Wide, where GetParam() = Wide (4 ms)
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
    "flaky": report([("Flaky", "Case", "passed"), ("Flaky", "Other", "passed"), ("Rows/Flaky", "Table/Wide", "passed")]),
    "broken": report([("Broken", "Case", "failed"), ("Broken", "Fine", "passed")]),
}


class TestSummary(unittest.TestCase):
    def test_counts_entries_and_cases_and_names_what_passed_only_on_its_retry(self):
        lines = summarise(LOG, REPORTS)
        self.assertEqual([
            "win64: CTest entries: 2 passed, 2 failed",
            "win64: GoogleTest cases: 6 passed, 1 failed, 1 skipped",
            "win64: passed only on its retry: CTest entry flaky",
            "win64: passed only on its retry: Flaky.Case (flaky)",
            "win64: passed only on its retry: Rows/Flaky.Table/Wide (flaky)",
            "win64: FAILED Broken.Case (broken), 2 attempt(s)",
            "win64: FAILED CTest entry silent, 2 attempt(s)",
            "win64:   run it alone: ctest --preset win64 -R '^silent$'",
            # the failed case, and the program that ended without a report
            "counts: 6 2 1",
        ], lines)

    def test_a_failed_case_is_named_with_its_file_line_attempts_and_the_command_that_runs_it(self):
        source = os.path.join(REPOSITORY, "tests", "framework", "BrokenTest.cpp")
        reports = {"broken.shard2of4": report([("Broken", "Case", "failed", source + ":42&#x0A;Expected: 1"),
                                               ("Broken", "Elsewhere", "failed", "C:/outside/Other.cpp:7&#x0A;x")])}
        log = ("1/1 Test #1: broken.shard2of4 ........***Failed    0.30 sec\n"
               "1/1 Test #1: broken.shard2of4 ........***Failed    0.30 sec\n")
        folder = os.path.join(REPOSITORY, "out", "win64", "tests", "framework")
        tests = [listed_test("broken.shard2of4", [os.path.join(REPOSITORY, "tools", "wine-run"),
                                                  os.path.join(folder, "broken_tests.exe")], folder,
                             ["GTEST_OUTPUT=xml:Z:/r/broken.xml", "GTEST_TOTAL_SHARDS=4", "GTEST_SHARD_INDEX=1",
                              "VANTREL_ENGINE_COOKIE=7"])]
        run_alone = ("win64:   run it alone: (cd out/win64/tests/framework && env VANTREL_ENGINE_COOKIE=7 "
                     "%s/tools/wine-run %s/broken_tests.exe --gtest_filter=Broken.%%s)" % (REPOSITORY, folder))
        self.assertEqual([
            "win64: FAILED Broken.Case (broken.shard2of4), 2 attempt(s), at tests/framework/BrokenTest.cpp:42",
            run_alone % "Case",
            "win64: FAILED Broken.Elsewhere (broken.shard2of4), 2 attempt(s), at C:/outside/Other.cpp:7",
            run_alone % "Elsewhere",
        ], summarise(log, reports, tests)[2:-1])

    def test_a_failed_python_entry_is_named_with_the_cases_its_last_attempt_shows_failed(self):
        script = os.path.join(REPOSITORY, "tests", "tools", "error_server_test.py")
        wine_script = os.path.join(REPOSITORY, "tests", "tools", "crash_analysis_wine_test.py")
        log = ("    Start 1: ErrorServerTool\n"
               "1/3 Test #1: ErrorServerTool ........***Failed    9.30 sec\n"
               "FAIL: test_b (__main__.Listing.test_b)\n"
               "ERROR: test_a (__main__.Listing.test_a) (name='row')\n"
               "    Start 2: SymbolStoreTool\n"
               "2/3 Test #2: SymbolStoreTool ........***Failed    1.00 sec\n"
               "ERROR: setUpModule (__main__)\n"
               "3/3 Test #3: CrashDumpAnalysis ......***Failed    5.00 sec\n"
               "ERROR: setUpClass (__main__.ThrownException)\n"
               # The retry: test_a passed this time.
               "1/3 Test #1: ErrorServerTool ........***Failed    9.30 sec\n"
               "FAIL: test_b (__main__.Listing.test_b)\n")
        tests = [listed_test("ErrorServerTool", ["/usr/bin/python3", script], REPOSITORY),
                 listed_test("SymbolStoreTool", ["/usr/bin/python3", script], REPOSITORY),
                 listed_test("CrashDumpAnalysis", ["/usr/bin/python3", wine_script, "/x/run_protected_child.exe"],
                             REPOSITORY)]
        lines = summarise(log, {}, tests)
        self.assertEqual([
            "win64: FAILED CTest entry CrashDumpAnalysis, 1 attempt(s): ThrownException",
            # The entry's arguments stay, before the case.
            "win64:   run it alone: (cd %s && /usr/bin/python3 %s /x/run_protected_child.exe ThrownException)"
            % (REPOSITORY, wine_script),
            "win64: FAILED CTest entry ErrorServerTool, 2 attempt(s): Listing.test_b",
            "win64:   run it alone: (cd %s && /usr/bin/python3 %s Listing.test_b)" % (REPOSITORY, script),
            # The module's own set-up failed: no single case repeats it.
            "win64: FAILED CTest entry SymbolStoreTool, 1 attempt(s)",
            "win64:   run it alone: ctest --preset win64 -R '^SymbolStoreTool$'",
        ], lines[2:-1])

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



def collapsed(text):
    run = subprocess.run([COLLAPSE_RETRIES], input=text, capture_output=True, text=True, check=True)
    return run.stdout


class CollapseRetries(unittest.TestCase):
    FIRST = ("    Start 3: broken\n"
             "3/4 Test #3: broken ...........................***Failed    0.30 sec\n"
             "[ RUN      ] Broken.Case\n"
             "tests/BrokenTest.cpp:12: Failure at 0x7ffe1000, pid 4711\n"
             "[  FAILED  ] Broken.Case (3 ms)\n")
    SAME_AGAIN = ("    Start 3: broken\n"
                  "3/4 Test #3: broken ...........................***Failed    0.31 sec\n"
                  "[ RUN      ] Broken.Case\n"
                  "tests/BrokenTest.cpp:12: Failure at 0x7ffe2000, pid 4712\n"
                  "[  FAILED  ] Broken.Case (4 ms)\n")
    END = "\n75% tests passed, 1 tests failed out of 4\n"

    def test_a_retry_that_failed_the_same_way_is_left_out_with_a_line_that_says_so(self):
        self.assertEqual(self.FIRST + self.SAME_AGAIN.split("[ RUN")[0]
                         + "    (4 lines of this attempt's output left out: it failed as the attempt before it did; "
                           "the test log has them)\n" + self.END.lstrip("\n"),
                         collapsed(self.FIRST + self.SAME_AGAIN + self.END))

    def test_a_retry_of_a_program_without_cases_that_differs_only_in_numbers_is_left_out(self):
        first = "1/1 Test #1: py ....***Failed  1.0 sec\nended after 412 ms, process 4711\n"
        again = "1/1 Test #1: py ....***Failed  1.2 sec\nended after 388 ms, process 4712\n"
        self.assertEqual(first + again.splitlines(keepends=True)[0]
                         + "    (2 lines of this attempt's output left out: it failed as the attempt before it did; "
                           "the test log has them)\n" + self.END.lstrip("\n"),
                         collapsed(first + again + self.END))

    def test_a_retry_that_failed_another_way_and_other_output_are_shown_whole(self):
        cases = [
            ("another case failed", self.FIRST + self.SAME_AGAIN.replace("Broken.Case", "Broken.Other") + self.END),
            ("a program without cases, another text",
             "1/1 Test #1: py ....***Failed  1.0 sec\nFAIL: test_a\n1/1 Test #1: py ....***Failed  1.0 sec\n"
             "FAIL: test_b\n" + self.END),
            ("a retry that passed", self.FIRST + "3/4 Test #3: broken .......   Passed    0.30 sec\n" + self.END),
            ("passing tests' lines", "    Start 1: a\n1/2 Test #1: a .....   Passed    0.1 sec\nstray line\n"),
        ]
        for name, text in cases:
            with self.subTest(name):
                self.assertEqual(text, collapsed(text))


if __name__ == "__main__":
    unittest.main(verbosity=2)
