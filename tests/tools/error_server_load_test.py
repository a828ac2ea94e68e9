#!/usr/bin/python3
"""tools/error-server under load: many uploads at once, a crowd of slow clients at a low
open-file limit, and a request that trickles past its deadline. Each is a fault the
server must not lose a report or its other clients to."""

import json
import resource
import socket
import threading
import time
import unittest

from error_server_fixture import BOUNDARY, RunningServer, multipart_body

# How long a client here waits for an answer: the server is to answer within seconds.
ANSWER_SECONDS = 10
# A server with a short backlog lets a crowd connect only slowly.
CROWD_CONNECT_SECONDS = 60


def upload_bytes(fields, dump):
    body = multipart_body(fields, "C:\\d.dmp", dump)
    head = ("POST /upload HTTP/1.1\r\nHost: x\r\nConnection: close\r\nContent-Length: %d\r\n"
            "Content-Type: multipart/form-data; boundary=%s\r\n\r\n" % (len(body), BOUNDARY))
    return head.encode("ascii") + body


def read_answer(client):
    """The status of the answer on `client`, read to its end; None when the connection
    ends without one."""
    received = b""
    try:
        while piece := client.recv(65536):
            received += piece
    except ConnectionResetError:
        pass
    status_line = received.split(b"\r\n", 1)[0].split()
    return int(status_line[1]) if len(status_line) > 1 else None


def slow_head(length):
    return ("POST /upload HTTP/1.1\r\nHost: x\r\nContent-Length: %d\r\n"
            "Content-Type: multipart/form-data; boundary=%s\r\n\r\n" % (length, BOUNDARY)).encode("ascii")


def ended_by_server(client):
    try:
        return client.recv(1, socket.MSG_PEEK) == b""
    except BlockingIOError:
        return False
    except ConnectionResetError:
        return True


class SlowCrowd:
    """`count` clients that connect one after another, as fast as the server lets them,
    each then sending an upload's head and a byte of its body every second for as long as
    the server keeps it; closed on exit."""

    def __init__(self, count, address):
        self._count = count
        self._address = address
        self._clients = []
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._trickle)

    def _trickle(self):
        heads_sent = 0
        while True:
            clients = list(self._clients)
            for index, client in enumerate(clients):
                try:
                    client.send(slow_head(1000) if index >= heads_sent else b"-")
                except OSError:
                    pass  # closed by the server
            heads_sent = len(clients)
            if self._stop.wait(1):
                return

    def __enter__(self):
        self._thread.start()
        try:
            for _ in range(self._count):
                self._clients.append(socket.create_connection(self._address, timeout=CROWD_CONNECT_SECONDS))
        except BaseException:
            self.__exit__()
            raise
        return self

    def __exit__(self, *exception):
        self._stop.set()
        self._thread.join()
        for client in self._clients:
            client.close()


class ManyAtOnce(unittest.TestCase):
    """Uploads whose connections all arrive before the server accepts any."""

    def test_a_hundred_uploads_at_once_are_all_stored_under_ids_of_their_own(self):
        count = 100
        with RunningServer() as server:
            # All start at once: the connections crowd in before the server takes the first.
            connected = threading.Barrier(count)
            statuses = [None] * count

            def upload(index):
                data = upload_bytes([("Email", "u%d@example.com" % index)], b"dump %d" % index + bytes(200000))
                connected.wait()
                with socket.create_connection((server.host, server.port), timeout=ANSWER_SECONDS) as client:
                    client.sendall(data)
                    statuses[index] = read_answer(client)

            clients = [threading.Thread(target=upload, args=(index,)) for index in range(count)]
            for client in clients:
                client.start()
            for client in clients:
                client.join()
            self.assertEqual([200] * count, statuses)
            reports = json.loads(server.request("GET", "/reports.json")[1])
            records = server.requests(count)
        self.assertEqual(count, len({report["id"] for report in reports}))
        self.assertEqual({"u%d@example.com" % index for index in range(count)}, {report["email"] for report in reports})
        self.assertEqual(["stored"] * count, [record["outcome"] for record in records])
        self.assertEqual(count, len({record["report"] for record in records}))


class SlowClients(unittest.TestCase):
    """Clients that send their upload a byte now and then, as slowly as they please."""

    def test_a_crowd_of_slow_clients_over_the_open_file_limit_leaves_room_for_others(self):
        crowd = 1100
        soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
        if hard != resource.RLIM_INFINITY and hard < crowd + 100:
            self.skipTest("this process may open only %d files" % hard)
        resource.setrlimit(resource.RLIMIT_NOFILE, (max(soft, crowd + 100), hard))
        with RunningServer(open_files=1024) as server, SlowCrowd(crowd, (server.host, server.port)):
            time.sleep(2)  # the crowd sends its heads
            with socket.create_connection((server.host, server.port), timeout=ANSWER_SECONDS) as client:
                client.sendall(upload_bytes([("Email", "normal@example.com")], b"dump"))
                self.assertEqual(200, read_answer(client))
            status, body = server.request("GET", "/reports.json")
            self.assertEqual(200, status)
            self.assertEqual(["normal@example.com"], [report["email"] for report in json.loads(body)])
            reasons = {record["reason"] for record in server.requests(1) if record["outcome"] == "incomplete"}
        # Those closed to make room are on record, with why.
        self.assertTrue(any("connection limit" in reason for reason in reasons), reasons)

    def test_a_request_that_trickles_past_its_deadline_is_closed_and_recorded(self):
        with RunningServer("--request-deadline-seconds", "1") as server:
            with socket.create_connection((server.host, server.port), timeout=ANSWER_SECONDS) as client:
                client.sendall(slow_head(1000))
                client.setblocking(False)
                sent = 0
                # A byte every 0.2 s, until the server ends the connection.
                while sent < 1000 and not ended_by_server(client):
                    client.send(b"-")
                    sent += 1
                    time.sleep(0.2)
            [record] = server.requests(1)
        # Closed within a few of the server's once-a-second rounds past the deadline, not at
        # the end of the body (1,000 bytes, 200 s).
        self.assertLess(sent, 50)
        self.assertEqual("incomplete", record["outcome"])
        self.assertIn("request deadline", record["reason"])


if __name__ == "__main__":
    unittest.main(verbosity=2)
