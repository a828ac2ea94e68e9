"""Reads a minidump file: the header and its stream directory, the exception with its
parameters, the threads with their contexts and stacks, the modules with their file
versions, the captured memory, and the processor and system the dump was written on.

Every field is read with struct at the offsets of the published file format. Anything
that does not fit (a short file, a location past the end, a count larger than its stream)
raises DumpError; nothing else escapes parse(), whatever the bytes are.

What is read is bounded, so that a small file made to be large once read costs little:
each distinct string is decoded once and shared by every entry that points at it, and
at most MAX_THREADS threads, MAX_MODULES modules and MAX_MEMORY_RANGES memory ranges
are kept (a real dump of our programs has a few threads, some forty modules and, with
full memory, some 17,000 ranges); `MiniDump.cut` counts the entries left out.
"""

import bisect
import heapq
import mmap
import os
import struct
from dataclasses import dataclass, field

SIGNATURE = b"MDMP"
FORMAT_VERSION = 0xA793  # the low word of the header's version

THREAD_LIST_STREAM = 3
MODULE_LIST_STREAM = 4
MEMORY_LIST_STREAM = 5
EXCEPTION_STREAM = 6
SYSTEM_INFO_STREAM = 7
MEMORY64_LIST_STREAM = 9

PROCESSOR_ARCHITECTURES = {0: "x86", 9: "amd64"}

HEADER = struct.Struct("<4sIIIIIQ")
DIRECTORY_ENTRY = struct.Struct("<III")
LOCATION = struct.Struct("<II")
THREAD = struct.Struct("<IIIIQQIIII")  # id, suspend, class, priority, TEB, stack, context
MODULE = struct.Struct("<QIIII52xIIII16x")  # base, size, checksum, stamp, name, version, CV, misc
MEMORY_DESCRIPTOR = struct.Struct("<QII")
MEMORY64_DESCRIPTOR = struct.Struct("<QQ")
COUNT = struct.Struct("<I")  # heads a list stream, and a string's length
MEMORY64_LIST_HEADER = struct.Struct("<QQ")  # count, the offset of the ranges' bytes
EXCEPTION = struct.Struct("<IIIIQQII")  # thread id, pad, code, flags, record, address, params
EXCEPTION_STREAM_SIZE = 168
EXCEPTION_CONTEXT_OFFSET = 160
SYSTEM_INFO = struct.Struct("<H")
# architecture, level, revision, processor count, product type, major, minor, build,
# platform, CSD version (service pack) string.
SYSTEM_INFO_FULL = struct.Struct("<HHHBBIIIII")
EXCEPTION_PARAMETERS_OFFSET = 40
MAX_EXCEPTION_PARAMETERS = 15
# VS_FIXEDFILEINFO inside MINIDUMP_MODULE: signature, structure version, file version
# (most and least significant halves).
MODULE_VERSION_OFFSET = 24
FIXED_FILE_INFO = struct.Struct("<IIII")
FIXED_FILE_INFO_SIGNATURE = 0xFEEF04BD

# Where each integer register sits in the architecture's CONTEXT, and how many bytes of
# the context must be there for all of them.
X86_REGISTERS = {"edi": 0x9C, "esi": 0xA0, "ebx": 0xA4, "edx": 0xA8, "ecx": 0xAC, "eax": 0xB0,
                 "ebp": 0xB4, "eip": 0xB8, "esp": 0xC4}
AMD64_REGISTER_NAMES = ("rax", "rcx", "rdx", "rbx", "rsp", "rbp", "rsi", "rdi",
                        "r8", "r9", "r10", "r11", "r12", "r13", "r14", "r15", "rip")
