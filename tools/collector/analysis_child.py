"""The child of isolated_analysis.py: loads the analyser, analyses one dump and writes the
analysis as JSON to standard output."""

import json
import sys
import traceback

from collector.analysis_worker import Analyser
from collector.isolated_analysis import MEMORY_EXHAUSTED_EXIT_CODE


def main(analyser_name, dump_path, symbols_folder):
    try:
        try:
            analysis = Analyser(analyser_name)(dump_path, symbols_folder)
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
