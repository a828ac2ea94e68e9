#!/usr/bin/python3
"""The crash analysis (tools/crashreports/analysis.py) of dumps that the framework's
guarded call writes under Wine: the guarded-call tests' child, of either architecture,
writes through a null pointer, and in a second run overflows its stack by recursion.
The child runs as the build ships a module (cmake/SymbolStore.cmake): a copy stripped of
its debug information, which gives it a header stamp of its own, with the full image filed
in a temporary symbol store under the stripped file's key. The analysis names the faulting
function and its line, and the lines of the calls above it (found in the source by their
marker comments), walking with the image's own description of its frames; without the
image, the frames keep their module and offset. Copies of a dump damaged in a few
hundred seeded ways are read or refused as unreadable, nothing else. What the report
page shows beside the frames (the modules, the exception's details, the machine, the
other threads, the kinds of frames) is read from the same dumps, and Breakpad's own
reader (installed by tools/setup) must read them as ours does. For a C++ exception the
analysis shows where it was thrown, from the throw's own record in the dump, and signs
the report by the throw site: two sites are two groups, one site from two callers one; an
exception that this thread did not throw last gets no throw site.

Usage: crash_analysis_wine_test.py RUN_PROTECTED_CHILD_EXE [unittest options]
"""

import json
import os
import random
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

REPOSITORY = os.path.realpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
sys.path.insert(0, os.path.join(REPOSITORY, "tools"))
import pefile  # noqa: E402
from crashreports import exception_codes, minidump, stackwalk, symbol_store  # noqa: E402  (after the path they need)
from crashreports.analysis import analyse_dump  # noqa: E402
from crashreports.pe_image import PeImage  # noqa: E402
from error_server_fixture import RunningServer  # noqa: E402  (beside this file)

WINE_RUN = os.path.join(REPOSITORY, "tools", "wine-run")
BREAKPAD_PROGRAMS = os.path.join(REPOSITORY, "out", "tools", "breakpad", "node_modules", "minidump", "bin",
                                 "linux-x64")
FAULT_SOURCE = "tests/support/processes/HardwareFaults.cpp"
FAULT_MARKER = "the fault of WriteThroughNullPointer"
FAULT_FUNCTION = "TestSupport::WriteThroughNullPointer()"
RECURSION_MARKER = "the recursion of OverflowStack"
RECURSION_FUNCTION = "Recurse"  # a function of an anonymous namespace has no linkage name
THROW_SOURCE = "tests/framework/errors/ThrowSites.cpp"
# The child's scenarios that throw, each with its thrower and the caller above it (None:
# a caller without debug information) and their marker comments.
THROWS = {
    "first-site-from-first-caller": ("ThrowSites::ThrowFromFirstSite()", "the throw of ThrowFromFirstSite",
                                     "ThrowSites::FirstCallerOfFirstSite()", "the call of FirstCallerOfFirstSite"),
    "first-site-from-second-caller": ("ThrowSites::ThrowFromFirstSite()", "the throw of ThrowFromFirstSite",
                                      "ThrowSites::SecondCallerOfFirstSite()", "the call of SecondCallerOfFirstSite"),
    "second-site": ("ThrowSites::ThrowFromSecondSite()", "the throw of ThrowFromSecondSite", None, None),
}
# A 32-bit child under qemu starts in seconds and writes its dump in several more.
# The module name of the guarded-call tests' child, as the dumps name it.
CHILD = "run_protected_child.exe"
WINE_SECONDS = 300
MUTATIONS = 300

run_protected_child = None
written = None  # the dump and the stores, made once for all tests


