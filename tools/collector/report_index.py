"""index.sqlite3 in the store: per analysed report, what the groups pages show of its
analysis (group id, signature, error, exception), with the stamp of the analysis.json it
was taken from. A row whose stamp is not the file's is stale: the file was rewritten (by
--resymbolise in another process, say) and is read again. The index is a cache: when it is
missing or cannot be read it is made anew, and the rows come back from the analyses."""

import collections
import contextlib
import json
import os
import sqlite3
import threading

INDEX_FILE = "index.sqlite3"
# Raised whenever the rows' meaning changes: an index of another layout is made anew.
SCHEMA_VERSION = 1
# How long a writer waits for another one (another thread, or --resymbolise) to finish.
BUSY_SECONDS = 5


# What the pages of groups need of one analysis.
IndexedAnalysis = collections.namedtuple("IndexedAnalysis", "group_id signature error exception")


def file_stamp(status):
    """The stamp of a file's os.stat(): rewritten through a rename, a file has a new one."""
    return "%d:%d:%d" % (status.st_mtime_ns, status.st_size, status.st_ino)


class ReportIndex:
    """One sqlite3 connection per thread (the server's threads read and write at once); no
    transaction stays open between calls, and a write is one short transaction."""

    def __init__(self, folder):
        self.path = os.path.join(folder, INDEX_FILE)
        self._local = threading.local()
        try:
            self._open_checked()
        except sqlite3.DatabaseError:
            self._remove()
            try:
                self._open_checked()
            except sqlite3.Error:
                # A store that cannot take the file (read-only, say): every analysis is then
                # read from its file, as for a stale row.
                self._remove()
                self.path = None

    def _remove(self):
        connection = getattr(self._local, "connection", None)
        if connection is not None:
            connection.close()
            self._local.connection = None
        for suffix in ("", "-wal", "-shm", "-journal"):
            with contextlib.suppress(FileNotFoundError):
                os.remove(self.path + suffix)

    def _open_checked(self):
        """Opens the index, or makes it; raises sqlite3.DatabaseError for a damaged file."""
        connection = self._connection()
        if connection.execute("PRAGMA quick_check").fetchone()[0] != "ok":
            raise sqlite3.DatabaseError("the index is damaged")
        if connection.execute("PRAGMA user_version").fetchone()[0] != SCHEMA_VERSION:
            connection.execute("DROP TABLE IF EXISTS analyses")
            connection.execute("CREATE TABLE IF NOT EXISTS analyses (report_id INTEGER PRIMARY KEY, stamp TEXT NOT NULL, "
                               "group_id TEXT NOT NULL, signature TEXT, error TEXT, exception TEXT)")
            connection.execute("PRAGMA user_version = %d" % SCHEMA_VERSION)

    def _connection(self):
        if self.path is None:
            raise sqlite3.OperationalError("no index")
        connection = getattr(self._local, "connection", None)
        if connection is None:
            connection = sqlite3.connect(self.path, timeout=BUSY_SECONDS, isolation_level=None)
            connection.execute("PRAGMA journal_mode = WAL")
            # A cache: a row lost with the machine's power is read from its file again.
            connection.execute("PRAGMA synchronous = NORMAL")
            self._local.connection = connection
        return connection

    def analyses(self):
        """Every row, by report id: (stamp, IndexedAnalysis); empty when the index cannot be
        read now, so that the analyses are read from their files instead."""
        try:
            rows = self._connection().execute(
                "SELECT report_id, stamp, group_id, signature, error, exception FROM analyses").fetchall()
        except sqlite3.Error:
            return {}
        return {row[0]: (row[1], IndexedAnalysis(row[2], row[3], row[4], json.loads(row[5]))) for row in rows}

    def put(self, rows):
        """Records the rows, (report id, stamp, IndexedAnalysis) each, in one transaction; an
        index that cannot be written now only costs a later reading of the analysis.json."""
        values = [(report_id, stamp, indexed.group_id, indexed.signature, indexed.error,
                   json.dumps(indexed.exception, ensure_ascii=False)) for report_id, stamp, indexed in rows]
        with contextlib.suppress(sqlite3.Error):
            connection = self._connection()
            with connection:
                connection.execute("BEGIN")
                connection.executemany("INSERT OR REPLACE INTO analyses VALUES (?, ?, ?, ?, ?, ?)", values)
