"""The HTML pages for a developer, made from the values in views.py. Every text goes
through text() or link(): whatever a client sent, and whatever an analysis read from a
dump, is shown, never taken for markup."""

import html

from collector.views import analysis_error_headline, source_position, windows_version

# Long names (templates, paths) wrap inside their cell: no column runs off a 1280-pixel
# window. The frame tables share their column widths, so that the folded runs line up.
STYLE = ("body{font-family:sans-serif;margin:1em 2em}table{border-collapse:collapse}"
         "td,th{border:1px solid #bbb;padding:2px 6px;text-align:left;vertical-align:top;overflow-wrap:anywhere}"
         "pre{margin:0;white-space:pre-wrap;font-family:monospace,monospace}.code{font-family:monospace,monospace}"
         "table.frames{table-layout:fixed;width:100%;font-size:0.9em}"
         ".frames col.n{width:2.5em}.frames col.m{width:9.5em}"
         ".frames col.s{width:25em}.frames col.o{width:5.5em}.frames col.f{width:7em}"
         "details{margin:0.2em 0}summary{cursor:pointer;color:#555}"
         ".app{font-weight:bold}.mark{font-size:smaller;color:#a40}.muted{color:#777}")


def text(value):
    return "" if value is None else html.escape(str(value))


def link(url, label):
    return '<a href="%s">%s</a>' % (text(url), text(label))


def page(title, body):
    return ("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>%s</title><style>%s</style></head>\n"
            "<body>\n%s\n</body></html>\n" % (text(title), STYLE, body)).encode("utf-8")


def table(headings, rows, columns="", css_class=None):
    """Rows of cells that are HTML already; without headings (None), the first cell of a row
    is its heading; with () there is no heading row at all."""
    if headings is None:
        head = ""
        body = ("<tr><th>%s</th>%s</tr>" % (row[0], "".join("<td>%s</td>" % cell for cell in row[1:]))
                for row in rows)
    else:
        head = "<tr>%s</tr>\n" % "".join("<th>%s</th>" % text(h) for h in headings) if headings else ""
        body = ("<tr>%s</tr>" % "".join("<td>%s</td>" % cell for cell in row) for row in rows)
    opening = '<table class="%s">' % css_class if css_class else "<table>"
    return "%s%s\n%s%s\n</table>" % (opening, columns, head, "\n".join(body))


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


FRAME_HEADINGS = ("#", "Module", "Function", "Source", "Offset", "Found by")
FRAME_COLUMNS = '<colgroup><col class="n"><col class="m"><col><col class="s"><col class="o"><col class="f"></colgroup>'


def mark(value):
    return ' <span class="mark">%s</span>' % text(value)


def frame_cells(frame):
    """One frame's cells: our own code in bold, and what is less sure said beside it."""
    function = code(frame.get("function"))
    if frame.get("inApp"):
        function = '<span class="app">%s</span>' % function
    if frame.get("nameFrom") == "symbolTable":
        function += mark("from the symbol table: no line information")
    found_by = text(frame.get("foundBy"))
    if frame.get("foundBy") == "scan":
        found_by += mark("stack scan: may be a stale address")
    return (text(frame.get("index")), text(frame.get("module")), function,
            '<span title="%s">%s</span>' % (text(frame.get("file")), text(source_position(frame))),
            '<span class="code" title="%s">%s</span>' % (text(frame.get("address")), text(frame.get("offset"))),
            found_by)


def frame_rows_table(frames, headings=True):
    return table(FRAME_HEADINGS if headings else (), [frame_cells(f) for f in frames], FRAME_COLUMNS, "frames")


def frames_table(frames):
    """The frames, each run of the runtime's and the guard's machinery folded (the top
    frame never is: a fault there is the machinery's own)."""
    runs = []
    for frame in frames:
        folded = bool(frame.get("machinery")) and frame is not frames[0]
        if runs and runs[-1][0] == folded:
            runs[-1][1].append(frame)
        else:
            runs.append((folded, [frame]))
    parts = []
    for number, (folded, run) in enumerate(runs):
        rows = frame_rows_table(run, headings=number == 0)
        if folded:
            first, last = text(run[0].get("index")), text(run[-1].get("index"))
            which = "frame %s" % first if len(run) == 1 else "%d frames, %s to %s" % (len(run), first, last)
            rows = "<details><summary>The runtime and the guard (%s)</summary>%s</details>" % (which, rows)
        parts.append(rows)
    return "\n".join(parts)


