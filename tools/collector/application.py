"""The collector as a WSGI application: an upload is stored, recorded and answered the way
the command line says, then handed to the analysis; a GET is answered from browsing.py.

The server in front (production_server.py, or failing_server.py for the answers that need
the socket) hands over the request target as it came, in REQUEST_URI. A body that ends
before its Content-Length raises BodyEnded from wsgi.input's read(), or gives fewer bytes."""

import time
import traceback
import urllib.parse
from http import HTTPStatus

from werkzeug.http import parse_options_header

from collector.answers import READ_CHUNK, filler
from collector.browsing import answer
from collector.multipart_upload import TooLarge, receive_multipart
from collector.server_log import now_text, peak_rss_kib

# A dump's download name is cut to this many characters, keeping an extension up to the
# second length.
MAX_DOWNLOAD_NAME = 200
MAX_KEPT_EXTENSION = 16
# The client's id of a report (Idempotency-Key) is a GUID; a little room beyond that.
MAX_IDEMPOTENCY_KEY = 200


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


def is_decimal(text):
    # isascii() as well: isdigit() takes "\u00b2" and other digits that int() refuses.
    return text is not None and text.isascii() and text.isdigit()


def head_refusal(content_length, content_type, key, limits):
    """(status, reason) when an upload's head alone refuses it, else None. The server in
    front may ask before it takes the body."""
    if content_length is None:
        return HTTPStatus.LENGTH_REQUIRED, "no Content-Length"
    if not is_decimal(content_length):
        return HTTPStatus.BAD_REQUEST, "Content-Length is not a decimal number"
    if int(content_length) > limits.max_body_bytes:
        return (HTTPStatus.REQUEST_ENTITY_TOO_LARGE, "body of %d bytes over the limit of %d (--max-body-bytes)"
                % (int(content_length), limits.max_body_bytes))
    media_type, options = parse_options_header(content_type or "")
    if media_type != "multipart/form-data" or not options.get("boundary"):
        return HTTPStatus.BAD_REQUEST, "not multipart/form-data with a boundary"
    if key is not None and not is_idempotency_key(key):
        return HTTPStatus.BAD_REQUEST, "Idempotency-Key is not 1 to %d printable ASCII characters" % MAX_IDEMPOTENCY_KEY
    return None


def refusal_of_body(error):
    """The status and reason of the answer to an upload whose body could not be stored."""
    if isinstance(error, TooLarge):
        return HTTPStatus.REQUEST_ENTITY_TOO_LARGE, str(error)
    if isinstance(error, ValueError):
        return HTTPStatus.BAD_REQUEST, "malformed body: %s" % error
    # A full disk, say: the client hears of it, and a later upload may succeed.
    return HTTPStatus.INTERNAL_SERVER_ERROR, "report not stored: %s" % error


class BodyEnded(Exception):
    """The request's body ended before its Content-Length: the client went away, the
    server in front closed the connection, or dropped it on purpose."""

    def __init__(self, reason):
        super().__init__(reason)
        self.reason = reason


def new_record(target, content_length):
    """The start of an upload's line in requests.jsonl."""
    return {"time": now_text(), "method": "POST", "path": target, "bytesRead": 0,
            "contentLength": int(content_length) if is_decimal(content_length) else None}


def status_line(status):
    status = HTTPStatus(status)
    return "%d %s" % (status.value, status.phrase)


class Response:
    """A status, headers and a body (an iterable of bytes), and what to do once the body is
    sent or the sending has ended (WSGI's close())."""

    def __init__(self, status, headers, body=(), when_sent=None):
        self.status = status
        self.headers = headers
        self.body = body
        self.when_sent = when_sent
        # Whether this answers an upload that was stored (or sent again).
        self.answers_stored_report = False

    def __iter__(self):
        return iter(self.body)

    def close(self):
        closing = getattr(self.body, "close", None)
        if closing:
            closing()
        if self.when_sent:
            self.when_sent()


def text_response(status, text, when_sent=None):
    body = text.encode("utf-8") if isinstance(text, str) else text
    return Response(status, [("Content-Type", "text/plain"), ("Content-Length", str(len(body)))], [body], when_sent)


def file_chunks(path):
    with open(path, "rb") as file:
        while chunk := file.read(READ_CHUNK):
            yield chunk


