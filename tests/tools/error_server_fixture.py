"""What the tests of tools/error-server share: the server on a loopback address of its own,
with a temporary store and the stand-in analyser (fake_analyser.py), the bodies they send,
and the analyses they wait for."""

import http.client
import json
import os
import resource
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
TOOLS = os.path.join(HERE, "..", "..", "tools")
SERVER = os.path.join(TOOLS, "error-server")
sys.path.insert(0, TOOLS)
from collector.store import read_requests  # noqa: E402
BOUNDARY = "---------------------------17410635927624"
# The server imports the stand-in analyser from this folder.
ENVIRONMENT = dict(os.environ, PYTHONPATH=os.pathsep.join(filter(None, [HERE, os.environ.get("PYTHONPATH")])))
FAKE_ANALYSER = ("--analyser", "fake_analyser:analyse")


def run_tool(*arguments):
    """tools/error-server run to its end, with the stand-in analyser importable."""
    return subprocess.run([sys.executable, SERVER, *arguments], capture_output=True, text=True, timeout=30,
                          check=False, env=ENVIRONMENT)


def multipart_body(fields, file_name, dump):
    body = b""
    for name, value in fields:
        body += ('--%s\r\nContent-Disposition: form-data; name="%s"\r\n\r\n%s\r\n'
                 % (BOUNDARY, name, value)).encode("utf-8")
    body += ('--%s\r\nContent-Disposition: form-data; name="F1"; filename="%s"\r\n'
             "Content-Type: application/octet-stream\r\n\r\n" % (BOUNDARY, file_name)).encode("utf-8")
    return body + dump + ("\r\n--%s--\r\n" % BOUNDARY).encode("ascii")


def frame(index, module, function, file=None, line=None, found_by="cfi", offset="0x10"):
    return {"index": index, "address": "0x%x" % (0x401000 + index), "module": module, "offset": offset,
            "function": function, "file": file, "line": line, "foundBy": found_by}


def fake_dump(signature, frames=(), **extra):
    """A dump that the stand-in analyser reads as a readable analysis with this signature
    and these frames; `extra` adds to it or replaces its keys (sleep, raise, withSymbols)."""
    analysis = {"readable": True, "error": None, "architecture": "amd64",
                "exception": {"code": "0xC0000005", "address": "0x401557", "threadId": 548,
                              "module": "crash_demo.exe", "offset": "0x1557"},
                "frames": list(frames), "signature": signature, "symbolsMissing": ["ntdll.dll"]}
    analysis.update(extra)
    return json.dumps(analysis).encode("utf-8")


def limit_open_files(count):
    resource.setrlimit(resource.RLIMIT_NOFILE, (count, count))


class RunningServer:
    """The server on a free loopback address with a temporary store (or the one given, which
    is kept), analysing with the stand-in analyser (analyser=() for the server's own), with
    at most `open_files` open files if given; ended on exit."""

    def __init__(self, *options, store=None, symbols=None, analyser=FAKE_ANALYSER, open_files=None):
        self._folder = tempfile.TemporaryDirectory(prefix="error-server-test-")
        self.store = store or os.path.join(self._folder.name, "store")
        self.symbols = symbols or os.path.join(self._folder.name, "symbols")
        os.makedirs(self.symbols, exist_ok=True)
        self.process = subprocess.Popen(
            [sys.executable, SERVER, "--store", self.store, "--symbols", self.symbols, "--stop-on-stdin-eof",
             *analyser, *options], stdin=subprocess.PIPE, stdout=subprocess.PIPE, env=ENVIRONMENT,
            preexec_fn=None if open_files is None else lambda: limit_open_files(open_files))
        line = self.process.stdout.readline().decode("ascii")
        if not line.startswith("listening on "):
            self.close()
            raise RuntimeError("the server did not start: %r" % line)
        self.host, port = line.split()[-1].split(":")
        self.port = int(port)

    def request(self, method, path, body=None, headers=None):
        connection = http.client.HTTPConnection(self.host, self.port, timeout=10)
        try:
            connection.request(method, path, body=body, headers=headers or {})
            response = connection.getresponse()
            return response.status, response.read()
        finally:
            connection.close()

    def get_json(self, path):
        status, body = self.request("GET", path)
        assert status == 200, (path, status, body)
        return json.loads(body)

    def upload(self, fields, file_name, dump):
        return self.request("POST", "/upload", multipart_body(fields, file_name, dump),
                            {"Content-Type": "multipart/form-data; boundary=" + BOUNDARY})

    def requests(self, count):
        """The recorded requests, once there are `count` of them."""
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            requests = read_requests(self.store)
            if len(requests) >= count:
                return requests
            time.sleep(0.02)
        raise AssertionError("fewer than %d requests recorded" % count)

    def analysed(self, report_id, seconds=10):
        """The report as /reports/<id>.json gives it, once it is no longer waiting for its
        analysis."""
        deadline = time.monotonic() + seconds
        while True:
            report = self.get_json("/reports/%d.json" % report_id)
            if report["analysisState"] != "notAnalysed" or time.monotonic() > deadline:
                return report
            time.sleep(0.02)

    def close(self):
        self.process.stdin.close()
        self.process.wait(timeout=10)
        self.process.stdout.close()
        self._folder.cleanup()

    def __enter__(self):
        return self

    def __exit__(self, *exception):
        self.close()


class ServerWithReports:
    """A test class's fixture: one server for all its tests, holding the class's REPORTS
    (upload arguments), uploaded in order, and analysed."""

    REPORTS = ()

    @classmethod
    def setUpClass(cls):
        cls.server = RunningServer()
        for report_id, report in enumerate(cls.REPORTS, 1):
            status, _ = cls.server.upload(*report)
            assert status == 200, status
            cls.server.analysed(report_id)

    @classmethod
    def tearDownClass(cls):
        cls.server.close()