def threads_section(threads):
    """Every other thread, folded, with the top frames the analysis walked."""
    if not threads:
        return "<p>No other thread with a context.</p>"
    parts = []
    for thread in threads:
        frames = thread.get("frames") or []
        top = frames[0] if frames else {}
        summary = "Thread %s: %s" % (text(thread.get("id")), code(top.get("function") or top.get("offset")
                                                                 or "(no frames)"))
        parts.append("<details><summary>%s</summary>%s</details>" % (summary, frame_rows_table(frames)))
    return "\n".join(parts)


def modules_table(modules):
    rows = [(text(m.get("name")), code(m.get("base")), code(m.get("size")), code(m.get("timeDateStamp")),
             text(m.get("fileVersion") or "-"), "yes" if m.get("imageInStore") else '<span class="muted">no</span>')
            for m in modules]
    return table(("Module", "Base", "Size", "Time stamp", "File version", "Image in the store"), rows)


def exception_cell(exception):
    """ACCESS_VIOLATION (0xC0000005) writing 0x0, at module+offset (address), thread N."""
    what = "%s (%s)" % (text(exception.get("name") or "unknown"), code(exception.get("code")))
    access = exception.get("access")
    if access:
        what += " %s %s" % (text({"read": "reading", "write": "writing", "execute": "executing"}.get(
            access.get("kind"), access.get("kind"))), code(access.get("address")))
    where = ("%s+%s" % (exception["module"], exception["offset"]) if exception.get("module")
             else exception.get("address"))
    return "%s at %s (%s), thread %s" % (what, code(where), code(exception.get("address")),
                                         text(exception.get("threadId")))


CUT_NAMES = (("threads", "threads not walked"), ("modules", "modules not listed"),
             ("memoryRanges", "memory ranges not read"))


def cut_text(cut):
    """What the analysis left out past its bounds ("3 threads not walked, ..."), or ""."""
    if not isinstance(cut, dict):
        return ""
    return text(", ".join("%s %s" % (cut[key], name) for key, name in CUT_NAMES if cut.get(key)))


def analysis_section(report):
    state, analysis, error = report["analysisState"], report["analysis"], report["analysisError"]
    if state == "noDump":
        return "<p>The report brought no dump: nothing to analyse.</p>"
    if state == "notAnalysed":
        return "<p>The dump is not analysed yet.</p>"
    if state == "analysisFailed":
        return "<p>The analysis failed: %s</p>\n<pre>%s</pre>" % (text(analysis_error_headline(error)), text(error))
    if state == "analysisOverLimit":
        return ("<p>The analysis was %s. It is not tried again on its own; <code>tools/error-server "
                "--resymbolise</code> tries again.</p>" % text(error))
    if state == "dumpUnreadable":
        return "<p>%s</p>" % text(error)
    exception = analysis.get("exception")
    facts = [("Signature", code(analysis.get("signature"))), ("Architecture", text(analysis.get("architecture")))]
    if exception:
        facts.append(("Exception", exception_cell(exception)))
    else:
        facts.append(("Exception", "none in the dump: the report was raised for an error, on thread %s"
                      % text(analysis.get("faultingThreadId"))))
    facts.append(("Machine", "%s<br>the client says: %s" % (text(windows_version(analysis.get("system")) or "-"),
                                                           text(report.get("os") or "-"))))
    missing = analysis.get("symbolsMissing") or []
    facts.append(("Symbols missing", text(", ".join(map(str, missing))) if missing else "none"))
    cut = cut_text(analysis.get("cut"))
    if cut:
        facts.append(("Left out", cut))
    sections = [table(None, facts)]
    thrown_at = analysis.get("thrownAt") or []
    if thrown_at:
        # Where a C++ exception was thrown, as its throw recorded it.
        sections += ["<h3>Thrown at</h3>", frames_table(thrown_at)]
    sections += ["<h3>Frames</h3>", frames_table(analysis.get("frames") or [])]
    if "threads" in analysis:
        sections += ["<h3>Other threads</h3>", threads_section(analysis["threads"])]
    if "modules" in analysis:
        sections += ["<h3>Modules</h3>", modules_table(analysis["modules"])]
    return "\n".join(sections)


def report_page(report):
    fields = [("(time received)", text(report["time"])), ("(upload path)", text(report["path"])),
              ("(report id)", text(report["idempotencyKey"] or "(none)"))]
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
