"""Walks one thread's stack from a register context up to its start.

Each step takes the caller from the module's own description of its frames where the
store holds the module's image (x64: its .pdata/.xdata unwind data; x86: its DWARF
call-frame information) and scans the stack for a return address where that gives out.
Every frame says how it was found: "context" (the registers the walk started from),
"unwind", "cfi" or "scan".
"""

from dataclasses import dataclass

from . import cfi_x86, stack_scan, unwind_x64

# Deeper than this is a runaway recursion or a loop in the walk; the top is what matters.
MAX_FRAMES = 256


@dataclass
class Frame:
    address: int  # the faulting instruction in frame 0, a return address above it
    found_by: str
    module: object  # minidump.Module, or None outside every module


class ModuleImages:
    """The store's image of each module, with its unwind tables made on first use, once
    per image however many modules share it."""

    def __init__(self, find_image):
        self._find_image = find_image  # Module -> PeImage or None
        self._images = {}
        self._tables = {}

    def image(self, module):
        key = (module.base, module.name)
        if key not in self._images:
            self._images[key] = self._find_image(module)
        return self._images[key]

    def unwind_table(self, module, architecture):
        image = self.image(module)
        if image is None:
            return None
        key = id(image)  # held in self._images: the id stays the image's
        if key not in self._tables:
            make = unwind_x64.FunctionTable if architecture == "amd64" else cfi_x86.FrameTable
            self._tables[key] = make(image)
        return self._tables[key]


def walk(dump, registers, images, max_frames=MAX_FRAMES):
    """The frames from the context `registers` up, at most max_frames."""
    ip_name, sp_name = dump.instruction_pointer, dump.stack_pointer
    frames = [Frame(registers[ip_name], "context", dump.module_at(registers[ip_name]))]
    while len(frames) < max_frames:
        caller, found_by = _caller(dump, images, registers, faulting=len(frames) == 1)
        if caller is None or caller[sp_name] <= registers[sp_name] or caller[ip_name] == 0:
            break
        frames.append(Frame(caller[ip_name], found_by, dump.module_at(caller[ip_name])))
        registers = caller
    return frames


def _caller(dump, images, registers, faulting):
    """The caller's registers and how they were found, or (None, None)."""
    ip = registers[dump.instruction_pointer]
    module = dump.module_at(ip)
    table = images.unwind_table(module, dump.architecture) if module else None
    if table is not None:
        if dump.architecture == "amd64":
            caller, found_by = unwind_x64.unwind(dump, module, table, registers, faulting), "unwind"
        else:
            caller, found_by = cfi_x86.unwind(dump, module, images.image(module), table, registers, faulting), "cfi"
        # Trusted unless it lands outside every module, or where the code shows no call
        # before it, as a return address must have.
        if caller is not None and stack_scan.follows_call(dump, images.image, caller[dump.instruction_pointer]) \
                is not False:
            return caller, found_by
    # The scan starts at the stack pointer: the return address of a frame without a
    # description is the first one above its locals.
    caller = stack_scan.scan(dump, images.image, registers[dump.stack_pointer], leaving=ip)
    return caller, "scan" if caller else None
