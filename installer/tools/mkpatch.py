#!/usr/bin/env python3
"""Makes installer difference files ("Vqrz" patches).

usage: mkpatch.py OLD NEW PATCH           a difference turning OLD into NEW
       mkpatch.py --ops OPS OLD PATCH [EXPECTED]
           commands from a JSON list: ["insert", "hex"], ["copy", offset,
           length] or ["copy", offset, length, offset_bytes], ["raw", "hex"]
           (bytes as they are), ["end"]; EXPECTED receives the new file the
           commands make. A JSON object {"ops": [...], "header": {"old_size",
           "old_crc", "new_size", "new_crc", "magic"}} overrides header
           fields.

Lengths use the shortest form: 1-16, 17-4112 (one byte more), 4113-1052688
(two bytes more); longer runs are split. Offsets use 2, 3 or 4 bytes.
"""

import json
import struct
import sys
import zlib

MAX_RUN = 1052688


def length_prefix(base, n):
    if n <= 16:
        return bytes([((n - 1) << 4) | base])
    if n <= 4112:
        v = n - 17
        return bytes([((v >> 8) << 4) | (base + 1), v & 0xFF])
    v = n - 4113
    return bytes([((v >> 16) << 4) | (base + 2), (v >> 8) & 0xFF, v & 0xFF])


def insert(data):
    out = bytearray()
    for i in range(0, len(data), MAX_RUN):
        chunk = data[i:i + MAX_RUN]
        out += length_prefix(0, len(chunk)) + chunk
    return bytes(out)


def copy(offset, length, offset_bytes=None):
    out = bytearray()
    while length > 0:
        n = min(length, MAX_RUN)
        ob = offset_bytes or (2 if offset < 0x10000 else 3 if offset < 0x1000000 else 4)
        base = {2: 3, 3: 6, 4: 9}[ob]
        out += length_prefix(base, n) + offset.to_bytes(ob, "big")
        offset += n
        length -= n
    return bytes(out)


def header(old, new, over=None):
    over = over or {}
    return (over.get("magic", "Vqrz").encode("latin-1") +
            struct.pack(">IIII", over.get("old_size", len(old)), over.get("old_crc", zlib.crc32(old)),
                        over.get("new_size", len(new)), over.get("new_crc", zlib.crc32(new))))


def diff(old, new, block=32):
    index = {}
    for i in range(0, len(old) - block + 1, block):
        index.setdefault(old[i:i + block], i)
    out = bytearray()
    pending = bytearray()
    i = 0
    while i < len(new):
        o = index.get(new[i:i + block]) if i + block <= len(new) else None
        if o is None:
            pending.append(new[i])
            i += 1
            continue
        n = block
        while i + n < len(new) and o + n < len(old) and new[i + n] == old[o + n]:
            n += 1
        if pending:
            out += insert(bytes(pending))
            pending.clear()
        out += copy(o, n)
        i += n
    if pending:
        out += insert(bytes(pending))
    return bytes(out) + b"\x0f"


def from_ops(ops, old):
    body = bytearray()
    new = bytearray()
    for op in ops:
        if op[0] == "insert":
            data = bytes.fromhex(op[1])
            body += insert(data)
            new += data
        elif op[0] == "copy":
            body += copy(op[1], op[2], op[3] if len(op) > 3 else None)
            new += old[op[1]:op[1] + op[2]]
        elif op[0] == "raw":
            body += bytes.fromhex(op[1])
        elif op[0] == "end":
            body += b"\x0f"
        else:
            raise ValueError("unknown command %r" % (op[0],))
    return bytes(body), bytes(new)


def main(argv):
    if len(argv) in (5, 6) and argv[1] == "--ops":
        commands = json.load(open(argv[2]))
        ops, over = (commands["ops"], commands.get("header")) if isinstance(commands, dict) else (commands, None)
        old = open(argv[3], "rb").read()
        body, new = from_ops(ops, old)
        open(argv[4], "wb").write(header(old, new, over) + body)
        if len(argv) == 6:
            open(argv[5], "wb").write(new)
        return 0
    if len(argv) == 4:
        old = open(argv[1], "rb").read()
        new = open(argv[2], "rb").read()
        open(argv[3], "wb").write(header(old, new) + diff(old, new))
        return 0
    sys.stderr.write(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
