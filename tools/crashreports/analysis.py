"""What a minidump says about a crash: the exception, the faulting thread's frames found
and symbolised with the images the symbol store holds, and a signature to group reports
by. analyse_dump() is the entry point; its result is plain JSON data.
"""

import os

from . import minidump, signature, stackwalk, symbol_store, symbolise, throw_stack
from .pe_image import ImageError, PeImage

# This package lives in tools/crashreports/ of the repository whose binaries it reads.
REPOSITORY_ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def analyse_dump(dump_path, store_root):
    """The analysis of the dump at dump_path; never raises for a damaged dump, whose
    result has readable false and the reason in error."""
    try:
        dump = minidump.load(dump_path)
    except minidump.DumpError as error:
        return {"readable": False, "error": "dump not readable: %s" % error, "architecture": None,
                "exception": None, "frames": [], "thrownAt": [], "signature": None, "symbolsMissing": []}
    images = stackwalk.ModuleImages(lambda module: _store_image(store_root, dump, module))
    walked = _faulting_thread_frames(dump, images)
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
        "signature": signature.throw_site_signature(thrown_at, missing)
        or signature.signature(frames, missing, from_exception=dump.exception is not None),
        "symbolsMissing": missing,
    }


def _store_image(store_root, dump, module):
    path = symbol_store.find_image(store_root, module.leaf_name, module.time_date_stamp, module.size)
    if path is None:
        return None
    try:
        image = PeImage(path)
    except ImageError:
        return None
    return image if image.is_64_bit == (dump.architecture == "amd64") else None


def _faulting_thread_frames(dump, images):
    """The frames from the exception's context. A dump without an exception (written on
    request, as for a C++ exception on i686) is walked from the first thread that runs
    code of a module the store holds, or else the first thread with a context."""
    if dump.exception is not None:
        return stackwalk.walk(dump, dump.exception.registers, images)
    first = None
    for thread in dump.threads:
        if thread.registers is None:
            continue  # the writer leaves out the context of a thread it could not stop
        frames = stackwalk.walk(dump, thread.registers, images)
        if any(frame.module and images.image(frame.module) for frame in frames):
            return frames
        first = first or frames
    return first or []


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
    for indexes in by_module.values():
        module = walked[indexes[0]].module
        image = images.image(module)
        # A return address follows the call: the call's own line is one byte before it.
        addresses = [image.image_base + walked[index].address - module.base
                     - (0 if walked[index].found_by == "context" else 1) for index in indexes]
        for index, found in zip(indexes, symbolise.locate(dump.architecture, image.path, addresses,
                                                          REPOSITORY_ROOT)):
            locations[index] = found
    frames = []
    for frame, found in zip(walked, locations):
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
            })
    return frames


def _exception(dump):
    exception = dump.exception
    if exception is None:
        return None
    module = dump.module_at(exception.address)
    return {
        "code": "0x%08X" % exception.code,
        "address": "0x%x" % exception.address,
        "threadId": exception.thread_id,
        "module": module.leaf_name if module else None,
        "offset": "0x%x" % (exception.address - module.base) if module else None,
    }
