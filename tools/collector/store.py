"""The store folder: one folder per report under reports/ (report.json, the file parts as
part-N.bin, analysis.json once the dump is analysed, or analysis-over-limit.json when its
analysis was stopped at a limit), requests.jsonl, the uploads taken, one JSON object a
line, and index.sqlite3, what the pages of groups need of each analysis (report_index.py).
Reports stored by an earlier run in the same folder stay listed."""

import contextlib
import json
import os
import tempfile
import threading

from collector.groups import indexed_analysis
from collector.report_index import ReportIndex, file_stamp


def write_json_atomically(path, value):
    """Writes through a temporary file of its own and a rename, so that a reader sees the old
    or the new whole, and two writers of one path do not share a temporary file. Returns the
    written file's os.stat(), taken before the rename, which keeps it: the stat of what this
    call wrote even when another writer replaces the file at once."""
    folder, name = os.path.split(path)
    file = tempfile.NamedTemporaryFile("w", encoding="utf-8", dir=folder, prefix="." + name, suffix=".tmp",
                                       delete=False)
    try:
        with file:
            json.dump(value, file, ensure_ascii=False, indent=1)
        status = os.stat(file.name)
        os.replace(file.name, path)
        return status
    except BaseException:
        # The close as well may fail (a full disk takes the last buffered bytes).
        with contextlib.suppress(FileNotFoundError):
            os.remove(file.name)
        raise


# Beside a report's analysis.json: why its analysis was stopped at a limit.
OVER_LIMIT_FILE = "analysis-over-limit.json"
REQUESTS_LOG = "requests.jsonl"
# The request log is rotated past this size: the older lines move to requests.jsonl.1,
# replacing the lines there, so that the store keeps at most about twice the size.
DEFAULT_REQUESTS_LOG_BYTES = 16 << 20


def append_line(path, line):
    """Appends one line whole, or nothing: a write that fails part-way (a full disk) is cut
    back off, so that the next line does not continue a broken one."""
    with open(path, "ab") as file:
        start = file.seek(0, os.SEEK_END)
        try:
            file.write(line)
            file.flush()
        except OSError:
            file.truncate(start)
            raise


def read_requests(folder):
    """The requests a store's log holds, oldest first: the rotated lines, then the current
    ones. A last line still being written (without its line break) is left out."""
    requests = []
    for name in (REQUESTS_LOG + ".1", REQUESTS_LOG):
        try:
            with open(os.path.join(folder, name), encoding="utf-8") as file:
                requests += [json.loads(line) for line in file if line.endswith("\n")]
        except FileNotFoundError:
            pass
    return requests


def is_store(folder):
    """Whether a server stored reports in the folder (an empty store included)."""
    return os.path.isdir(os.path.join(folder, "reports"))


def report_folder_ids(reports_folder):
    # isascii() as well: isdigit() takes "\u00b2" and other digits that int() refuses.
    return sorted(int(name) for name in os.listdir(reports_folder) if name.isascii() and name.isdigit())


def load_report(path):
    with open(path, encoding="utf-8") as file:
        report = json.load(file)
    # Earlier runs stored a part sent without a name with the name null.
    for part in report["parts"]:
        if part["name"] is None:
            part["name"] = ""
    return report


def stored_reports(reports_folder):
    """The reports in a store's reports folder, by number, and a text for each report.json
    that could not be read. Folders without report.json (an upload that is still arriving,
    or one that a killed run left) are left out."""
    reports = []
    problems = []
    for report_id in report_folder_ids(reports_folder):
        path = os.path.join(reports_folder, str(report_id), "report.json")
        if os.path.exists(path):
            try:
                reports.append(load_report(path))
            except (OSError, ValueError, KeyError, TypeError) as error:
                problems.append("%s left out: %s" % (path, error))
    return reports, problems


def dump_part(report):
    """The report's dump: its first file part that brought any bytes, or None. The framework
    sends an empty file part when it has no dump."""
    return next((p for p in report["parts"] if p["isFile"] and p["size"] > 0), None)


