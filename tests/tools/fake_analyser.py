"""A stand-in for the dump analysis, for the tests of tools/error-server, which name it with
--analyser fake_analyser:analyse (this folder on PYTHONPATH). A test's dump is the JSON of
the analysis it should get, with extra keys: "sleep" (seconds to take), "spin" (seconds of
CPU time to burn), "allocate" (MiB of memory to fill), "raise" (true: the analysis raises)
and "withSymbols" (keys that replace the analysis's own once the symbol folder holds a
file named symbols-arrived). Any other dump is not readable."""

import json
import os
import time

ARRIVED = "symbols-arrived"


def analyse(dump_path, symbols_folder, error_text=None):
    try:
        with open(dump_path, encoding="utf-8") as file:
            analysis = json.load(file)
    except ValueError:
        return {"readable": False, "error": "dump not readable: not a test dump", "architecture": None,
                "exception": None, "frames": [], "thrownAt": [], "signature": None, "symbolsMissing": []}
    time.sleep(analysis.pop("sleep", 0))
    spin_until = time.process_time() + analysis.pop("spin", 0)
    while time.process_time() < spin_until:
        pass
    filled = [bytearray(1 << 20) for _ in range(analysis.pop("allocate", 0))]
    del filled
    if analysis.pop("raise", False):
        raise RuntimeError("the analyser broke down")
    with_symbols = analysis.pop("withSymbols", {})
    if os.path.exists(os.path.join(symbols_folder, ARRIVED)):
        analysis.update(with_symbols)
    return analysis
