#!/usr/bin/python3
"""tools/error-server on its own, as a collector: the listing of the reports as JSON, the
record of requests that did not complete, requests it cannot take, the limits of an
upload, the ways of answering, the summary of a store, the refusal of addresses outside
loopback and the end at the end of standard input. The pages and the analysis are in
error_server_pages_test.py; the Windows side (WinINet against the server, through the test
fixture) is in tests/support/error_server/ErrorServerTest.cpp."""

import hashlib
import http.client
import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import unittest

from error_server_fixture import (BOUNDARY, SERVER, TOOLS, RunningServer, ServerWithReports, fake_dump, frame,
                                  multipart_body, run_tool)


class Listing(ServerWithReports, unittest.TestCase):
    """Two reports as /reports.json lists them, and their dumps."""

    DUMP = bytes(range(256)) * 20
    FIRST = ([("Email", "a&b<c>@example.com"), ("ErrorMessage", "<script>alert(1)</script>\r\nsecond line"),
              ("OS", 'Windows "10" & <more>'), ("Version", "11.0.25.0")],
             "C:\\Users\\Zo\u00eb\\crash.dmp", DUMP)
    SECOND = ([("Email", ""), ("ErrorMessage", "plain failure")], "", b"")
    REPORTS = (FIRST, SECOND)

    def test_json_lists_time_email_first_line_context_and_dump(self):
        status, body = self.server.request("GET", "/reports.json")
        self.assertEqual(200, status)
        first, second = json.loads(body)
        for report in (first, second):
            self.assertRegex(report["time"], r"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d")
        self.assertEqual("a&b<c>@example.com", first["email"])
        self.assertEqual("<script>alert(1)</script>", first["errorMessageFirstLine"])
        self.assertEqual([{"name": "OS", "value": 'Windows "10" & <more>'},
                          {"name": "Version", "value": "11.0.25.0"}], first["context"])
        [dump] = first["dumps"]
        self.assertEqual(("C:\\Users\\Zo\u00eb\\crash.dmp", len(self.DUMP), hashlib.sha256(self.DUMP).hexdigest()),
                         (dump["fileName"], dump["size"], dump["sha256"]))
        self.assertEqual(("", "plain failure", []), (second["email"], second["errorMessageFirstLine"],
                                                     second["context"]))
        self.assertEqual(0, second["dumps"][0]["size"])

    def test_dump_link_serves_the_bytes(self):
        _, body = self.server.request("GET", "/reports.json")
        first, second = json.loads(body)
        self.assertEqual((200, self.DUMP), self.server.request("GET", first["dumps"][0]["url"]))
        self.assertEqual((200, b""), self.server.request("GET", second["dumps"][0]["url"]))
        self.assertEqual(404, self.server.request("GET", "/reports/99/F1")[0])


class RecordedRequests(unittest.TestCase):
    """Requests that did not bring a whole, well-formed body are recorded as such."""

    def test_client_that_goes_away_leaves_an_incomplete_request(self):
        with RunningServer() as server:
            body = multipart_body([("Email", "x")], "C:\\d.dmp", b"\0" * 100000)
            with socket.create_connection((server.host, server.port)) as client:
                client.sendall(("POST /upload HTTP/1.1\r\nHost: x\r\nContent-Length: %d\r\n"
                                "Content-Type: multipart/form-data; boundary=%s\r\n\r\n"
                                % (len(body), BOUNDARY)).encode("ascii") + body[:1000])
                time.sleep(0.2)
            [request] = server.requests(1)
            self.assertEqual(("incomplete", 1000), (request["outcome"], request["bytesRead"]))
            self.assertEqual([], json.loads(server.request("GET", "/reports.json")[1]))

    def test_malformed_bodies_are_refused_and_recorded(self):
        cases = [
            ("no closing boundary", "multipart/form-data; boundary=" + BOUNDARY,
             multipart_body([("Email", "x")], "", b"")[:-10]),
            ("not multipart", "text/plain", b"hello"),
        ]
        for name, content_type, body in cases:
            with self.subTest(name), RunningServer() as server:
                status, _ = server.request("POST", "/upload", body, {"Content-Type": content_type})
                self.assertEqual(400, status)
                [request] = server.requests(1)
                self.assertEqual(("rejected", 400), (request["outcome"], request["status"]))


