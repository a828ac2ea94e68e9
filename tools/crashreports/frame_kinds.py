"""What kind of code a frame is, for the report page: our own ("in app": its source lies
in the repository), or the machinery a developer looks past: the C++ runtime's calls
(std::function, std::invoke) and the guard's (the guarded call, the structured-exception
frame, the dump writer), which the page folds. The signature has its own, stricter test
of our own code (signature.py)."""

from .signature import REPORTING_SOURCES, RUNTIME_FUNCTION_PREFIXES

# The guard's assembly thunks, named from the symbol table: they have no source line.
GUARD_THUNK_PREFIXES = ("SehFrame",)


def in_app(frame):
    file = frame.get("file")
    return frame.get("module") is not None and file is not None and not file.startswith("/")


def machinery(frame):
    function, file = frame.get("function") or "", frame.get("file") or ""
    return (function.startswith(RUNTIME_FUNCTION_PREFIXES + GUARD_THUNK_PREFIXES)
            or file.startswith(REPORTING_SOURCES))