class Store:
    def __init__(self, folder, requests_log_bytes=DEFAULT_REQUESTS_LOG_BYTES):
        self.folder = os.path.abspath(folder)
        self.reports_folder = os.path.join(self.folder, "reports")
        os.makedirs(self.reports_folder, exist_ok=True)
        self._lock = threading.Lock()
        # The request log's own lock: an append never waits for the reports' lock.
        self._requests_lock = threading.Lock()
        self._requests_log_bytes = requests_log_bytes
        self._reports, self.problems = stored_reports(self.reports_folder)
        # The client's id of each report that brought one: an upload sent again, because its
        # answer was lost, is that same report.
        self._by_key = {r["idempotencyKey"]: r for r in self._reports if r.get("idempotencyKey")}
        # Folders of uploads that broke off are removed, so the numbers can have gaps.
        self._next_id = max((r["id"] for r in self._reports), default=0) + 1
        # What the groups need of each analysis, with the stamp of the analysis.json it came
        # from: --resymbolise may rewrite the files while a server runs on the same store.
        self._index = ReportIndex(self.folder)
        # Analyses that raised, by report: kept in memory only, so that a restart tries again.
        self._analysis_failures = {}

    # --- reports

    def report_folder(self, report_id):
        return os.path.join(self.reports_folder, str(report_id))

    def new_report_folder(self):
        with self._lock:
            while True:
                report_id = self._next_id
                self._next_id += 1
                folder = self.report_folder(report_id)
                try:
                    os.mkdir(folder)
                    return report_id, folder
                except FileExistsError:
                    pass  # left by a run that was killed mid-upload: it keeps its number

    @staticmethod
    def remove_report_folder(folder):
        for name in os.listdir(folder):
            os.remove(os.path.join(folder, name))
        os.rmdir(folder)

    def add_report(self, report):
        """Stores the report and returns it; when a report with its idempotencyKey is stored
        already, removes the new one's folder instead and returns the stored one."""
        key = report.get("idempotencyKey")
        with self._lock:
            stored = self._by_key.get(key) if key else None
            if stored is None:
                write_json_atomically(os.path.join(self.report_folder(report["id"]), "report.json"), report)
                self._reports.append(report)
                if key:
                    self._by_key[key] = report
                return report
        self.remove_report_folder(self.report_folder(report["id"]))
        return stored

    def reports(self):
        with self._lock:
            return list(self._reports)

    def report(self, report_id):
        with self._lock:
            return next((r for r in self._reports if r["id"] == report_id), None)

    def file_part_path(self, report, part):
        return os.path.join(self.report_folder(report["id"]), part["storedAs"])

    def dump_path(self, report):
        """The path of the report's dump, or None when it brought none."""
        part = dump_part(report)
        return self.file_part_path(report, part) if part else None

    def record_request(self, record):
        """Appends the request to the log, whatever came before: the cost does not grow with
        the history."""
        line = (json.dumps(record, ensure_ascii=False) + "\n").encode("utf-8")
        path = os.path.join(self.folder, REQUESTS_LOG)
        with self._requests_lock:
            try:
                size = os.path.getsize(path)
            except FileNotFoundError:
                size = 0
            if size and size + len(line) > self._requests_log_bytes:
                os.replace(path, path + ".1")
            append_line(path, line)

    # --- analyses

    def _analysis_path(self, report_id):
        return os.path.join(self.report_folder(report_id), "analysis.json")

    def analysis(self, report_id):
        """The report's stored analysis, or None when there is none (or it cannot be read)."""
        try:
            with open(self._analysis_path(report_id), encoding="utf-8") as file:
                return json.load(file)
        except (OSError, ValueError):
            return None

    def indexed_analyses(self, reports):
        """The IndexedAnalysis of each of the reports that has a readable analysis, by id:
        from the index where its row is as new as the analysis.json, else read from the
        file and put in the index. Costs a stat() a report, and no lock."""
        rows = self._index.analyses()
        indexed = {}
        new_rows = []
        for report in reports:
            if self.dump_path(report) is None:
                continue
            try:
                stamp = file_stamp(os.stat(self._analysis_path(report["id"])))
            except FileNotFoundError:
                continue
            row = rows.get(report["id"])
            if row is not None and row[0] == stamp:
                indexed[report["id"]] = row[1]
                continue
            # Read after the stat: a file replaced in between leaves a row that is stale,
            # never one that is wrong and looks current.
            analysis = self.analysis(report["id"])
            if analysis is not None:
                indexed[report["id"]] = indexed_analysis(analysis)
                new_rows.append((report["id"], stamp, indexed[report["id"]]))
        if new_rows:
            self._index.put(new_rows)
        return indexed

    def reports_to_analyse(self):
        """Reports with a dump that have no analysis and were not stopped at a limit (which
        would only be stopped again). Brings the index up to date on the way."""
        reports = self.reports()
        indexed = self.indexed_analyses(reports)
        return [r for r in reports if self.dump_path(r) and r["id"] not in indexed
                and self.analysis_over_limit(r["id"]) is None]

    def set_analysis(self, report_id, analysis):
        status = write_json_atomically(self._analysis_path(report_id), analysis)
        self._index.put([(report_id, file_stamp(status), indexed_analysis(analysis))])
        with contextlib.suppress(FileNotFoundError):
            os.remove(self._over_limit_path(report_id))
        with self._lock:
            self._analysis_failures.pop(report_id, None)

    def _over_limit_path(self, report_id):
        return os.path.join(self.report_folder(report_id), OVER_LIMIT_FILE)

    def set_analysis_over_limit(self, report_id, reason):
        """Marks the report's analysis as stopped at a limit, in the store, so that a restart
        does not run into the same limit again."""
        write_json_atomically(self._over_limit_path(report_id), {"reason": reason})

    def analysis_over_limit(self, report_id):
        """Why the report's analysis was stopped at a limit, or None."""
        try:
            with open(self._over_limit_path(report_id), encoding="utf-8") as file:
                return str(json.load(file).get("reason"))
        except FileNotFoundError:
            return None
        except (OSError, ValueError, AttributeError):
            return "the record of a limit is not readable"

    def set_analysis_failure(self, report_id, text):
        with self._lock:
            self._analysis_failures[report_id] = text

    def analysis_failure(self, report_id):
        with self._lock:
            return self._analysis_failures.get(report_id)
