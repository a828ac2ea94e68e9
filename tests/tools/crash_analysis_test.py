#!/usr/bin/env python3
"""Parts of the crash analysis (tools/crashreports/) on made-up input: the memory of a
full-memory dump, the x64 unwinder on unwind data of the shapes our dumps do not show (a
frame register with a dynamic allocation below it, saves at offsets, a prologue cut
short, chained entries, a leaf, a machine frame), and the signature that groups reports,
on frames as the analysis gives them, and the record of a C++ exception's throw site
(its user stream, and the signature by it). The analysis of real dumps, written under Wine, is
in crash_analysis_wine_test.py."""

import os
import struct
import sys
import tempfile
import tracemalloc
import unittest
from types import SimpleNamespace

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))

import pefile  # noqa: E402  (after the path the package needs)
from crashreports import analysis, minidump, stack_scan, symbol_store, throw_stack, unwind_x64  # noqa: E402
from made_up_dumps import made_up_dump, made_up_image  # noqa: E402  (beside this file)
from crashreports.signature import signature, throw_site_signature  # noqa: E402

BASE = 0x140000000
RBX, RBP, RSI, RDI = 3, 5, 6, 7
PUSH, ALLOC_SMALL, SET_FRAME, SAVE = (pefile.UWOP_PUSH_NONVOL, pefile.UWOP_ALLOC_SMALL, pefile.UWOP_SET_FPREG,
                                      pefile.UWOP_SAVE_NONVOL)


def function(begin, end, codes, prologue_size, frame_register=0, frame_offset=0, parent=None):
    """A .pdata entry with its UNWIND_INFO, as pefile reads them from an image. Codes are
    (prologue offset, operation, operation info, further 16-bit slots...), last executed
    first, as in the image."""
    slots = b"".join(struct.pack("<BB", offset, operation | info << 4) + struct.pack("<%dH" % len(extra), *extra)
                     for offset, operation, info, *extra in codes)
    count = len(slots) // 2
    data = struct.pack("<BBBB", 1 | (pefile.UNWIND_INFO_FLAGS["UNW_FLAG_CHAININFO"] if parent else 0) << 3,
                       prologue_size, count, frame_register | frame_offset << 4) + slots + b"\0\0" * (count % 2)
    if parent:
        data += struct.pack("<III", parent.struct.BeginAddress, parent.struct.EndAddress, 0)
    info = pefile.UnwindInfo(file_offset=0)
    info.unpack_in_stages(data[:4])
    info.unpack_in_stages(data)
    if parent:
        info.set_chained_function_entry(parent)
    return pefile.ExceptionsDirEntryData(struct=SimpleNamespace(BeginAddress=begin, EndAddress=end), unwindinfo=info)


class FunctionTable:
    def __init__(self, *entries):
        self.entries = entries

    def find(self, rva):
        return next((entry for entry in self.entries
                     if entry.struct.BeginAddress <= rva < entry.struct.EndAddress), None)


class Stack:
    def __init__(self, slots):
        self.slots = slots

    def read_pointer(self, address):
        return self.slots.get(address)


# push rbp; mov rbp, rsp; sub rsp, 0x20: the frame register is set before the allocation.
FRAME_FIRST = function(0x1000, 0x1100, [(8, ALLOC_SMALL, 3), (4, SET_FRAME, 0), (1, PUSH, RBP)], 8,
                       frame_register=RBP)
# push rbx; sub rsp, 0x40; lea rbp, [rsp+0x20]; mov [rsp+0x30], rsi.
FRAME_LAST = function(0x1000, 0x1100, [(14, SAVE, RSI, 6), (10, SET_FRAME, 0), (5, ALLOC_SMALL, 7), (1, PUSH, RBX)],
                      14, frame_register=RBP, frame_offset=2)
# sub rsp, 0x20... push rbx, and a later part of the function that also pushed rdi.
PARENT = function(0x1000, 0x1100, [(5, ALLOC_SMALL, 3), (1, PUSH, RBX)], 5)
CHILD = function(0x1200, 0x1300, [(2, PUSH, RDI)], 2, parent=PARENT)
MACHINE_FRAME = function(0x1000, 0x1100, [(0, pefile.UWOP_PUSH_MACHFRAME, 0)], 0)


