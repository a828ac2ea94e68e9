"""The collector's server: waitress (asynchronous, pure Python, from Debian's packages)
in front of the WSGI application, with what a collector in the open needs on top:

- a request deadline: a request must have come whole (head and body) within
  --request-deadline-seconds of its first byte, or its connection is closed. Waitress's
  own timeout drops only silent connections; a client sending a byte now and then would
  otherwise hold its connection for ever;
- room under pressure: at the connection limit, with a connection waiting to be accepted,
  the open connection that has moved the fewest bytes a second (and is older than
  MIN_AGE_TO_MAKE_ROOM_SECONDS, and not being answered) is closed for it. Waitress would
  stop accepting instead, and a crowd of slow clients would shut out every other one;
- the connection limit kept under the open-file limit, which is raised to its hard limit:
  a connection can take a socket and two temporary files (its body and its answer past
  the memory buffers);
- uploads refused from their head alone (the application's head_refusal) are answered
  before their body is taken, and the rest of what the client sends is read and dropped
  for a moment, so that it reads the answer instead of meeting a reset;
- every upload that did not come whole, or that waitress refused, is recorded in
  requests.jsonl as the application records the others."""

import errno
import logging
import resource
import select
import socket
import time

from waitress import wasyncore
from waitress.adjustments import Adjustments
from waitress.channel import HTTPChannel
from waitress.parser import HTTPRequestParser
from waitress.server import TcpWSGIServer
from waitress.task import ErrorTask
from waitress.utilities import Error

from collector.answers import CLIENT_SILENCE_SECONDS, REFUSED_BODY_GRACE_SECONDS
from collector.application import head_refusal, new_record, status_line

MIN_AGE_TO_MAKE_ROOM_SECONDS = 1.0
# Files the server keeps open besides its connections: the store's, the log, the
# analysis children's pipes, the listening socket and waitress's trigger.
RESERVED_FILES = 64
FILES_PER_CONNECTION = 3
# How long accepting pauses when the process is out of files all the same.
ACCEPT_PAUSE_SECONDS = 0.1


def raise_open_file_limit():
    """The open-file limit, raised to its hard limit."""
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    if hard != resource.RLIM_INFINITY and soft < hard:
        resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
        soft = hard
    return soft


