"""One step up a 64-bit stack with a module's unwind data: the .pdata entry of the function
at the instruction pointer and its UNWIND_INFO (read by pefile from the module's image),
undone code by code the way the system's own unwinder does.

Epilogues are not recognised: a frame stopped inside one (possible only for the faulting
frame) unwinds as if its body were still running.
"""

import bisect

import pefile

# Unwind codes' register numbers.
REGISTERS = ("rax", "rcx", "rdx", "rbx", "rsp", "rbp", "rsi", "rdi",
             "r8", "r9", "r10", "r11", "r12", "r13", "r14", "r15")
# What a call leaves as it was; the caller cannot rely on the others.
NONVOLATILE = ("rbx", "rbp", "rsi", "rdi", "r12", "r13", "r14", "r15")
# Chains longer than this are damage (each link would have to be a separate block).
MAX_CHAIN = 32


class FunctionTable:
    """The .pdata entries of one image, by RVA."""

    def __init__(self, image):
        pe = image.pe
        pe.parse_data_directories(directories=[pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_EXCEPTION"]])
        entries = [entry for entry in getattr(pe, "DIRECTORY_ENTRY_EXCEPTION", None) or []
                   if entry.unwindinfo is not None]
        entries.sort(key=lambda entry: entry.struct.BeginAddress)
        self._entries = entries
        self._starts = [entry.struct.BeginAddress for entry in entries]

    def find(self, rva):
        index = bisect.bisect_right(self._starts, rva) - 1
        if index >= 0 and rva < self._entries[index].struct.EndAddress:
            return self._entries[index]
        return None


def unwind(dump, module, table, registers, faulting):
    """The caller's registers, or None where the unwind data cannot take this frame up.

    `faulting` is true for a frame stopped at any instruction (the exception's), false
    for a frame at a return address, which lies past its function's prologue.
    """
    rva = registers["rip"] - module.base
    # A return address can be the first byte after a function that ends in a call.
    entry = table.find(rva if faulting else rva - 1)
    caller = {name: registers[name] for name in NONVOLATILE if name in registers}
    caller["rsp"] = registers["rsp"]
    if entry is None:
        # A leaf function has no entry: it moved nothing, its return address is at [rsp].
        return _return_to(dump, caller)
    offset_in_function = rva - entry.struct.BeginAddress if faulting else None
    for _ in range(MAX_CHAIN):
        machine_frame = _undo_codes(dump, entry.unwindinfo, caller, offset_in_function)
        if machine_frame is None:
            return None
        if machine_frame:
            return caller
        if not entry.unwindinfo.UNW_FLAG_CHAININFO:
            return _return_to(dump, caller)
        chained = entry.unwindinfo.get_chained_function_entry()
        if chained is None or chained.unwindinfo is None:
            return None
        # The chained parent's prologue ran entirely before this part of the function.
        entry, offset_in_function = chained, None
    return None


def _return_to(dump, caller):
    address = dump.read_pointer(caller["rsp"])
    if address is None:
        return None
    caller["rip"] = address
    caller["rsp"] += 8
    return caller


def _undo_codes(dump, info, caller, offset_in_function):
    """Undoes the prologue codes that ran; True when a machine frame gave rip and rsp,
    False otherwise, None when a value is unknown or not in the dump."""

    def ran(code):
        return offset_in_function is None or code.struct.CodeOffset <= offset_in_function

    # Saved registers lie at offsets from the frame's base: the frame register less its
    # offset once the prologue set it (the body may move rsp), rsp before that.
    base = caller["rsp"]
    if any(code.struct.UnwindOp == pefile.UWOP_SET_FPREG and ran(code) for code in info.UnwindCodes):
        base = caller.get(REGISTERS[info.FrameRegister]) if info.FrameRegister else None
        if base is None:
            return None
        base -= info.FrameOffset * 16
    for code in info.UnwindCodes:
        operation = code.struct.UnwindOp
        if operation == pefile.UWOP_EPILOG or not ran(code):
            continue
        if operation == pefile.UWOP_SET_FPREG:
            # rsp was what the frame register says when the prologue set that register.
            caller["rsp"] = base
        elif operation == pefile.UWOP_PUSH_NONVOL:
            value = dump.read_pointer(caller["rsp"])
            if value is None:
                return None
            caller[REGISTERS[code.struct.Reg]] = value
            caller["rsp"] += 8
        elif operation in (pefile.UWOP_ALLOC_LARGE, pefile.UWOP_ALLOC_SMALL):
            caller["rsp"] += code.get_alloc_size()
        elif operation in (pefile.UWOP_SAVE_NONVOL, pefile.UWOP_SAVE_NONVOL_FAR):
            value = dump.read_pointer(base + code.get_offset())
            if value is None:
                return None
            caller[REGISTERS[code.struct.Reg]] = value
        elif operation == pefile.UWOP_PUSH_MACHFRAME:
            # The processor pushed (an error code,) rip, cs, eflags, rsp, ss.
            slot = caller["rsp"] + (8 if code.struct.OpInfo else 0)
            rip, rsp = dump.read_pointer(slot), dump.read_pointer(slot + 24)
            if rip is None or rsp is None:
                return None
            caller["rip"], caller["rsp"] = rip, rsp
            return True
        # The XMM saves touch no integer register.
    return False
