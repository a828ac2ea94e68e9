"""The last resort of the stack walk: the stack slots above the stack pointer, read one by
one for a value that could be a return address. A value counts only when it points into
a module's code and the instruction just before it, disassembled with capstone, is a
call. The bytes before it come from the module's image in the store or, for a module the
store does not hold, from the dump where it captured them; a value whose preceding bytes
are nowhere is passed over, since a stale pointer into a module is as likely as not.

A stale return address still follows a call, so where that call names its target
directly (a relative call, or one to an import thunk whose slot the dump holds), the
target must be the function the walk is leaving: in its module, at or below its
instruction pointer, and its start where the image's symbol table names that.
"""

import bisect

import capstone

# Slots looked at above the stack pointer before giving up: a frame with more locals
# than this is not found by scanning.
MAX_SLOTS = 4096
# The longest call: a 32-bit displacement behind a SIB byte, a REX and a segment prefix.
MAX_CALL_LENGTH = 9
MIN_CALL_LENGTH = 2
# An import thunk: an indirect jump through its slot, at most a REX prefix, the opcode,
# the ModRM byte and a 32-bit displacement.
MAX_THUNK_LENGTH = 7

_DISASSEMBLERS = {
    "x86": capstone.Cs(capstone.CS_ARCH_X86, capstone.CS_MODE_32),
    "amd64": capstone.Cs(capstone.CS_ARCH_X86, capstone.CS_MODE_64),
}
for _disassembler in _DISASSEMBLERS.values():
    _disassembler.detail = True


def scan(dump, image_of, start, leaving=None):
    """The caller's registers from the first slot at or above `start` that holds a return
    address, or None; `leaving` is the instruction pointer of the frame the walk leaves.
    Only the instruction and stack pointers are known then, and on x86 the frame pointer
    where the callee seems to have saved it."""
    size = dump.pointer_size
    for slot in range(start, start + MAX_SLOTS * size, size):
        value = dump.read_pointer(slot)
        if value is None:
            return None  # the end of the captured stack
        if follows_call(dump, image_of, value) is True and (
                leaving is None or _may_call(dump, image_of, call_target(dump, image_of, value), leaving)):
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


def _may_call(dump, image_of, target, leaving):
    """Whether a call to target (None: not a direct call) can have led to the code at
    `leaving`."""
    target = _through_thunk(dump, image_of, target)
    callee = dump.module_at(leaving)
    if target is None or callee is None:
        return True  # nothing to hold the candidate against
    if not callee.contains(target) or target > leaving:
        return False
    image = image_of(callee)
    start = _function_start(image, leaving - callee.base) if image is not None else None
    return start is None or target - callee.base == start


def _function_start(image, rva):
    """The RVA of the symbol-table name that rva lies under, or None where none does."""
    starts = image.code_symbols()
    index = bisect.bisect_right(starts, (rva, "\uffff")) - 1
    if index < 0 or not starts[index][1]:
        return None
    return starts[index][0]


def _through_thunk(dump, image_of, target):
    """Where a call to target goes: past an import thunk (a jump through a slot) to the
    slot's value where the dump holds it, None where it does not; target otherwise."""
    if target is None:
        return None
    code = _code_bytes(dump, image_of, target, MAX_THUNK_LENGTH)
    if code is None:
        return target
    jump = next(_DISASSEMBLERS[dump.architecture].disasm(code, target, 1), None)
    if jump is None or not jump.group(capstone.CS_GRP_JUMP) or len(jump.operands) != 1:
        return target
    operand = jump.operands[0]
    if operand.type == capstone.x86.X86_OP_IMM:
        return operand.imm
    if operand.type != capstone.x86.X86_OP_MEM or operand.mem.index != 0:
        return target
    if operand.mem.base == capstone.x86.X86_REG_RIP:
        slot = target + jump.size + operand.mem.disp
    elif operand.mem.base == 0:
        slot = operand.mem.disp & 0xFFFFFFFF
    else:
        return target
    return dump.read_pointer(slot)


def _code_bytes(dump, image_of, address, size):
    module = dump.module_at(address)
    if module is None:
        return None
    image = image_of(module)
    if image is not None:
        return image.read(address - module.base, size)
    return dump.read(address, size)


def call_target(dump, image_of, address):
    """The target of the call that ends right before address, where it names one
    directly; None for an indirect call or where the bytes are not known."""
    module = dump.module_at(address)
    before = _code_bytes(dump, image_of, address - MAX_CALL_LENGTH, MAX_CALL_LENGTH) if module else None
    if before is None:
        return None
    call = _call_before(_DISASSEMBLERS[dump.architecture], before, address)
    if call is None or len(call.operands) != 1 or call.operands[0].type != capstone.x86.X86_OP_IMM:
        return None
    return call.operands[0].imm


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
    return _call_before(disassembler, before, address) is not None


def _call_before(disassembler, before, address):
    """The shortest suffix of `before` that is exactly one call, as an instruction."""
    for length in range(MIN_CALL_LENGTH, len(before) + 1):
        instructions = list(disassembler.disasm(before[-length:], address - length))
        if (len(instructions) == 1 and instructions[0].size == length
                and instructions[0].group(capstone.CS_GRP_CALL)):
            return instructions[0]
    return None
