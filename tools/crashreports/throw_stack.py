"""Reads where a C++ exception was thrown from the user stream that the framework's
guarded call adds to the dump of a C++ exception (Win/framework/errors/ThrowStackStream.h):
the thrower's return address, then its callers', recorded by the throw before anything
was unwound.

Layout, little-endian: stream type 0x56540001; magic 0x4B545354 ("TSTK"), version 1 (16
bits), pointer size 4 or 8 (16 bits), count (32 bits, at most 64), 32 reserved bits, then
count addresses of the pointer size. A stream that does not fit this is ignored: the rest
of the dump is still read.
"""

import mmap
import struct

from . import minidump

STREAM_TYPE = 0x56540001
MAGIC = 0x4B545354
VERSION = 1
MAX_ADDRESSES = 64
HEADER = struct.Struct("<IHHII")
ADDRESS_LAYOUTS = {4: "<I", 8: "<Q"}


def load(path, pointer_size):
    """The return addresses of the dump at path, thrower first; None without a readable
    stream. pointer_size: the dump's own (4 or 8), which the stream must match."""
    try:
        with open(path, "rb") as file:
            data = mmap.mmap(file.fileno(), 0, access=mmap.ACCESS_READ)
    except (OSError, ValueError):
        return None
    return parse(data, pointer_size)


def parse(data, pointer_size):
    try:
        reader = minidump._Reader(data)
        _, _, stream_count, directory_rva, _, _, _ = reader.unpack(minidump.HEADER, 0, "the header")
        location = minidump._stream_directory(reader, stream_count, directory_rva).get(STREAM_TYPE)
        if location is None:
            return None
        size, rva = location
        magic, version, stream_pointer_size, count, _ = reader.unpack(HEADER, rva, "the throw stack")
        if (magic, version, stream_pointer_size) != (MAGIC, VERSION, pointer_size) or count > MAX_ADDRESSES \
                or size != HEADER.size + count * pointer_size:
            return None
        layout = struct.Struct(ADDRESS_LAYOUTS[pointer_size])
        return [reader.unpack(layout, rva + HEADER.size + index * pointer_size, "a thrown-at address")[0]
                for index in range(count)]
    except minidump.DumpError:
        return None
