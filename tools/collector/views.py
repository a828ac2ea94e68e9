"""What the pages, the JSON answers and the --summary text show of reports and groups, as
JSON-able values; the HTML pages are made from these same values."""

import re
import urllib.parse

from collector.groups import first_field, report_state

PROGRAM_FIELD = "ExeLeafName"
VERSION_FIELD = "Version"
OS_FIELD = "OS"
# The folders of the compiler's and the runtime's headers: a frame there is shown by the
# path below them ("<toolchain>/c++/bits/invoke.h").
TOOLCHAIN_FOLDERS = re.compile(
    r"^/usr/(?:lib/gcc/[^/]+/[^/]+/include|share/mingw-w64/include|[^/]+-w64-mingw32/include)/")
TOOLCHAIN_MARK = "<toolchain>/"


def quoted(text):
    return urllib.parse.quote(text, safe="")


def report_url(report_id):
    return "/reports/%d" % report_id


def group_url(group_id):
    return "/groups/" + quoted(group_id)


def frame_location(frame):
    """module!function, or module+offset without a function, or the bare address."""
    if frame.get("module") and frame.get("function"):
        return "%s!%s" % (frame["module"], frame["function"])
    if frame.get("module") and frame.get("offset"):
        return "%s+%s" % (frame["module"], frame["offset"])
    return str(frame.get("address"))


def source_position(frame):
    """file:line, the file alone, or None; a file of the toolchain's by its path below
    the toolchain's folder."""
    if not frame.get("file"):
        return None
    file = TOOLCHAIN_FOLDERS.sub(TOOLCHAIN_MARK, str(frame["file"]))
    return "%s:%s" % (file, frame["line"]) if frame.get("line") is not None else file


def windows_version(system):
    """The dump's own system stream in words: "Windows 6.1 build 7601 (Service Pack 1),
    amd64, 15 processors"; None without one."""
    if not system:
        return None
    service_pack = " (%s)" % system["servicePack"] if system.get("servicePack") else ""
    count = system.get("processorCount")
    return "Windows %s build %s%s, %s, %s processor%s" % (system.get("osVersion"), system.get("osBuild"), service_pack,
                                                         system.get("processorArchitecture"), count,
                                                         "" if count == 1 else "s")


def first_line(text):
    return text.splitlines()[0] if text else ""


def report_listing(report):
    """A report as /reports.json lists it."""
    fields = [p for p in report["parts"] if not p["isFile"]]
    files = [p for p in report["parts"] if p["isFile"]]
    dumps = [{"name": f["name"], "fileName": f["fileName"], "size": f["size"], "sha256": f["sha256"],
              "url": "%s/%s" % (report_url(report["id"]), quoted(f["name"]))} for f in files]
    return {
        "id": report["id"],
        "url": report_url(report["id"]),
        "time": report["time"],
        "idempotencyKey": report.get("idempotencyKey"),
        "email": first_field(report, "Email") or "",
        "errorMessageFirstLine": first_line(first_field(report, "ErrorMessage")),
        "context": [{"name": f["name"], "value": f["value"]} for f in fields
                    if f["name"] not in ("Email", "ErrorMessage")],
        "dumps": dumps,
    }


def group_view(group):
    """A group as /groups.json lists it."""
    return {
        "id": group.id,
        "url": group_url(group.id),
        "kind": group.kind,
        "title": group.title,
        "signature": group.signature,
        "count": len(group.members),
        "firstSeen": group.first_seen,
        "lastSeen": group.last_seen,
        "versions": group.values_of(VERSION_FIELD),
        "programs": group.values_of(PROGRAM_FIELD),
    }


def report_brief(report, state):
    """A report as its group lists it."""
    listed = report_listing(report)
    return {
        "id": report["id"],
        "url": listed["url"],
        "time": report["time"],
        "program": first_field(report, PROGRAM_FIELD),
        "version": first_field(report, VERSION_FIELD),
        "email": listed["email"],
        "errorMessageFirstLine": listed["errorMessageFirstLine"],
        "exception": state.exception,
        "analysisError": analysis_error_headline(state.error),
        "dumps": listed["dumps"],
    }


def analysis_error_headline(error):
    """The line that says what went wrong: an analyser's traceback ends with it."""
    return error.strip().splitlines()[-1] if error and error.strip() else error


def group_detail(group):
    """A group with its reports, newest first, as /groups/<id>.json gives it."""
    view = group_view(group)
    view["reports"] = [report_brief(report, state) for report, state in group.members]
    return view


def report_detail(store, report):
    """Everything about one report, as /reports/<id>.json gives it."""
    state = report_state(store, report)
    view = report_listing(report)
    view.update({
        "path": report["path"],
        "fields": [{"name": p["name"], "value": p["value"]} for p in report["parts"] if not p["isFile"]],
        "program": first_field(report, PROGRAM_FIELD),
        "version": first_field(report, VERSION_FIELD),
        "os": first_field(report, OS_FIELD),
        "group": {"id": state.group_id, "title": state.title, "url": group_url(state.group_id)},
        "analysisState": state.kind,
        "analysis": state.analysis,
        "analysisError": state.error,
    })
    return view
