#!/usr/bin/python3
"""tools/error-server for a developer: the analysis of each stored dump in the background
(with the stand-in analyser, fake_analyser.py), the groups by signature and the groups of
reports without one, the pages and their JSON, escaping, and --resymbolise."""

import contextlib
import json
import os
import re
import sqlite3
import subprocess
import tempfile
import time
import unittest
import urllib.parse

from error_server_fixture import FAKE_ANALYSER, RunningServer, ServerWithReports, fake_dump, frame, run_tool
from made_up_dumps import made_up_dump

SIGNATURE_A = "crash_demo.exe!WriteThroughNull() | crash_demo.exe!main()"
SIGNATURE_B = "tablinx.dll!Attach() | browser_host.exe!OpenFrame()"
FRAMES_A = [frame(0, "crash_demo.exe", "WriteThroughNull()", "demo/CrashDemo.cpp", 42, "context"),
            frame(1, "crash_demo.exe", "main()", "demo/CrashDemo.cpp", 60, "unwind"),
            frame(2, "ntdll.dll", None, offset="0x5fa0", found_by="scan")]


def report_fields(program, version):
    return [("Email", "dev@example.com"), ("ErrorMessage", "Access violation\r\nsecond line"),
            ("Version", version), ("ExeLeafName", program)]


def urls_in(value):
    """The "url" values anywhere in a JSON answer."""
    if isinstance(value, dict):
        return set().union(*(({v} if k == "url" else urls_in(v)) for k, v in value.items()))
    if isinstance(value, list):
        return set().union(*map(urls_in, value))
    return set()