def raw_request(server, head, body=b""):
    """Sends `head` (the request line and headers, without the blank line) and `body` as
    they are, and returns the answer's status, or None when the connection ends without
    one."""
    with socket.create_connection((server.host, server.port), timeout=10) as client:
        client.sendall(head.encode("latin-1") + b"\r\n\r\n" + body)
        received = b""
        try:
            while b"\r\n" not in received:
                piece = client.recv(4096)
                if not piece:
                    break
                received += piece
        except ConnectionResetError:
            pass
    status_line = received.split(b"\r\n", 1)[0].split()
    return int(status_line[1]) if len(status_line) > 1 else None


def upload_head(length, content_type="multipart/form-data; boundary=" + BOUNDARY):
    return "POST /upload HTTP/1.1\r\nHost: x\r\nContent-Length: %s\r\nContent-Type: %s" % (length, content_type)


class BrokenRequests(unittest.TestCase):
    """Requests that a client should not send are answered, recorded and leave the server
    serving."""

    def test_content_length_that_is_not_a_decimal_number_is_refused(self):
        body = multipart_body([("Email", "x")], "", b"")
        cases = [("superscript two", "\u00b2", 400), ("negative", "-%d" % len(body), 400),
                 ("hexadecimal", "0x%x" % len(body), 400), ("sign", "+%d" % len(body), 400)]
        with RunningServer() as server:
            for number, (name, length, expected) in enumerate(cases, 1):
                with self.subTest(name):
                    self.assertEqual(expected, raw_request(server, upload_head(length), body))
                    request = server.requests(number)[-1]
                    self.assertEqual(("rejected", expected), (request["outcome"], request["status"]))
            self.assertEqual(411, raw_request(server, "POST /upload HTTP/1.1\r\nHost: x"))
            # A chunked body has no length to refuse it by before it is all taken, whatever
            # Content-Length comes beside it.
            chunked = b"%x\r\n%s\r\n0\r\n\r\n" % (len(body), body)
            self.assertEqual(411, raw_request(server, upload_head(len(body)) + "\r\nTransfer-Encoding: chunked", chunked))
            self.assertEqual(("rejected", 411), tuple(server.requests(len(cases) + 2)[-1][key]
                                                      for key in ("outcome", "status")))
            self.assertEqual((200, b"[]"), server.request("GET", "/reports.json"))

    def test_part_without_a_name_is_stored_and_listed(self):
        body = ('--%s\r\nContent-Disposition: form-data\r\n\r\nnameless value\r\n'
                '--%s\r\nContent-Disposition: form-data; filename="C:\\d.dmp"\r\n\r\ndump\r\n--%s--\r\n'
                % (BOUNDARY, BOUNDARY, BOUNDARY)).encode("ascii")
        with tempfile.TemporaryDirectory() as store:
            with RunningServer(store=store) as server:
                self.assertEqual(200, server.request("POST", "/upload", body, {
                    "Content-Type": "multipart/form-data; boundary=" + BOUNDARY})[0])
                self.assertEqual(200, server.request("GET", "/")[0])
                [listed] = json.loads(server.request("GET", "/reports.json")[1])
                self.assertEqual([{"name": "", "value": "nameless value"}], listed["context"])
                self.assertEqual((200, b"dump"), server.request("GET", listed["dumps"][0]["url"]))
            # The same store after a restart, on every page that shows the report.
            with RunningServer(store=store) as server:
                self.assertEqual("dumpUnreadable", server.analysed(1)["analysisState"])
                for page in ("/", "/groups.json", "/groups/dump-unreadable", "/reports/1", "/reports/1.json"):
                    self.assertEqual(200, server.request("GET", page)[0], page)

    def test_reports_an_earlier_run_stored_with_a_null_name_or_broken_are_listed_or_left_out(self):
        with tempfile.TemporaryDirectory() as store:
            # Both kinds of part without a name; the file part is empty, so the report has no dump.
            nameless_file = {"name": None, "isFile": True, "fileName": "", "contentType": "", "storedAs": "part-1.bin",
                             "sha256": hashlib.sha256(b"").hexdigest(), "size": 0}
            stored = {"1": json.dumps({"id": 1, "time": "2024-05-06T07:08:09.000+00:00", "path": "/upload",
                                       "parts": [{"name": None, "isFile": False, "value": "v"}, nameless_file]}),
                      "2": '{"id": 2, "parts": ['}
            for report_id, text in stored.items():
                os.makedirs(os.path.join(store, "reports", report_id))
                with open(os.path.join(store, "reports", report_id, "report.json"), "w", encoding="utf-8") as file:
                    file.write(text)
            open(os.path.join(store, "reports", "1", "part-1.bin"), "wb").close()
            with RunningServer(store=store) as server:
                for page in ("/", "/groups/no-dump", "/groups/no-dump.json", "/reports/1", "/reports/1.json",
                             "/reports.json"):
                    self.assertEqual(200, server.request("GET", page)[0], page)
                [listed] = json.loads(server.request("GET", "/reports.json")[1])
                self.assertEqual([{"name": "", "value": "v"}], listed["context"])
                self.assertEqual((200, b""), server.request("GET", listed["dumps"][0]["url"]))
                # A new report does not take the broken one's number.
                self.assertEqual(200, server.upload([("Email", "x")], "", b"")[0])
                self.assertEqual(3, server.requests(1)[0]["report"])
            with open(os.path.join(store, "server.log"), encoding="utf-8") as log:
                self.assertIn(os.path.join("reports", "2", "report.json") + " left out", log.read())

    def test_folder_left_without_report_by_an_earlier_run_is_passed_over(self):
        with tempfile.TemporaryDirectory() as store:
            # A run killed in the middle of an upload leaves its folder and a partial dump.
            os.makedirs(os.path.join(store, "reports", "1"))
            with open(os.path.join(store, "reports", "1", "part-1.bin"), "wb") as file:
                file.write(b"partial")
            with RunningServer(store=store) as server:
                for expected_id in (2, 3):
                    self.assertEqual(200, server.upload([("Email", "x")], "", b"")[0])
                    self.assertEqual(expected_id, server.requests(expected_id - 1)[-1]["report"])
                self.assertEqual([2, 3], [r["id"] for r in json.loads(server.request("GET", "/reports.json")[1])])


