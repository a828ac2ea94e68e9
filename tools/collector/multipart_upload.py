"""Reading an upload's multipart/form-data body into the list of its parts: text fields
decoded as UTF-8 and held in memory within the limits, file parts streamed to disk."""

import hashlib
import os

from werkzeug.exceptions import RequestEntityTooLarge
from werkzeug.sansio.multipart import Data, Epilogue, Field, File, MultipartDecoder, NeedData


class UploadLimits:
    """What an upload may bring: the body's length, the text held in memory (the text
    fields' values together, and a part's head or the preamble while it is read) and the
    number of parts. File parts go to disk and count only in the body's length."""

    def __init__(self, max_body_bytes, max_text_bytes, max_parts):
        self.max_body_bytes = max_body_bytes
        self.max_text_bytes = max_text_bytes
        self.max_parts = max_parts


class TooLarge(Exception):
    """The body brings more than the limits allow; the text names the limit."""


class FilePartSink:
    """Writes one file part's bytes to disk as they arrive, hashing them on the way."""

    def __init__(self, path):
        self.path = path
        self._file = open(path, "wb")
        self._hash = hashlib.sha256()
        self.size = 0

    def write(self, data):
        self._file.write(data)
        self._hash.update(data)
        self.size += len(data)

    def close(self):
        self._file.close()
        return self._hash.hexdigest()


class PartCollector:
    """Turns the decoder's events into the list of parts: text values decoded as UTF-8,
    file parts written to part-<index>.bin in the report's folder. A part sent without a
    name gets the empty name."""

    def __init__(self, report_folder, max_text_bytes):
        self.parts = []
        self._folder = report_folder
        self._value = None
        self._sink = None
        self._text_left = max_text_bytes

    def take(self, event):
        if isinstance(event, File):
            stored_as = "part-%d.bin" % len(self.parts)
            self._sink = FilePartSink(os.path.join(self._folder, stored_as))
            self.parts.append({"name": event.name or "", "isFile": True, "fileName": event.filename,
                               "contentType": event.headers.get("Content-Type", ""), "storedAs": stored_as})
        elif isinstance(event, Field):
            self._value = bytearray()
            self.parts.append({"name": event.name or "", "isFile": False})
        elif isinstance(event, Data):
            if self._sink:
                self._sink.write(event.data)
            else:
                self._text_left -= len(event.data)
                if self._text_left < 0:
                    raise TooLarge("text fields over the limit of --max-text-bytes")
                self._value += event.data
            if not event.more_data:
                self._finish_part()

    def _finish_part(self):
        if self._sink:
            self.parts[-1]["sha256"] = self._sink.close()
            self.parts[-1]["size"] = self._sink.size
            self._sink = None
        else:
            self.parts[-1]["value"] = self._value.decode("utf-8", errors="replace")

    def close(self):
        """Closes the file of a part that the body broke off in."""
        if self._sink:
            self._sink.close()


def receive_multipart(body_chunks, boundary, report_folder, limits):
    """Feeds the body to Werkzeug's multipart decoder and returns the parts in body order.
    Raises ValueError when the body is not a complete multipart body, TooLarge when it
    goes over the limits."""
    decoder = MultipartDecoder(boundary, max_parts=limits.max_parts)
    collector = PartCollector(report_folder, limits.max_text_bytes)
    try:
        for chunk in body_chunks:
            decoder.receive_data(chunk)
            event = decoder.next_event()
            while not isinstance(event, (NeedData, Epilogue)):
                collector.take(event)
                event = decoder.next_event()
            # What the decoder holds now is a head or preamble still looking for its end.
            if len(decoder.buffer) > limits.max_text_bytes:
                raise TooLarge("a part's head or the preamble over the limit of --max-text-bytes")
        decoder.receive_data(None)
        while not isinstance(decoder.next_event(), Epilogue):
            pass
    except RequestEntityTooLarge:
        raise TooLarge("more parts than --max-parts allows") from None
    finally:
        collector.close()
    return collector.parts