class Groups(ServerWithReports, unittest.TestCase):
    """Reports of two signatures, and one each without a dump, with a dump the analysis
    cannot read, and with a dump whose analysis raised."""

    REPORTS = (
        (report_fields("crash_demo.exe", "11.0.24"), "C:\\a1.dmp", fake_dump(SIGNATURE_A, FRAMES_A)),
        (report_fields("browser_host.exe", "11.0.25"), "C:\\b.dmp", fake_dump(SIGNATURE_B)),
        (report_fields("crash_demo.exe", "11.0.25"), "C:\\a2.dmp", fake_dump(SIGNATURE_A, FRAMES_A)),
        (report_fields("enrolix.exe", "11.0.25"), "", b""),
        (report_fields("enrolix.exe", "11.0.25"), "C:\\e.dmp", b"MDMP" + bytes(200)),
        (report_fields("crash_demo.exe", "11.0.25"), "C:\\r.dmp", fake_dump(SIGNATURE_A, **{"raise": True})),
    )

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.times = {r["id"]: r["time"] for r in cls.server.get_json("/reports.json")}

    def groups(self):
        return {g["title"]: g for g in self.server.get_json("/groups.json")}

    def test_same_signature_together_different_apart(self):
        groups = self.groups()
        self.assertEqual({SIGNATURE_A: 2, SIGNATURE_B: 1, "(no dump)": 1, "(dump not readable)": 1,
                          "(analysis failed)": 1}, {title: g["count"] for title, g in groups.items()})
        a = groups[SIGNATURE_A]
        self.assertEqual(("analysed", SIGNATURE_A, self.times[1], self.times[3], ["11.0.24", "11.0.25"],
                          ["crash_demo.exe"]),
                         (a["kind"], a["signature"], a["firstSeen"], a["lastSeen"], a["versions"], a["programs"]))
        self.assertEqual(SIGNATURE_A, self.server.get_json("/groups.json")[0]["title"], "the largest group first")
        self.assertEqual({"noDump", "dumpUnreadable", "analysisFailed"},
                         {g["kind"] for g in groups.values() if g["signature"] is None})

    def test_group_opens_its_reports_by_id_and_by_signature(self):
        group_url = self.groups()[SIGNATURE_A]["url"]
        by_id = self.server.get_json(group_url + ".json")
        self.assertEqual([3, 1], [r["id"] for r in by_id["reports"]], "newest first")
        self.assertEqual(("crash_demo.exe", "11.0.24", "Access violation", "0xC0000005"),
                         (by_id["reports"][1]["program"], by_id["reports"][1]["version"],
                          by_id["reports"][1]["errorMessageFirstLine"], by_id["reports"][1]["exception"]["code"]))
        by_signature = self.server.get_json("/groups/%s.json" % urllib.parse.quote(SIGNATURE_A, safe=""))
        self.assertEqual(by_id, by_signature)
        status, page = self.server.request("GET", group_url)
        self.assertEqual(200, status)
        self.assertIn(b'<a href="/reports/3">', page)
        self.assertIn(b'<a href="/reports/1">', page)
        self.assertNotIn(b"/reports/2\"", page)
        for missing in ("/groups/sig-0000000000000000", "/groups/nothing.json", "/reports/99", "/reports/99.json",
                        "/reports/x.json"):
            self.assertEqual(404, self.server.request("GET", missing)[0], missing)

    def test_report_shows_fields_frames_and_dump(self):
        report = self.server.get_json("/reports/1.json")
        self.assertEqual(json.loads(fake_dump(SIGNATURE_A, FRAMES_A)), report["analysis"])
        self.assertEqual(("analysed", SIGNATURE_A), (report["analysisState"], report["group"]["title"]))
        self.assertEqual(report_fields("crash_demo.exe", "11.0.24"),
                         [(f["name"], f["value"]) for f in report["fields"]])
        status, page = self.server.request("GET", "/reports/1")
        self.assertEqual(200, status)
        page = page.decode("utf-8")
        for shown in ("WriteThroughNull()", "demo/CrashDemo.cpp:42", "context", "demo/CrashDemo.cpp:60", "unwind",
                      "0x5fa0", "scan", "0xC0000005", "ntdll.dll", "Access violation\r\nsecond line",
                      '<a href="/reports/1/F1">', '<a href="%s">' % report["group"]["url"]):
            self.assertIn(shown, page)
        # The frames in their order, one row each.
        rows = re.findall(r"<tr><td>(\d+)</td>", page)
        self.assertEqual(["0", "1", "2"], rows)

    def test_each_page_links_its_json_twin_and_shows_what_it_lists(self):
        group_url = self.groups()[SIGNATURE_A]["url"]
        for page, twin in (("/", "/groups.json"), (group_url, group_url + ".json"), ("/reports/1", "/reports/1.json")):
            with self.subTest(page):
                body = self.server.request("GET", page)[1].decode("utf-8")
                self.assertEqual([twin], re.findall(r'<a href="([^"]*)">as JSON</a>', body))
                # Every group, report and dump the JSON names, the page links (itself aside).
                named = urls_in(self.server.get_json(twin)) - {page}
                self.assertTrue(named)
                self.assertLessEqual(named, set(re.findall(r'<a href="([^"]*)">', body)))

    def test_reports_without_a_signature_say_why(self):
        # The analysis's error; for an analysis that raised, the traceback, which ends with it.
        cases = [(4, "noDump", None, "brought no dump"),
                 (5, "dumpUnreadable", "dump not readable: not a test dump", "dump not readable: not a test dump"),
                 (6, "analysisFailed", "RuntimeError: the analyser broke down",
                  "RuntimeError: the analyser broke down")]
        for report_id, state, error_end, shown in cases:
            with self.subTest(state):
                report = self.server.get_json("/reports/%d.json" % report_id)
                self.assertEqual(state, report["analysisState"])
                if error_end is None:
                    self.assertIsNone(report["analysisError"])
                else:
                    self.assertTrue(report["analysisError"].rstrip().endswith(error_end), report["analysisError"])
                self.assertIn(shown, self.server.request("GET", "/reports/%d" % report_id)[1].decode("utf-8"))
                self.assertEqual([report_id], [r["id"] for r in self.server.get_json(report["group"]["url"] + ".json")
                                                ["reports"]])


