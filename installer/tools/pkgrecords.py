"""Record-stream writing shared by the package tools: 7-byte big-endian
record headers, numbers, strings, buffers, zlib binary records and
containers."""

import struct
import zlib

END, NUMBER, STRING, BINARY, CONTAINER, BUFFER = range(6)
ZLIB_CODEC = 2
MAGIC = b"ZiD\x1a\xff\x0a\x0d\x00"


def tag_value(tag):
    """A four-character tag as its big-endian integer; integers pass."""
    if isinstance(tag, int):
        return tag
    raw = tag.encode("latin-1")
    if len(raw) != 4:
        raise ValueError("tag %r is not four characters" % tag)
    return struct.unpack(">i", raw)[0]


def header(tag, rtype, count=0):
    return struct.pack(">ihB", tag_value(tag), count, rtype)


def end():
    return header(0, END)


def int32(tag, value):
    return header(tag, NUMBER, 1) + struct.pack(">i", value)


def int64(tag, value):
    return header(tag, NUMBER, 2) + struct.pack(">q", value)


def string(tag, text):
    raw = text.encode("utf-8") if isinstance(text, str) else bytes(text)
    return header(tag, STRING) + struct.pack(">i", len(raw)) + raw


def buffer(tag, raw):
    return header(tag, BUFFER) + struct.pack(">i", len(raw)) + bytes(raw)


def binary(tag, data, level=6, packed=None, unpacked=None):
    """A zlib binary record; `packed`/`unpacked` override the stored
    lengths (for damaged fixtures)."""
    body = zlib.compress(bytes(data), level)
    plen = len(body) if packed is None else packed
    ulen = len(data) if unpacked is None else unpacked
    return header(tag, BINARY) + struct.pack(">qqi", plen, ulen, ZLIB_CODEC) + body


def container(tag, *children):
    return header(tag, CONTAINER) + b"".join(children) + end()