AMD64_REGISTERS = {name: 0x78 + 8 * index for index, name in enumerate(AMD64_REGISTER_NAMES)}
CONTEXT_LAYOUTS = {
    "x86": ("<I", X86_REGISTERS, 0xC8),
    "amd64": ("<Q", AMD64_REGISTERS, 0x100),
}
INSTRUCTION_POINTER = {"x86": "eip", "amd64": "rip"}
STACK_POINTER = {"x86": "esp", "amd64": "rsp"}

# A module name longer than this (in bytes of UTF-16) is damage, not a path.
MAX_NAME_BYTES = 0x10000
# The entries kept of each list; the rest are counted in MiniDump.cut.
MAX_THREADS = 4096
MAX_MODULES = 4096
MAX_MEMORY_RANGES = 262144


class DumpError(Exception):
    """The file is not a minidump that can be read; the text says why."""


@dataclass
class Module:
    name: str  # the full path the dump names
    base: int
    size: int
    time_date_stamp: int
    file_version: "str | None" = None  # "a.b.c.d" where the dump has the version resource
    # The file name: given by a reader that shares it among the modules of one name.
    leaf_name: "str | None" = field(default=None, repr=False, compare=False)

    def __post_init__(self):
        if self.leaf_name is None:
            self.leaf_name = leaf_name(self.name)

    def contains(self, address):
        return self.base <= address < self.base + self.size


@dataclass
class Thread:
    id: int
    registers: "dict | None"
    stack_start: int
    stack_size: int


@dataclass
class ExceptionRecord:
    thread_id: int
    code: int
    address: int
    registers: dict  # the thread's registers at the exception
    flags: int = 0
    parameters: list = field(default_factory=list)  # ExceptionInformation, as many as it says


@dataclass
class SystemInfo:
    """The system stream: what the dump's writer says of the machine it ran on."""
    processor_architecture: str
    processor_count: int
    os_major: int
    os_minor: int
    os_build: int
    platform_id: int
    service_pack: str  # empty without one


@dataclass
class MiniDump:
    architecture: str  # "x86" or "amd64"
    modules: list
    threads: list
    exception: "ExceptionRecord | None"
    memory: "Memory" = field(repr=False)
    system: "SystemInfo | None" = None
    # The entries of each list past its bound, left out: "threads", "modules", "memoryRanges".
    cut: dict = field(default_factory=dict)

    def __post_init__(self):
        self._module_index = ModuleIndex(self.modules)

    @property
    def pointer_size(self):
        return 4 if self.architecture == "x86" else 8

    @property
    def instruction_pointer(self):
        return INSTRUCTION_POINTER[self.architecture]

    @property
    def stack_pointer(self):
        return STACK_POINTER[self.architecture]

    def module_at(self, address):
        return self._module_index.module_at(address)

    def read(self, address, size):
        """The dump's bytes at address, or None where it did not capture all of them."""
        return self.memory.read(address, size)

    def read_pointer(self, address):
        data = self.read(address, self.pointer_size)
        if data is None:
            return None
        return int.from_bytes(data, "little")


def leaf_name(path):
    return path.replace("/", "\\").rsplit("\\", 1)[-1]


class ModuleIndex:
    """The module at an address, found by bisection. Modules of a damaged dump may overlap:
    an address then belongs to the first of them in the dump's order, as in a search of
    the list. The index cuts the address space at every module's start and end, and gives
    each piece its module."""

    def __init__(self, modules):
        by_base = sorted(range(len(modules)), key=lambda index: modules[index].base)
        boundaries = sorted({module.base for module in modules} | {module.base + module.size for module in modules})
        self._starts, self._owners = [], []
        containing, next_module = [], 0  # a heap of (dump order, end, module) of those started
        for boundary in boundaries:
            while next_module < len(by_base) and modules[by_base[next_module]].base <= boundary:
                index = by_base[next_module]
                heapq.heappush(containing, (index, modules[index].base + modules[index].size, modules[index]))
                next_module += 1
            while containing and containing[0][1] <= boundary:
                heapq.heappop(containing)
            self._starts.append(boundary)
            self._owners.append(containing[0][2] if containing else None)

    def module_at(self, address):
        index = bisect.bisect_right(self._starts, address) - 1
        return self._owners[index] if index >= 0 else None


