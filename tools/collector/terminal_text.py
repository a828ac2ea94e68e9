"""Text that came from a client, made safe for a terminal or a log: a control character
(an escape sequence's ESC, a carriage return, a bell, an OSC 52 clipboard write's BEL or
ST) would otherwise act on the screen of whoever reads it."""

import unicodedata

# C0, DEL and C1, which unicodedata files under the category "Cc".
CONTROL_CATEGORY = "Cc"


def escape_controls(text, keep=""):
    """The text with each control character not in `keep` written as \\xNN."""
    pieces = []
    for character in text:
        if unicodedata.category(character) == CONTROL_CATEGORY and character not in keep:
            pieces.append("\\x%02x" % ord(character))
        else:
            pieces.append(character)
    return "".join(pieces)
