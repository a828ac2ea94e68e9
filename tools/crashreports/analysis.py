"""What a minidump says about a crash: the exception, the faulting thread's frames found
and symbolised with the images the symbol store holds, and a signature to group reports
by; beside them, for the report page, the modules, the machine, and the top frames of
the other threads. analyse_dump() is the entry point; its result is plain JSON data.
"""

import os
import re

from . import (exception_codes, frame_kinds, minidump, signature, stackwalk, symbol_store, symbol_table_names,
               symbolise, throw_stack)
from .pe_image import ImageError, PeImage

# This package lives in tools/crashreports/ of the repository whose binaries it reads.
REPOSITORY_ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
# The frames the page shows of each thread but the faulting one.
OTHER_THREAD_FRAMES = 5
# Threads walked, in the search for the faulting one and for the others' frames, and the
# modules listed and the characters of their paths in all: far above a real dump of our
# programs (a few threads, some forty modules), and what a walk costs stays bounded
# whatever a dump claims. "cut" in the analysis counts what was left out.
MAX_THREADS_WALKED = 256
MAX_MODULES_LISTED = 1024
MAX_MODULE_PATH_CHARACTERS = 1 << 20
# The code in an error text built by the framework: "Error = 0x80070002" or "Error = 5".
# The code as the framework's error text writes it: at most 0x and 8 hex digits, or 10 decimal
# digits. A longer run, which only a client can send, is no code and splits no group.
ERROR_CODE = re.compile(r"Error = (0x[0-9a-f]{1,8}|\d{1,10})\b")


def analyse_dump(dump_path, store_root, error_text=None):
    """The analysis of the dump at dump_path; never raises for a damaged dump, whose
    result has readable false and the reason in error. error_text: the report's error
    message, whose error code tells apart the reports the guard raised without an
    exception record."""
    try:
        dump = minidump.load(dump_path)
    except minidump.DumpError as error:
        return {"readable": False, "error": "dump not readable: %s" % error, "architecture": None,
                "exception": None, "frames": [], "thrownAt": [], "signature": None, "symbolsMissing": []}
    opened = {}  # path -> PeImage: modules of one name, stamp and size share one image
    images = stackwalk.ModuleImages(lambda module: _store_image(store_root, dump, module, opened))
    cut = {"threads": 0, "modules": 0, "memoryRanges": 0}
    cut.update(dump.cut)
    walked, faulting_thread = _faulting_thread_frames(dump, images)
    frames = _symbolised(dump, images, walked)
    thrown = _thrown_at(dump_path, dump)
    thrown_at = _symbolised(dump, images, thrown)
    missing = []
    for frame in walked + thrown:
        if frame.module and images.image(frame.module) is None and frame.module.leaf_name not in missing:
            missing.append(frame.module.leaf_name)
    return {
        "readable": True,
        "error": None,
        "architecture": dump.architecture,
        "exception": _exception(dump),
        "frames": frames,
        "thrownAt": thrown_at,
        "signature": _with_error_code(signature.throw_site_signature(thrown_at, missing)
                                      or signature.signature(frames, missing, from_exception=dump.exception is not None),
                                      dump, error_text),
        "symbolsMissing": missing,
        "faultingThreadId": faulting_thread,
        "modules": _modules(dump, images, cut),
        "system": _system(dump),
        "threads": _other_threads(dump, images, faulting_thread, cut),
        "cut": cut,
    }


def _store_image(store_root, dump, module, opened):
    path = symbol_store.find_image(store_root, module.leaf_name, module.time_date_stamp, module.size)
    if path is None:
        return None
    if path not in opened:
        try:
            image = PeImage(path)
        except ImageError:
            image = None
        opened[path] = image if image is not None and image.is_64_bit == (dump.architecture == "amd64") else None
    return opened[path]


def _faulting_thread_frames(dump, images):
    """The frames from the exception's context. A dump without an exception (written on
    request, as for a C++ exception on i686) is walked from the first thread that runs
    code of a module the store holds, or else the first thread with a context."""
    if dump.exception is not None:
        return stackwalk.walk(dump, dump.exception.registers, images), dump.exception.thread_id
    first = None
    for thread in dump.threads[:MAX_THREADS_WALKED]:
        if thread.registers is None:
            continue  # the writer leaves out the context of a thread it could not stop
        frames = stackwalk.walk(dump, thread.registers, images)
        if any(frame.module and images.image(frame.module) for frame in frames):
            return frames, thread.id
        first = first or (frames, thread.id)
    return first or ([], None)


def _thrown_at(dump_path, dump):
    """Where a C++ exception was thrown, as the throw recorded it: return addresses, the
    thrower's first; none where the dump has no such record."""
    addresses = throw_stack.load(dump_path, dump.pointer_size) or []
    return [stackwalk.Frame(address, "throw", dump.module_at(address)) for address in addresses]


