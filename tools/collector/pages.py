"""The HTML pages for a developer, made from the values in views.py. Every text goes
through text() or link(): whatever a client sent, and whatever an analysis read from a
dump, is shown, never taken for markup."""

import html

from collector.views import analysis_error_headline, source_position

STYLE = ("body{font-family:sans-serif;margin:1em 2em}table{border-collapse:collapse}"
         "td,th{border:1px solid #bbb;padding:2px 6px;text-align:left;vertical-align:top}"
         "pre{margin:0;white-space:pre-wrap;font-family:monospace,monospace}.code{font-family:monospace,monospace}")


def text(value):
    return "" if value is None else html.escape(str(value))


def link(url, label):
    return '<a href="%s">%s</a>' % (text(url), text(label))


def page(title, body):
    return ("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>%s</title><style>%s</style></head>\n"
            "<body>\n%s\n</body></html>\n" % (text(title), STYLE, body)).encode("utf-8")


def table(headings, rows):
    """Rows of cells that are HTML already; without headings, the first cell of a row is its
    heading."""
    if headings:
        head = "<tr>%s</tr>\n" % "".join("<th>%s</th>" % text(h) for h in headings)
        body = ("<tr>%s</tr>" % "".join("<td>%s</td>" % cell for cell in row) for row in rows)
    else:
        head = ""
        body = ("<tr><th>%s</th>%s</tr>" % (row[0], "".join("<td>%s</td>" % cell for cell in row[1:]))
                for row in rows)
    return "<table>\n%s%s\n</table>" % (head, "\n".join(body))


def dump_links(dumps):
    return "<br>".join(link(d["url"], "%s bytes" % d["size"]) for d in dumps)


def exception_text(exception):
    if not exception:
        return ""
    where = ("%s+%s" % (exception["module"], exception["offset"]) if exception.get("module")
             else exception.get("address"))
    return "%s at %s" % (exception.get("code"), where)


def groups_page(groups):
    rows = [(link(g["url"], g["title"]), text(g["count"]), text(g["firstSeen"]), text(g["lastSeen"]),
             text(", ".join(g["versions"])), text(", ".join(g["programs"]))) for g in groups]
    return page("Error report groups",
                "<h1>Error report groups</h1>\n<p>%s, %s</p>\n%s"
                % (link("/groups.json", "as JSON"), link("/reports.json", "all reports as JSON"),
                   table(("Signature", "Reports", "First seen", "Last seen", "Versions", "Programs"), rows)))


def group_page(group):
    rows = [(link(r["url"], r["time"]), text(r["program"]), text(r["version"]), text(r["email"]),
             text(r["errorMessageFirstLine"]),
             text(r["analysisError"] if r["analysisError"] is not None else exception_text(r["exception"])),
             dump_links(r["dumps"])) for r in group["reports"]]
    facts = table(("Reports", "First seen", "Last seen", "Versions", "Programs"),
                  [(text(group["count"]), text(group["firstSeen"]), text(group["lastSeen"]),
                    text(", ".join(group["versions"])), text(", ".join(group["programs"])))])
    return page(group["title"],
                "<p>%s</p>\n<h1 class=\"code\">%s</h1>\n%s\n<h2>Reports</h2>\n%s\n<p>%s</p>"
                % (link("/", "all groups"), text(group["title"]), facts,
                   table(("Time", "Program", "Version", "E-mail", "Error", "Exception", "Dump"), rows),
                   link(group["url"] + ".json", "as JSON")))


def code(value):
    return '<span class="code">%s</span>' % text(value)


def frames_table(frames):
    rows = [(text(f.get("index")), text(f.get("module")), code(f.get("function")), text(source_position(f)),
             code(f.get("offset")), code(f.get("address")), text(f.get("foundBy"))) for f in frames]
    return table(("#", "Module", "Function", "Source", "Offset", "Address", "Found by"), rows)


def analysis_section(report):
    state, analysis, error = report["analysisState"], report["analysis"], report["analysisError"]
    if state == "noDump":
        return "<p>The report brought no dump: nothing to analyse.</p>"
    if state == "notAnalysed":
        return "<p>The dump is not analysed yet.</p>"
    if state == "analysisFailed":
        return "<p>The analysis failed: %s</p>\n<pre>%s</pre>" % (text(analysis_error_headline(error)), text(error))
    if state == "dumpUnreadable":
        return "<p>%s</p>" % text(error)
    exception = analysis.get("exception")
    facts = [("Signature", code(analysis.get("signature"))), ("Architecture", text(analysis.get("architecture")))]
    if exception:
        facts.append(("Exception", "%s (%s), thread %s" % (code(exception_text(exception)),
                                                           code(exception.get("address")),
                                                           text(exception.get("threadId")))))
    missing = analysis.get("symbolsMissing") or []
    facts.append(("Symbols missing", text(", ".join(map(str, missing))) if missing else "none"))
    return "%s%s\n<h3>Frames</h3>\n%s" % (table(None, facts), thrown_at_section(analysis),
                                          frames_table(analysis.get("frames") or []))


def thrown_at_section(analysis):
    """Where a C++ exception was thrown, as its throw recorded it; nothing without that."""
    thrown_at = analysis.get("thrownAt") or []
    return "\n<h3>Thrown at</h3>\n%s" % frames_table(thrown_at) if thrown_at else ""


def report_page(report):
    fields = [("(time received)", text(report["time"])), ("(upload path)", text(report["path"]))]
    fields += [(text(f["name"] or "(no name)"), "<pre>%s</pre>" % text(f["value"])) for f in report["fields"]]
    dumps = [(text(d["name"] or "(no name)"), text(d["fileName"]), link(d["url"], "%s bytes" % d["size"]),
              code(d["sha256"])) for d in report["dumps"]]
    group = report["group"]
    return page("Report %d" % report["id"],
                "<p>%s | group %s | %s</p>\n<h1>Report %d</h1>\n%s\n<h2>Files</h2>\n%s\n<h2>Analysis</h2>\n%s"
                % (link("/", "all groups"), link(group["url"], group["title"]),
                   link(report["url"] + ".json", "as JSON"),
                   report["id"], table(None, fields),
                   table(("Part", "File name", "Download", "SHA-256"), dumps), analysis_section(report)))
