"""What tools/test-summary and tools/collapse-retries read in CTest's output."""
import re

# An entry's result line: its name, the asterisks of a failure, and the outcome's word.
RESULT = re.compile(r"Test +#\d+: (\S+) \.+\s*(\*+)?(\w+)")
# Where the output CTest shows after a result line ends.
OUTPUT_END = re.compile(r"^\s*Start +\d+: |^\d+% tests passed|^The following tests")
# GoogleTest's line for a failed case; a table's case adds ", where GetParam() = ...".
FAILED_CASE = re.compile(r"^\[  FAILED  \] ([^\s,]+)(?:, where .*)? \(\d+ ms\)$", re.MULTILINE)