class DumpMemory(unittest.TestCase):
    def test_reads_each_range_of_both_lists_and_nothing_beyond(self):
        # A stack is captured whole in the full-memory list and in part in the memory list.
        whole_stack = bytes(range(64))
        dump = minidump.parse(made_up_dump(memory=[(0x1000, b"stack!"), (0x40010, whole_stack[0x10:0x18])],
                                           memory64=[(0x20000, b"first range"), (0x30000, b"second"),
                                                     (0x40000, whole_stack)]))
        cases = [
            ("a range inside another, read past the inner one's end", 0x40014, 8, whole_stack[0x14:0x1C]),
            ("above a range inside another", 0x40020, 4, whole_stack[0x20:0x24]),
            ("a range of the memory list", 0x1000, 6, b"stack!"),
            ("the first full-memory range", 0x20006, 5, b"range"),
            ("the second full-memory range, stored after the first", 0x30000, 6, b"second"),
            ("past a range's end", 0x30004, 4, None),
            ("before every range", 0xFFF, 2, None),
        ]
        for name, address, size, expected in cases:
            with self.subTest(name):
                self.assertEqual(expected, dump.read(address, size))


def modules(count, base=0x10000000, step=0x10000):
    return [(base + step * index, step) for index in range(count)]


def ranges(count, start=0x100000):
    return [(start + 0x10 * index, b"r") for index in range(count)]


class BoundedReading(unittest.TestCase):
    """A small dump made to be large once read: each list is kept up to its bound, the rest
    counted, and a string that many entries name is read once."""

    def test_each_list_is_kept_up_to_its_bound_and_the_rest_counted(self):
        stack = (0x7F0000, bytes(64))
        cases = [
            ("modules at the bound", dict(modules=modules(minidump.MAX_MODULES)), "modules", 0),
            ("modules past it", dict(modules=modules(minidump.MAX_MODULES + 7)), "modules", 7),
            ("threads at the bound", dict(threads=minidump.MAX_THREADS, stack=stack), "threads", 0),
            ("threads past it", dict(threads=minidump.MAX_THREADS + 3, stack=stack), "threads", 3),
            ("ranges of both lists at the bound",
             dict(memory=ranges(1000), memory64=ranges(minidump.MAX_MEMORY_RANGES - 1000, 0x10000000)),
             "memoryRanges", 0),
            ("ranges of both lists past it",
             dict(memory=ranges(1000), memory64=ranges(minidump.MAX_MEMORY_RANGES - 995, 0x10000000)),
             "memoryRanges", 5),
            ("thread stacks count among the ranges",
             dict(threads=10, stack=stack, memory64=ranges(minidump.MAX_MEMORY_RANGES - 8)), "memoryRanges", 2),
            ("empty ranges hold nothing and cost no room",
             dict(memory64=[(0x1000 * index, b"") for index in range(minidump.MAX_MEMORY_RANGES)] + ranges(3)),
             "memoryRanges", 0),
        ]
        for name, shape, what, cut in cases:
            with self.subTest(name):
                dump = minidump.parse(made_up_dump(**shape))
                self.assertEqual({what: cut} if cut else {}, dump.cut)
                if what == "modules":
                    self.assertEqual(len(shape["modules"]) - cut, len(dump.modules))
                    self.assertEqual(shape["modules"][len(dump.modules) - 1][0], dump.modules[-1].base)
                if what == "threads":
                    self.assertEqual(shape["threads"] - cut, len(dump.threads))
                if what == "memoryRanges":
                    kept = [item for item in shape.get("memory", []) + shape["memory64"] if item[1]]
                    last_kept = len(kept) - cut - 1
                    self.assertEqual(b"r", dump.read(kept[last_kept][0], 1), "the last range within the bound")
                    if cut:
                        self.assertIsNone(dump.read(kept[last_kept + 1][0], 1), "the first past it")

    def test_a_service_pack_name_out_of_the_file_leaves_the_dump_readable(self):
        data = bytearray(made_up_dump(modules=modules(1)))
        # The system stream comes first; its service pack's name lies at offset 24.
        (system_rva,) = struct.unpack_from("<I", data, minidump.HEADER.size + 8)
        for name, name_rva in (("past the end", 0x7FFFFFFF), ("a length past the end", len(data) - 2)):
            with self.subTest(name):
                struct.pack_into("<I", data, system_rva + 24, name_rva)
                dump = minidump.parse(bytes(data))
                self.assertEqual(("", 1), (dump.system.service_pack, len(dump.modules)))

    def test_a_name_many_modules_share_is_read_once(self):
        # 4,000 entries naming one name of 32,000 characters: read on its own for each, 250 MB.
        data = made_up_dump(modules=modules(4000), module_name="C:\\folder\\" + "m" * 32000)
        tracemalloc.start()
        try:
            dump = minidump.parse(data)
            dump.modules[-1].leaf_name.upper()
            peak = tracemalloc.get_traced_memory()[1]
        finally:
            tracemalloc.stop()
        self.assertEqual((4000, "m" * 32000), (len(dump.modules), dump.modules[-1].leaf_name))
        self.assertLess(peak, 16 << 20)

    def test_the_module_at_an_address_is_the_first_in_the_dumps_order_that_holds_it(self):
        # A damaged dump's modules may overlap or be empty; a search of the list in order
        # finds the first that holds the address.
        made = [("a.dll", 0x1000, 0x1000), ("wide.dll", 0x0800, 0x4000), ("b.dll", 0x2000, 0x1000),
                ("empty.dll", 0x6000, 0), ("far.dll", 0x8000, 0x100), ("inner.dll", 0x8010, 0x10)]
        dump = minidump.MiniDump("amd64", [minidump.Module(name, base, size, 0) for name, base, size in made], [],
                                 None, minidump.Memory([]))
        cases = [(0x7FF, None), (0x800, "wide.dll"), (0x1000, "a.dll"), (0x1FFF, "a.dll"), (0x2000, "wide.dll"),
                 (0x47FF, "wide.dll"), (0x4800, None), (0x6000, None), (0x8000, "far.dll"), (0x8015, "far.dll"),
                 (0x80FF, "far.dll"), (0x8100, None), (1 << 63, None)]
        for address, expected in cases:
            with self.subTest(hex(address)):
                module = dump.module_at(address)
                self.assertEqual(expected, module.name if module else None)


