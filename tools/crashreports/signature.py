"""The signature that groups reports of the same crash: the first frames that are code of
our own, joined as "module!function | module!function | ...".

Our own code is a frame in a module the symbol store holds whose source lies in the
repository, less what is linked into every module from elsewhere: the C and C++ runtimes,
the unwinder and the start-up code (recognised by their names as well, where the DWARF
places them in a header of ours).

The error reporting machinery (the guarded call, the dump writer, the report and its
dialogs) is on the stack of nearly every report: between the fault and the code that
made the guarded call, and in a dump written on request rather than at an exception (a
C++ exception on i686 is reported from its handler) above everything, where the writer
waits for its helper thread. Its frames do not count, unless the fault is its own: the
faulting frame of a walk from an exception's context always counts.

A frame found by scanning the stack may be a stale return address: it never heads the
signature while a frame of our own found otherwise (by context, unwind data or CFI)
follows it.

Where no frame qualifies, the signature is the top frame as "module+0xoffset" (or its
bare address outside every module), and None when the walk found no frame at all.
"""

SIGNATURE_FRAMES = 3
SEPARATOR = " | "

RUNTIME_FUNCTION_PREFIXES = (
    "std::", "__gnu_cxx::", "__cxxabiv1::", "__cxa_", "__gxx_personality", "_Unwind_", "__gcc_",
    "__mingw", "_mingw", "__tmainCRTStartup", "mainCRTStartup", "WinMainCRTStartup", "__main", "_pei386_",
    "__dyn_tls", "__tlregdtor", "_GLOBAL__sub_I_", "__do_global_",
)
# Where the error reporting machinery lives, relative to the repository.
REPORTING_SOURCES = ("Win/framework/errors/", "Win/framework/reporting/")


def signature(frames, modules_without_symbols, from_exception):
    """frames: the analysis' frames, top first; modules_without_symbols: the modules the
    store does not hold; from_exception: whether the walk started at an exception."""
    counted = [frame for frame in frames
               if _is_own_code(frame, modules_without_symbols)
               and (not frame["file"].startswith(REPORTING_SOURCES) or from_exception and _is_fault(frame, frames))]
    found_otherwise = next((index for index, frame in enumerate(counted) if frame["foundBy"] != "scan"), None)
    if found_otherwise is not None:
        counted = counted[found_otherwise:]
    if counted:
        return SEPARATOR.join("%s!%s" % (frame["module"], frame["function"])
                              for frame in counted[:SIGNATURE_FRAMES])
    if not frames:
        return None
    top = frames[0]
    return "%s+%s" % (top["module"], top["offset"]) if top["module"] else top["address"]


def _is_own_code(frame, modules_without_symbols):
    if frame["module"] is None or frame["module"] in modules_without_symbols:
        return False
    function, file = frame["function"], frame["file"]
    if function is None or file is None or file.startswith("/"):
        return False  # no source, or source outside the repository
    return not function.startswith(RUNTIME_FUNCTION_PREFIXES)


def _is_fault(frame, frames):
    """Whether the frame is the top one, or a function inlined there."""
    return frame["foundBy"] == "context" and frame["address"] == frames[0]["address"]


def throw_site_signature(thrown_at, modules_without_symbols):
    """The signature of a C++ exception by where it was thrown (thrown_at: the frames the
    throw recorded, thrower first): the frames of our own code at the throw, that is in
    the first frame that has any: the function that threw and those inlined into it there,
    innermost first. Its callers do not count, so one throw site reached from several
    places is one group. None where no frame is our own code."""
    own = [frame for frame in thrown_at if _is_own_code(frame, modules_without_symbols)]
    if not own:
        return None
    site = [frame for frame in own if frame["address"] == own[0]["address"]]
    return SEPARATOR.join("%s!%s" % (frame["module"], frame["function"]) for frame in site[:SIGNATURE_FRAMES])