class Memory:
    """The captured ranges of the process's memory, looked up by address."""

    def __init__(self, ranges):
        # (start, bytes): sorted by start; ranges may overlap (a stack also in a list).
        self._ranges = sorted(ranges, key=lambda item: item[0])
        self._starts = [start for start, _ in self._ranges]
        # The range that reaches furthest of those up to each index: the one that holds an
        # address's bytes if any range starting at or below the address does.
        self._furthest = []
        furthest, reach = 0, -1
        for index, (start, data) in enumerate(self._ranges):
            if start + len(data) > reach:
                furthest, reach = index, start + len(data)
            self._furthest.append(furthest)

    def read(self, address, size):
        if size < 0 or address < 0:
            return None
        index = bisect.bisect_right(self._starts, address) - 1
        if index < 0:
            return None
        # The nearest range first: of overlapping ranges, the innermost.
        for start, data in (self._ranges[index], self._ranges[self._furthest[index]]):
            offset = address - start
            if offset + size <= len(data):
                return bytes(data[offset:offset + size])
        return None


class _Reader:
    """Bounds-checked access to the file's bytes."""

    def __init__(self, data):
        self.data = data
        self._strings = {}  # RVA -> the string there, decoded once however many entries name it

    def unpack(self, layout, offset, what):
        if offset < 0 or offset + layout.size > len(self.data):
            raise DumpError("%s at 0x%x lies past the end of the file" % (what, offset))
        return layout.unpack_from(self.data, offset)

    def bytes_at(self, offset, size, what):
        if offset < 0 or size < 0 or offset + size > len(self.data):
            raise DumpError("%s (0x%x bytes at 0x%x) lies past the end of the file" % (what, size, offset))
        return memoryview(self.data)[offset:offset + size]

    def table(self, location, header, entry, what):
        """The count and the entry offsets of a stream that is a count then an array."""
        size, rva = location
        if size < header.size:
            raise DumpError("%s stream is too short" % what)
        self.bytes_at(rva, size, what + " stream")
        count = header.unpack_from(self.data, rva)[0]
        if count > (size - header.size) // entry.size:
            raise DumpError("%s stream claims %d entries, more than it holds" % (what, count))
        return range(rva + header.size, rva + header.size + count * entry.size, entry.size)

    def string(self, rva, what):
        if rva not in self._strings:
            (length,) = self.unpack(COUNT, rva, what)
            if length > MAX_NAME_BYTES or length % 2:
                raise DumpError("%s has an impossible length %d" % (what, length))
            self._strings[rva] = bytes(self.bytes_at(rva + 4, length, what)).decode("utf-16-le", errors="replace")
        return self._strings[rva]


def load(path):
    """The dump in the file at path; DumpError when it cannot be read as one."""
    try:
        with open(path, "rb") as file:
            if os.fstat(file.fileno()).st_size == 0:
                raise DumpError("the file is empty")
            # Mapped, not read: a collector may be handed dumps of hundreds of megabytes,
            # of which a walk reads a few pages. The map outlives the file's handle.
            data = mmap.mmap(file.fileno(), 0, access=mmap.ACCESS_READ)
    except OSError as error:
        raise DumpError("cannot open the file: %s" % error.strerror) from error
    return parse(data)


