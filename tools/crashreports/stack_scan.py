"""The last resort of the stack walk: the stack slots above the stack pointer, read one by
one for a value that could be a return address. A value counts only when it points into
a module's code and the instruction just before it, disassembled with capstone, is a
call. The bytes before it come from the module's image in the store or, for a module the
store does not hold, from the dump where it captured them; a value whose preceding bytes
are nowhere is passed over, since a stale pointer into a module is as likely as not.
"""

import capstone

# Slots looked at above the stack pointer before giving up: a frame with more locals
# than this is not found by scanning.
MAX_SLOTS = 4096
# The longest call: a 32-bit displacement behind a SIB byte, a REX and a segment prefix.
MAX_CALL_LENGTH = 9
MIN_CALL_LENGTH = 2

_DISASSEMBLERS = {
    "x86": capstone.Cs(capstone.CS_ARCH_X86, capstone.CS_MODE_32),
    "amd64": capstone.Cs(capstone.CS_ARCH_X86, capstone.CS_MODE_64),
}
for _disassembler in _DISASSEMBLERS.values():
    _disassembler.detail = True


def scan(dump, image_of, start):
    """The caller's registers from the first slot at or above `start` that holds a return
    address, or None. Only the instruction and stack pointers are known then, and on x86
    the frame pointer where the callee seems to have saved it."""
    size = dump.pointer_size
    for slot in range(start, start + MAX_SLOTS * size, size):
        value = dump.read_pointer(slot)
        if value is None:
            return None  # the end of the captured stack
        if follows_call(dump, image_of, value) is True:
            caller = {dump.instruction_pointer: value, dump.stack_pointer: slot + size}
            if dump.architecture == "x86":
                _add_saved_frame_pointer(dump, caller, slot)
            return caller
    return None


def _add_saved_frame_pointer(dump, caller, slot):
    """A callee that keeps a frame pointer pushes its caller's ebp right below its return
    address. A value there that points further up the captured stack is taken for the
    caller's ebp: its call-frame rules may need it. A wrong guess only makes the next
    step fail its checks and scan again."""
    saved = dump.read_pointer(slot - 4)
    if saved is not None and saved > slot and dump.read(saved, 8) is not None:
        caller["ebp"] = saved


def follows_call(dump, image_of, address):
    """Whether address lies in a module's code right after a call instruction: True or
    False, or None for an address in a module whose code is neither in the store nor in
    the dump."""
    module = dump.module_at(address)
    if module is None:
        return False
    image = image_of(module)
    rva = address - module.base
    if image is not None:
        if not image.is_code(rva):
            return False
        before = image.read(rva - MAX_CALL_LENGTH, MAX_CALL_LENGTH)
    else:
        before = dump.read(address - MAX_CALL_LENGTH, MAX_CALL_LENGTH)
    if before is None:
        return None
    return _ends_in_call(_DISASSEMBLERS[dump.architecture], before, address)


def _ends_in_call(disassembler, before, address):
    """Whether some suffix of `before` (the bytes ending at address) is exactly one call."""
    for length in range(MIN_CALL_LENGTH, len(before) + 1):
        instructions = list(disassembler.disasm(before[-length:], address - length))
        if (len(instructions) == 1 and instructions[0].size == length
                and instructions[0].group(capstone.CS_GRP_CALL)):
            return True
    return False
