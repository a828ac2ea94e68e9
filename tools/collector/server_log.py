"""server.log in the store, and the time and memory figures the server's records carry."""

import datetime
import threading

from collector.terminal_text import escape_controls


def now_text():
    return datetime.datetime.now().astimezone().isoformat(timespec="milliseconds")


def peak_rss_kib():
    """The process's peak resident set size (VmHWM), or None where /proc does not tell."""
    try:
        with open("/proc/self/status", encoding="ascii") as status:
            for line in status:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return None


class ServerLog:
    """server.log in the store: access lines, analyses that failed, faults of ours. A line
    keeps its line breaks (a traceback's) but no other control character: request lines
    and paths are the clients'."""

    def __init__(self, file):
        self._file = file
        self._lock = threading.Lock()

    def write(self, line):
        with self._lock:
            if self._file.closed:
                return  # the server has stopped; an analysis still running is cut off
            self._file.write("%s %s\n" % (now_text(), escape_controls(line, keep="\n")))
            self._file.flush()