class WrittenDumps:
    """The child's dumps, each in a folder of its own, a store holding the child's image
    and an empty store."""

    def __init__(self):
        self.folder = tempfile.mkdtemp(prefix="crash-analysis-test-")
        try:
            self.shipped = shipped_copy(run_protected_child, os.path.join(self.folder, "shipped"))
            self.dump = self._write_dump("access-violation")
            self.overflow_dump = self._write_dump("stack-overflow")
            # A thrown Win32Exception the guard reports: on i686 without an exception record.
            self.thrown_dump = self._write_dump("win32-exception")
            self.threads_dump = self._write_dump("terminate-on-one-of-four-threads")
            self.terminate_dump = self._write_dump("thrown-through-noexcept")
            self.thrown_dumps = {scenario: self._write_dump(scenario) for scenario in THROWS}
            self.rethrown_dump = self._write_dump("rethrown-from-another-thread")
            self.store = os.path.join(self.folder, "store")
            symbol_store.add_image(self.store, self.shipped, run_protected_child)
            self.empty_store = os.path.join(self.folder, "empty-store")
            os.mkdir(self.empty_store)
        except BaseException:
            self.remove()
            raise

    def _write_dump(self, scenario):
        """The dump the child writes, moved into a folder of the test's own. The child
        prints the dump's path (escaped); it lies in the prefix's temporary folder."""
        folder = os.path.join(self.folder, scenario)
        os.mkdir(folder)
        # A key nobody writes: every option of the child keeps its default.
        key = "Software\\VantrelTests\\CrashAnalysis-%d" % os.getpid()
        output = wine(self.shipped, scenario, key, "continue")
        printed = re.search(r"^dump=(.+?)\r?$", output, re.MULTILINE)
        if printed is None:
            raise RuntimeError("%s: the child named no dump; its output:\n%s" % (scenario, output))
        written_at = wine("winepath", "-u", printed.group(1).replace("\\\\", "\\")).strip()
        if not os.path.isfile(written_at):
            raise RuntimeError("%s: no dump at %s; the child's output:\n%s" % (scenario, written_at, output))
        return shutil.move(written_at, folder)

    def remove(self):
        shutil.rmtree(self.folder, ignore_errors=True)


def shipped_copy(full, folder):
    """The image stripped into folder as the build strips what it ships."""
    os.mkdir(folder)
    shipped = os.path.join(folder, os.path.basename(full))
    triple = "x86_64-w64-mingw32" if PeImage(full).is_64_bit else "i686-w64-mingw32"
    subprocess.run([triple + "-objcopy", "--strip-all", "--long-section-names", "disable", full, shipped], check=True)
    return shipped


def time_date_stamp(path):
    return PeImage(path).pe.FILE_HEADER.TimeDateStamp


def wine(*arguments):
    completed = subprocess.run([WINE_RUN, *arguments], stdin=subprocess.DEVNULL, capture_output=True,
                               timeout=WINE_SECONDS, check=False)
    return completed.stdout.decode("utf-8", errors="replace")


def setUpModule():
    global written
    written = WrittenDumps()


def tearDownModule():
    written.remove()


def marker_line(path, marker):
    with open(os.path.join(REPOSITORY, path), encoding="utf-8") as source:
        for number, line in enumerate(source, 1):
            if marker in line:
                return number
    raise AssertionError("no line of %s says %r" % (path, marker))


