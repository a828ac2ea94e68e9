"""The child of isolated_analysis.py: sets its memory and CPU-time limits, loads the
analyser, analyses one dump with the report's error text from standard input, and writes
the analysis as JSON to standard output."""

import json
import sys
import traceback

from collector.analysis_worker import Analyser
from collector.isolated_analysis import MEMORY_EXHAUSTED_EXIT_CODE, limit_this_process


def main(analyser_name, dump_path, symbols_folder, memory_bytes, cpu_seconds):
    limit_this_process(int(memory_bytes), int(cpu_seconds))
    try:
        try:
            error_text = json.load(sys.stdin)
            analysis = Analyser(analyser_name)(dump_path, symbols_folder, error_text)
        except MemoryError:
            raise
        except Exception:  # the parent shows the traceback on the report
            traceback.print_exc()
            return 1
        json.dump(analysis, sys.stdout)
    except MemoryError:
        return MEMORY_EXHAUSTED_EXIT_CODE
    return 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
