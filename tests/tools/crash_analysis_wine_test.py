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
hundred seeded ways are read or refused as unreadable, nothing else.

Usage: crash_analysis_wine_test.py GUARD_CHILD_EXE [unittest options]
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
from crashreports import minidump, stackwalk, symbol_store  # noqa: E402  (after the path they need)
from crashreports.analysis import analyse_dump  # noqa: E402
from crashreports.pe_image import PeImage  # noqa: E402
from error_server_fixture import RunningServer  # noqa: E402  (beside this file)

WINE_RUN = os.path.join(REPOSITORY, "tools", "wine-run")
FAULT_SOURCE = "tests/support/processes/HardwareFaults.cpp"
FAULT_MARKER = "the fault of WriteThroughNullPointer"
FAULT_FUNCTION = "TestSupport::WriteThroughNullPointer()"
RECURSION_MARKER = "the recursion of OverflowStack"
RECURSION_FUNCTION = "Recurse"  # a function of an anonymous namespace has no linkage name
# A 32-bit child under qemu starts in seconds and writes its dump in several more.
WINE_SECONDS = 300
MUTATIONS = 300

guard_child = None
written = None  # the dump and the stores, made once for all tests


class WrittenDumps:
    """The child's dumps, each in a folder of its own, a store holding the child's image
    and an empty store."""

    def __init__(self):
        self.folder = tempfile.mkdtemp(prefix="crash-analysis-test-")
        try:
            self.shipped = shipped_copy(guard_child, os.path.join(self.folder, "shipped"))
            self.dump = self._write_dump("access-violation")
            self.overflow_dump = self._write_dump("stack-overflow")
            self.store = os.path.join(self.folder, "store")
            symbol_store.add_image(self.store, self.shipped, guard_child)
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
        self.assertNotEqual(time_date_stamp(written.shipped), time_date_stamp(guard_child))
        top = self.analysis["frames"][0]
        self.assertEqual(
            (FAULT_FUNCTION, FAULT_SOURCE, marker_line(FAULT_SOURCE, FAULT_MARKER), "context", "guard_child.exe"),
            (top["function"], top["file"], top["line"], top["foundBy"], top["module"]),
            json.dumps(self.analysis, indent=1))
        exception = self.analysis["exception"]
        self.assertEqual((top["address"], "guard_child.exe", top["offset"]),
                         (exception["address"], exception["module"], exception["offset"]))
        self.assertTrue(self.analysis["signature"].startswith("guard_child.exe!" + FAULT_FUNCTION),
                        self.analysis["signature"])

    def test_walks_up_to_the_guarded_call_with_the_images_own_frame_description(self):
        frames = self.analysis["frames"]
        guarded_call = next((frame for frame in frames if (frame["function"] or "").startswith("Util::RunProtected(")),
                            None)
        self.assertIsNotNone(guarded_call, json.dumps(frames, indent=1))
        self.assertEqual("Win/framework/errors/RunProtected.cpp", guarded_call["file"])
        # Every caller up to there came from the image's unwind data or CFI, none from a scan.
        self.assertEqual({self.method}, {frame["foundBy"] for frame in frames[1:guarded_call["index"] + 1]})
        self.assertNotIn("guard_child.exe", self.analysis["symbolsMissing"])

    def test_a_module_missing_from_the_store_keeps_its_module_and_offset(self):
        bare = analyse_dump(written.dump, written.empty_store)
        top, symbolised_top = bare["frames"][0], self.analysis["frames"][0]
        self.assertEqual(("guard_child.exe", symbolised_top["offset"], symbolised_top["address"], None, None, None),
                         (top["module"], top["offset"], top["address"], top["function"], top["file"], top["line"]))
        self.assertIn("guard_child.exe", bare["symbolsMissing"])
        self.assertEqual("guard_child.exe+" + top["offset"], bare["signature"])


class OverflowedStack(unittest.TestCase):
    def test_each_caller_is_the_recursive_call_up_to_the_walks_depth_limit(self):
        analysis = analyse_dump(written.overflow_dump, written.store)
        frames = analysis["frames"]
        method = "unwind" if analysis["architecture"] == "amd64" else "cfi"
        self.assertEqual(stackwalk.MAX_FRAMES, len(frames))
        self.assertEqual((RECURSION_FUNCTION, FAULT_SOURCE), (frames[0]["function"], frames[0]["file"]))
        # A return address lies after its call: the call's own line is the one shown.
        recursion = marker_line(FAULT_SOURCE, RECURSION_MARKER)
        self.assertEqual({(RECURSION_FUNCTION, FAULT_SOURCE, recursion, method, "guard_child.exe")},
                         {(frame["function"], frame["file"], frame["line"], frame["foundBy"], frame["module"])
                          for frame in frames[1:]})


class CollectedReport(unittest.TestCase):
    def test_the_collector_symbolises_uploaded_dumps_and_groups_them_by_their_frames(self):
        def read(path):
            with open(path, "rb") as file:
                return file.read()
        fields = [("ErrorMessage", "Exception type: WIN32"), ("Version", "11.0.25"), ("ExeLeafName", "guard_child.exe")]
        # The null-pointer write twice, the overflow once: two groups of two and one.
        uploads = [written.dump, written.overflow_dump, written.dump]
        with RunningServer(symbols=written.store, analyser=()) as server:
            for dump in uploads:
                status, _ = server.upload(fields, "guard_child.dmp", read(dump))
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
            self.assertEqual(sorted([(fault, 2, ["guard_child.exe"]), (overflow, 1, ["guard_child.exe"])]),
                             sorted((group["signature"], group["count"], group["programs"]) for group in groups))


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
        images = stackwalk.ModuleImages(lambda module: PeImage(guard_child)
                                        if module.leaf_name.lower() == "guard_child.exe" else None)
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
                                      "exception": None, "frames": [], "signature": None, "symbolsMissing": []},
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
    guard_child = os.path.abspath(sys.argv.pop(1))
    unittest.main()
