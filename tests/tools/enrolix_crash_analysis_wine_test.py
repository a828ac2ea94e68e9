#!/usr/bin/python3
"""The crash analysis (tools/crashreports/analysis.py) of the dump that enrolix.exe writes
when the machine's plug-in version differs from the user's and the engine's class is not
registered, as at a logon after an installation that went wrong. The program runs as it
ships, stripped of its debug information, with its full image in a temporary symbol
store. The error is a C++ exception, which the guard of a 32-bit program reports from its
handler, after unwinding: the analysis names the function that threw it, from the throw's
own record in the dump, and signs the report by it.

Usage: enrolix_crash_analysis_wine_test.py CHILD_EXE ENROLIX_EXE [unittest options]
"""

import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

REPOSITORY = os.path.realpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
sys.path.insert(0, os.path.join(REPOSITORY, "tools"))
from crashreports import symbol_store  # noqa: E402  (after the path it needs)
from crashreports.analysis import analyse_dump  # noqa: E402
from crash_analysis_wine_test import shipped_copy  # noqa: E402  (beside this file)

WINE_RUN = os.path.join(REPOSITORY, "tools", "wine-run")
THROW_SOURCE = "Win/ie_plugin/enrolix/EngineInstallation.cpp"
THROWER = "CheckEngineInstallation()"
# REGDB_E_CLASSNOTREG, as the report's text gives it.
NOT_REGISTERED = "Error = 0x80040154"
WINE_SECONDS = 300

child = None
enrolix = None


def wine(*arguments):
    completed = subprocess.run([WINE_RUN, *arguments], stdin=subprocess.DEVNULL, capture_output=True,
                               timeout=WINE_SECONDS, check=False)
    return completed.stdout.decode("utf-8", errors="replace")


def throw_lines():
    """The lines of the first throw statement of CheckEngineInstallation: the line table
    may give any of them for the call of the throw."""
    with open(os.path.join(REPOSITORY, THROW_SOURCE), encoding="utf-8") as source:
        lines = source.read().splitlines()
    start = next(index for index, line in enumerate(lines) if line.startswith("EngineCheck CheckEngineInstallation()"))
    first = next(index for index in range(start, len(lines)) if "throw " in lines[index])
    last = next(index for index in range(first, len(lines)) if lines[index].rstrip().endswith(";"))
    return range(first + 1, last + 2)


class NotRegisteredEngine(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="enrolix-crash-analysis-")
        try:
            shipped = shipped_copy(enrolix, os.path.join(cls.folder, "shipped"))
            store = os.path.join(cls.folder, "store")
            symbol_store.add_image(store, shipped, enrolix)
            dumps = os.path.join(cls.folder, "dumps")
            os.mkdir(dumps)
            windows_folder = wine("winepath", "-w", dumps).strip()
            cls.output = wine(child, wine("winepath", "-w", shipped).strip(), windows_folder)
            written = [name for name in os.listdir(dumps) if name.endswith(".dmp")]
            if len(written) != 1:
                raise RuntimeError("expected one dump in %s, found %s; the child said:\n%s"
                                   % (dumps, written, cls.output))
            cls.analysis = analyse_dump(os.path.join(dumps, written[0]), store)
        except BaseException:
            shutil.rmtree(cls.folder, ignore_errors=True)
            raise

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder, ignore_errors=True)

    def test_the_report_is_the_not_registered_error_with_a_dump(self):
        self.assertRegex(self.output, r"(?m)^exit=0\r?$")
        details = re.search(r"(?m)^edit=(.*Exception type: Exception.*)\r?$", self.output)
        self.assertIsNotNone(details, self.output)
        self.assertIn(NOT_REGISTERED, details.group(1))
        self.assertIn("Saved dump file to ", details.group(1))

    def test_names_the_function_that_threw_and_signs_the_report_by_it(self):
        analysis = self.analysis
        self.assertEqual(("x86", None), (analysis["architecture"], analysis["exception"]),
                         "a 32-bit C++ exception is dumped from its handler, without an exception record")
        thrown_at = [frame for frame in analysis["thrownAt"] if frame["file"] == THROW_SOURCE]
        self.assertTrue(thrown_at, json.dumps(analysis["thrownAt"], indent=1))
        thrower = thrown_at[0]
        self.assertEqual((THROWER, "throw", "enrolix.exe"), (thrower["function"], thrower["foundBy"], thrower["module"]))
        self.assertIn(thrower["line"], throw_lines())
        # Nothing but the runtime's own frames comes before it.
        self.assertEqual(thrower, next(frame for frame in analysis["thrownAt"]
                                       if frame["file"] and not frame["file"].startswith("/")))
        self.assertTrue(analysis["signature"].startswith("enrolix.exe!" + THROWER), analysis["signature"])
        self.assertNotIn("enrolix.exe", analysis["symbolsMissing"])


if __name__ == "__main__":
    child = os.path.abspath(sys.argv.pop(1))
    enrolix = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
