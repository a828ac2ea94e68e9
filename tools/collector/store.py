"""The store folder: one folder per report under reports/ (report.json, the file parts as
part-N.bin, analysis.json once the dump is analysed), and requests.json, the uploads this
run took. Reports stored by an earlier run in the same folder stay listed."""

import json
import os
import tempfile
import threading


def write_json_atomically(path, value):
    """Writes through a temporary file of its own and a rename, so that a reader sees the old
    or the new whole, and two writers of one path do not share a temporary file."""
    folder, name = os.path.split(path)
    with tempfile.NamedTemporaryFile("w", encoding="utf-8", dir=folder, prefix="." + name, suffix=".tmp",
                                     delete=False) as file:
        try:
            json.dump(value, file, ensure_ascii=False, indent=1)
        except BaseException:
            file.close()
            os.remove(file.name)
            raise
    os.replace(file.name, path)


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
    def __init__(self, folder):
        self.folder = os.path.abspath(folder)
        self.reports_folder = os.path.join(self.folder, "reports")
        os.makedirs(self.reports_folder, exist_ok=True)
        self._lock = threading.Lock()
        self._requests = []
        self._reports, self.problems = stored_reports(self.reports_folder)
        # The client's id of each report that brought one: an upload sent again, because its
        # answer was lost, is that same report.
        self._by_key = {r["idempotencyKey"]: r for r in self._reports if r.get("idempotencyKey")}
        # Folders of uploads that broke off are removed, so the numbers can have gaps.
        self._next_id = max((r["id"] for r in self._reports), default=0) + 1
        # Analyses read from disk, with the file's stamp: --resymbolise may rewrite them
        # while a server runs on the same store.
        self._analyses = {}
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
        with self._lock:
            self._requests.append(record)
            write_json_atomically(os.path.join(self.folder, "requests.json"), {"requests": self._requests})

    # --- analyses

    def _analysis_path(self, report_id):
        return os.path.join(self.report_folder(report_id), "analysis.json")

    def analysis(self, report_id):
        """The report's stored analysis, or None when there is none (or it cannot be read)."""
        path = self._analysis_path(report_id)
        try:
            status = os.stat(path)
        except FileNotFoundError:
            return None
        stamp = (status.st_mtime_ns, status.st_size, status.st_ino)
        with self._lock:
            cached = self._analyses.get(report_id)
        if cached and cached[0] == stamp:
            return cached[1]
        try:
            with open(path, encoding="utf-8") as file:
                analysis = json.load(file)
        except (OSError, ValueError):
            return None
        with self._lock:
            self._analyses[report_id] = (stamp, analysis)
        return analysis

    def set_analysis(self, report_id, analysis):
        write_json_atomically(self._analysis_path(report_id), analysis)
        with self._lock:
            self._analysis_failures.pop(report_id, None)

    def set_analysis_failure(self, report_id, text):
        with self._lock:
            self._analysis_failures[report_id] = text

    def analysis_failure(self, report_id):
        with self._lock:
            return self._analysis_failures.get(report_id)