LONG_NAME = ("std::_Function_handler<int (std::vector<std::__cxx11::basic_string<wchar_t,std::char_traits<wchar_t>,"
             "std::allocator<wchar_t>>,std::allocator<std::__cxx11::basic_string<wchar_t>>>const&)>::_M_invoke")
INVOKE_HEADER = "/usr/lib/gcc/x86_64-w64-mingw32/12-win32/include/c++/bits/invoke.h"


def marked(frame_fields, **marks):
    return dict(frame_fields, **marks)


# The module of the guarded-call tests' child, as a dump names it.
CHILD = "run_protected_child.exe"

# A fault through the guarded call as the analysis gives it, with what the page shows
# beside the frames: the runtime's and the guard's frames between the fault and its caller.
DETAILED_FRAMES = [
    marked(frame(0, CHILD, "WriteThroughNullPointer()", "tests/support/HardwareFaults.cpp", 19, "context"),
           inApp=True, machinery=False, nameFrom="lines"),
    marked(frame(1, CHILD, LONG_NAME, INVOKE_HEADER, 61, "unwind"),
           inApp=False, machinery=True, nameFrom="lines"),
    marked(frame(2, CHILD, "SehFrameCall", found_by="unwind"), inApp=False, machinery=True,
           nameFrom="symbolTable"),
    marked(frame(3, CHILD, "Util::RunProtected()", "Win/framework/errors/RunProtected.cpp", 276, "unwind"),
           inApp=True, machinery=True, nameFrom="lines"),
    marked(frame(4, CHILD, "main", found_by="scan"), inApp=False, machinery=False,
           nameFrom="symbolTable"),
]
DETAILED = {
    "exception": {"code": "0xC0000005", "name": "ACCESS_VIOLATION", "access": {"kind": "write", "address": "0x0"},
                  "address": "0x14000820c", "threadId": 324, "module": CHILD, "offset": "0x820c"},
    "faultingThreadId": 324,
    "system": {"osVersion": "6.1", "osBuild": 7601, "servicePack": "Service Pack 1", "platformId": 2,
               "processorArchitecture": "amd64", "processorCount": 15},
    "modules": [{"name": CHILD, "path": "Z:\\shipped\\" + CHILD, "base": "0x140000000",
                 "size": "0x12d000", "timeDateStamp": "0x6b3b8847", "fileVersion": "11.0.25.0", "imageInStore": True},
                {"name": "ntdll.dll", "path": "C:\\windows\\system32\\ntdll.dll", "base": "0x170000000",
                 "size": "0x361000", "timeDateStamp": "0x63f14e2b", "fileVersion": None, "imageInStore": False}],
    "threads": [{"id": 328, "frames": [marked(frame(0, "ntdll.dll", "NtWaitForSingleObject", found_by="context"),
                                              inApp=False, machinery=False, nameFrom=None),
                                       marked(frame(1, CHILD, LONG_NAME, found_by="scan"),
                                              inApp=False, machinery=True, nameFrom="symbolTable")]}],
    "cut": {"threads": 3, "modules": 0, "memoryRanges": 12},
}
CLIENT_OS = "Windows 7 Service Pack 1 (6.1.7601), 64-bit"