class BoundedAnalysis(unittest.TestCase):
    """The analysis of a dump with more threads or modules than it walks or lists: it walks
    and lists up to its bounds and says in "cut" what it left out."""

    def analysed(self, store=None, **shape):
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "made-up.dmp")
            with open(path, "wb") as file:
                file.write(made_up_dump(**shape))
            return analysis.analyse_dump(path, store or folder)

    def test_modules_of_one_name_stamp_and_size_share_one_image_of_the_store(self):
        image, size = made_up_image(0x10000, 0)
        with tempfile.TemporaryDirectory() as store:
            path = os.path.join(store, symbol_store.image_key("app.exe", 0, size))
            os.makedirs(os.path.dirname(path))
            with open(path, "wb") as file:
                file.write(image)
            # Each of 1,000 modules opened its own image: 64 MB of code alone.
            tracemalloc.start()
            try:
                result = self.analysed(store, modules=modules(1000, step=size), module_name="C:\\app\\app.exe")
                peak = tracemalloc.get_traced_memory()[1]
            finally:
                tracemalloc.stop()
        self.assertEqual([True] * 1000, [module["imageInStore"] for module in result["modules"]])
        self.assertLess(peak, 16 << 20)

    def test_threads_and_modules_up_to_the_bounds_and_what_was_cut(self):
        # Every thread runs in the last module, on one stack of values that point into a
        # module whose code the dump does not hold: each thread is scanned to its end.
        many = modules(1000)
        stack = (0x7F0000, struct.pack("<64Q", *[many[500][0] + 0x100] * 64))
        threads = dict(modules=many, stack=stack, registers=(many[-1][0] + 0x10, 0x7F0000), exception=True)
        walked = analysis.MAX_THREADS_WALKED
        listed = analysis.MAX_MODULES_LISTED
        cases = [
            ("threads at the bound", dict(threads, threads=walked + 1), walked, {"threads": 0}),
            ("threads past it", dict(threads, threads=20000), walked,
             {"threads": 20000 - 1 - walked}),
            ("modules at the bound", dict(modules=modules(listed)), 0, {"modules": 0}),
            ("modules past it", dict(modules=modules(listed + 100)), 0, {"modules": 100}),
            ("modules past the bound of their paths' length",
             dict(modules=modules(100), module_name="m" * 32000), 0,
             {"modules": 100 - analysis.MAX_MODULE_PATH_CHARACTERS // 32000}),
            ("ranges past their bound", dict(memory64=ranges(minidump.MAX_MEMORY_RANGES + 4)), 0,
             {"memoryRanges": 4}),
        ]
        for name, shape, threads_listed, cut in cases:
            with self.subTest(name):
                result = self.analysed(**shape)
                self.assertTrue(result["readable"], result["error"])
                self.assertEqual(threads_listed, len(result["threads"]))
                self.assertEqual(cut, {key: result["cut"][key] for key in cut})
                self.assertEqual(len(shape.get("modules", [])), len(result["modules"]) + result["cut"]["modules"])
        # The fault lies in the last of the modules, found by its address.
        result = self.analysed(**dict(threads, threads=2))
        self.assertEqual([("m", "0x10")] * 2, [(item["module"], item["offset"])
                                               for item in (result["exception"], result["frames"][0])])


class X64Unwind(unittest.TestCase):
    def test_each_shape_of_unwind_data_gives_the_callers_registers(self):
        cases = [
            ("a frame register set before the allocation, with a dynamic allocation below",
             FRAME_FIRST, {"rip": BASE + 0x1080, "rsp": 0x4EE0, "rbp": 0x5000, "rax": 1},
             {0x5000: 0x7777, 0x5008: BASE + 0x2345}, False,
             {"rip": BASE + 0x2345, "rsp": 0x5010, "rbp": 0x7777}),
            ("a frame register set after the allocation, a register saved at an offset",
             FRAME_LAST, {"rip": BASE + 0x1080, "rsp": 0x5F00, "rbp": 0x6020},
             {0x6030: 0x5151, 0x6040: 0xBBBB, 0x6048: BASE + 0x3000}, False,
             {"rip": BASE + 0x3000, "rsp": 0x6050, "rbx": 0xBBBB, "rsi": 0x5151}),
            ("a fault in the prologue, after the push and the allocation only",
             FRAME_LAST, {"rip": BASE + 0x1005, "rsp": 0x6000, "rbp": 0x1234, "rsi": 0x5656},
             {0x6030: 0x5151, 0x6040: 0xBBBB, 0x6048: BASE + 0x3000}, True,
             {"rip": BASE + 0x3000, "rsp": 0x6050, "rbx": 0xBBBB, "rsi": 0x5656, "rbp": 0x1234}),
            ("a chained part of a function, then its parent's prologue",
             CHILD, {"rip": BASE + 0x1250, "rsp": 0x7000},
             {0x7000: 0xD1D1, 0x7028: 0xB0B0, 0x7030: BASE + 0x4444}, False,
             {"rip": BASE + 0x4444, "rsp": 0x7038, "rdi": 0xD1D1, "rbx": 0xB0B0}),
            ("a return address one past its function's end is still that function's",
             FRAME_FIRST, {"rip": BASE + 0x1100, "rsp": 0x4FE0, "rbp": 0x5000},
             {0x5000: 0x7777, 0x5008: BASE + 0x2345}, False,
             {"rip": BASE + 0x2345, "rsp": 0x5010}),
            ("a leaf without an entry returns through [rsp]",
             None, {"rip": BASE + 0x1500, "rsp": 0x8000}, {0x8000: BASE + 0x5555}, True,
             {"rip": BASE + 0x5555, "rsp": 0x8008}),
            ("a machine frame holds rip and rsp",
             MACHINE_FRAME, {"rip": BASE + 0x1010, "rsp": 0x9000}, {0x9000: BASE + 0x6666, 0x9018: 0x9800}, True,
             {"rip": BASE + 0x6666, "rsp": 0x9800}),
        ]
        module = SimpleNamespace(base=BASE)
        for name, entry, registers, slots, faulting, expected in cases:
            with self.subTest(name):
                table = FunctionTable(*[item for item in (entry, PARENT) if item])
                caller = unwind_x64.unwind(Stack(slots), module, table, registers, faulting)
                self.assertIsNotNone(caller)
                self.assertEqual(expected, {key: caller.get(key) for key in expected})
                self.assertNotIn("rax", caller, "a volatile register is unknown in the caller")

    def test_a_stack_slot_outside_the_dump_ends_the_unwind(self):
        caller = unwind_x64.unwind(Stack({0x5000: 0x7777}), SimpleNamespace(base=BASE), FunctionTable(FRAME_FIRST),
                                   {"rip": BASE + 0x1080, "rsp": 0x4EE0, "rbp": 0x5000}, False)
        self.assertIsNone(caller)

class CodeImage:
    """A module's image for the scan: its code bytes from RVA 0 and its symbol table."""

    def __init__(self, code, symbols):
        self.code, self.symbols = bytes(code), symbols

    def is_code(self, rva):
        return 0 <= rva < len(self.code)

    def read(self, rva, size):
        return self.code[rva:rva + size] if 0 <= rva and rva + size <= len(self.code) else None

    def code_symbols(self):
        return self.symbols


def relative_call(code, rva, target_rva):
    """call rel32 at rva; returns the RVA after it."""
    code[rva:rva + 5] = b"\xe8" + struct.pack("<i", target_rva - (rva + 5))
    return rva + 5


class ScanForReturnAddress(unittest.TestCase):
    """The scan's return-address test: a slot after a call whose target is named directly
    counts only where that target is the function the walk leaves."""

    APP, SYSTEM, STACK = 0x140000000, 0x170000000, 0x10000
    CALLEE, OTHER, THUNK, SLOT, SYSTEM_FUNCTION = 0x1000, 0x2000, 0x2800, 0x3800, 0x500

    def caller_found(self, leaving, returns):
        """Which of the given return addresses (named by the call before them, in the app's
        code) the scan takes over a stack of them, leaving the instruction pointer `leaving`."""
        code = bytearray(b"\x90" * 0x4000)
        after = {
            "call of the callee": relative_call(code, 0x3000, self.CALLEE),
            "call of another function": relative_call(code, 0x3100, self.OTHER),
            "call of the thunk": relative_call(code, 0x3200, self.THUNK),
        }
        code[0x3300:0x3306] = b"\xff\x15" + struct.pack("<i", self.SLOT - 0x3306)  # call [rip+slot]
        after["indirect call"] = 0x3306
        code[self.THUNK:self.THUNK + 6] = b"\xff\x25" + struct.pack("<i", self.SLOT - (self.THUNK + 6))  # jmp [slot]
        image = CodeImage(code, [(self.CALLEE, "Callee"), (self.OTHER, "Other")])
        slots = b"".join(struct.pack("<Q", self.APP + after[name]) for name in returns)
        memory = [(self.STACK, slots), (self.APP + self.SLOT, struct.pack("<Q", self.SYSTEM + self.SYSTEM_FUNCTION))]
        modules = [minidump.Module("app.exe", self.APP, 0x4000, 0),
                   minidump.Module("ntdll.dll", self.SYSTEM, 0x1000, 0)]
        dump = minidump.MiniDump("amd64", modules, [], None, minidump.Memory(memory))
        caller = stack_scan.scan(dump, lambda module: image if module.base == self.APP else None, self.STACK, leaving)
        return {self.APP + rva: name for name, rva in after.items()}.get(caller["rip"]) if caller else None

    def test_a_directly_named_target_must_be_the_function_left(self):
        cases = [
            ("a stale address after a call of another function is passed over",
             self.APP + self.CALLEE + 0x10, ["call of another function", "call of the callee"], "call of the callee"),
            ("a call of a function that starts before the one left is passed over",
             self.APP + self.OTHER + 0x40, ["call of the callee", "call of another function"],
             "call of another function"),
            ("a call of a module other than the one left is passed over",
             self.SYSTEM + self.SYSTEM_FUNCTION + 8, ["call of the callee", "call of the thunk"], "call of the thunk"),
            ("an import thunk leads where its slot points",
             self.APP + self.CALLEE + 0x10, ["call of the thunk", "call of the callee"], "call of the callee"),
            ("an indirect call names no target to hold against the function left",
             self.APP + self.CALLEE + 0x10, ["indirect call", "call of the callee"], "indirect call"),
        ]
        for name, leaving, returns, expected in cases:
            with self.subTest(name):
                self.assertEqual(expected, self.caller_found(leaving, returns))


RUNTIME_HEADER = "/usr/lib/gcc/x86_64-w64-mingw32/12-win32/include/c++/bits/std_function.h"


def frame(function, file="demo/CrashDemo.cpp", module="crash_demo.exe", address="0x140001000",
          offset="0x1000", found_by="unwind"):
    return {"index": 0, "address": address, "module": module, "offset": offset, "function": function,
            "file": file, "line": 10, "foundBy": found_by, "inlined": False}


def fault(function, file="demo/CrashDemo.cpp", module="crash_demo.exe"):
    return frame(function, file, module, address="0x140001557", offset="0x1557", found_by="context")


# A fault through a guarded call, as in the crash demo: the lambda inlined in the runtime's
# invoker, the guarded call's machinery, then the code that made the call.
CRASH_DEMO = [
    fault("operator()"),
    fault("std::_Function_handler<void ()>::_M_invoke(std::_Any_data const&)", RUNTIME_HEADER),
    frame(None, None, offset="0xf531"),
    frame("Util::RunInSehFrame(void (*)(void*), void*)", "Win/framework/errors/SehFrame.cpp"),
    frame("Util::RunProtected(std::function<void ()> const&)", "Win/framework/errors/RunProtected.cpp"),
    frame("DoInitInstance"),
    frame("VtUI::AppCore::SafeInitInstance(bool&)", "Win/framework/appcore/AppCore.cpp"),
    frame("__tmainCRTStartup", "/build/mingw-w64-crt/crt/crtexe.c"),
    frame(None, None, module="kernel32.dll"),
]
CRASH_DEMO_SIGNATURE = ("crash_demo.exe!operator() | crash_demo.exe!DoInitInstance"
                        " | crash_demo.exe!VtUI::AppCore::SafeInitInstance(bool&)")


def moved(frames):
    """The same stack in another build: other addresses, offsets and lines."""
    return [dict(item, address=hex(int(item["address"], 16) + 0x40), offset=hex(int(item["offset"], 16) + 0x40),
                 line=item["line"] + 3) for item in frames]


class Signature(unittest.TestCase):
    def test_the_first_frames_of_own_code_past_runtime_machinery_and_foreign_modules(self):
        cases = [
            ("a guarded call's fault", CRASH_DEMO, True, CRASH_DEMO_SIGNATURE),
            ("a fault in a foreign module above ours", [fault(None, None, module="VantrelProx64.dll")] + CRASH_DEMO[2:],
             True, "crash_demo.exe!DoInitInstance | crash_demo.exe!VtUI::AppCore::SafeInitInstance(bool&)"),
            ("C++ runtime and unwinder frames by name, even with a source of ours",
             [fault("__cxa_throw"), fault("_Unwind_RaiseException", "Win/framework/base/EmulatedTls.cpp"),
              frame("std::__throw_bad_alloc()", "Win/framework/base/Exceptions.cpp"), frame("Grow"), frame("Main")],
             True, "crash_demo.exe!Grow | crash_demo.exe!Main"),
            # A dump written on request (an i686 C++ exception reported by its handler)
            # starts where the writer waits for its helper thread.
            ("the dump writer above the failure",
             [fault(None, None, module="ntdll.dll"),
              frame("Util::CallOnHelperThread(void (*)(void*), void*)", "Win/framework/errors/HelperThreadCall.cpp"),
              frame("Util::WriteMiniDump(bool)", "Win/framework/errors/MiniDump.cpp"),
              frame("Util::ShowReport()", "Win/framework/reporting/ExceptionDlg.cpp"),
              frame("VtUI::AppCore::InitInstance()", "Win/framework/appcore/AppCore.cpp"), frame("wWinMain@16")],
             False, "crash_demo.exe!VtUI::AppCore::InitInstance() | crash_demo.exe!wWinMain@16"),
            ("a fault in the machinery itself counts",
             [fault("Util::WriteMiniDump(bool)", "Win/framework/errors/MiniDump.cpp"),
              frame("Util::RunProtected()", "Win/framework/errors/RunProtected.cpp"), frame("Main")],
             True, "crash_demo.exe!Util::WriteMiniDump(bool) | crash_demo.exe!Main"),
            # A scanned frame may be a stale return address left on the stack.
            ("a scanned frame does not head while own frames found otherwise follow",
             [fault(None, None, module="ntdll.dll"), frame("Stale", found_by="scan"), frame("Grow", found_by="cfi"),
              frame("Main", found_by="scan")],
             False, "crash_demo.exe!Grow | crash_demo.exe!Main"),
            ("own frames found only by scanning still sign",
             [fault(None, None, module="ntdll.dll"), frame("Grow", found_by="scan"), frame("Main", found_by="scan")],
             False, "crash_demo.exe!Grow | crash_demo.exe!Main"),
            ("no own frame: the top frame's module and offset",
             [fault(None, None, module="ntdll.dll"), frame(None, None, module="kernel32.dll")],
             True, "ntdll.dll+0x1557"),
            ("no own frame and no module: the top frame's address",
             [fault(None, None, module=None)], True, "0x140001557"),
            ("no frame at all", [], False, None),
        ]
        for name, frames, from_exception, expected in cases:
            with self.subTest(name):
                missing = {item["module"] for item in frames if item["module"] != "crash_demo.exe"}
                self.assertEqual(expected, signature(frames, missing, from_exception))

    def test_a_module_the_store_does_not_hold_is_not_ours_whatever_its_names(self):
        frames = [fault("Engine::Attach()", "standins/engine/EntryPoints.cpp", module="VantrelProx64.dll")] + CRASH_DEMO
        self.assertEqual(CRASH_DEMO_SIGNATURE, signature(frames, {"VantrelProx64.dll"}, True))

    def test_the_same_top_frames_group_together_and_others_do_not(self):
        same = signature(CRASH_DEMO, {"kernel32.dll"}, True)
        self.assertEqual(same, signature(moved(CRASH_DEMO), {"kernel32.dll"}, True),
                         "another build of the same code")
        deeper = CRASH_DEMO[:-2] + [frame("VtUI::AppCore::Run()"), frame("AppWinMain(HINSTANCE__*)")] + CRASH_DEMO[-2:]
        self.assertEqual(same, signature(deeper, {"kernel32.dll"}, True), "other frames below the first three")
        for name, index, function in [("another faulting function", 0, "Parse"),
                                      ("another caller", 5, "DoExitInstance"),
                                      ("another third frame", 6, "VtUI::AppCore::SafeExitInstance()")]:
            with self.subTest(name):
                other = list(CRASH_DEMO)
                other[index] = dict(other[index], function=function)
                self.assertNotEqual(same, signature(other, {"kernel32.dll"}, True))


class ErrorCodeInTheSignature(unittest.TestCase):
    def test_only_an_error_code_as_the_framework_writes_it_tells_raised_reports_apart(self):
        raised = minidump.parse(made_up_dump(threads=1))
        faulted = minidump.parse(made_up_dump(threads=1, exception=True))
        cases = [
            ("hexadecimal", raised, "Failed.\r\n(Error = 0x80040154)", "a!b() | Error = 0x80040154"),
            ("decimal", raised, "Failed. (Error = 12029)", "a!b() | Error = 12029"),
            ("no code", raised, "Failed.", "a!b()"),
            ("too many decimal digits", raised, "Error = " + "9" * 5000, "a!b()"),
            ("too many hexadecimal digits", raised, "Error = 0x" + "f" * 9, "a!b()"),
            ("a fault is not split by the text", faulted, "Error = 5", "a!b()"),
        ]
        for name, dump, text, expected in cases:
            with self.subTest(name):
                self.assertEqual(expected, analysis._with_error_code("a!b()", dump, text))


def thrown(function, file="demo/CrashDemo.cpp", address="0x140001000", module="crash_demo.exe"):
    return dict(frame(function, file, module, address=address, found_by="throw"))


class ThrowSiteSignature(unittest.TestCase):
    def test_the_own_frames_at_the_throw_and_none_of_its_callers(self):
        callers = [thrown("LoadSettings()", address="0x140002000"), thrown("main", address="0x140003000")]
        cases = [
            ("a function that throws", [thrown("ReadFile()")] + callers, "crash_demo.exe!ReadFile()"),
            ("a check inlined where it throws: the check, then the function it is part of",
             [dict(thrown("Util::ThrowLastErrorIfFalse()", "Win/framework/base/Checks.h"), inlined=True),
              thrown("ReadFile()")] + callers,
             "crash_demo.exe!Util::ThrowLastErrorIfFalse() | crash_demo.exe!ReadFile()"),
            ("a throw of the C++ runtime: the first own frame above it",
             [thrown("std::__throw_bad_alloc()", RUNTIME_HEADER, address="0x140009000"),
              thrown("operator new(unsigned long long)", None, address="0x140009100")] + callers,
             "crash_demo.exe!LoadSettings()"),
            ("a throw in a module the store does not hold, called by ours",
             [thrown("Engine::Attach()", "standins/engine/EntryPoints.cpp", module="VantrelPro.dll")] + callers,
             "crash_demo.exe!LoadSettings()"),
            ("no own frame", [thrown(None, None, module="kernel32.dll")], None),
            ("nothing recorded", [], None),
        ]
        for name, frames, expected in cases:
            with self.subTest(name):
                self.assertEqual(expected, throw_site_signature(frames, {"VantrelPro.dll", "kernel32.dll"}))
        site = [thrown("ReadFile()")]
        self.assertEqual(throw_site_signature(site + callers, set()),
                         throw_site_signature(site + [thrown("SaveSettings()", address="0x140004000")], set()),
                         "one throw site reached from two callers")


def dump_with_stream(stream_type, stream, size=None):
    """An x64 dump of the system information and one more stream, whose directory entry
    may claim another size."""
    system_info = struct.pack("<HHH", 9, 6, 0) + bytes(50)
    header = struct.pack("<4sIIIIIQ", b"MDMP", 0xA793, 2, 32, 0, 0, 0)
    first = 32 + 24
    directory = struct.pack("<III", minidump.SYSTEM_INFO_STREAM, len(system_info), first)
    directory += struct.pack("<III", stream_type, len(stream) if size is None else size, first + len(system_info))
    return header + directory + system_info + stream


def throw_stream(addresses, magic=throw_stack.MAGIC, version=1, pointer_size=8, count=None):
    count = len(addresses) if count is None else count
    return struct.pack("<IHHII", magic, version, pointer_size, count, 0) + b"".join(
        struct.pack("<Q", address) for address in addresses)


class ThrowStackStream(unittest.TestCase):
    def test_reads_the_addresses_of_a_whole_stream_and_ignores_any_other(self):
        addresses = [0x140001E47, 0x1400BA0B6, 0x7FFF0010]
        sixty_five = list(range(0x1000, 0x1000 + 65))
        cases = [
            ("the stream", dump_with_stream(throw_stack.STREAM_TYPE, throw_stream(addresses)), addresses),
            ("sixty-four addresses", dump_with_stream(throw_stack.STREAM_TYPE, throw_stream(sixty_five[:64])),
             sixty_five[:64]),
            ("none recorded", dump_with_stream(throw_stack.STREAM_TYPE, throw_stream([])), []),
            ("no such stream", dump_with_stream(0x56540002, throw_stream(addresses)), None),
            ("another magic", dump_with_stream(throw_stack.STREAM_TYPE, throw_stream(addresses, magic=1)), None),
            ("another version", dump_with_stream(throw_stack.STREAM_TYPE, throw_stream(addresses, version=2)), None),
            ("the other architecture's pointers",
             dump_with_stream(throw_stack.STREAM_TYPE, throw_stream(addresses, pointer_size=4)), None),
            ("more than sixty-four", dump_with_stream(throw_stack.STREAM_TYPE, throw_stream(sixty_five)), None),
            ("a count larger than the stream",
             dump_with_stream(throw_stack.STREAM_TYPE, throw_stream(addresses, count=4)), None),
            ("a stream cut short", dump_with_stream(throw_stack.STREAM_TYPE, throw_stream(addresses)[:-4]), None),
            ("a stream past the end of the file",
             dump_with_stream(throw_stack.STREAM_TYPE, throw_stream(addresses))[:-30], None),
            ("a header too short", dump_with_stream(throw_stack.STREAM_TYPE, b"TSTK"), None),
        ]
        for name, data, expected in cases:
            with self.subTest(name):
                self.assertEqual("amd64", minidump.parse(data).architecture)
                self.assertEqual(expected, throw_stack.parse(data, 8))


if __name__ == "__main__":
    unittest.main(verbosity=2)