class HostileRequests(unittest.TestCase):
    """Requests made to hurt the server, its log or its clients: each is answered, and the
    server goes on serving."""

    def test_report_number_of_thousands_of_digits_is_not_found(self):
        with RunningServer() as server:
            for path in ("/reports/" + "9" * 5000, "/reports/" + "9" * 5000 + ".json", "/reports/" + "1" * 5000 + "/F1"):
                with self.subTest(digits=len(path)):
                    self.assertEqual(404, server.request("GET", path)[0])
            with open(os.path.join(server.store, "server.log"), encoding="utf-8") as log:
                self.assertNotIn("failed", log.read())

    def test_dump_of_a_long_file_name_is_served_under_a_short_one_with_its_extension(self):
        with RunningServer() as server:
            self.assertEqual(200, server.upload([("Email", "")], "C:\\" + "n" * 100000 + ".dmp", b"MDMP")[0])
            connection = http.client.HTTPConnection(server.host, server.port, timeout=10)
            connection.request("GET", "/reports/1/F1")
            response = connection.getresponse()
            self.assertEqual((200, b"MDMP"), (response.status, response.read()))
            disposition = response.getheader("Content-Disposition")
            connection.close()
        self.assertEqual("attachment; filename*=UTF-8''" + "n" * 196 + ".dmp", disposition)

    def test_control_characters_in_a_request_are_escaped_in_the_log(self):
        with RunningServer() as server:
            self.assertEqual(404, raw_request(server, "GET /\x1b]52;c;eA==\x07\x1b[2J HTTP/1.1\r\nHost: x"))
            self.assertEqual(200, server.request("GET", "/")[0])
            with open(os.path.join(server.store, "server.log"), encoding="utf-8") as log:
                text = log.read()
        self.assertIn("GET /\\x1b]52;c;eA==\\x07\\x1b[2J HTTP/1.1", text)
        self.assertNotRegex(text.replace("\n", ""), "[\x00-\x1f\x7f-\x9f]")