def _symbolised(dump, images, walked):
    """The frames as JSON objects, each expanded into its inlined functions."""
    by_module = {}
    for index, frame in enumerate(walked):
        if frame.module and images.image(frame.module):
            by_module.setdefault(frame.module.name, []).append(index)
    locations = [[] for _ in walked]
    from_symbol_table = set()
    for indexes in by_module.values():
        module = walked[indexes[0]].module
        image = images.image(module)
        # A return address follows the call: the call's own line is one byte before it.
        rvas = [walked[index].address - module.base - (0 if walked[index].found_by == "context" else 1)
                for index in indexes]
        for index, found in zip(indexes, symbolise.locate(dump.architecture, image.path,
                                                          [image.image_base + rva for rva in rvas], REPOSITORY_ROOT)):
            locations[index] = found
        unnamed = [(index, rva) for index, rva in zip(indexes, rvas)
                   if not any(location.function for location in locations[index])]
        named = symbol_table_names.names(dump.architecture, image, [rva for _, rva in unnamed])
        for (index, _), name in zip(unnamed, named):
            if name:
                locations[index] = [symbolise.Location(name, None, None)]
                from_symbol_table.add(index)
    frames = []
    for number, (frame, found) in enumerate(zip(walked, locations)):
        for location in found or [symbolise.Location(None, None, None)]:
            frames.append({
                "index": len(frames),
                "address": "0x%x" % frame.address,
                "module": frame.module.leaf_name if frame.module else None,
                "offset": "0x%x" % (frame.address - frame.module.base) if frame.module else None,
                "function": location.function,
                "file": location.file,
                "line": location.line,
                "foundBy": frame.found_by,
                "inlined": location.inlined,
                "nameFrom": "symbolTable" if number in from_symbol_table else ("lines" if location.function else None),
            })
    for entry in frames:
        entry["inApp"] = frame_kinds.in_app(entry)
        entry["machinery"] = frame_kinds.machinery(entry)
    return frames


def _exception(dump):
    exception = dump.exception
    if exception is None:
        return None
    module = dump.module_at(exception.address)
    return {
        "code": "0x%08X" % exception.code,
        "name": exception_codes.name(exception.code),
        "access": exception_codes.access(exception.code, exception.parameters),
        "address": "0x%x" % exception.address,
        "threadId": exception.thread_id,
        "module": module.leaf_name if module else None,
        "offset": "0x%x" % (exception.address - module.base) if module else None,
    }


def _with_error_code(walked_signature, dump, error_text):
    """A report the guard raised for a thrown error is told apart by the error code its
    text carries: on i686 its dump has no exception record, on x64 the record of the C++
    exception, in both with the same frames whatever the cause."""
    raised = dump.exception is None or dump.exception.code in exception_codes.CPP_EXCEPTIONS
    match = ERROR_CODE.search(error_text or "") if raised else None
    if walked_signature is None or match is None:
        return walked_signature
    return walked_signature + signature.SEPARATOR + match.group(0)


def _modules(dump, images, cut):
    """The modules by base, as many as the bounds let through; the rest counted in cut."""
    listed, characters = [], 0
    for module in sorted(dump.modules, key=lambda module: module.base):
        characters += len(module.name)
        if len(listed) == MAX_MODULES_LISTED or characters > MAX_MODULE_PATH_CHARACTERS:
            break
        listed.append(module)
    cut["modules"] += len(dump.modules) - len(listed)
    return [{
        "name": module.leaf_name,
        "path": module.name,
        "base": "0x%x" % module.base,
        "size": "0x%x" % module.size,
        "timeDateStamp": "0x%08x" % module.time_date_stamp,
        "fileVersion": module.file_version,
        "imageInStore": images.image(module) is not None,
    } for module in listed]


def _system(dump):
    system = dump.system
    if system is None:
        return None
    return {
        "osVersion": "%d.%d" % (system.os_major, system.os_minor),
        "osBuild": system.os_build,
        "servicePack": system.service_pack,
        "platformId": system.platform_id,
        "processorArchitecture": system.processor_architecture,
        "processorCount": system.processor_count,
    }


def _other_threads(dump, images, faulting_thread, cut):
    """Each other thread with a context and its top frames, in the dump's order, up to
    MAX_THREADS_WALKED; the rest counted in cut."""
    threads = []
    others = [thread for thread in dump.threads if thread.id != faulting_thread and thread.registers is not None]
    cut["threads"] += max(len(others) - MAX_THREADS_WALKED, 0)
    for thread in others[:MAX_THREADS_WALKED]:
        walked = stackwalk.walk(dump, thread.registers, images, OTHER_THREAD_FRAMES)
        threads.append({"id": thread.id, "frames": _symbolised(dump, images, walked)})
    return threads
