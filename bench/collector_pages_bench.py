#!/usr/bin/python3
"""How long the collector's groups page and a group's page take on a large store.

    bench/collector_pages_bench.py [REPORTS]

Makes a store of REPORTS (default 10,000) made-up reports in a temporary folder, each with
a dump part and an analysis.json of 40 frames, spread over 200 signatures; then, in this
process, opens it as a starting server does and times the pages: the first groups page
after the start, the next ones, the largest group's page, the groups page after another
process rewrote every analysis, and starts with the index in place and deleted. Prints
one line a figure.
"""

import json
import os
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
from collector import browsing  # noqa: E402
from collector.groups import grouped  # noqa: E402
from collector.store import Store  # noqa: E402

SIGNATURES = 200
FRAMES = 40


def made_up_analysis(number):
    signature = "crash_demo.exe!Fault%d() | crash_demo.exe!main()" % (number % SIGNATURES)
    frames = [{"index": i, "address": "0x%x" % (0x401000 + i), "module": "crash_demo.exe", "offset": "0x%x" % i,
               "function": "Function%d(int, std::wstring const&)" % i, "file": "demo/CrashDemo.cpp", "line": i,
               "foundBy": "cfi"} for i in range(FRAMES)]
    return {"readable": True, "error": None, "architecture": "amd64", "signature": signature, "frames": frames,
            "exception": {"code": "0xC0000005", "address": "0x401557", "threadId": 548, "module": "crash_demo.exe",
                          "offset": "0x1557"}, "symbolsMissing": []}


def made_up_store(folder, count):
    for number in range(1, count + 1):
        report_folder = os.path.join(folder, "reports", str(number))
        os.makedirs(report_folder)
        with open(os.path.join(report_folder, "part-2.bin"), "wb") as file:
            file.write(b"MDMP" + bytes(60))
        fields = [("Email", "dev@example.com"), ("ErrorMessage", "Access violation"),
                  ("Version", "11.0.%d" % (number % 7)), ("ExeLeafName", "crash_demo.exe")]
        parts = [{"name": name, "isFile": False, "value": value} for name, value in fields]
        parts.append({"name": "F1", "isFile": True, "fileName": "C:\\a.dmp", "contentType": "application/octet-stream",
                      "size": 64, "sha256": "0" * 64, "storedAs": "part-2.bin"})
        report = {"id": number, "time": "2027-01-04T%02d:%02d:%02d.000000+00:00"
                  % (number // 3600 % 24, number // 60 % 60, number % 60), "path": "/upload", "parts": parts}
        for name, value in (("report.json", report), ("analysis.json", made_up_analysis(number))):
            with open(os.path.join(report_folder, name), "w", encoding="utf-8") as file:
                json.dump(value, file, indent=1)


def timed(what):
    started = time.perf_counter()
    result = what()
    return time.perf_counter() - started, result


def main(count):
    with tempfile.TemporaryDirectory(prefix="collector-pages-bench-") as folder:
        made_up_store(folder, count)
        seconds, store = timed(lambda: Store(folder))
        print("open the store of %d reports: %.2f s" % (count, seconds))
        seconds, _ = timed(store.reports_to_analyse)
        print("the start-up pass (index built): %.2f s" % seconds)
        seconds, _ = timed(lambda: browsing.answer(store, "/"))
        print("groups page, first: %.3f s" % seconds)
        print("groups page, again: %.3f s" % min(timed(lambda: browsing.answer(store, "/"))[0] for _ in range(5)))
        largest = grouped(store)[0].id
        print("a group's page (%d reports): %.3f s"
              % (count // SIGNATURES, min(timed(lambda: browsing.answer(store, "/groups/" + largest))[0]
                                          for _ in range(5))))
        # As --resymbolise from another process does: every analysis.json written anew.
        other = Store(folder)
        for report in other.reports():
            other.set_analysis(report["id"], made_up_analysis(report["id"]))
        seconds, _ = timed(lambda: browsing.answer(store, "/"))
        print("groups page, first after another process rewrote every analysis: %.3f s" % seconds)
        seconds, store = timed(lambda: Store(folder))
        seconds += timed(store.reports_to_analyse)[0]
        print("start with the index in place: %.2f s" % seconds)
        os.remove(os.path.join(folder, "index.sqlite3"))
        seconds, store = timed(lambda: Store(folder))
        seconds += timed(store.reports_to_analyse)[0]
        print("start with the index deleted (rebuilt): %.2f s" % seconds)
        seconds, _ = timed(lambda: browsing.answer(store, "/"))
        print("groups page, first after the rebuild: %.3f s" % seconds)


if __name__ == "__main__":
    main(int(sys.argv[1]) if len(sys.argv) > 1 else 10000)