class RequestLog(unittest.TestCase):
    """requests.jsonl: one line appended per upload, rotated at its size, and a report
    still analysed when its line cannot be written."""

    def test_log_is_rotated_at_its_size_and_keeps_the_latest_requests(self):
        with RunningServer("--requests-log-bytes", "2000") as server:
            for number in range(1, 31):
                self.assertEqual(400, server.request("POST", "/upload/%d/%s" % (number, "p" * 200), b"x",
                                                     {"Content-Type": "text/plain"})[0])
                # Each line is written once its request is answered: wait for it.
                deadline = time.monotonic() + 10
                while server.requests(1)[-1]["path"].split("/")[2] != str(number):
                    self.assertLess(time.monotonic(), deadline, "request %d not recorded" % number)
                    time.sleep(0.01)
            sizes = [os.path.getsize(os.path.join(server.store, name)) for name in ("requests.jsonl", "requests.jsonl.1")]
            paths = [request["path"] for request in server.requests(2)]
        self.assertTrue(all(0 < size <= 2000 for size in sizes), sizes)
        self.assertEqual("/upload/30/" + "p" * 200, paths[-1])
        numbers = [int(path.split("/")[2]) for path in paths]
        self.assertEqual(list(range(numbers[0], 31)), numbers)

    def test_report_whose_request_cannot_be_recorded_is_still_analysed(self):
        with tempfile.TemporaryDirectory() as store:
            # The log cannot be written, as on a disk that filled up after the report.
            os.makedirs(os.path.join(store, "reports"))
            os.makedirs(os.path.join(store, "requests.jsonl"))
            with RunningServer(store=store) as server:
                self.assertEqual(200, server.upload([("Email", "")], "C:\\d.dmp", fake_dump("a!b()"))[0])
                self.assertEqual("analysed", server.analysed(1)["analysisState"])
                self.assertEqual(200, server.upload([("Email", "")], "C:\\d.dmp", fake_dump("a!c()"))[0])
                self.assertEqual("analysed", server.analysed(2)["analysisState"])
            with open(os.path.join(store, "server.log"), encoding="utf-8") as log:
                self.assertIn("request not recorded", log.read())

    def test_json_written_on_a_full_disk_leaves_no_temporary_file(self):
        # A file size limit stands in for the full disk: the last buffered bytes fail at the close.
        script = (
            "import os, resource, signal, sys\n"
            "sys.path.insert(0, %r)\n"
            "from collector.store import write_json_atomically\n"
            "signal.signal(signal.SIGXFSZ, signal.SIG_IGN)\n"
            "resource.setrlimit(resource.RLIMIT_FSIZE, (1000, 1000))\n"
            "try:\n"
            "    write_json_atomically(os.path.join(sys.argv[1], 'report.json'), {'x': 'y' * 5000})\n"
            "except OSError as error:\n"
            "    print('refused', error.errno)\n" % TOOLS)
        with tempfile.TemporaryDirectory() as folder:
            result = subprocess.run([sys.executable, "-c", script, folder], capture_output=True, text=True,
                                    timeout=30, check=False)
            self.assertEqual("refused 27\n", result.stdout, result.stderr)
            self.assertEqual([], os.listdir(folder))


class UploadLimits(unittest.TestCase):
    """The body's length and the text kept in memory are limited; the dump is not held
    in memory and is limited only by the body's length."""

    def test_content_length_over_the_limit_is_refused_before_the_body(self):
        with RunningServer() as server:
            # Nothing of the body is sent: the answer comes from the head alone.
            self.assertEqual(413, raw_request(server, upload_head(600 * 1024 * 1024)))
            request = server.requests(1)[0]
            self.assertEqual(("rejected", 413, 0), (request["outcome"], request["status"], request["bytesRead"]))
        with RunningServer("--max-body-bytes", "5000") as server:
            self.assertEqual(413, server.upload([("Email", "x")], "C:\\d.dmp", b"\0" * 5000)[0])
            self.assertEqual(200, server.upload([("Email", "x")], "C:\\d.dmp", b"\0" * 4000)[0])

    def test_text_over_the_limit_is_refused_while_a_larger_dump_is_taken(self):
        big_dump = bytes(range(256)) * 12000
        cases = [
            ("one huge field", (), [("Email", "e" * (2 * 1024 * 1024))], b"", 413),
            ("fields together over the limit", ("--max-text-bytes", "1000"),
             [("Email", "e" * 600), ("ErrorMessage", "m" * 600)], b"", 413),
            ("a dump larger than the text limit", ("--max-text-bytes", "1000"),
             [("Email", "e" * 600)], big_dump, 200),
            ("too many parts", ("--max-parts", "5"), [("F%d" % n, "x") for n in range(5)], b"", 413),
            ("as many parts as allowed", ("--max-parts", "5"), [("F%d" % n, "x") for n in range(4)], b"", 200),
        ]
        for name, options, fields, dump, expected in cases:
            with self.subTest(name), RunningServer(*options) as server:
                body = multipart_body(fields, "C:\\d.dmp", dump)
                self.assertEqual(expected, raw_request(server, upload_head(len(body)), body))
                request = server.requests(1)[0]
                self.assertEqual(expected, request["status"])
                stored = json.loads(server.request("GET", "/reports.json")[1])
                self.assertEqual(1 if expected == 200 else 0, len(stored))
                # A refused upload leaves no folder behind.
                self.assertEqual(["1"] if expected == 200 else [], os.listdir(os.path.join(server.store, "reports")))

    def test_body_without_boundary_is_refused_once_its_head_passes_the_text_limit(self):
        with RunningServer("--max-text-bytes", "100000") as server:
            body = b"x" * 3000000
            self.assertEqual(413, raw_request(server, upload_head(len(body)), body))


