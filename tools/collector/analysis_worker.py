"""The analysis of stored dumps, away from the uploads: one background thread takes the
reports handed to it one after another and writes each one's analysis.json; --resymbolise
analyses a whole store again.

The analyser is a function analyse(dump_path, symbols_folder, error_text) -> dict (the
text: the report's ErrorMessage field, or None), named on the command
line as MODULE:FUNCTION (--analyser; crashreports.analysis:analyse_dump by default, found
on sys.path, which holds tools/ and PYTHONPATH). It is imported on first use, so that a
server whose reports bring no dump never loads it."""

import importlib
import queue
import threading
import traceback

from collector.groups import first_field, report_state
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


def analyse_report(store, report, analyser, symbols_folder):
    """Analyses the report's dump and stores the analysis; returns False when the analysis
    raised (its traceback is then the report's analysis failure), True otherwise, also for a
    report without a dump, which is left without an analysis."""
    dump = store.dump_path(report)
    if dump is None:
        return True
    try:
        store.set_analysis(report["id"], analyser(dump, symbols_folder, first_field(report, ERROR_MESSAGE_FIELD)))
    except Exception:  # any fault of the analyser is shown on the report, never fatal here
        store.set_analysis_failure(report["id"], traceback.format_exc())
        return False
    return True


class AnalysisWorker:
    """One thread that analyses the reports handed to it, in turn. It is a daemon: a server
    that ends leaves an analysis unwritten, never half written."""

    def __init__(self, store, analyser, symbols_folder, log):
        self._store = store
        self._analyser = analyser
        self._symbols_folder = symbols_folder
        self._log = log
        self._queue = queue.Queue()
        threading.Thread(target=self._run, name="analysis", daemon=True).start()

    def submit(self, report):
        self._queue.put(report)

    def _run(self):
        while True:
            report = self._queue.get()
            if not analyse_report(self._store, report, self._analyser, self._symbols_folder):
                self._log("report %d: analysis failed\n%s" % (report["id"], self._store.analysis_failure(report["id"])))


def resymbolise(store, analyser, symbols_folder, print_line):
    """Analyses every stored report with a dump again, as the symbol store now stands, and
    prints per report the group it falls into. Returns the number of analyses that failed."""
    failed = 0
    for report in store.reports():
        if store.dump_path(report) is None:
            continue
        if not analyse_report(store, report, analyser, symbols_folder):
            failed += 1
            print_line("report %d: analysis failed: %s"
                       % (report["id"], analysis_error_headline(store.analysis_failure(report["id"]))))
            continue
        state = report_state(store, report)
        print_line("report %d: %s" % (report["id"], state.title if state.error is None else state.error))
    return failed