class ReportPage(ServerWithReports, unittest.TestCase):
    """The report page shows what a developer looks at first: the exception in words, the
    machine beside what the client said of it, the frames with the machinery folded, the
    other threads folded, and the modules."""

    REPORTS = ((report_fields(CHILD, "11.0.25") + [("OS", CLIENT_OS)], "C:\\g.dmp",
                fake_dump(CHILD + "!WriteThroughNullPointer()", DETAILED_FRAMES, **DETAILED)),)

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.page = cls.server.request("GET", "/reports/1")[1].decode("utf-8")

    def folded(self):
        """The frame indexes inside each <details> of the frames, and those outside."""
        frames = self.page[self.page.index("<h3>Frames</h3>"):self.page.index("<h3>Other threads</h3>")]
        inside = [re.findall(r"<tr><td>(\d+)</td>", part) for part in re.findall(r"<details>(.*?)</details>", frames,
                                                                                re.DOTALL)]
        outside = re.findall(r"<tr><td>(\d+)</td>", re.sub(r"<details>.*?</details>", "", frames, flags=re.DOTALL))
        return inside, outside

    def test_exception_machine_and_modules_are_shown_in_words(self):
        for shown in ("ACCESS_VIOLATION", "writing <span class=\"code\">0x0</span>",
                      "Windows 6.1 build 7601 (Service Pack 1), amd64, 15 processors", CLIENT_OS,
                      "<tr><td>run_protected_child.exe</td><td><span class=\"code\">0x140000000</span></td>"
                      "<td><span class=\"code\">0x12d000</span></td><td><span class=\"code\">0x6b3b8847</span></td>"
                      "<td>11.0.25.0</td><td>yes</td></tr>"):
            self.assertIn(shown, self.page)
        self.assertRegex(self.page, r"<tr><td>ntdll.dll</td>.*<td>-</td><td><span class=\"muted\">no</span></td></tr>")

    def test_what_the_analysis_left_out_is_named_and_nothing_else(self):
        self.assertIn("<th>Left out</th><td>3 threads not walked, 12 memory ranges not read</td>", self.page)
        self.assertNotIn("modules not listed", self.page)

    def test_the_machinery_between_the_fault_and_its_caller_is_folded(self):
        self.assertEqual(([["1", "2", "3"]], ["0", "4"]), self.folded())

    def test_less_sure_frames_say_so_and_toolchain_paths_are_short(self):
        frames = self.page[self.page.index("<h3>Frames</h3>"):self.page.index("<h3>Other threads</h3>")]
        self.assertIn("&lt;toolchain&gt;/c++/bits/invoke.h:61", frames)
        self.assertNotIn(">" + INVOKE_HEADER, frames, "the full path only in the title")
        self.assertEqual(2, frames.count("from the symbol table: no line information"))
        self.assertIn("stack scan: may be a stale address", frames)
        self.assertIn('<span class="app"><span class="code">WriteThroughNullPointer()</span></span>', frames)

    def test_other_threads_are_folded_with_their_top_frames(self):
        threads = self.page[self.page.index("<h3>Other threads</h3>"):self.page.index("<h3>Modules</h3>")]
        self.assertRegex(threads, r"(?s)^<h3>Other threads</h3>\n<details><summary>Thread 328: "
                                  r"<span class=\"code\">NtWaitForSingleObject</span></summary>.*</details>\n$")

    def test_the_page_fits_a_1280_pixel_window(self):
        # The page as Chromium lays it out, with a script that notes how wide it came out.
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "report.html")
            with open(path, "w", encoding="utf-8") as file:
                file.write(self.page.replace("</body>", "<script>document.title = 'width ' + "
                                             "document.documentElement.scrollWidth;</script></body>"))
            completed = subprocess.run(
                ["chromium", "--headless", "--no-sandbox", "--disable-gpu", "--user-data-dir=" + folder,
                 "--window-size=1280,800", "--dump-dom", "file://" + path],
                capture_output=True, text=True, timeout=120, check=False)
        width = re.search(r"<title>width (\d+)</title>", completed.stdout)
        self.assertIsNotNone(width, completed.stderr[-2000:])
        self.assertLessEqual(int(width.group(1)), 1280)