def parse(data):
    reader = _Reader(data)
    signature, version, stream_count, directory_rva, _, _, _ = reader.unpack(HEADER, 0, "the header")
    if signature != SIGNATURE:
        raise DumpError("no minidump signature")
    if version & 0xFFFF != FORMAT_VERSION:
        raise DumpError("unknown format version 0x%x" % (version & 0xFFFF))
    streams = _stream_directory(reader, stream_count, directory_rva)

    if SYSTEM_INFO_STREAM not in streams:
        raise DumpError("no system information stream")
    architecture = _architecture(reader, streams[SYSTEM_INFO_STREAM])
    cut = {}
    modules = _modules(reader, streams.get(MODULE_LIST_STREAM), cut)
    threads, stacks = _threads(reader, streams.get(THREAD_LIST_STREAM), architecture, cut)
    exception = _exception(reader, streams.get(EXCEPTION_STREAM), architecture)
    ranges = _memory_list(reader, streams.get(MEMORY_LIST_STREAM), MAX_MEMORY_RANGES - len(stacks), cut)
    ranges += _memory64_list(reader, streams.get(MEMORY64_LIST_STREAM), MAX_MEMORY_RANGES - len(stacks) - len(ranges),
                             cut)
    return MiniDump(architecture, modules, threads, exception, Memory(stacks + ranges),
                    system=_system(reader, streams[SYSTEM_INFO_STREAM], architecture), cut=cut)


def _kept(offsets, bound, cut, what):
    """The entries' offsets up to the bound; those past it are counted in cut[what]."""
    _count_cut(cut, what, len(offsets) - bound)
    return offsets[:bound]


def _count_cut(cut, what, count):
    if count > 0:
        cut[what] = cut.get(what, 0) + count


def _stream_directory(reader, stream_count, directory_rva):
    if stream_count > (len(reader.data) - directory_rva) // DIRECTORY_ENTRY.size:
        raise DumpError("the stream directory (%d streams) lies past the end of the file" % stream_count)
    streams = {}
    for index in range(stream_count):
        stream_type, size, rva = reader.unpack(DIRECTORY_ENTRY, directory_rva + index * DIRECTORY_ENTRY.size,
                                               "the stream directory")
        # The first of a type counts, as for the system's own reader; unused entries have type 0.
        streams.setdefault(stream_type, (size, rva))
    return streams


def _architecture(reader, location):
    size, rva = location
    if size < SYSTEM_INFO.size:
        raise DumpError("the system information stream is too short")
    (processor,) = reader.unpack(SYSTEM_INFO, rva, "the system information stream")
    if processor not in PROCESSOR_ARCHITECTURES:
        raise DumpError("unsupported processor architecture %d" % processor)
    return PROCESSOR_ARCHITECTURES[processor]


def _system(reader, location, architecture):
    """The system stream's facts; None where the stream is too short for them (a writer
    of an older layout), never an error: the architecture is all a walk needs."""
    size, rva = location
    if size < SYSTEM_INFO_FULL.size:
        return None
    _, _, _, count, _, major, minor, build, platform, csd_rva = reader.unpack(
        SYSTEM_INFO_FULL, rva, "the system information stream")
    try:
        service_pack = reader.string(csd_rva, "the service pack's name") if csd_rva else ""
    except DumpError:
        service_pack = ""  # a damaged name is not worth the dump's frames
    return SystemInfo(architecture, count, major, minor, build, platform, service_pack)


def _registers(reader, location, architecture, what):
    size, rva = location
    layout, offsets, needed = CONTEXT_LAYOUTS[architecture]
    if size < needed:
        raise DumpError("%s is too short for a %s context (0x%x bytes)" % (what, architecture, size))
    context = reader.bytes_at(rva, size, what)
    return {name: struct.unpack_from(layout, context, offset)[0] for name, offset in offsets.items()}


def _modules(reader, location, cut):
    if location is None:
        return []
    modules, leaf_names = [], {}
    for offset in _kept(reader.table(location, COUNT, MODULE, "the module list"), MAX_MODULES, cut, "modules"):
        base, size, _, stamp, name_rva, _, _, _, _ = reader.unpack(MODULE, offset, "a module")
        name = reader.string(name_rva, "a module's name")
        if name_rva not in leaf_names:
            leaf_names[name_rva] = leaf_name(name)
        modules.append(Module(name, base, size, stamp, _file_version(reader, offset), leaf_names[name_rva]))
    return modules


