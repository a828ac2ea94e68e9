"""Which group a report belongs to: the reports whose dumps were analysed group by the
analysis's signature; the others fall into groups named for why they have none."""

import collections
import datetime
import hashlib

from collector.report_index import IndexedAnalysis

# The groups of reports without a signature, by id: (kind, title).
NO_DUMP = "no-dump"
NOT_ANALYSED = "not-analysed"
DUMP_UNREADABLE = "dump-unreadable"
ANALYSIS_FAILED = "analysis-failed"
ANALYSIS_OVER_LIMIT = "analysis-over-limit"
SPECIAL_GROUPS = {
    NO_DUMP: ("noDump", "(no dump)"),
    NOT_ANALYSED: ("notAnalysed", "(not analysed yet)"),
    DUMP_UNREADABLE: ("dumpUnreadable", "(dump not readable)"),
    ANALYSIS_FAILED: ("analysisFailed", "(analysis failed)"),
    ANALYSIS_OVER_LIMIT: ("analysisOverLimit", "(analysis stopped at a limit)"),
}


class ReportState(collections.namedtuple("ReportState", "group_id signature analysis error exception")):
    """Where a report stands: the id of its group, the signature (analysed reports only),
    the stored analysis (also for an unreadable dump; None where only the index was read),
    the text of what went wrong (the analysis's error, or the analyser's traceback) and the
    analysis's exception."""

    @property
    def kind(self):
        return group_kind_and_title(self.group_id, self.signature)[0]

    @property
    def title(self):
        return group_kind_and_title(self.group_id, self.signature)[1]


def signature_group_id(signature):
    """Short and stable across runs and stores; never one of the special ids."""
    return "sig-" + hashlib.sha256(signature.encode("utf-8")).hexdigest()[:16]


def indexed_analysis(analysis):
    """What a stored analysis makes of its report: its group, signature, error and exception."""
    exception = analysis.get("exception")
    if not analysis.get("readable"):
        return IndexedAnalysis(DUMP_UNREADABLE, None, str(analysis.get("error")), exception)
    # A walk that found no frame at all has no signature; such reports still group together.
    signature = str(analysis.get("signature") or "(no frames)")
    return IndexedAnalysis(signature_group_id(signature), signature, None, exception)


def state_without_analysis(store, report):
    failure = store.analysis_failure(report["id"])
    if failure is not None:
        return ReportState(ANALYSIS_FAILED, None, None, failure, None)
    over_limit = store.analysis_over_limit(report["id"])
    if over_limit is not None:
        return ReportState(ANALYSIS_OVER_LIMIT, None, None, over_limit, None)
    return ReportState(NOT_ANALYSED, None, None, None, None)


def report_state(store, report):
    """The report's state with its whole analysis, read from analysis.json."""
    if store.dump_path(report) is None:
        return ReportState(NO_DUMP, None, None, None, None)
    analysis = store.analysis(report["id"])
    if analysis is None:
        return state_without_analysis(store, report)
    indexed = indexed_analysis(analysis)
    return ReportState(indexed.group_id, indexed.signature, analysis, indexed.error, indexed.exception)


def indexed_state(store, report, indexed):
    """The report's state from its IndexedAnalysis (None: it has no analysis), without the
    whole analysis."""
    if store.dump_path(report) is None:
        return ReportState(NO_DUMP, None, None, None, None)
    if indexed is None:
        return state_without_analysis(store, report)
    return ReportState(indexed.group_id, indexed.signature, None, indexed.error, indexed.exception)


def group_kind_and_title(group_id, signature):
    return SPECIAL_GROUPS.get(group_id) or ("analysed", signature)


def first_field(report, name):
    """The value of the report's first text field of that name, or None."""
    return next((p["value"] for p in report["parts"] if not p["isFile"] and p["name"] == name), None)


def report_time(report):
    return datetime.datetime.fromisoformat(report["time"])


class Group:
    """Reports that share a group id, newest first."""

    def __init__(self, group_id, signature):
        self.id = group_id
        self.signature = signature
        self.kind, self.title = group_kind_and_title(group_id, signature)
        self.members = []  # (report, ReportState)

    def values_of(self, field_name):
        """The distinct values the reports carry in that field, sorted."""
        return sorted({v for v in (first_field(r, field_name) for r, _ in self.members) if v is not None})

    @property
    def first_seen(self):
        return self.members[-1][0]["time"]

    @property
    def last_seen(self):
        return self.members[0][0]["time"]


def grouped(store):
    """The store's reports in groups: the most reports first, then the most recently seen."""
    groups = {}
    reports = store.reports()
    indexed = store.indexed_analyses(reports)
    for report in sorted(reports, key=report_time, reverse=True):
        state = indexed_state(store, report, indexed.get(report["id"]))
        group = groups.setdefault(state.group_id, Group(state.group_id, state.signature))
        group.members.append((report, state))
    return sorted(groups.values(), key=lambda g: (-len(g.members), -report_time(g.members[0][0]).timestamp()))


def find_group(groups, key):
    """The group with that id, or else the one with that signature."""
    return next((g for g in groups if g.id == key), None) or next((g for g in groups if g.signature == key), None)
