"""The answers to GETs: the pages and their JSON, and the files of a report.

  /                          the groups (HTML)          /groups.json
  /groups/<group>            a group and its reports    /groups/<group>.json
  /reports/<id>              one report and its frames  /reports/<id>.json
  /reports.json              every report, as before the groups came
  /reports/<id>/<part name>  a file part's bytes (the dump)

<group> is the group's id (its link) or its signature, URL-quoted; a path ending in
.json asks for the JSON."""

import json
import urllib.parse

from collector import pages
from collector.groups import find_group, grouped
from collector.views import group_detail, group_view, report_detail, report_listing


class Answer:
    """A status, a content type and a body; or, with `file`, a stored file part to send."""

    def __init__(self, status, content_type=None, body=b"", file=None):
        self.status = status
        self.content_type = content_type
        self.body = body
        self.file = file


def json_answer(value):
    return Answer(200, "application/json", json.dumps(value, ensure_ascii=False).encode("utf-8"))


def html_answer(body):
    return Answer(200, "text/html; charset=utf-8", body)


NOT_FOUND = Answer(404, "text/plain", b"not found\n")


def split_json(name):
    return (name[:-len(".json")], True) if name.endswith(".json") else (name, False)


def answer(store, target):
    """The answer to a GET of `target` (the request's path, with any query)."""
    path = target.split("?", 1)[0].split("#", 1)[0]
    pieces = path.split("/")[1:]
    if path == "/":
        return html_answer(pages.groups_page([group_view(g) for g in grouped(store)]))
    if path == "/groups.json":
        return json_answer([group_view(g) for g in grouped(store)])
    if path == "/reports.json":
        return json_answer([report_listing(r) for r in store.reports()])
    if len(pieces) == 2 and pieces[0] == "groups":
        key, as_json = split_json(urllib.parse.unquote(pieces[1]))
        group = find_group(grouped(store), key)
        if group is None:
            return NOT_FOUND
        detail = group_detail(group)
        return json_answer(detail) if as_json else html_answer(pages.group_page(detail))
    if len(pieces) == 2 and pieces[0] == "reports":
        report_id, as_json = split_json(pieces[1])
        report = stored_report(store, report_id)
        if report is None:
            return NOT_FOUND
        detail = report_detail(store, report)
        return json_answer(detail) if as_json else html_answer(pages.report_page(detail))
    if len(pieces) == 3 and pieces[0] == "reports":
        report = stored_report(store, pieces[1])
        return file_part_answer(store, report, urllib.parse.unquote(pieces[2])) if report else NOT_FOUND
    return NOT_FOUND


# More digits than any report number the store hands out; Python refuses to turn a text of
# over 4,300 digits into a number, which a request must not turn into a fault of ours.
MAX_REPORT_ID_DIGITS = 18


def stored_report(store, id_text):
    is_number = id_text.isascii() and id_text.isdigit() and len(id_text) <= MAX_REPORT_ID_DIGITS
    return store.report(int(id_text)) if is_number else None


def file_part_answer(store, report, name):
    part = next((p for p in report["parts"] if p["isFile"] and p["name"] == name), None)
    if part is None:
        return Answer(404, "text/plain", b"no such dump\n")
    return Answer(200, file=(store.file_part_path(report, part), part))