class CollectorApplication:
    """Serves a store; `analysis`, an AnalysisWorker, takes each stored report once its
    client is answered."""

    def __init__(self, store, behaviour, limits, log, analysis):
        self.store = store
        self.behaviour = behaviour
        self.limits = limits
        self.log = log
        self.analysis = analysis

    def __call__(self, environ, start_response):
        target = environ.get("REQUEST_URI") or environ.get("PATH_INFO", "/")
        method = environ["REQUEST_METHOD"]
        if method == "POST":
            response = self.upload(environ, target)
        elif method == "GET":
            response = self.page(target)
        else:
            response = text_response(HTTPStatus.NOT_IMPLEMENTED, "unsupported method\n")
        access = '%s "%s %s %s" %s' % (environ.get("REMOTE_ADDR", "-"), method, target,
                                       environ.get("SERVER_PROTOCOL", "-"), int(response.status))
        self.log(access)
        start_response(status_line(response.status), response.headers)
        return response

    # --- pages and files

    def page(self, target):
        try:
            reply = answer(self.store, target)
        except Exception:  # a fault of ours: the client gets a 500, the log the traceback
            self.log("GET %s failed\n%s" % (target, traceback.format_exc()))
            return text_response(500, "internal error\n")
        if not reply.file:
            return Response(reply.status, [("Content-Type", reply.content_type),
                                           ("Content-Length", str(len(reply.body)))], [reply.body])
        path, part = reply.file
        disposition = "attachment; filename*=UTF-8''" + urllib.parse.quote(download_name(part["fileName"]))
        return Response(200, [("Content-Type", "application/octet-stream"), ("Content-Length", str(part["size"])),
                              ("Content-Disposition", disposition)], file_chunks(path))

    # --- uploads

    def upload(self, environ, target):
        """The answer to an upload; its line in requests.jsonl is written, and the report
        it stored handed to the analysis, once the answer is sent."""
        started = time.monotonic()
        record = new_record(target, environ.get("CONTENT_LENGTH"))
        try:
            response, report = self.receive_upload(environ, record)
        except BaseException:
            self.finish_upload(record, None, started)
            raise
        response.when_sent = lambda: self.finish_upload(record, report, started)
        return response

    def finish_upload(self, record, report, started):
        record["seconds"] = round(time.monotonic() - started, 3)
        record["serverPeakRssKiB"] = peak_rss_kib()
        try:
            self.store.record_request(record)
        except OSError:  # a full disk, say: the report stored before it is still analysed
            self.log("POST %s: request not recorded\n%s" % (record["path"], traceback.format_exc()))
        # Only now, with the client answered and the upload's memory measured.
        if report:
            self.analysis.submit(report)

    def record_refused_upload(self, target, content_length, status, reason):
        """The line of an upload that the server in front refused before its body."""
        record = new_record(target, content_length)
        record.update(outcome="rejected", reason=reason, status=int(status))
        self.finish_upload(record, None, time.monotonic())

    def receive_upload(self, environ, record):
        """Stores an upload, or refuses it; returns the answer and the report to analyse,
        if any."""
        key = environ.get("HTTP_IDEMPOTENCY_KEY")
        refusal = head_refusal(environ.get("CONTENT_LENGTH"), environ.get("CONTENT_TYPE"), key, self.limits)
        if refusal:
            return self.refuse(record, *refusal), None
        if key is not None:
            record["idempotencyKey"] = key
        try:
            report_id, folder = self.store.new_report_folder()
        except OSError as error:
            return self.refuse(record, HTTPStatus.INTERNAL_SERVER_ERROR, "report not stored: %s" % error), None
        boundary = parse_options_header(environ["CONTENT_TYPE"])[1]["boundary"]
        try:
            parts = receive_multipart(self.body_chunks(environ["wsgi.input"], record), boundary.encode("latin-1"),
                                      folder, self.limits)
            report = {"id": report_id, "time": record["time"], "path": record["path"], "parts": parts}
            if key:
                report["idempotencyKey"] = key
            kept = self.store.add_report(report)
        except BodyEnded as ended:
            record.update(outcome="incomplete", reason=ended.reason)
            self.store.remove_report_folder(folder)
            return text_response(HTTPStatus.BAD_REQUEST, "the body ended before its length\n"), None
        except (ValueError, TooLarge, OSError) as error:
            self.store.remove_report_folder(folder)
            return self.refuse(record, *refusal_of_body(error)), None
        if kept is not report:
            # Sent again: answered as a stored report is, and neither stored nor analysed twice.
            record.update(duplicateOf=kept["id"])
            report = None
        record.update(outcome="stored", report=kept["id"], parts=parts,
                      status=None if self.behaviour.no_answer else self.behaviour.status)
        response = self.answer_upload()
        response.answers_stored_report = True
        return response, report

    @staticmethod
    def refuse(record, status, reason):
        record.update(outcome="rejected", reason=reason, status=int(status))
        return text_response(status, reason + "\n")

    def answer_upload(self):
        behaviour = self.behaviour
        headers = [("Content-Type", "text/plain; charset=utf-8")]
        if behaviour.location is not None:
            headers.append(("Location", behaviour.location))
        if behaviour.status != 200:
            return Response(behaviour.status, headers + [("Content-Length", "0")])
        if behaviour.endless_reply:
            return Response(200, headers, filler(None))
        if behaviour.reply_bytes is not None:
            return Response(200, headers + [("Content-Length", str(behaviour.reply_bytes))],
                            filler(behaviour.reply_bytes))
        return Response(200, headers + [("Content-Length", str(len(behaviour.reply)))], [behaviour.reply])

    @staticmethod
    def body_chunks(stream, record):
        """The request body in chunks; raises BodyEnded when it ends early."""
        remaining = record["contentLength"]
        while remaining > 0:
            chunk = stream.read(min(READ_CHUNK, remaining))
            if not chunk:
                raise BodyEnded("client went away")
            record["bytesRead"] += len(chunk)
            remaining -= len(chunk)
            yield chunk
