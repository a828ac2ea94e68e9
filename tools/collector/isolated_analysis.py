"""The analysis of one dump in a child process of its own, under a memory cap, a CPU-time
cap and a deadline: a dump made to exhaust memory or time takes down only its child, and
the report is marked as over a limit instead of the collector being killed (and killed
again at every restart, which analyses what has no analysis).

The child (`python3 -m collector.analysis_child ANALYSER DUMP SYMBOLS MEMORY_BYTES
CPU_SECONDS`) sets its limits, reads the report's
error text as JSON (a string, or null) from its standard input and writes the analysis as
JSON to its standard output; an analyser that raises leaves its traceback on
standard error and exit code 1, one that runs out of memory exit code 3."""

import json
import os
import resource
import signal
import subprocess
import sys

TOOLS = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
# The interpreter running this one: a server that Wine started (the C++ tests' fixture)
# has no sys.executable.
PYTHON = sys.executable or os.path.realpath("/proc/self/exe")
MEMORY_EXHAUSTED_EXIT_CODE = 3


class AnalysisLimits:
    def __init__(self, memory_bytes=1 << 30, cpu_seconds=60, deadline_seconds=120):
        self.memory_bytes = memory_bytes
        self.cpu_seconds = cpu_seconds
        self.deadline_seconds = deadline_seconds


class AnalysisOverLimit(Exception):
    """The child broke one of the limits; the text says which."""


class AnalysisRaised(Exception):
    """The analyser raised in the child; the text is its traceback."""


def limit_this_process(memory_bytes, cpu_seconds):
    """The child's own limits, set before it loads the analyser (not between fork and exec
    in the threaded server, where a child could hang before it runs)."""
    resource.setrlimit(resource.RLIMIT_AS, (memory_bytes, memory_bytes))
    # The soft limit sends SIGXCPU, the hard one a second later SIGKILL.
    resource.setrlimit(resource.RLIMIT_CPU, (cpu_seconds, cpu_seconds + 1))


def analyse_in_child(analyser_name, dump_path, symbols_folder, error_text, limits):
    """The analysis, as the analyser in a limited child returned it."""
    environment = dict(os.environ, PYTHONPATH=os.pathsep.join(filter(None, [TOOLS, os.environ.get("PYTHONPATH")])))
    try:
        child = subprocess.run([PYTHON, "-m", "collector.analysis_child", analyser_name, dump_path,
                                symbols_folder, str(limits.memory_bytes), str(limits.cpu_seconds)],
                               input=json.dumps(error_text).encode("utf-8"), capture_output=True, env=environment,
                               timeout=limits.deadline_seconds, check=False)
    except subprocess.TimeoutExpired:
        raise AnalysisOverLimit("stopped at the deadline of %g s" % limits.deadline_seconds) from None
    if child.returncode == -signal.SIGXCPU:
        raise AnalysisOverLimit("stopped at the CPU-time limit of %g s" % limits.cpu_seconds)
    if child.returncode == -signal.SIGKILL:
        # The CPU-time limit's hard end, or the system's (out of memory): either way it would
        # only end so again.
        raise AnalysisOverLimit("killed (the CPU-time limit of %g s, or the system out of memory)"
                                % limits.cpu_seconds)
    if child.returncode == MEMORY_EXHAUSTED_EXIT_CODE:
        raise AnalysisOverLimit("stopped at the memory limit of %d MiB" % (limits.memory_bytes >> 20))
    if child.returncode < 0:
        raise AnalysisRaised("the analysis ended by signal %d\n%s" % (-child.returncode,
                                                                     child.stderr.decode("utf-8", "replace")))
    if child.returncode != 0:
        raise AnalysisRaised(child.stderr.decode("utf-8", "replace") or "exit code %d" % child.returncode)
    return json.loads(child.stdout)
