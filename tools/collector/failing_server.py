"""The front for the answers of a failing server (--slow, --slow-headers, --reply-delay,
--drop-after, --close-after, --no-answer, --endless-reply), which need the connection's
socket: Python's threading HTTP server, one thread a connection, running the collector's
WSGI application. It is for trying clients against a server that fails; it has no
connection limit, so the collector never runs on it otherwise."""

import socket
import struct
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

from collector.answers import CLIENT_SILENCE_SECONDS, READ_CHUNK, REFUSED_BODY_GRACE_SECONDS
from collector.application import BodyEnded



class FailingBody:
    """wsgi.input of an upload: the body read at the configured rate, and dropped or closed
    after the configured number of bytes, which raises BodyEnded."""

    def __init__(self, handler, behaviour):
        self._handler = handler
        self._behaviour = behaviour
        self.bytes_read = 0
        # Whether the body ended early; there is then no answer to send.
        self.ended = False
        self._started = time.monotonic()

    def read(self, wanted):
        behaviour = self._behaviour
        if behaviour.slow:
            # Small reads, so that the rate holds over short bodies too.
            wanted = min(wanted, max(1, behaviour.slow // 10))
        if behaviour.drop_after is not None:
            wanted = min(wanted, behaviour.drop_after - self.bytes_read)
            if wanted <= 0:
                self._handler.drop_connection()
                self._end("dropped on purpose")
        if behaviour.close_after is not None:
            wanted = min(wanted, behaviour.close_after - self.bytes_read)
            if wanted <= 0:
                self._handler.close_orderly()
                self._end("closed on purpose")
        try:
            chunk = self._handler.rfile.read1(wanted)
        except OSError as error:
            self._end("client went away (%s)" % error.__class__.__name__)
        if not chunk:
            self._end("client went away")
        self.bytes_read += len(chunk)
        if behaviour.slow:
            ahead = self.bytes_read / behaviour.slow - (time.monotonic() - self._started)
            if ahead > 0:
                time.sleep(ahead)
        return chunk

    def _end(self, reason):
        self.ended = True
        raise BodyEnded(reason)


class FailingRequestHandler(BaseHTTPRequestHandler):
    server_version = "ErrorServer/1"
    timeout = CLIENT_SILENCE_SECONDS

    # The application writes the access lines.
    def log_message(self, message_format, *args):
        pass

    def do_GET(self):
        self.run_application(None)

    def do_POST(self):
        self.run_application(FailingBody(self, self.server.behaviour))

    def environment(self, body):
        environ = {"REQUEST_METHOD": self.command, "REQUEST_URI": self.path, "PATH_INFO": self.path.split("?")[0],
                   "SERVER_PROTOCOL": self.request_version, "REMOTE_ADDR": self.client_address[0],
                   "wsgi.input": body}
        for name in ("Content-Length", "Content-Type"):
            if self.headers.get(name) is not None:
                environ[name.upper().replace("-", "_")] = self.headers[name]
        for name, value in self.headers.items():
            key = "HTTP_" + name.upper().replace("-", "_")
            environ.setdefault(key, value)
        return environ

    def run_application(self, body):
        answered = []
        response = self.server.application(self.environment(body),
                                           lambda status, headers: answered.append((status, headers)))
        try:
            if body is not None and body.ended:
                return  # the client went away, or the connection was dropped or closed on purpose
            status, headers = answered[0]
            if response.answers_stored_report and self.server.behaviour.no_answer:
                for _ in response:
                    pass
                self.drop_connection()
                return
            self.send_answer(int(status.split()[0]), headers, response, body)
        finally:
            response.close()
        if body is not None and self.has_body_to_read(body):
            self.close_orderly(within=REFUSED_BODY_GRACE_SECONDS)

    def has_body_to_read(self, body):
        length = self.headers.get("Content-Length", "")
        return length.isascii() and length.isdigit() and body.bytes_read < int(length)

    def send_answer(self, status, headers, response, body):
        behaviour = self.server.behaviour
        upload = body is not None
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        try:
            if upload and behaviour.slow_headers:
                self.send_head_slowly(behaviour.slow_headers)
            else:
                self.end_headers()
            if upload and status == 200 and behaviour.reply_delay:
                # The head is out: the client has its answer and waits for the body.
                self.wfile.flush()
                time.sleep(behaviour.reply_delay)
            for chunk in response:
                self.wfile.write(chunk)
        except OSError:
            self.close_connection = True  # the client went away

    def send_head_slowly(self, seconds):
        """The status line and headers a byte at a time, spread over `seconds`."""
        head = b"".join(self._headers_buffer) + b"\r\n"
        self._headers_buffer = []
        for index in range(len(head)):
            self.wfile.write(head[index:index + 1])
            self.wfile.flush()
            time.sleep(seconds / len(head))

    def drop_connection(self):
        """Closes the connection with a reset, as a server that fails mid-upload does."""
        self.close_connection = True
        self.connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
        # With lingering off, the close after this request resets the connection at once.

    def close_orderly(self, within=None):
        """Ends the server's side of the connection in order (FIN, no reset) and then reads
        whatever else the client sends, so that unread data does not turn the close into a
        reset, until the client closes its side or stays silent, or `within` seconds pass."""
        self.close_connection = True
        deadline = None if within is None else time.monotonic() + within
        try:
            self.connection.shutdown(socket.SHUT_WR)
            while True:
                if deadline is not None:
                    left = deadline - time.monotonic()
                    if left <= 0:
                        break
                    self.connection.settimeout(left)
                if not self.rfile.read1(READ_CHUNK):
                    break
        except OSError:
            pass


class FailingServer(ThreadingHTTPServer):
    daemon_threads = True

    def __init__(self, address, application, behaviour):
        super().__init__(address, FailingRequestHandler)
        self.application = application
        self.behaviour = behaviour