class HostileValues(unittest.TestCase):
    """Text a client sent, and text an analysis read from a dump, shown on every page and
    never taken for markup; the JSON gives it back as it came."""

    MARKUP = re.compile(r"<\s*/?\s*(script|img|b|i|m|f)\b", re.IGNORECASE)

    def test_pages_show_hostile_text_escaped(self):
        signature = "<script>alert('sig')</script> | m!f"
        hostile_frame = frame(0, "<m>.dll", "operator<<(std::ostream&, T<int>)", "<f>.cpp", 7, "<b>cfi</b>")
        dump = fake_dump(signature, [hostile_frame], architecture="<i>amd64</i>",
                         exception={"code": "<img src=x onerror=alert(1)>", "address": "<b>0x1</b>",
                                    "threadId": "<i>1</i>", "module": "<m>.dll", "offset": "<f>"},
                         symbolsMissing=["<script>x</script>.dll"])
        fields = [("Email", '"><script>alert(1)</script>@example.com'),
                  ("ErrorMessage", "<img src=x onerror=alert(2)>"),
                  ("ExeLeafName", "<b>evil.exe</b>"), ("Version", "1.0\"'<i>"), ("<i>name</i>", "<script>v</script>")]
        with RunningServer() as server:
            self.assertEqual(200, server.upload(fields, "C:\\<script>.dmp", dump)[0])
            report = server.analysed(1)
            self.assertEqual("analysed", report["analysisState"])
            group_url = report["group"]["url"]
            for page in ("/", group_url, "/reports/1"):
                with self.subTest(page):
                    status, body = server.request("GET", page)
                    self.assertEqual(200, status)
                    text = body.decode("utf-8")
                    self.assertIsNone(self.MARKUP.search(text), text)
            report_page = server.request("GET", "/reports/1")[1].decode("utf-8")
            for shown in ("&lt;script&gt;alert(&#x27;sig&#x27;)&lt;/script&gt;",
                          "operator&lt;&lt;(std::ostream&amp;, T&lt;int&gt;)",
                          "&lt;f&gt;.cpp:7", "&lt;img src=x onerror=alert(2)&gt;", "&lt;i&gt;name&lt;/i&gt;"):
                self.assertIn(shown, report_page)
            # The JSON gives back what came.
            self.assertEqual(fields, [(f["name"], f["value"]) for f in server.get_json("/reports/1.json")["fields"]])
            self.assertEqual(signature, server.get_json(group_url + ".json")["signature"])

    def test_hostile_part_name_serves_its_dump(self):
        body = ('--%s\r\nContent-Disposition: form-data; name="a/b?c#d&quot;"; filename="x.dmp"\r\n\r\nbytes\r\n'
                '--%s--\r\n' % ("B", "B")).encode("ascii")
        with RunningServer() as server:
            self.assertEqual(200, server.request("POST", "/upload", body,
                                                 {"Content-Type": "multipart/form-data; boundary=B"})[0])
            [dump] = server.get_json("/reports.json")[0]["dumps"]
            self.assertEqual((200, b"bytes"), server.request("GET", dump["url"]))


class BackgroundAnalysis(unittest.TestCase):
    """The upload's answer never waits for the analysis; workers analyse the reports in
    turn and write each one's analysis.json."""

    def test_upload_is_answered_before_its_slow_analysis(self):
        with RunningServer() as server:
            started = time.monotonic()
            self.assertEqual(200, server.upload(report_fields("crash_demo.exe", "11.0.25"), "C:\\a.dmp",
                                                fake_dump(SIGNATURE_A, sleep=2))[0])
            self.assertEqual(200, server.upload(report_fields("crash_demo.exe", "11.0.25"), "C:\\b.dmp",
                                                fake_dump(SIGNATURE_B))[0])
            self.assertLess(time.monotonic() - started, 1.5, "an upload waited for an analysis")
            # The second does not wait behind the first.
            self.assertEqual("analysed", server.analysed(2)["analysisState"])
            self.assertEqual("notAnalysed", server.get_json("/reports/1.json")["analysisState"])
            self.assertEqual("analysed", server.analysed(1)["analysisState"])
            self.assertEqual({SIGNATURE_A, SIGNATURE_B}, {g["title"] for g in server.get_json("/groups.json")})
            with open(os.path.join(server.store, "reports", "1", "analysis.json"), encoding="utf-8") as file:
                self.assertEqual(SIGNATURE_A, json.load(file)["signature"])

    def test_reports_stored_by_an_earlier_run_without_analysis_are_analysed_at_start(self):
        with RunningServer() as first:
            first.upload(report_fields("crash_demo.exe", "11.0.25"), "C:\\a.dmp", fake_dump(SIGNATURE_A))
            first.analysed(1)
            os.remove(os.path.join(first.store, "reports", "1", "analysis.json"))
            with RunningServer(store=first.store) as second:
                self.assertEqual(SIGNATURE_A, second.analysed(1)["group"]["title"])


