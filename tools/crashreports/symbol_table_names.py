"""Names for code that the DWARF does not describe (an assembly thunk such as the
structured-exception frame's, or code built without debug information): the nearest
symbol at or below the address in the COFF symbol table of the module's full image."""

import bisect

from . import symbolise


def names(architecture, image, rvas):
    """The demangled name of the function each RVA lies in, or None where the table has
    no code symbol before it in the same section, or the nearest one is an object file's
    start."""
    symbols = image.code_symbols()
    starts = [rva for rva, _ in symbols]
    found = []
    for rva in rvas:
        index = bisect.bisect_right(starts, rva) - 1
        section = image.section_at(rva)
        if index < 0 or section is None or not section.contains(symbols[index][0]) or not symbols[index][1]:
            found.append(None)
            continue
        name = symbols[index][1]
        # i686 symbols carry a leading underscore that the language's names do not.
        found.append(name[1:] if architecture == "x86" and name.startswith("_") else name)
    named = [name for name in found if name]
    demangled = iter(symbolise.demangle(architecture, named))
    return [next(demangled) if name else None for name in found]