def connection_limit(wanted, open_files):
    return max(1, min(wanted, (open_files - RESERVED_FILES) // FILES_PER_CONNECTION))


class Refusal(Error):
    """An upload refused from its head: the application's status and reason."""

    def __init__(self, status, reason):
        super().__init__(reason)
        self.code = int(status)

    def to_response(self):
        body = (self.body + "\n").encode("utf-8")
        return status_line(self.code), [("Content-Type", "text/plain"), ("Content-Length", str(len(body)))], body


class CollectorRequestParser(HTTPRequestParser):
    """Waitress's parser, asking the application about an upload's head before its body."""

    refused = False

    def parse_header(self, header_plus):
        super().parse_header(header_plus)
        if self.command != "POST":
            return
        # A chunked body has no Content-Length: the application refuses it with 411.
        length = None if self.chunked else self.headers.get("CONTENT_LENGTH")
        refusal = head_refusal(length, self.headers.get("CONTENT_TYPE"), self.headers.get("IDEMPOTENCY_KEY"),
                               self.adj.collector_limits)
        if refusal:
            self.error = Refusal(*refusal)
            self.completed = True
            self.refused = True

    def received(self, data):
        consumed = super().received(data)
        # After a refusal the rest is the refused body's, not another request.
        return len(data) if self.error is not None else consumed


class RecordingErrorTask(ErrorTask):
    """Waitress's answer to a request it cannot take; an upload's is recorded."""

    def execute(self):
        super().execute()
        request = self.request
        if request.command == "POST":
            self.channel.server.collector.record_refused_upload(
                request.request_uri, request.headers.get("CONTENT_LENGTH"), self.status.split()[0],
                request.error.body)


class CollectorChannel(HTTPChannel):
    parser_class = CollectorRequestParser
    error_task_class = RecordingErrorTask

    # When the request being received began (None: none is).
    request_started = None
    bytes_moved = 0
    # After an answer that refused a request: what else comes is read and dropped.
    discarding = False
    drain_until = None
    closing_reason = None
    closed = False

    def received(self, data):
        if self.discarding:
            return True
        self.bytes_moved += len(data)
        before = self.request
        result = super().received(data)
        if self.request is None:
            self.request_started = None
        elif self.request is not before:
            self.request_started = time.monotonic()
        if any(request.error is not None for request in self.requests):
            self.discarding = True
        return result

    def send(self, data, do_close=True):
        sent = super().send(data, do_close=do_close)
        self.bytes_moved += sent or 0
        return sent

    def readable(self):
        draining = self.drain_until is not None and self.closing_reason is None
        return draining or super().readable()

    def close_for(self, reason):
        """Closes the connection in the server's loop; an upload it cuts off is recorded."""
        self.closing_reason = reason
        self.will_close = True

    def handle_close(self):
        if self.discarding and self.drain_until is None and self.closing_reason is None and self.connected:
            # The refusal is out: stop sending, and read what else comes for a moment.
            try:
                self.socket.shutdown(socket.SHUT_WR)
            except OSError:
                pass
            else:
                self.drain_until = time.monotonic() + REFUSED_BODY_GRACE_SECONDS
                self.will_close = self.close_when_flushed = False
                return
        if self.closed:
            return
        self.closed = True
        self.record_cut_off_upload()
        super().handle_close()

    def record_cut_off_upload(self):
        request = self.request
        if request is None or not request.headers_finished or request.command != "POST" or request.completed:
            return
        record = new_record(request.request_uri, request.headers.get("CONTENT_LENGTH"))
        record.update(bytesRead=request.body_bytes_received, outcome="incomplete",
                      reason=self.closing_reason or "client went away")
        self.server.collector.finish_upload(record, None, self.request_started or time.monotonic())

    def rate(self, now):
        return self.bytes_moved / max(now - self.creation_time, 1e-3)


class CollectorServer(TcpWSGIServer):
    """Waitress's TCP server with the deadline, the room under pressure and the records."""

    channel_class = CollectorChannel
    accept_paused_until = 0.0

    def __init__(self, address, application, limits, request_deadline_seconds, wanted_connections, backlog,
                 threads, log):
        open_files = raise_open_file_limit()
        self.connection_limit_in_use = connection_limit(wanted_connections, open_files)
        self.request_deadline_seconds = request_deadline_seconds
        self.collector = application
        self._log = log
        adjustments = Adjustments(
            host=address[0], port=address[1], threads=threads, backlog=backlog,
            connection_limit=self.connection_limit_in_use, channel_timeout=CLIENT_SILENCE_SECONDS,
            cleanup_interval=1, asyncore_use_poll=True, ident="ErrorServer/1",
            # The application's head check refuses a body over its limit before waitress would.
            max_request_body_size=1 << 62)
        adjustments.collector_limits = limits
        super().__init__(application, adj=adjustments)
        self._listening = select.poll()
        self._listening.register(self.socket.fileno(), select.POLLIN)

    # --- accepting

    def readable(self):
        now = time.time()
        if now >= self.next_channel_cleanup:
            self.next_channel_cleanup = now + self.adj.cleanup_interval
            self.maintenance(now)
        if not self.accepting or time.monotonic() < self.accept_paused_until:
            return False
        open_channels = sum(1 for channel in self.active_channels.values() if not channel.will_close)
        if open_channels < self.connection_limit_in_use:
            return True
        if self._listening.poll(0):
            self.make_room()
        return False

    def make_room(self):
        """Closes the slowest connection for one that waits to be accepted."""
        now = time.time()  # waitress's clock for a channel's creation
        candidates = [channel for channel in self.active_channels.values()
                      if not channel.will_close and not channel.requests
                      and now - channel.creation_time >= MIN_AGE_TO_MAKE_ROOM_SECONDS]
        if candidates:
            slowest = min(candidates, key=lambda channel: channel.rate(now))
            slowest.close_for("closed at the connection limit for a waiting connection (%.1f bytes/s)"
                              % slowest.rate(now))

    def handle_accept(self):
        try:
            accepted = self.accept()
        except OSError as error:
            if error.errno in (errno.EMFILE, errno.ENFILE):
                self._log("out of open files while accepting: making room")
                self.accept_paused_until = time.monotonic() + ACCEPT_PAUSE_SECONDS
                self.make_room()
            return
        if accepted is not None:
            connection, address = accepted
            self.channel_class(self, connection, address, self.adj, map=self._map)

    # --- deadlines

    def maintenance(self, now):
        monotonic_now = time.monotonic()
        for channel in list(self.active_channels.values()):
            if channel.will_close:
                continue
            if channel.drain_until is not None and monotonic_now >= channel.drain_until:
                channel.close_for("refused")
            elif (channel.request_started is not None
                  and monotonic_now - channel.request_started > self.request_deadline_seconds):
                channel.close_for("request deadline of %g s passed" % self.request_deadline_seconds)
            elif not channel.requests and now - channel.last_activity > self.adj.channel_timeout:
                channel.close_for("client silent for %d s" % self.adj.channel_timeout)

    # --- running

    @property
    def server_address(self):
        return self.effective_host, int(self.effective_port)

    def serve_forever(self, poll_interval=None):
        self.run()

    def shutdown(self):
        """Ends serve_forever() from another thread."""
        self.trigger.pull_trigger(lambda: wasyncore.close_all(self._map))

    def server_close(self):
        self.task_dispatcher.shutdown()


def send_waitress_log_to(log):
    """Waitress's own messages go to server.log."""
    class ToServerLog(logging.Handler):
        def emit(self, record):
            log("waitress: " + record.getMessage())
    logger = logging.getLogger("waitress")
    logger.addHandler(ToServerLog())
    logger.setLevel(logging.INFO)
    logger.propagate = False