def modules_sharing_one_name(count, name_characters):
    """A dump whose module entries all name one long module name: small on disk, large
    once every entry's name is read on its own."""
    return made_up_dump(modules=[(0x10000000 + 0x10000 * index, 0x10000) for index in range(count)],
                        module_name="m" * name_characters)


class AnalysisLimits(unittest.TestCase):
    """Each dump is analysed in a child process under a memory cap, a CPU-time cap and a
    deadline: one over a limit is marked so, with the reason, in a group of its own, is not
    analysed again on its own, and holds up no other report."""

    def over_limit(self, server, report_id):
        report = server.analysed(report_id, seconds=30)
        self.assertEqual(("analysisOverLimit", "(analysis stopped at a limit)"),
                         (report["analysisState"], report["group"]["title"]))
        return report["analysisError"]

    def test_dump_over_each_limit_is_stopped_and_marked_with_the_reason(self):
        cases = [("deadline", {"sleep": 60}, ("--analysis-deadline-seconds", "1"), "deadline of 1 s"),
                 ("CPU time", {"spin": 60}, ("--analysis-cpu-seconds", "1"), "CPU-time limit of 1 s"),
                 ("memory", {"allocate": 400}, ("--analysis-memory-mib", "200"), "memory limit of 200 MiB")]
        for name, extra, options, reason in cases:
            with self.subTest(name), RunningServer(*options) as server:
                server.upload(report_fields("crash_demo.exe", "11.0.25"), "C:\\a.dmp", fake_dump(SIGNATURE_A, **extra))
                self.assertIn(reason, self.over_limit(server, 1))
                self.assertIn("analysis-over-limit", {g["id"] for g in server.get_json("/groups.json")})
                self.assertIn(reason, server.request("GET", "/reports/1")[1].decode("utf-8"))

    def test_real_analysis_of_a_dump_made_to_fill_memory_passes_within_the_cap_and_says_what_it_left_out(self):
        with RunningServer("--analysis-memory-mib", "200", analyser=()) as server:
            for report_id, count in ((1, 30000), (2, 10)):
                server.upload(report_fields("crash_demo.exe", "11.0.25"), "C:\\a.dmp",
                              modules_sharing_one_name(count, 32768))
                report = server.analysed(report_id, seconds=30)
                self.assertEqual("analysed", report["analysisState"], report["analysisError"])
                listed = len(report["analysis"]["modules"])
                self.assertEqual(count, listed + report["analysis"]["cut"]["modules"])
            self.assertIn("29968 modules not listed", server.request("GET", "/reports/1")[1].decode("utf-8"))

    def test_other_reports_are_analysed_while_one_is_held_up(self):
        with RunningServer("--analysis-deadline-seconds", "30") as server:
            server.upload(report_fields("crash_demo.exe", "11.0.25"), "C:\\a.dmp", fake_dump(SIGNATURE_A, sleep=60))
            for report_id in (2, 3):
                server.upload(report_fields("crash_demo.exe", "11.0.25"), "C:\\b.dmp", fake_dump(SIGNATURE_B))
                self.assertEqual("analysed", server.analysed(report_id)["analysisState"])
            self.assertEqual("notAnalysed", server.get_json("/reports/1.json")["analysisState"])

    def test_is_not_tried_again_after_a_restart_but_by_resymbolise(self):
        dump = fake_dump(SIGNATURE_A, allocate=300)
        with RunningServer("--analysis-memory-mib", "200") as first:
            first.upload(report_fields("crash_demo.exe", "11.0.25"), "C:\\a.dmp", dump)
            self.over_limit(first, 1)
            store = first.store
            with RunningServer("--analysis-threads", "1", store=store) as second:
                # One worker takes the queue in order: once a report uploaded after the start
                # is analysed, anything the start-up queued before it is done too.
                second.upload(report_fields("crash_demo.exe", "11.0.25"), "C:\\b.dmp", fake_dump(SIGNATURE_B))
                self.assertEqual("analysed", second.analysed(2, seconds=30)["analysisState"])
                self.over_limit(second, 1)
            result = run_tool("--resymbolise", "--store", store, "--symbols", first.symbols, *FAKE_ANALYSER,
                              "--analysis-memory-mib", "200")
            self.assertEqual((1, "report 1: analysis failed: stopped at the memory limit of 200 MiB\n"
                                 "report 2: %s\n" % SIGNATURE_B), (result.returncode, result.stdout), result.stderr)
            result = run_tool("--resymbolise", "--store", store, "--symbols", first.symbols, *FAKE_ANALYSER)
            self.assertEqual((0, "report 1: %s\nreport 2: %s\n" % (SIGNATURE_A, SIGNATURE_B)),
                             (result.returncode, result.stdout), result.stderr)
            self.assertFalse(os.path.exists(os.path.join(store, "reports", "1", "analysis-over-limit.json")))