class SymbolisedDump(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.analysis = analyse_dump(written.dump, written.store)
        cls.method = "unwind" if cls.analysis["architecture"] == "amd64" else "cfi"

    def test_names_the_faulting_function_and_line(self):
        # The store holds the full image only under the stamp of the file that ran.
        self.assertNotEqual(time_date_stamp(written.shipped), time_date_stamp(run_protected_child))
        top = self.analysis["frames"][0]
        self.assertEqual(
            (FAULT_FUNCTION, FAULT_SOURCE, marker_line(FAULT_SOURCE, FAULT_MARKER), "context", CHILD),
            (top["function"], top["file"], top["line"], top["foundBy"], top["module"]),
            json.dumps(self.analysis, indent=1))
        exception = self.analysis["exception"]
        self.assertEqual((top["address"], CHILD, top["offset"]),
                         (exception["address"], exception["module"], exception["offset"]))
        self.assertTrue(self.analysis["signature"].startswith(CHILD + "!" + FAULT_FUNCTION),
                        self.analysis["signature"])

    def test_walks_up_to_the_guarded_call_with_the_images_own_frame_description(self):
        frames = self.analysis["frames"]
        guarded_call = next((frame for frame in frames if (frame["function"] or "").startswith("Util::RunProtected(")),
                            None)
        self.assertIsNotNone(guarded_call, json.dumps(frames, indent=1))
        self.assertEqual("Win/framework/errors/RunProtected.cpp", guarded_call["file"])
        # Every caller up to there came from the image's unwind data or CFI, none from a scan.
        self.assertEqual({self.method}, {frame["foundBy"] for frame in frames[1:guarded_call["index"] + 1]})
        self.assertNotIn(CHILD, self.analysis["symbolsMissing"])

    def test_a_module_missing_from_the_store_keeps_its_module_and_offset(self):
        bare = analyse_dump(written.dump, written.empty_store)
        top, symbolised_top = bare["frames"][0], self.analysis["frames"][0]
        self.assertEqual((CHILD, symbolised_top["offset"], symbolised_top["address"], None, None, None),
                         (top["module"], top["offset"], top["address"], top["function"], top["file"], top["line"]))
        self.assertIn(CHILD, bare["symbolsMissing"])
        self.assertEqual(CHILD + "+" + top["offset"], bare["signature"])


def file_version(path):
    """The file version in the image's own version resource, as pefile reads it."""
    pe = PeImage(path).pe
    pe.parse_data_directories(directories=[pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_RESOURCE"]])
    info = pe.VS_FIXEDFILEINFO[0]
    return "%d.%d.%d.%d" % (info.FileVersionMS >> 16, info.FileVersionMS & 0xFFFF, info.FileVersionLS >> 16,
                            info.FileVersionLS & 0xFFFF)


class ReportDetails(unittest.TestCase):
    """What the report page shows beside the faulting thread's frames."""

    @classmethod
    def setUpClass(cls):
        cls.analysis = analyse_dump(written.dump, written.store)

    def test_module_list_has_each_modules_version_and_whether_the_store_holds_its_image(self):
        modules = {module["name"]: module for module in self.analysis["modules"]}
        shipped = PeImage(written.shipped).pe
        self.assertEqual({"base": "0x%x" % shipped.OPTIONAL_HEADER.ImageBase,
                          "size": "0x%x" % shipped.OPTIONAL_HEADER.SizeOfImage,
                          "timeDateStamp": "0x%08x" % shipped.FILE_HEADER.TimeDateStamp,
                          "fileVersion": file_version(written.shipped), "imageInStore": True},
                         {key: modules[CHILD][key]
                          for key in ("base", "size", "timeDateStamp", "fileVersion", "imageInStore")})
        self.assertIn("ntdll.dll", {name.lower() for name in modules})
        self.assertEqual([CHILD], [name for name, module in modules.items() if module["imageInStore"]])
        bare = analyse_dump(written.dump, written.empty_store)
        self.assertEqual([], [module["name"] for module in bare["modules"] if module["imageInStore"]])

    def test_exception_names_its_code_and_the_access_that_failed(self):
        exception = self.analysis["exception"]
        if exception["code"] == "0xC000001D":  # 32-bit under qemu: see HardwareFaults.h
            self.assertEqual(("ILLEGAL_INSTRUCTION", None), (exception["name"], exception["access"]))
        else:
            self.assertEqual(("ACCESS_VIOLATION", {"kind": "write", "address": "0x0"}),
                             (exception["name"], exception["access"]))

    def test_machine_comes_from_the_dumps_system_stream(self):
        system = self.analysis["system"]
        self.assertEqual((self.analysis["architecture"], os.cpu_count()),
                         (system["processorArchitecture"], system["processorCount"]))
        self.assertRegex("%s.%s" % (system["osVersion"], system["osBuild"]), r"^\d+\.\d+\.[1-9]\d*$")

    def test_other_threads_show_their_top_frames(self):
        analysis = analyse_dump(written.threads_dump, written.store)
        dump = minidump.load(written.threads_dump)
        self.assertEqual(dump.exception.thread_id, analysis["faultingThreadId"])
        self.assertEqual([thread.id for thread in dump.threads
                          if thread.registers and thread.id != dump.exception.thread_id],
                         [thread["id"] for thread in analysis["threads"]])
        for thread in analysis["threads"]:
            with self.subTest(thread["id"]):
                walked = [frame for frame in thread["frames"] if not frame["inlined"]]
                self.assertTrue(0 < len(walked) <= 5, json.dumps(thread, indent=1))
                self.assertEqual("context", thread["frames"][0]["foundBy"])

    def test_frames_are_marked_as_ours_as_machinery_or_named_from_the_symbol_table(self):
        frames = self.analysis["frames"]
        self.assertEqual((True, False), (frames[0]["inApp"], frames[0]["machinery"]))
        guarded_call = next(frame for frame in frames if (frame["function"] or "").startswith("Util::RunProtected("))
        self.assertEqual((True, True), (guarded_call["inApp"], guarded_call["machinery"]))
        # Code without line information (the test programs' own, built without it, and the
        # x64 structured-exception frame's assembly thunk) is named from the symbol table.
        named = [frame for frame in frames if frame["nameFrom"] == "symbolTable"]
        self.assertTrue(named, json.dumps(frames, indent=1))
        self.assertEqual({(None, None, False)}, {(frame["file"], frame["line"], frame["inApp"]) for frame in named})
        self.assertIn("(anonymous namespace)::Guarded(std::function<void ()> const&, wchar_t const*)",
                      [frame["function"] for frame in named])
        if self.analysis["architecture"] == "amd64":
            thunk = next((frame for frame in named if frame["function"] == "SehFrameCall"), None)
            self.assertEqual(True, thunk and thunk["machinery"], json.dumps(named, indent=1))
        self.assertEqual("lines", frames[0]["nameFrom"])
        self.assertTrue(self.analysis["signature"].startswith(CHILD + "!" + FAULT_FUNCTION))


def breakpad(program, *arguments):
    """The program's output. minidump_dump exits with 1 where a stream is beyond its
    limits (Wine's memory list of 17,000 ranges, over its 4096), after printing the rest."""
    path = os.path.join(BREAKPAD_PROGRAMS, program)
    if not os.path.exists(path):
        raise AssertionError("no %s: tools/setup installs it" % path)
    return subprocess.run([path, *arguments], capture_output=True, text=True, errors="replace", check=False,
                          timeout=120).stdout


def breakpad_reading(dump_path):
    """What minidump_stackwalk -m reads: the modules (name, base, size), the exception
    (its name or code, and address), the crashing thread's index and the threads it
    walks (those with a context); and minidump_dump's count of the thread list."""
    output = breakpad("minidump_stackwalk", "-m", dump_path)
    modules, crash, threads = [], None, set()
    for line in output.splitlines():
        fields = line.split("|")
        if fields[0] == "Module":
            first, last = int(fields[5], 16), int(fields[6], 16)
            modules.append((fields[1], first, last + 1 - first))
        elif fields[0] == "Crash":
            crash = fields[1:]
        elif fields[0].isdigit():
            threads.add(int(fields[0]))
    listed = re.search(r"^  thread_count = (\d+)$", breakpad("minidump_dump", dump_path), re.MULTILINE)
    return modules, crash, len(threads), int(listed.group(1)) if listed else None


def our_crash(dump):
    """Our reading in Breakpad's terms: EXCEPTION_ACCESS_VIOLATION_WRITE and the address
    accessed for an access violation, the name or the code and the exception's address
    for others; "No crash" without an exception record; the crashing thread's index."""
    exception = dump.exception
    if exception is None:
        return ["No crash", "", ""]
    name = exception_codes.name(exception.code)
    access = exception_codes.access(exception.code, exception.parameters)
    index = str([thread.id for thread in dump.threads].index(exception.thread_id))
    if name == "unknown" or name.startswith("C++"):
        return ["0x%08x / 0x%08x" % (exception.code, exception.flags), "0x%x" % exception.address, index]
    if access:
        suffix = {"read": "_READ", "write": "_WRITE", "execute": "_EXEC"}[access["kind"]]
        return ["EXCEPTION_%s%s" % (name, suffix), access["address"], index]
    return ["EXCEPTION_" + name, "0x%x" % exception.address, index]


class BreakpadReading(unittest.TestCase):
    """Breakpad's minidump_stackwalk reads every kind of dump the guard writes as ours
    does: a fault, an overflowed stack, a thrown error, a fault beside other threads."""

    def test_breakpad_reads_the_modules_the_exception_and_the_threads_as_we_do(self):
        for name, path in (("access violation", written.dump), ("stack overflow", written.overflow_dump),
                           ("thrown error", written.thrown_dump), ("four threads", written.threads_dump)):
            modules, crash, walked_threads, listed_threads = breakpad_reading(path)
            dump = minidump.load(path)
            with self.subTest(name, read="modules"):
                # Breakpad lists them by base address, the dump in load order.
                self.assertEqual(sorted(modules, key=lambda module: module[1]),
                                 sorted(((module.leaf_name, module.base, module.size) for module in dump.modules),
                                        key=lambda module: module[1]))
            with self.subTest(name, read="exception and crashing thread"):
                self.assertEqual(crash, our_crash(dump))
            with self.subTest(name, read="threads"):
                self.assertEqual((walked_threads, listed_threads),
                                 (len([thread for thread in dump.threads if thread.registers]), len(dump.threads)))


class OverflowedStack(unittest.TestCase):
    def test_each_caller_is_the_recursive_call_up_to_the_walks_depth_limit(self):
        analysis = analyse_dump(written.overflow_dump, written.store)
        frames = analysis["frames"]
        method = "unwind" if analysis["architecture"] == "amd64" else "cfi"
        self.assertEqual(stackwalk.MAX_FRAMES, len(frames))
        self.assertEqual((RECURSION_FUNCTION, FAULT_SOURCE), (frames[0]["function"], frames[0]["file"]))
        # A return address lies after its call: the call's own line is the one shown.
        recursion = marker_line(FAULT_SOURCE, RECURSION_MARKER)
        self.assertEqual({(RECURSION_FUNCTION, FAULT_SOURCE, recursion, method, CHILD)},
                         {(frame["function"], frame["file"], frame["line"], frame["foundBy"], frame["module"])
                          for frame in frames[1:]})


class ThrownException(unittest.TestCase):
    def test_a_throw_that_ended_in_terminate_shows_where_it_was_thrown(self):
        analysis = analyse_dump(written.terminate_dump, written.store)
        thrown_at = analysis["thrownAt"]
        self.assertTrue(thrown_at, json.dumps(analysis, indent=1))
        self.assertEqual(("ThrowSites::ThrowFromSecondSite()", "throw"),
                         (thrown_at[0]["function"], thrown_at[0]["foundBy"]))
        self.assertIn("ThrowThroughNoexcept()", " ".join(frame["function"] or "" for frame in thrown_at))

    def test_shows_the_thrower_and_its_caller_as_thrown_at_and_signs_by_the_thrower(self):
        for scenario, (thrower, thrower_marker, caller, caller_marker) in THROWS.items():
            with self.subTest(scenario):
                analysis = analyse_dump(written.thrown_dumps[scenario], written.store)
                thrown_at = analysis["thrownAt"]
                self.assertGreater(len(thrown_at), 2, json.dumps(analysis, indent=1))
                top = thrown_at[0]
                self.assertEqual((thrower, THROW_SOURCE, marker_line(THROW_SOURCE, thrower_marker), "throw",
                                  CHILD),
                                 (top["function"], top["file"], top["line"], top["foundBy"], top["module"]))
                if caller:
                    self.assertEqual((caller, THROW_SOURCE, marker_line(THROW_SOURCE, caller_marker)),
                                     (thrown_at[1]["function"], thrown_at[1]["file"], thrown_at[1]["line"]))
                self.assertIn("Util::RunProtected(", " ".join(frame["function"] or "" for frame in thrown_at))
                self.assertEqual(CHILD + "!" + thrower, analysis["signature"])

    def test_a_hardware_fault_carries_no_throw_site(self):
        self.assertEqual([], analyse_dump(written.dump, written.store)["thrownAt"])

    def test_an_exception_rethrown_from_another_thread_is_not_given_this_threads_last_throw(self):
        # The thread threw at the second site before, and that exception is still alive.
        analysis = analyse_dump(written.rethrown_dump, written.store)
        self.assertEqual([], analysis["thrownAt"], json.dumps(analysis["thrownAt"], indent=1))
        self.assertNotIn("ThrowFromSecondSite", analysis["signature"])


class CollectedReport(unittest.TestCase):
    def test_the_collector_symbolises_uploaded_dumps_and_groups_them_by_their_frames(self):
        def read(path):
            with open(path, "rb") as file:
                return file.read()
        fields = [("ErrorMessage", "Exception type: WIN32"), ("Version", "11.0.25"), ("ExeLeafName", CHILD)]
        # The null-pointer write twice, the overflow once: two groups of two and one.
        uploads = [written.dump, written.overflow_dump, written.dump]
        with RunningServer(symbols=written.store, analyser=()) as server:
            for dump in uploads:
                status, _ = server.upload(fields, "run_protected_child.dmp", read(dump))
                self.assertEqual(200, status)
            reports = [server.analysed(report_id, seconds=120) for report_id in range(1, len(uploads) + 1)]
            for report in reports:
                self.assertEqual("analysed", report["analysisState"], json.dumps(report, indent=1))
            top = reports[0]["analysis"]["frames"][0]
            self.assertEqual((FAULT_FUNCTION, FAULT_SOURCE, marker_line(FAULT_SOURCE, FAULT_MARKER)),
                             (top["function"], top["file"], top["line"]))
            fault, overflow = (reports[0]["analysis"]["signature"], reports[1]["analysis"]["signature"])
            self.assertNotEqual(fault, overflow)
            groups = server.get_json("/groups.json")
            self.assertEqual(sorted([(fault, 2, [CHILD]), (overflow, 1, [CHILD])]),
                             sorted((group["signature"], group["count"], group["programs"]) for group in groups))

    def test_thrown_exceptions_group_by_their_throw_site(self):
        fields = [("ErrorMessage", "Exception type: std::exception"), ("Version", "11.0.25"),
                  ("ExeLeafName", CHILD)]
        with RunningServer(symbols=written.store, analyser=()) as server:
            for report_id, scenario in enumerate(THROWS, 1):
                with open(written.thrown_dumps[scenario], "rb") as file:
                    self.assertEqual(200, server.upload(fields, "run_protected_child.dmp", file.read())[0])
                self.assertEqual("analysed", server.analysed(report_id, seconds=120)["analysisState"])
            status, page = server.request("GET", "/reports/1")
            self.assertEqual(200, status)
            page = page.decode("utf-8")
            self.assertIn("<h3>Thrown at</h3>", page)
            thrown_at = page[page.index("<h3>Thrown at</h3>"):page.index("<h3>Frames</h3>")]
            self.assertIn("ThrowSites::FirstCallerOfFirstSite()", thrown_at)
            groups = server.get_json("/groups.json")
        self.assertEqual(sorted([(CHILD + "!ThrowSites::ThrowFromFirstSite()", 2),
                                 (CHILD + "!ThrowSites::ThrowFromSecondSite()", 1)]),
                         sorted((group["signature"], group["count"]) for group in groups))


class ThrownErrorReports(unittest.TestCase):
    def test_reports_of_thrown_errors_group_by_the_error_code_of_their_text(self):
        def read(path):
            with open(path, "rb") as file:
                return file.read()

        def text(code):
            return "Failed to open file 'x'\r\nError = %s : the system's text\r\n" % code
        program = [("Version", "11.0.25"), ("ExeLeafName", CHILD)]
        uploads = [(written.thrown_dump, text(2)), (written.thrown_dump, text(5)), (written.thrown_dump, text(2)),
                   (written.dump, text(5))]
        with RunningServer(symbols=written.store, analyser=()) as server:
            for dump, error in uploads:
                self.assertEqual(200, server.upload([("ErrorMessage", error)] + program, "run_protected_child.dmp",
                                                    read(dump))[0])
            signatures = [server.analysed(report_id, seconds=120)["analysis"]["signature"]
                          for report_id in range(1, len(uploads) + 1)]
        thrown = analyse_dump(written.thrown_dump, written.store)["signature"]
        fault = analyse_dump(written.dump, written.store)["signature"]
        # A fault has its exception record: the text's code does not split its group.
        self.assertEqual([thrown + " | Error = 2", thrown + " | Error = 5", thrown + " | Error = 2", fault],
                         signatures)


class Directory:
    """The dump's stream directory, read here on its own: where to damage it."""

    def __init__(self, data):
        self.count, self.offset = struct.unpack_from("<II", data, 8)
        self.entries = [struct.unpack_from("<III", data, self.offset + 12 * index) for index in range(self.count)]

    def entry_offset(self, stream_type):
        index = next(index for index, entry in enumerate(self.entries) if entry[0] == stream_type)
        return self.offset + 12 * index

    def stream(self, stream_type):
        return next((size, rva) for kind, size, rva in self.entries if kind == stream_type)


def patched(data, offset, layout, *values):
    copy = bytearray(data)
    struct.pack_into(layout, copy, offset, *values)
    return bytes(copy)


class DamagedDump(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        with open(written.dump, "rb") as file:
            cls.data = file.read()
        cls.directory = Directory(cls.data)

    def test_each_kind_of_damage_is_refused(self):
        data, directory = self.data, self.directory
        end = len(data)
        threads_size, threads = directory.stream(minidump.THREAD_LIST_STREAM)
        modules_size, modules = directory.stream(minidump.MODULE_LIST_STREAM)
        _, exception = directory.stream(minidump.EXCEPTION_STREAM)
        cases = [
            ("an empty file", b""),
            ("the header cut short", data[:20]),
            ("random bytes", random.Random(1).randbytes(4096)),
            ("the stream directory past the end", patched(data, 12, "<I", end - 8)),
            ("more streams than the file holds", patched(data, 8, "<I", 0x10000000)),
            ("the thread list past the end",
             patched(data, directory.entry_offset(minidump.THREAD_LIST_STREAM) + 8, "<I", end - 4)),
            ("the module list longer than the file",
             patched(data, directory.entry_offset(minidump.MODULE_LIST_STREAM) + 4, "<I", end)),
            ("more threads than their stream holds", patched(data, threads, "<I", threads_size // 48 + 1)),
            ("more modules than their stream holds", patched(data, modules, "<I", 0xFFFFFFFF)),
            # The first thread's stack and the first module's name (offsets in their records).
            ("a thread's stack past the end", patched(data, threads + 4 + 36, "<I", end)),
            ("a module's name past the end", patched(data, modules + 4 + 20, "<I", end - 2)),
            ("the exception's context past the end", patched(data, exception + 164, "<I", end - 16)),
            ("the exception's context too short for its registers", patched(data, exception + 160, "<I", 16)),
        ]
        for name, damaged in cases:
            with self.subTest(name):
                with self.assertRaises(minidump.DumpError):
                    minidump.parse(damaged)

    def test_seeded_damage_reads_or_is_refused_and_the_analysis_says_so(self):
        images = stackwalk.ModuleImages(lambda module: PeImage(run_protected_child)
                                        if module.leaf_name.lower() == CHILD else None)
        path = os.path.join(written.folder, "damaged.dmp")
        for name, damaged in self._mutations():
            with self.subTest(name):
                try:
                    dump = minidump.parse(damaged)
                    expected_error = None
                except minidump.DumpError as error:
                    dump, expected_error = None, "dump not readable: %s" % error
                if dump is not None and dump.exception is not None:
                    # The walkers meet damaged registers and stacks too.
                    stackwalk.walk(dump, dump.exception.registers, images)
                with open(path, "wb") as file:
                    file.write(damaged)
                result = analyse_dump(path, written.empty_store)
                json.dumps(result)
                if expected_error is None:
                    self.assertEqual((True, None), (result["readable"], result["error"]))
                else:
                    self.assertEqual({"readable": False, "error": expected_error, "architecture": None,
                                      "exception": None, "frames": [], "thrownAt": [], "signature": None,
                                      "symbolsMissing": []},
                                     result)

    def _mutations(self):
        """(description, bytes): byte flips in the header, the directory and the streams'
        own records or anywhere, truncations, directory entries pointing past the end and
        tables claiming absurd counts."""
        data, directory = self.data, self.directory
        generator = random.Random(20261215)
        # The records: everything but the captured memory, which only the walk reads.
        records = [(0, directory.offset + 12 * directory.count)] + [
            (rva, min(size, 4096)) for kind, size, rva in directory.entries
            if kind not in (0, minidump.MEMORY_LIST_STREAM, minidump.MEMORY64_LIST_STREAM)]
        tables = [rva for kind, _, rva in directory.entries
                  if kind in (minidump.THREAD_LIST_STREAM, minidump.MODULE_LIST_STREAM, minidump.MEMORY_LIST_STREAM)]
        for number in range(MUTATIONS):
            kind = number % 5
            if kind == 0:
                start, size = generator.choice(records)
                offsets = [start + generator.randrange(size) for _ in range(generator.randint(1, 8))]
                yield self._flipped(generator, offsets, "flips in the records at %s" % offsets)
            elif kind == 1:
                offsets = [generator.randrange(len(data)) for _ in range(generator.randint(1, 64))]
                yield self._flipped(generator, offsets, "flips anywhere at %s" % offsets[:8])
            elif kind == 2:
                length = generator.randrange(len(data))
                yield "cut at %d" % length, data[:length]
            elif kind == 3:
                index = generator.randrange(directory.count)
                field = generator.choice((4, 8))  # the stream's size or its offset
                value = generator.choice((len(data), len(data) + generator.randrange(1 << 20), 0xFFFFFFFF,
                                          generator.randrange(len(data))))
                yield ("directory entry %d field %d set to 0x%x" % (index, field, value),
                       patched(data, directory.offset + 12 * index + field, "<I", value))
            else:
                table = generator.choice(tables)
                value = generator.choice((0xFFFFFFFF, 1 << generator.randrange(32), generator.randrange(1 << 16)))
                yield "table at 0x%x claims %d entries" % (table, value), patched(data, table, "<I", value)

    def _flipped(self, generator, offsets, name):
        copy = bytearray(self.data)
        for offset in offsets:
            copy[offset] ^= generator.randrange(1, 256)
        return name, bytes(copy)


if __name__ == "__main__":
    run_protected_child = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