class RefusedWhileSending(unittest.TestCase):
    """A client that is still sending its dump when the server refuses the upload reads the
    refusal instead of meeting a reset."""

    # More than the socket buffers of both sides hold: the client is still sending when the
    # server answers.
    DUMP = b"\0" * (32 * 1024 * 1024)

    def test_refusal_reaches_a_client_still_sending(self):
        multipart = "multipart/form-data; boundary=" + BOUNDARY
        nameless_head = ("--%s\r\nContent-Type: text/plain\r\n\r\nx\r\n" % BOUNDARY).encode("ascii")
        # (name, server options, bytes before the fields, fields, content type, status)
        cases = [
            ("body over the limit", ("--max-body-bytes", "1000000"), b"", [("Email", "x")], multipart, 413),
            ("text over the limit", ("--max-text-bytes", "1000"), b"", [("Email", "e" * 2000)], multipart, 413),
            ("too many parts", ("--max-parts", "2"), b"", [("Email", "x"), ("OS", "x")], multipart, 413),
            ("a part without Content-Disposition", (), nameless_head, [], multipart, 400),
            ("not multipart", (), b"", [("Email", "x")], "text/plain", 400),
        ]
        for name, options, prefix, fields, content_type, expected in cases:
            with self.subTest(name), RunningServer(*options) as server:
                body = prefix + multipart_body(fields, "C:\\d.dmp", self.DUMP)
                self.assertEqual(expected, raw_request(server, upload_head(len(body), content_type), body))
                [request] = server.requests(1)
                self.assertEqual(("rejected", expected), (request["outcome"], request["status"]))
                self.assertEqual([], os.listdir(os.path.join(server.store, "reports")))


class FailingAnswers(unittest.TestCase):
    """The ways of answering that stand for a failing server."""

    def test_slow_headers_come_a_byte_at_a_time_over_the_time_given(self):
        with RunningServer("--slow-headers", "0.5", "--prompt", "ok") as server:
            started = time.monotonic()
            self.assertEqual((200, b"VT_ERROR_PROMPT:ok"), server.upload([("Email", "")], "", b""))
            self.assertGreaterEqual(time.monotonic() - started, 0.45)

    def test_reply_delay_sends_the_head_at_once_and_the_body_that_much_later(self):
        with RunningServer("--reply-delay", "0.5", "--prompt", "ok") as server:
            body = multipart_body([("Email", "")], "", b"")
            with socket.create_connection((server.host, server.port), timeout=10) as client:
                client.sendall(("POST /upload HTTP/1.1\r\nHost: x\r\nContent-Length: %d\r\n"
                                "Content-Type: multipart/form-data; boundary=%s\r\n\r\n"
                                % (len(body), BOUNDARY)).encode("ascii") + body)
                received = b""
                while b"\r\n\r\n" not in received:
                    received += client.recv(4096)
                head_arrived = time.monotonic()
                head, reply = received.split(b"\r\n\r\n", 1)
                while len(reply) < len(b"VT_ERROR_PROMPT:ok"):
                    reply += client.recv(4096)
                self.assertGreaterEqual(time.monotonic() - head_arrived, 0.45)
            self.assertTrue(head.startswith(b"HTTP/1.0 200 ") or head.startswith(b"HTTP/1.1 200 "), head)
            self.assertEqual(b"VT_ERROR_PROMPT:ok", reply)

    def test_a_redirect_names_the_location_given_and_none_without_one(self):
        for options, location in ((("--status", "307", "--location", "http://127.0.0.1/login"),
                                   "http://127.0.0.1/login"), (("--status", "302"), None)):
            with self.subTest(options=options), RunningServer(*options) as server:
                connection = http.client.HTTPConnection(server.host, server.port, timeout=10)
                connection.request("POST", "/upload", multipart_body([("Email", "")], "", b""),
                                   {"Content-Type": "multipart/form-data; boundary=" + BOUNDARY})
                response = connection.getresponse()
                self.assertEqual((int(options[1]), location), (response.status, response.getheader("Location")))
                connection.close()

    def test_reply_bytes_gives_a_reply_of_that_length_after_the_marker(self):
        with RunningServer("--reply-bytes", "300000") as server:
            status, body = server.upload([("Email", "")], "", b"")
            self.assertEqual((200, 300000), (status, len(body)))
            self.assertEqual(b"VT_ERROR_PROMPT:xxx", body[:19])

    def test_endless_reply_runs_until_the_client_goes_and_the_server_goes_on(self):
        with RunningServer("--endless-reply") as server:
            connection = http.client.HTTPConnection(server.host, server.port, timeout=10)
            body = multipart_body([("Email", "")], "", b"")
            connection.request("POST", "/upload", body,
                               {"Content-Type": "multipart/form-data; boundary=" + BOUNDARY})
            response = connection.getresponse()
            self.assertIsNone(response.getheader("Content-Length"))
            received = 0
            while received < 5000000:
                received += len(response.read(65536))
            connection.close()
            self.assertEqual(200, server.request("GET", "/reports.json")[0])

    def test_close_after_ends_the_connection_in_order_after_that_many_body_bytes(self):
        with RunningServer("--close-after", "700") as server:
            body = multipart_body([("Email", "x")], "C:\\d.dmp", b"\0" * 100000)
            with socket.create_connection((server.host, server.port), timeout=10) as client:
                client.sendall(("POST /upload HTTP/1.1\r\nHost: x\r\nContent-Length: %d\r\n"
                                "Content-Type: multipart/form-data; boundary=%s\r\n\r\n"
                                % (len(body), BOUNDARY)).encode("ascii"))
                client.sendall(body)
                # An orderly end: no answer, and no reset although the body went on.
                self.assertEqual(b"", client.recv(4096))
            [request] = server.requests(1)
            self.assertEqual(("incomplete", 700), (request["outcome"], request["bytesRead"]))


