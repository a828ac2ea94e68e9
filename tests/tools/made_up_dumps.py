"""Made-up x64 minidumps for the tests of the crash analysis and the collector: a system
stream, then as asked a module list whose entries all name one module name, threads that
all share one stack and one context, an exception on the first of them, and the two
memory lists. Shaped like a hostile upload: small on disk, large once read naively."""

import struct

HEADER = struct.Struct("<4sIIIIIQ")
DIRECTORY_ENTRY_SIZE = 12
SYSTEM_INFO, THREAD_LIST, MODULE_LIST, MEMORY_LIST, EXCEPTION, MEMORY64_LIST = 7, 3, 4, 5, 6, 9
CONTEXT_SIZE = 0x4D0
RIP_OFFSET, RSP_OFFSET = 0xF8, 0x98


def context(rip, rsp):
    data = bytearray(CONTEXT_SIZE)
    struct.pack_into("<Q", data, RIP_OFFSET, rip)
    struct.pack_into("<Q", data, RSP_OFFSET, rsp)
    return bytes(data)


def made_up_dump(modules=(), module_name="m", threads=0, stack=(0, b""), registers=(0, 0), exception=False,
                 memory=(), memory64=()):
    """modules: [(base, size)], all named module_name; threads: how many, each with the
    stack (start, bytes) and the context of registers (rip, rsp); exception: an access
    violation on the first thread at its rip; memory, memory64: [(start, bytes)], the
    full-memory list's bytes stored one after another from one offset."""
    streams = [SYSTEM_INFO, MODULE_LIST] if modules else [SYSTEM_INFO]
    streams += [THREAD_LIST] if threads else []
    streams += [EXCEPTION] if exception else []
    streams += [MEMORY_LIST] if memory else []
    streams += [MEMORY64_LIST] if memory64 else []
    body = bytearray()
    base = HEADER.size + DIRECTORY_ENTRY_SIZE * len(streams)
    directory = []

    def place(data):
        body.extend(data)
        return base + len(body) - len(data)

    def add_stream(stream_type, record):
        directory.append(struct.pack("<III", stream_type, len(record), base + len(body)))
        body.extend(record)

    add_stream(SYSTEM_INFO, struct.pack("<HHHBBIIIIHH", 9, 6, 0x5E03, 1, 1, 10, 0, 19045, 2, 0, 0) + bytes(24))
    name_rva = place(struct.pack("<I", 2 * len(module_name)) + module_name.encode("utf-16-le") + bytes(2))
    context_rva = place(context(*registers))
    stack_rva = place(stack[1])
    if modules:
        add_stream(MODULE_LIST, struct.pack("<I", len(modules)) + b"".join(
            struct.pack("<QIIII", module_base, size, 0, 0, name_rva) + bytes(84) for module_base, size in modules))
    if threads:
        add_stream(THREAD_LIST, struct.pack("<I", threads) + b"".join(
            struct.pack("<IIIIQQIIII", 0x100 + index, 0, 0, 0, 0, stack[0], len(stack[1]), stack_rva, CONTEXT_SIZE,
                        context_rva) for index in range(threads)))
    if exception:
        add_stream(EXCEPTION, struct.pack("<IIIIQQII", 0x100, 0, 0xC0000005, 0, 0, registers[0], 2, 0)
                   + struct.pack("<2Q", 1, 0) + bytes(8 * 13) + struct.pack("<II", CONTEXT_SIZE, context_rva))
    if memory:
        descriptors_size = 4 + 16 * len(memory)
        contents_offset = base + len(body) + descriptors_size
        descriptors = bytearray()
        for start, content in memory:
            descriptors += struct.pack("<QII", start, len(content), contents_offset)
            contents_offset += len(content)
        add_stream(MEMORY_LIST, struct.pack("<I", len(memory)) + descriptors)
        body.extend(b"".join(content for _, content in memory))
    if memory64:
        contents_offset = base + len(body) + 16 + 16 * len(memory64)
        add_stream(MEMORY64_LIST, struct.pack("<QQ", len(memory64), contents_offset) + b"".join(
            struct.pack("<QQ", start, len(content)) for start, content in memory64))
        body.extend(b"".join(content for _, content in memory64))
    return HEADER.pack(b"MDMP", 0xA793, len(directory), HEADER.size, 0, 0, 0) + b"".join(directory) + bytes(body)


def made_up_image(code_size, time_date_stamp, image_base=0x140000000):
    """A 64-bit PE image of one code section of code_size bytes (int3), stamped
    time_date_stamp; its SizeOfImage is the section's end."""
    section_rva, file_alignment = 0x1000, 0x200
    raw_size = -(-code_size // file_alignment) * file_alignment
    size_of_image = section_rva + -(-code_size // 0x1000) * 0x1000
    coff = struct.pack("<HHIIIHH", 0x8664, 1, time_date_stamp, 0, 0, 240, 0x22)
    optional = struct.pack("<HBBIIIIIQIIHHHHHHIIIIHHQQQQII", 0x20B, 2, 0, raw_size, 0, 0, section_rva, section_rva,
                           image_base, 0x1000, file_alignment, 4, 0, 0, 0, 5, 2, 0, size_of_image, file_alignment, 0,
                           3, 0, 0x100000, 0x1000, 0x100000, 0x1000, 0, 16) + bytes(16 * 8)
    section = struct.pack("<8sIIIIIIHHI", b".text", code_size, section_rva, raw_size, file_alignment, 0, 0, 0, 0,
                          0x60000020)
    headers = b"MZ" + bytes(0x3A) + struct.pack("<I", 0x40) + b"PE\0\0" + coff + optional + section
    return headers + bytes(file_alignment - len(headers)) + b"\xcc" * code_size + bytes(raw_size - code_size), \
        size_of_image