def _file_version(reader, module_offset):
    """The module's file version from its VS_FIXEDFILEINFO; None where the writer left
    the structure empty (no version resource)."""
    signature, _, high, low = reader.unpack(FIXED_FILE_INFO, module_offset + MODULE_VERSION_OFFSET, "a module")
    if signature != FIXED_FILE_INFO_SIGNATURE:
        return None
    return "%d.%d.%d.%d" % (high >> 16, high & 0xFFFF, low >> 16, low & 0xFFFF)


def _threads(reader, location, architecture, cut):
    """The threads, and each one's stack as a captured memory range."""
    if location is None:
        return [], []
    threads, stacks = [], []
    for offset in _kept(reader.table(location, COUNT, THREAD, "the thread list"), MAX_THREADS, cut, "threads"):
        thread_id, _, _, _, _, stack_start, stack_size, stack_rva, context_size, context_rva = \
            reader.unpack(THREAD, offset, "a thread")
        stack = reader.bytes_at(stack_rva, stack_size, "a thread's stack")
        # The writer leaves a thread's context out (size 0) where it could not take it.
        registers = None
        if context_size:
            registers = _registers(reader, (context_size, context_rva), architecture, "a thread's context")
        threads.append(Thread(thread_id, registers, stack_start, stack_size))
        stacks.append((stack_start, stack))
    return threads, stacks


def _exception(reader, location, architecture):
    if location is None:
        return None
    size, rva = location
    if size < EXCEPTION_STREAM_SIZE:
        raise DumpError("the exception stream is too short")
    reader.bytes_at(rva, size, "the exception stream")
    thread_id, _, code, flags, _, address, count, _ = reader.unpack(EXCEPTION, rva, "the exception stream")
    context = reader.unpack(LOCATION, rva + EXCEPTION_CONTEXT_OFFSET, "the exception's context")
    registers = _registers(reader, context, architecture, "the exception's context")
    # A count past the array's room is damage: what the array holds is still read.
    parameters = list(struct.unpack_from("<%dQ" % min(count, MAX_EXCEPTION_PARAMETERS), reader.data,
                                         rva + EXCEPTION_PARAMETERS_OFFSET))
    return ExceptionRecord(thread_id, code, address, registers, flags, parameters)


def _memory_list(reader, location, bound, cut):
    """At most `bound` ranges that hold bytes: an empty one holds nothing to index."""
    if location is None:
        return []
    ranges = []
    offsets = reader.table(location, COUNT, MEMORY_DESCRIPTOR, "the memory list")
    for number, offset in enumerate(offsets):
        start, size, rva = reader.unpack(MEMORY_DESCRIPTOR, offset, "a memory range")
        if size and len(ranges) >= bound:
            _count_cut(cut, "memoryRanges", len(offsets) - number)
            break
        if size:
            ranges.append((start, reader.bytes_at(rva, size, "a memory range")))
    return ranges


def _memory64_list(reader, location, bound, cut):
    """The full-memory list: its ranges' bytes follow one another from one base offset.
    At most `bound` ranges that hold bytes."""
    if location is None:
        return []
    offsets = reader.table(location, MEMORY64_LIST_HEADER, MEMORY64_DESCRIPTOR, "the 64-bit memory list")
    _, data_rva = MEMORY64_LIST_HEADER.unpack_from(reader.data, location[1])
    ranges = []
    for number, offset in enumerate(offsets):
        start, size = reader.unpack(MEMORY64_DESCRIPTOR, offset, "a 64-bit memory range")
        if size and len(ranges) >= bound:
            _count_cut(cut, "memoryRanges", len(offsets) - number)
            break
        if size:
            ranges.append((start, reader.bytes_at(data_rva, size, "a 64-bit memory range")))
        data_rva += size
    return ranges
