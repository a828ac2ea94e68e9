"""The analysis of stored dumps, away from the uploads: background threads take the reports
handed to them in turn and write each one's analysis.json; --resymbolise analyses a whole
store again. Each dump is analysed in a child process under limits (isolated_analysis.py);
a report whose analysis broke a limit is marked so for good, and only --resymbolise tries
it again.

The analyser is a function analyse(dump_path, symbols_folder, error_text) -> dict (the
text: the report's ErrorMessage field, or None), named on the command
line as MODULE:FUNCTION (--analyser; crashreports.analysis:analyse_dump by default, found
on sys.path, which holds tools/ and PYTHONPATH). It is imported on first use, so that a
server whose reports bring no dump never loads it."""

import importlib
import queue
import threading

from collector.groups import first_field, report_state
from collector.isolated_analysis import AnalysisOverLimit, AnalysisRaised, analyse_in_child
from collector.views import analysis_error_headline

DEFAULT_ANALYSER = "crashreports.analysis:analyse_dump"
ERROR_MESSAGE_FIELD = "ErrorMessage"


class AnalyserUnavailable(Exception):
    pass


class Analyser:
    """The analysing function named by MODULE:FUNCTION, imported on first use."""

    def __init__(self, name):
        self.name = name
        self._function = None

    def load(self):
        """Imports the function; raises AnalyserUnavailable naming what is missing."""
        if self._function is None:
            module_name, _, function_name = self.name.partition(":")
            try:
                self._function = getattr(importlib.import_module(module_name), function_name)
            except (ImportError, AttributeError, ValueError) as error:
                raise AnalyserUnavailable("cannot load the analyser %s: %s" % (self.name, error)) from error
        return self._function

    def __call__(self, dump_path, symbols_folder, error_text):
        return self.load()(dump_path, symbols_folder, error_text)


def analyse_report(store, report, analyser, symbols_folder, limits):
    """Analyses the report's dump in a limited child and stores the analysis; returns the
    text of what went wrong (the analysis is then the report's failure, kept in memory, or
    over a limit, kept in the store), or None, also for a report without a dump, which is
    left without an analysis."""
    dump = store.dump_path(report)
    if dump is None:
        return None
    try:
        analysis = analyse_in_child(analyser.name, dump, symbols_folder, first_field(report, ERROR_MESSAGE_FIELD),
                                    limits)
        store.set_analysis(report["id"], analysis)
    except AnalysisOverLimit as over:
        store.set_analysis_over_limit(report["id"], str(over))
        return str(over)
    except (AnalysisRaised, ValueError, OSError) as error:  # no JSON from the child, or no child
        store.set_analysis_failure(report["id"], str(error))
        return str(error)
    return None


class AnalysisWorker:
    """Threads that analyse the reports handed to them, in turn: while one dump is held up
    to its limits, the others go on. They are daemons: a server that ends leaves an analysis
    unwritten, never half written."""

    def __init__(self, store, analyser, symbols_folder, log, limits, threads=2):
        self._store = store
        self._analyser = analyser
        self._symbols_folder = symbols_folder
        self._log = log
        self._limits = limits
        self._queue = queue.Queue()
        for number in range(threads):
            threading.Thread(target=self._run, name="analysis-%d" % number, daemon=True).start()

    def submit(self, report):
        self._queue.put(report)

    def _run(self):
        while True:
            report = self._queue.get()
            failure = analyse_report(self._store, report, self._analyser, self._symbols_folder, self._limits)
            if failure is not None:
                self._log("report %d: analysis failed\n%s" % (report["id"], failure))


def resymbolise(store, analyser, symbols_folder, limits, print_line):
    """Analyses every stored report with a dump again, as the symbol store now stands (also
    those whose analysis broke a limit before), and prints per report the group it falls
    into. Returns the number of analyses that failed."""
    failed = 0
    for report in store.reports():
        if store.dump_path(report) is None:
            continue
        failure = analyse_report(store, report, analyser, symbols_folder, limits)
        if failure is not None:
            failed += 1
            print_line("report %d: analysis failed: %s" % (report["id"], analysis_error_headline(failure)))
            continue
        state = report_state(store, report)
        print_line("report %d: %s" % (report["id"], state.title if state.error is None else state.error))
    return failed