def indexed_signatures(store):
    """The signature of each report the store's index holds a row for."""
    with contextlib.closing(sqlite3.connect(os.path.join(store, "index.sqlite3"))) as index:
        return dict(index.execute("SELECT report_id, signature FROM analyses"))


def rewrite_analysis(server, report_id, analysis):
    """Writes the report's analysis.json as another program would: not through the store."""
    path = os.path.join(server.store, "reports", str(report_id), "analysis.json")
    with open(path + ".new", "w", encoding="utf-8") as file:
        json.dump(analysis, file)
    os.replace(path + ".new", path)


class Index(unittest.TestCase):
    """The pages of groups read an index of the analyses (index.sqlite3 in the store), not
    every analysis.json: it is made anew when it is missing or damaged, and a row is taken
    only while its analysis.json is the one it was read from."""

    REPORTS = ((SIGNATURE_A, fake_dump(SIGNATURE_A)), (SIGNATURE_B, fake_dump(SIGNATURE_B)),
               (SIGNATURE_A, fake_dump(SIGNATURE_A)), ("(dump not readable)", b"not a dump"))

    def test_a_missing_or_damaged_index_is_made_anew_at_start(self):
        def overwrite(offset, data):
            def damage(path):
                with open(path, "r+b") as file:
                    file.seek(offset)
                    file.write(data)
            return damage

        cases = [("deleted", os.remove), ("not a database", overwrite(0, b"not a database" * 300)),
                 ("damaged inside", overwrite(100, b"\xff" * 4000))]
        for name, damage in cases:
            with self.subTest(name), tempfile.TemporaryDirectory() as folder, \
                    RunningServer(store=os.path.join(folder, "store")) as first:
                for _, dump in self.REPORTS:
                    first.upload(report_fields("crash_demo.exe", "11.0.25"), "C:\\a.dmp", dump)
                for report_id in range(1, len(self.REPORTS) + 1):
                    first.analysed(report_id)
                groups = first.get_json("/groups.json")
                group_pages = [first.get_json(g["url"] + ".json") for g in groups]
                first.close()
                damage(os.path.join(first.store, "index.sqlite3"))
                with RunningServer(store=first.store) as second:
                    self.assertEqual(groups, second.get_json("/groups.json"))
                    self.assertEqual(group_pages, [second.get_json(g["url"] + ".json") for g in groups])
                self.assertEqual({1: SIGNATURE_A, 2: SIGNATURE_B, 3: SIGNATURE_A, 4: None},
                                 indexed_signatures(first.store))

    def test_an_analysis_rewritten_while_the_server_runs_is_seen_by_the_groups(self):
        without = "crash_demo.exe+0x1557 | crash_demo.exe+0x1600"
        dump = fake_dump(without, withSymbols={"signature": SIGNATURE_A, "frames": FRAMES_A, "symbolsMissing": []})

        def by_resymbolise(server):
            with open(os.path.join(server.symbols, "symbols-arrived"), "w", encoding="ascii"):
                pass
            result = run_tool("--resymbolise", "--store", server.store, "--symbols", server.symbols, *FAKE_ANALYSER)
            self.assertEqual(0, result.returncode, result.stderr)

        def by_another_program(server):
            rewrite_analysis(server, 1, json.loads(fake_dump(SIGNATURE_A)))

        for name, rewrite in (("--resymbolise", by_resymbolise), ("another program", by_another_program)):
            with self.subTest(name), RunningServer() as server:
                server.upload(report_fields("crash_demo.exe", "11.0.25"), "C:\\a.dmp", dump)
                server.upload(report_fields("crash_demo.exe", "11.0.25"), "C:\\b.dmp", fake_dump(SIGNATURE_B))
                server.analysed(1)
                server.analysed(2)
                self.assertEqual({without, SIGNATURE_B}, {g["title"] for g in server.get_json("/groups.json")})
                rewrite(server)
                groups = {g["title"]: g for g in server.get_json("/groups.json")}
                self.assertEqual({SIGNATURE_A, SIGNATURE_B}, set(groups))
                self.assertEqual([1], [r["id"] for r in server.get_json(groups[SIGNATURE_A]["url"] + ".json")
                                       ["reports"]])
                self.assertIn(b'<a href="/reports/1">', server.request("GET", groups[SIGNATURE_A]["url"])[1])


