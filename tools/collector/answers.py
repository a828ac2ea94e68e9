"""How uploads are answered, as the command line chose: the status, the reply, and the
ways of a failing server, some of which need the connection's socket."""

PROMPT_MARKER = "VT_ERROR_PROMPT:"
# Both servers in front: a client that sends nothing for this long counts as gone, and a
# refused upload's client may go on sending this long, so that it reads the answer
# instead of meeting a reset.
CLIENT_SILENCE_SECONDS = 60
REFUSED_BODY_GRACE_SECONDS = 2
READ_CHUNK = 64 * 1024
# Long replies (--reply-bytes, --endless-reply) are this filler after the prompt marker, so
# that a client reading only their start would take them for a prompt.
REPLY_FILLER = b"x" * READ_CHUNK


def filler(length):
    """The prompt marker, then filler: `length` bytes in all, or without end (None)."""
    data = PROMPT_MARKER.encode("ascii") + REPLY_FILLER
    remaining = length
    while remaining is None or remaining > 0:
        piece = data if remaining is None else data[:remaining]
        yield piece
        if remaining is not None:
            remaining -= len(piece)
        data = REPLY_FILLER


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

    @property
    def fails_on_the_wire(self):
        """Whether uploads are answered in a way that only the connection's socket can
        give: reading slowly, dropping, closing, sending the head slowly or late, never
        answering, or a reply without end (which a server in front would send chunked)."""
        return any((self.slow, self.slow_headers, self.reply_delay, self.drop_after is not None,
                    self.close_after is not None, self.no_answer, self.endless_reply))
