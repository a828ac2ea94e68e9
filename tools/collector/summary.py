"""--summary STORE: the reports a store holds, as text, with the group each falls into and
the top frames of its analysis."""

from collector.groups import first_field, report_state
from collector.terminal_text import escape_controls
from collector.views import PROGRAM_FIELD, analysis_error_headline, frame_location, report_listing, source_position

# The frames printed of each analysed report: enough to recognise the fault.
TOP_FRAMES = 5


def frame_line(frame, kind="frame"):
    source = source_position(frame)
    return "  %s %s: %s%s (%s)" % (kind, frame.get("index"), frame_location(frame), " " + source if source else "",
                                   frame.get("foundBy"))


def report_lines(store, report):
    """A report's time, path and e-mail, the error message's first line beside its second
    non-empty one, the report context and the dumps; its group, and the analysis's top
    frames or what went wrong."""
    listed = report_listing(report)
    message = first_field(report, "ErrorMessage") or ""
    message_lines = [line for line in message.splitlines() if line]
    second_line = message_lines[1] if len(message_lines) > 1 else ""
    head = "report %d, %s, POST %s, e-mail %s" % (report["id"], report["time"], report["path"],
                                                 listed["email"] or "(none)")
    if listed["idempotencyKey"]:
        head += ", id " + listed["idempotencyKey"]
    lines = [head,
             "  error:   %s | %s" % (listed["errorMessageFirstLine"], second_line)]
    lines += ["  context: %s = %s" % (entry["name"], entry["value"]) for entry in listed["context"]]
    lines += ["  dump:    %s, %d bytes" % (dump["fileName"] or "(no file)", dump["size"]) for dump in listed["dumps"]]
    state = report_state(store, report)
    lines.append("  group:   %s" % state.title)
    if state.error is not None:
        lines.append("  analysis: %s" % analysis_error_headline(state.error))
    elif state.analysis:
        lines += [frame_line(frame, "thrown at") for frame in (state.analysis.get("thrownAt") or [])[:TOP_FRAMES]]
        lines += [frame_line(frame) for frame in (state.analysis.get("frames") or [])[:TOP_FRAMES]]
    return lines


def summary_lines(store, expected_programs):
    """Each report's lines, then the count and the programs they came from (their
    ExeLeafName); and whether they came one from each of the expected programs."""
    lines = []
    programs = []
    reports = store.reports()
    for report in reports:
        lines += report_lines(store, report)
        programs += [p["value"] for p in report["parts"] if not p["isFile"] and p["name"] == PROGRAM_FIELD]
    last = "-> %d report(s) stored, from %s" % (len(reports), ", ".join(programs))
    if expected_programs:
        last += " (expected one from each of %s)" % ", ".join(expected_programs)
    lines.append(last)
    complete = sorted(programs) == sorted(expected_programs) and len(reports) == len(expected_programs)
    return lines, complete


def print_summary(store, expected_programs):
    """0, or 1 when programs are expected and the reports did not come one from each. What
    the clients sent is printed with its control characters escaped."""
    lines, complete = summary_lines(store, expected_programs or [])
    print("\n".join(escape_controls(line) for line in lines))
    return 0 if complete or not expected_programs else 1