class Resymbolise(unittest.TestCase):
    """--resymbolise analyses every stored report again, with the symbols there are now."""

    def test_rewrites_analyses_with_symbols_that_arrived_later(self):
        without = "crash_demo.exe+0x1557 | crash_demo.exe+0x1600"
        dump = fake_dump(without, withSymbols={"signature": SIGNATURE_A, "frames": FRAMES_A, "symbolsMissing": []})
        with RunningServer() as server:
            server.upload(report_fields("crash_demo.exe", "11.0.25"), "C:\\a.dmp", dump)
            server.upload(report_fields("enrolix.exe", "11.0.25"), "", b"")
            self.assertEqual(without, server.analysed(1)["group"]["title"])
            with open(os.path.join(server.symbols, "symbols-arrived"), "w", encoding="ascii"):
                pass
            result = run_tool("--resymbolise", "--store", server.store, "--symbols", server.symbols, *FAKE_ANALYSER)
            self.assertEqual((0, "report 1: %s\n" % SIGNATURE_A), (result.returncode, result.stdout), result.stderr)
            # The running server reads the rewritten analysis.
            report = server.get_json("/reports/1.json")
            self.assertEqual((SIGNATURE_A, FRAMES_A, []), (report["group"]["title"], report["analysis"]["frames"],
                                                          report["analysis"]["symbolsMissing"]))
            self.assertFalse(os.path.exists(os.path.join(server.store, "reports", "2", "analysis.json")),
                             "a report without a dump has no analysis")

    def test_failures_and_a_missing_analyser_decide_the_exit_code(self):
        with RunningServer() as server:
            server.upload(report_fields("crash_demo.exe", "11.0.25"), "C:\\a.dmp",
                          fake_dump(SIGNATURE_A, **{"raise": True}))
            server.upload(report_fields("crash_demo.exe", "11.0.25"), "C:\\b.dmp", b"not a dump")
            result = run_tool("--resymbolise", "--store", server.store, "--symbols", server.symbols, *FAKE_ANALYSER)
            self.assertEqual((1, "report 1: analysis failed: RuntimeError: the analyser broke down\n"
                                 "report 2: dump not readable: not a test dump\n"), (result.returncode, result.stdout))
            result = run_tool("--resymbolise", "--store", server.store, "--analyser", "no_such_module:analyse")
            self.assertEqual(2, result.returncode)
            self.assertIn("no_such_module", result.stderr)
            for arguments in (("--summary", server.store), ("--store", os.path.join(server.store, "absent"))):
                result = run_tool("--resymbolise", *arguments)
                self.assertEqual(2, result.returncode, arguments)


if __name__ == "__main__":
    unittest.main(verbosity=2)
