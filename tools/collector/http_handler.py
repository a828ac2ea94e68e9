"""The HTTP side of the error server: uploads are stored and answered the way the command
line says (the ways a failing server answers included), then handed to the analysis;
GETs are answered from browsing.py."""

import datetime
import socket
import struct
import threading
import time
import traceback
import urllib.parse
from http import HTTPStatus
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

from werkzeug.http import parse_options_header

from collector.browsing import answer
from collector.multipart_upload import TooLarge, receive_multipart
from collector.terminal_text import escape_controls

PROMPT_MARKER = "VT_ERROR_PROMPT:"
READ_CHUNK = 64 * 1024
# A client that sends nothing for this long counts as gone.
CLIENT_SILENCE_SECONDS = 60
# Long replies (--reply-bytes, --endless-reply) are this filler after the prompt marker, so
# that a client reading only their start would take them for a prompt.
REPLY_FILLER = b"x" * READ_CHUNK

# A dump's download name is cut to this many characters, keeping an extension up to the
# second length.
MAX_DOWNLOAD_NAME = 200
MAX_KEPT_EXTENSION = 16

# How long a refused upload's client may go on sending, so that it reads the answer
# instead of meeting a reset.
REFUSED_BODY_GRACE_SECONDS = 2
# The client's id of a report (Idempotency-Key) is a GUID; a little room beyond that.
MAX_IDEMPOTENCY_KEY = 200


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


def download_name(file_name):
    """The base name a dump is downloaded under: the client's name without its folders,
    cut to MAX_DOWNLOAD_NAME characters with its extension kept, since browsers and HTTP
    clients refuse a header of many kilobytes."""
    base_name = file_name.replace("\\", "/").rsplit("/", 1)[-1] or "dump"
    if len(base_name) <= MAX_DOWNLOAD_NAME:
        return base_name
    stem, dot, extension = base_name.rpartition(".")
    kept_extension = dot + extension if stem and len(extension) <= MAX_KEPT_EXTENSION else ""
    return base_name[:MAX_DOWNLOAD_NAME - len(kept_extension)] + kept_extension


def is_idempotency_key(text):
    return 0 < len(text) <= MAX_IDEMPOTENCY_KEY and all(" " < c <= "~" for c in text)


class BodyEnded(Exception):
    """The request's body ended before its Content-Length: the client went away, or the
    server dropped the connection on purpose."""

    def __init__(self, reason):
        super().__init__(reason)
        self.reason = reason


def refusal_of_body(error):
    """The status and reason of the answer to an upload whose body could not be stored."""
    if isinstance(error, TooLarge):
        return HTTPStatus.REQUEST_ENTITY_TOO_LARGE, str(error)
    if isinstance(error, ValueError):
        return HTTPStatus.BAD_REQUEST, "malformed body: %s" % error
    # A full disk, say: the client hears of it, and a later upload may succeed.
    return HTTPStatus.INTERNAL_SERVER_ERROR, "report not stored: %s" % error


