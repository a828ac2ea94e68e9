"""What an exception record says in words: the name of its code, and for an access
violation or an in-page error, which kind of access failed at which address (the first
two of the record's parameters: 0 read, 1 write, 8 execute, then the address)."""

NAMES = {
    0xC0000005: "ACCESS_VIOLATION",
    0xC0000006: "IN_PAGE_ERROR",
    0xC0000008: "INVALID_HANDLE",
    0xC000001D: "ILLEGAL_INSTRUCTION",
    0xC0000025: "NONCONTINUABLE_EXCEPTION",
    0xC0000026: "INVALID_DISPOSITION",
    0xC000008C: "ARRAY_BOUNDS_EXCEEDED",
    0xC000008D: "FLT_DENORMAL_OPERAND",
    0xC000008E: "FLT_DIVIDE_BY_ZERO",
    0xC000008F: "FLT_INEXACT_RESULT",
    0xC0000090: "FLT_INVALID_OPERATION",
    0xC0000091: "FLT_OVERFLOW",
    0xC0000092: "FLT_STACK_CHECK",
    0xC0000093: "FLT_UNDERFLOW",
    0xC0000094: "INT_DIVIDE_BY_ZERO",
    0xC0000095: "INT_OVERFLOW",
    0xC0000096: "PRIV_INSTRUCTION",
    0xC00000FD: "STACK_OVERFLOW",
    0xC0000374: "HEAP_CORRUPTION",
    0xC0000409: "STACK_BUFFER_OVERRUN",
    0x80000002: "DATATYPE_MISALIGNMENT",
    0x80000003: "BREAKPOINT",
    0x80000004: "SINGLE_STEP",
    0x20474343: "C++ exception (GCC)",
    0xE06D7363: "C++ exception (MSVC)",
}
WITH_ACCESS = (0xC0000005, 0xC0000006)
CPP_EXCEPTIONS = (0x20474343, 0xE06D7363)
ACCESS_KINDS = {0: "read", 1: "write", 8: "execute"}


def name(code):
    return NAMES.get(code, "unknown")


def access(code, parameters):
    """{"kind": "read"|"write"|"execute", "address": "0x..."} for an access violation or
    in-page error that carries its parameters, else None."""
    if code not in WITH_ACCESS or len(parameters) < 2:
        return None
    return {"kind": ACCESS_KINDS.get(parameters[0], "unknown (%d)" % parameters[0]), "address": "0x%x" % parameters[1]}