def keyed_upload(server, key, message="sent again"):
    body = multipart_body([("Email", ""), ("ErrorMessage", message)], "C:\\d.dmp", b"dump bytes")
    return server.request("POST", "/upload", body, {"Content-Type": "multipart/form-data; boundary=" + BOUNDARY,
                                                    "Idempotency-Key": key})


class SentAgain(unittest.TestCase):
    """An upload whose Idempotency-Key a stored report has is that report sent again: one
    report, answered as the first was, also after a restart on the same store."""

    KEY = "{0F8E4B1A-2C3D-4E5F-8A9B-0C1D2E3F4A5B}"

    def test_the_same_key_gives_one_report_and_other_keys_or_none_give_new_ones(self):
        with RunningServer("--prompt", "thanks") as server:
            answers = [keyed_upload(server, self.KEY), keyed_upload(server, self.KEY),
                       keyed_upload(server, "{another}"), server.upload([("Email", "")], "", b""),
                       server.upload([("Email", "")], "", b"")]
            self.assertEqual([(200, b"VT_ERROR_PROMPT:thanks")] * 5, answers)
            requests = server.requests(5)
            # The copy sent again took a number while its body came: numbers may have gaps.
            self.assertEqual([1, 1, 3, 4, 5], [r["report"] for r in requests])
            self.assertEqual([None, 1, None, None, None], [r.get("duplicateOf") for r in requests])
            listed = server.get_json("/reports.json")
            self.assertEqual([(1, self.KEY), (3, "{another}"), (4, None), (5, None)],
                             [(r["id"], r["idempotencyKey"]) for r in listed])
            self.assertEqual(["1", "3", "4", "5"], sorted(os.listdir(os.path.join(server.store, "reports"))))
            with open(os.path.join(server.store, "reports", "1", "report.json"), encoding="utf-8") as file:
                self.assertEqual(self.KEY, json.load(file)["idempotencyKey"])
            self.assertIn(self.KEY, server.request("GET", "/reports/1")[1].decode("utf-8"))

    def test_a_report_stored_without_an_answer_is_not_stored_again_by_the_next_run(self):
        with tempfile.TemporaryDirectory() as folder:
            store = os.path.join(folder, "store")
            with RunningServer("--no-answer", store=store) as server:
                with self.assertRaises((ConnectionError, http.client.HTTPException)):
                    keyed_upload(server, self.KEY)
                self.assertEqual("stored", server.requests(1)[0]["outcome"])
            # The request log goes on across runs: without the first run's, the next run's own is waited for.
            os.remove(os.path.join(store, "requests.jsonl"))
            with RunningServer(store=store) as server:
                self.assertEqual(200, keyed_upload(server, self.KEY)[0])
                self.assertEqual(1, server.requests(1)[0]["duplicateOf"])
                self.assertEqual([1], [r["id"] for r in server.get_json("/reports.json")])
            summary = run_tool("--summary", store)
            self.assertIn("e-mail (none), id %s\n" % self.KEY, summary.stdout)

    def test_a_key_that_is_empty_too_long_or_not_printable_is_refused(self):
        with RunningServer() as server:
            for key in ("", "x" * 201, "a b"):
                with self.subTest(key=key):
                    self.assertEqual(400, keyed_upload(server, key)[0])
            self.assertEqual([], server.get_json("/reports.json"))