class ErrorReportHandler(BaseHTTPRequestHandler):
    server_version = "ErrorServer/1"
    timeout = CLIENT_SILENCE_SECONDS

    # Access lines go to the store's log, not to the output the test reads.
    def log_message(self, message_format, *args):
        self.server.log("%s %s" % (self.address_string(), message_format % args))

    # --- pages and files

    def do_GET(self):
        try:
            reply = answer(self.server.store, self.path)
        except Exception:  # a fault of ours: the client gets a 500, the log the traceback
            self.server.log("GET %s failed\n%s" % (self.path, traceback.format_exc()))
            self.send_body(500, "text/plain", b"internal error\n")
            return
        if reply.file:
            self.send_file_part(*reply.file)
        else:
            self.send_body(reply.status, reply.content_type, reply.body)

    def send_file_part(self, path, part):
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Length", str(part["size"]))
        self.send_header("Content-Disposition",
                         "attachment; filename*=UTF-8''" + urllib.parse.quote(download_name(part["fileName"])))
        self.end_headers()
        with open(path, "rb") as file:
            while chunk := file.read(READ_CHUNK):
                self.wfile.write(chunk)

    def send_body(self, status, content_type, body):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    # --- uploads

    def do_POST(self):
        started = time.monotonic()
        record = {"time": now_text(), "method": "POST", "path": self.path, "bytesRead": 0}
        report = None
        try:
            report = self.receive_upload(record)
        finally:
            record["seconds"] = round(time.monotonic() - started, 3)
            record["serverPeakRssKiB"] = peak_rss_kib()
            try:
                self.server.store.record_request(record)
            except OSError:  # a full disk, say: the report stored before it is still analysed
                self.server.log("POST %s: request not recorded\n%s" % (self.path, traceback.format_exc()))
            # Only now, with the client answered and the upload's memory measured.
            if report:
                self.server.analysis.submit(report)

    def receive_upload(self, record):
        """Stores and answers an upload, or refuses it; returns the stored report, or None."""
        behaviour = self.server.behaviour
        limits = self.server.limits
        length = self.headers.get("Content-Length")
        content_type, options = parse_options_header(self.headers.get("Content-Type", ""))
        # isascii() as well: isdigit() takes "\u00b2" and other digits that int() refuses.
        is_decimal = length is not None and length.isascii() and length.isdigit()
        record["contentLength"] = int(length) if is_decimal else None
        if length is None:
            self.refuse(record, HTTPStatus.LENGTH_REQUIRED, "no Content-Length")
            return
        if record["contentLength"] is None:
            self.refuse(record, HTTPStatus.BAD_REQUEST, "Content-Length is not a decimal number")
            return
        if record["contentLength"] > limits.max_body_bytes:
            self.refuse(record, HTTPStatus.REQUEST_ENTITY_TOO_LARGE,
                        "body of %d bytes over the limit of %d (--max-body-bytes)"
                        % (record["contentLength"], limits.max_body_bytes))
            return
        if content_type != "multipart/form-data" or not options.get("boundary"):
            self.refuse(record, HTTPStatus.BAD_REQUEST, "not multipart/form-data with a boundary")
            return
        key = self.headers.get("Idempotency-Key")
        if key is not None and not is_idempotency_key(key):
            self.refuse(record, HTTPStatus.BAD_REQUEST, "Idempotency-Key is not 1 to %d printable ASCII characters"
                        % MAX_IDEMPOTENCY_KEY)
            return
        if key is not None:
            record["idempotencyKey"] = key
        try:
            report_id, folder = self.server.store.new_report_folder()
        except OSError as error:
            self.refuse(record, HTTPStatus.INTERNAL_SERVER_ERROR, "report not stored: %s" % error)
            return
        try:
            parts = receive_multipart(self.body_chunks(record), options["boundary"].encode("latin-1"), folder,
                                      limits)
            report = {"id": report_id, "time": record["time"], "path": self.path, "parts": parts}
            if key:
                report["idempotencyKey"] = key
            stored = self.server.store.add_report(report)
        except BodyEnded as ended:
            record.update(outcome="incomplete", reason=ended.reason)
            self.server.store.remove_report_folder(folder)
            return
        except (ValueError, TooLarge, OSError) as error:
            self.server.store.remove_report_folder(folder)
            self.refuse(record, *refusal_of_body(error))
            return
        if stored is not report:
            # Sent again: answered as a stored report is, and neither stored nor analysed twice.
            record.update(duplicateOf=stored["id"])
            report = None
        if behaviour.no_answer:
            record.update(outcome="stored", report=stored["id"], parts=parts, status=None)
            self.drop_connection()
        else:
            record.update(outcome="stored", report=stored["id"], parts=parts, status=behaviour.status)
            self.answer_upload(behaviour)
        return report

    def refuse(self, record, status, reason):
        """Answers without reading the rest of the body, and closes the connection once the
        client has had a moment to stop sending."""
        record.update(outcome="rejected", reason=reason, status=int(status))
        try:
            self.send_body(status, "text/plain", (reason + "\n").encode("utf-8"))
        except OSError:
            self.close_connection = True
            return  # the client did not wait for the answer
        self.close_orderly(within=REFUSED_BODY_GRACE_SECONDS)

    def answer_upload(self, behaviour):
        if behaviour.status != 200:
            self.send_upload_head(behaviour, behaviour.status, 0)
            return
        filler = behaviour.endless_reply or behaviour.reply_bytes is not None
        if filler:
            length = None if behaviour.endless_reply else behaviour.reply_bytes
        else:
            length = len(behaviour.reply)
        self.send_upload_head(behaviour, 200, length)
        if behaviour.reply_delay:
            # The head is out: the client has its answer and waits for the body.
            time.sleep(behaviour.reply_delay)
        if filler:
            self.send_filler(length)
            return
        try:
            self.wfile.write(behaviour.reply)
        except OSError:
            pass  # the client went away during the delay

    def send_upload_head(self, behaviour, status, length):
        """The status line and headers of an upload's answer; without a length the body runs
        until the connection closes. With --slow-headers they go out a byte at a time."""
        self.send_response(status)
        self.send_header("Content-Type", "text/plain; charset=utf-8")
        if behaviour.location is not None:
            self.send_header("Location", behaviour.location)
        if length is not None:
            self.send_header("Content-Length", str(length))
        if not behaviour.slow_headers:
            self.end_headers()
            return
        head = b"".join(self._headers_buffer) + b"\r\n"
        self._headers_buffer = []
        for index in range(len(head)):
            self.wfile.write(head[index:index + 1])
            self.wfile.flush()
            time.sleep(behaviour.slow_headers / len(head))

    def send_filler(self, length):
        """The prompt marker, then filler: `length` bytes in all, or without end (None) until
        the client goes away."""
        data = PROMPT_MARKER.encode("ascii") + REPLY_FILLER
        remaining = length
        try:
            while remaining is None or remaining > 0:
                piece = data if remaining is None else data[:remaining]
                self.wfile.write(piece)
                if remaining is not None:
                    remaining -= len(piece)
                data = REPLY_FILLER
        except OSError:
            pass

    def body_chunks(self, record):
        """The request body in chunks, read at the configured rate; raises BodyEnded when
        the client goes away or when the connection is dropped on purpose."""
        behaviour = self.server.behaviour
        remaining = record["contentLength"]
        chunk_size = READ_CHUNK
        if behaviour.slow:
            # Small reads, so that the rate holds over short bodies too.
            chunk_size = max(1, min(READ_CHUNK, behaviour.slow // 10))
        started = time.monotonic()
        while remaining > 0:
            wanted = min(chunk_size, remaining)
            if behaviour.drop_after is not None:
                wanted = min(wanted, behaviour.drop_after - record["bytesRead"])
                if wanted <= 0:
                    self.drop_connection()
                    raise BodyEnded("dropped on purpose")
            if behaviour.close_after is not None:
                wanted = min(wanted, behaviour.close_after - record["bytesRead"])
                if wanted <= 0:
                    self.close_orderly()
                    raise BodyEnded("closed on purpose")
            try:
                chunk = self.rfile.read1(wanted)
            except OSError as error:
                raise BodyEnded("client went away (%s)" % error.__class__.__name__) from error
            if not chunk:
                raise BodyEnded("client went away")
            record["bytesRead"] += len(chunk)
            remaining -= len(chunk)
            yield chunk
            if behaviour.slow:
                ahead = record["bytesRead"] / behaviour.slow - (time.monotonic() - started)
                if ahead > 0:
                    time.sleep(ahead)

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


class Behaviour:
    """How uploads are answered."""

    def __init__(self, arguments):
        self.status = arguments.status
        self.location = arguments.location
        if arguments.reply_file is not None:
            with open(arguments.reply_file, "rb") as file:
                self.reply = file.read()
        elif arguments.prompt is not None:
            self.reply = (PROMPT_MARKER + arguments.prompt).encode("utf-8")
        else:
            self.reply = (arguments.reply or "").encode("utf-8")
        self.reply_bytes = arguments.reply_bytes
        self.endless_reply = arguments.endless_reply
        self.slow = arguments.slow
        self.slow_headers = arguments.slow_headers
        self.reply_delay = arguments.reply_delay
        self.drop_after = arguments.drop_after
        self.close_after = arguments.close_after
        self.no_answer = arguments.no_answer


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


class ErrorServer(ThreadingHTTPServer):
    """Serves a store; `analysis`, an AnalysisWorker, takes each stored report."""

    daemon_threads = True

    def __init__(self, address, store, behaviour, limits, log, analysis):
        super().__init__(address, ErrorReportHandler)
        self.store = store
        self.behaviour = behaviour
        self.limits = limits
        self.log = log.write
        self.analysis = analysis
