"""Function, source file and line of code addresses, from the DWARF in a module's image,
with binutils' addr2line of the mingw-w64 toolchain: one process per module for all its
addresses, and one c++filt for all their names.

Names are demangled by c++filt -n rather than addr2line -C: for i686 targets addr2line
drops the leading underscore that symbol names carry there from the DWARF names too,
which carry none, and leaves "ZN4Util..." undemangled.

Inlined code: addr2line -i names, for one address, the function the instruction belongs
to and then each function it was inlined into, out to the one the compiler emitted. Each
becomes a location of its own, innermost first; all but the last are marked inlined, and
the line of an outer one is where it calls the inner one.
"""

import os
import re
import subprocess
from dataclasses import dataclass

TOOLS = {"amd64": "x86_64-w64-mingw32-", "x86": "i686-w64-mingw32-"}
TOOL_SECONDS = 120
ADDRESS_LINE = re.compile(r"^0x[0-9a-f]+$")
# "file:line", "file:line (discriminator N)", "??:0", "file:?".
FILE_LINE = re.compile(r"^(?P<file>.*):(?P<line>\d+|\?)(?: \(discriminator \d+\))?$")


@dataclass
class Location:
    function: "str | None"
    file: "str | None"  # relative to the repository's root where it lies below it
    line: "int | None"
    inlined: bool = False


def locate(architecture, image_path, image_addresses, repository_root):
    """The locations of each address (image addresses: preferred base plus RVA), as a
    list per address; an empty list where addr2line could not run or knew nothing."""
    answer = _run([TOOLS[architecture] + "addr2line", "-a", "-f", "-i", "-e", image_path],
                  ["0x%x" % address for address in image_addresses])
    groups = _groups(answer or [])
    if len(groups) != len(image_addresses):
        return [[] for _ in image_addresses]
    located = [_locations(lines, repository_root) for lines in groups]
    names = [location.function for locations in located for location in locations if location.function]
    demangled = iter(demangle(architecture, names))
    for locations in located:
        for location in locations:
            if location.function:
                location.function = next(demangled, location.function)
    return located


def demangle(architecture, names):
    """The names demangled, each left as it is where c++filt cannot run."""
    return _run([TOOLS[architecture] + "c++filt", "-n"], names) or names


def _run(command, lines):
    """The tool's output lines for the input lines, or None where it failed."""
    if not lines:
        return []
    try:
        completed = subprocess.run(command, input="".join(line + "\n" for line in lines), capture_output=True,
                                   text=True, errors="replace", timeout=TOOL_SECONDS, check=False)
    except (OSError, subprocess.TimeoutExpired):
        return None
    return completed.stdout.splitlines() if completed.returncode == 0 else None


def _groups(lines):
    """addr2line's answer (-a: each address, then function and file:line pairs) split
    into the lines of each address."""
    groups = []
    for line in lines:
        if ADDRESS_LINE.match(line):
            groups.append([])
        elif groups:
            groups[-1].append(line)
    return groups


def _locations(lines, repository_root):
    pairs = [(lines[index], lines[index + 1]) for index in range(0, len(lines) - 1, 2)]
    locations = []
    for number, (function, file_line) in enumerate(pairs):
        file, line = None, None
        match = FILE_LINE.match(file_line)
        # Without a line, the file is the line table's guess and often not the source.
        if match and match["file"] != "??" and match["line"] not in ("?", "0"):
            file, line = _shown_path(match["file"], repository_root), int(match["line"])
        locations.append(Location(None if function == "??" else function, file, line,
                                  inlined=number < len(pairs) - 1))
    if all(location.function is None and location.file is None for location in locations):
        return []
    return locations


def _shown_path(path, repository_root):
    """The path relative to the repository where it lies there (a header reached through
    a link in the build tree counts where the link leads), else as the DWARF has it."""
    path = os.path.normpath(path)
    if os.path.exists(path):
        path = os.path.realpath(path)
    root = os.path.realpath(repository_root)
    if os.path.isabs(path) and os.path.commonpath([path, root]) == root:
        return os.path.relpath(path, root).replace(os.sep, "/")
    return path