class Summary(ServerWithReports, unittest.TestCase):
    """--summary STORE: the stored reports as text, with their groups and top frames, and
    with --expect-programs whether they came one from each program named."""

    SIGNATURE = "crash_demo.exe!Fault() | crash_demo.exe!main()"
    DUMP = fake_dump(SIGNATURE, [
        frame(0, "crash_demo.exe", "Fault()", "demo/CrashDemo.cpp", 42, "context"),
        frame(1, "crash_demo.exe", "main()", "demo/CrashDemo.cpp", 60),
        frame(2, "crash_demo.exe", None, offset="0x2000", found_by="scan"),
        frame(3, None, None, offset=None, found_by="scan"),
        frame(4, "kernel32.dll", "BaseThreadInitThunk", found_by="unwind"),
        frame(5, "ntdll.dll", "RtlUserThreadStart", found_by="unwind"),
    ])
    FROM_CRASH_DEMO = ([("Email", "user@example.com"), ("ErrorMessage", "Access violation\r\n\r\nat 0x1234\r\nmore"),
                        ("ExeLeafName", "crash_demo.exe"), ("OS", "Windows 10")], "C:\\crash.dmp", DUMP)
    FROM_ENROLIX = ([("Email", ""), ("ErrorMessage", "plain failure"), ("ExeLeafName", "enrolix.exe")], "", b"")
    REPORTS = (FROM_CRASH_DEMO, FROM_ENROLIX)

    def summary(self, *options, store=None):
        return subprocess.run([sys.executable, SERVER, "--summary", store or self.server.store, *options],
                              capture_output=True, text=True, timeout=10, check=False)

    def expected_text(self, crash_demo_analysis):
        first, second = json.loads(self.server.request("GET", "/reports.json")[1])
        return ("report 1, %s, POST /upload, e-mail user@example.com\n"
                "  error:   Access violation | at 0x1234\n"
                "  context: ExeLeafName = crash_demo.exe\n"
                "  context: OS = Windows 10\n"
                "  dump:    C:\\crash.dmp, %d bytes\n"
                "%s"
                "report 2, %s, POST /upload, e-mail (none)\n"
                "  error:   plain failure | \n"
                "  context: ExeLeafName = enrolix.exe\n"
                "  dump:    (no file), 0 bytes\n"
                "  group:   (no dump)\n"
                "-> 2 report(s) stored, from crash_demo.exe, enrolix.exe\n"
                % (first["time"], len(self.DUMP), crash_demo_analysis, second["time"]))

    def test_prints_each_report_with_group_and_top_frames_then_the_count_and_the_programs(self):
        result = self.summary()
        self.assertEqual(0, result.returncode, result.stderr)
        self.assertEqual(self.expected_text(
            "  group:   %s\n"
            "  frame 0: crash_demo.exe!Fault() demo/CrashDemo.cpp:42 (context)\n"
            "  frame 1: crash_demo.exe!main() demo/CrashDemo.cpp:60 (cfi)\n"
            "  frame 2: crash_demo.exe+0x2000 (scan)\n"
            "  frame 3: 0x401003 (scan)\n"
            "  frame 4: kernel32.dll!BaseThreadInitThunk (unwind)\n" % self.SIGNATURE), result.stdout)

    def test_store_without_analyses(self):
        with tempfile.TemporaryDirectory() as folder:
            store = os.path.join(folder, "store")
            shutil.copytree(self.server.store, store)
            os.remove(os.path.join(store, "reports", "1", "analysis.json"))
            result = self.summary(store=store)
            self.assertEqual(0, result.returncode, result.stderr)
            self.assertEqual(self.expected_text("  group:   (not analysed yet)\n"), result.stdout)

    def test_unreadable_dump_prints_what_the_analysis_said(self):
        with RunningServer() as server:
            server.upload([("Email", "")], "C:\\d.dmp", b"MDMP" + bytes(100))
            server.analysed(1)
            result = self.summary(store=server.store)
            self.assertIn("  dump:    C:\\d.dmp, 104 bytes\n"
                          "  group:   (dump not readable)\n"
                          "  analysis: dump not readable: not a test dump\n", result.stdout)

    def test_expected_programs_decide_the_exit_code(self):
        cases = [
            ("one from each", ["crash_demo.exe", "enrolix.exe"], 0),
            ("one from each, named in another order", ["enrolix.exe", "crash_demo.exe"], 0),
            ("a program without a report", ["browser_host.exe", "crash_demo.exe", "enrolix.exe"], 1),
            ("a report from a program not named", ["crash_demo.exe"], 1),
            ("two reports expected from one program", ["enrolix.exe", "enrolix.exe"], 1),
        ]
        for name, expected, exit_code in cases:
            with self.subTest(name):
                result = self.summary("--expect-programs", *expected)
                self.assertEqual(exit_code, result.returncode, result.stdout + result.stderr)
                self.assertTrue(result.stdout.endswith(
                    "-> 2 report(s) stored, from crash_demo.exe, enrolix.exe (expected one from each of %s)\n"
                    % ", ".join(expected)), result.stdout)

    def test_a_report_without_a_program_name_fails_the_expectation(self):
        with RunningServer() as server:
            server.upload(*self.FROM_CRASH_DEMO)
            server.upload([("Email", ""), ("ErrorMessage", "no program named")], "", b"")
            result = self.summary("--expect-programs", "crash_demo.exe", store=server.store)
            self.assertEqual(1, result.returncode)
            self.assertIn("-> 2 report(s) stored, from crash_demo.exe (expected", result.stdout)

    def test_control_characters_a_client_sent_are_printed_escaped(self):
        clipboard_write = "\x1b]52;c;Y3VybCBldmlsCg==\x07"
        screen_clear = "\x1b[2J\x1b[H"
        with RunningServer() as server:
            server.upload([("Email", "a\x9bb@example.com"), ("ErrorMessage", clipboard_write + "failed\r\n" + screen_clear),
                           ("ExeLeafName", "bell\x07.exe")], "C:\\d\x1b.dmp", b"")
            result = self.summary(store=server.store)
        self.assertEqual(0, result.returncode, result.stderr)
        self.assertNotRegex(result.stdout.replace("\n", ""), "[\x00-\x1f\x7f-\x9f]")
        for escaped in ("e-mail a\\x9bb@example.com", "error:   \\x1b]52;c;Y3VybCBldmlsCg==\\x07failed | \\x1b[2J\\x1b[H",
                        "ExeLeafName = bell\\x07.exe", "dump:    C:\\d\\x1b.dmp"):
            self.assertIn(escaped, result.stdout)

    def test_refuses_a_folder_without_reports_and_expectations_without_summary(self):
        with tempfile.TemporaryDirectory() as empty:
            result = self.summary(store=empty)
            self.assertEqual((2, ""), (result.returncode, result.stdout))
            self.assertIn(empty, result.stderr)
        result = subprocess.run([sys.executable, SERVER, "--store", self.server.store, "--expect-programs", "x.exe"],
                                capture_output=True, text=True, timeout=10, check=False)
        self.assertEqual(2, result.returncode)
        self.assertIn("--expect-programs", result.stderr)


class CommandLine(unittest.TestCase):

    def test_refuses_addresses_outside_loopback(self):
        for address in ("0.0.0.0", "10.0.0.1", "192.168.1.20", "128.0.0.1", "localhost", "::1"):
            with self.subTest(address), tempfile.TemporaryDirectory() as store:
                result = subprocess.run([sys.executable, SERVER, "--store", store, "--address", address],
                                        capture_output=True, timeout=10, check=False)
                self.assertEqual(2, result.returncode)
                self.assertIn(b"--address", result.stderr)

    def test_ends_when_its_input_ends(self):
        server = RunningServer()
        server.process.stdin.close()
        self.assertEqual(0, server.process.wait(timeout=5))
        server.close()

    def test_prompt_option_answers_with_the_marker(self):
        with RunningServer("--prompt", "Danke sch\u00f6n") as server:
            self.assertEqual((200, "VT_ERROR_PROMPT:Danke sch\u00f6n".encode("utf-8")),
                             server.upload([("Email", "")], "", b""))


if __name__ == "__main__":
    unittest.main(verbosity=2)
