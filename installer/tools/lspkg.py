#!/usr/bin/env python3
"""Decodes installer packages and record streams, independently of the
installer's own reader, and prints them as JSON.

usage: lspkg.py PACKAGE            magic, header, catalogue and attributes
                                   (also of a self-extracting installer: an
                                   executable whose ".rsrc" resource 'INsz'
                                   gives the offset of the package after it)
       lspkg.py --records FILE     every record of a raw record stream
       lspkg.py --node PACKAGE OFFSET   the stored node at that offset

A record prints as {"tag", "type", ...}: numbers as "value", strings as
"text", buffers and binary data (decoded) as "hex", containers as
"children". Exits 1 with a message on malformed input.
"""

import json
import struct
import sys
import zlib

TYPES = {0: "end", 1: "number", 2: "string", 3: "binary", 4: "container", 5: "buffer"}
MAGIC = bytes([0x5A, 0x69, 0x44, 0x1A, 0xFF, 0x0A, 0x0D, 0x00])


class Malformed(Exception):
    pass


def tag_name(tag):
    raw = struct.pack(">i", tag)
    if all(0x20 <= b < 0x7F for b in raw):
        return raw.decode("ascii")
    return tag


class Reader:
    def __init__(self, data, pos=0):
        self.data = data
        self.pos = pos

    def take(self, n):
        if n < 0 or self.pos + n > len(self.data):
            raise Malformed("record runs past the end at %d" % self.pos)
        chunk = self.data[self.pos:self.pos + n]
        self.pos += n
        return chunk

    def record(self, depth=0):
        if depth > 64:
            raise Malformed("containers nest too deep")
        tag, count, rtype = struct.unpack(">ihB", self.take(7))
        rec = {"tag": tag_name(tag), "type": TYPES.get(rtype, rtype)}
        if rtype == 0:
            return rec
        if rtype == 1:
            if count not in (1, 2):
                raise Malformed("number of %d words" % count)
            rec["value"] = struct.unpack(">i" if count == 1 else ">q", self.take(4 * count))[0]
        elif rtype in (2, 5):
            (length,) = struct.unpack(">i", self.take(4))
            raw = self.take(length)
            if rtype == 2:
                rec["text"] = raw.decode("utf-8", "surrogateescape")
            else:
                rec["hex"] = raw.hex()
        elif rtype == 3:
            packed, unpacked, codec = struct.unpack(">qqi", self.take(20))
            raw = self.take(len(self.data) - self.pos if packed == -1 else packed)
            if codec == 2:
                d = zlib.decompressobj()
                out = d.decompress(raw) + d.flush()
                if not d.eof:
                    raise Malformed("zlib stream is cut")
            else:
                out = raw
            if len(out) != unpacked:
                raise Malformed("binary of %d bytes declares %d" % (len(out), unpacked))
            rec.update(flags=count, packed=packed, unpacked=unpacked, codec=codec, hex=out.hex())
        elif rtype == 4:
            children = []
            while True:
                child = self.record(depth + 1)
                if child["type"] == "end":
                    break
                children.append(child)
            rec["children"] = children
        else:
            raise Malformed("record type %d" % rtype)
        return rec


def elf_section(data, wanted):
    """The bytes of an ELF64 little-endian section, or None."""
    try:
        shoff, = struct.unpack_from("<Q", data, 0x28)
        shentsize, shnum, shstrndx = struct.unpack_from("<HHH", data, 0x3A)
        names_at, = struct.unpack_from("<Q", data, shoff + shstrndx * shentsize + 0x18)
        for i in range(shnum):
            entry = shoff + i * shentsize
            name_at, = struct.unpack_from("<I", data, entry)
            end = data.index(b"\0", names_at + name_at)
            if data[names_at + name_at:end] == wanted:
                at, size = struct.unpack_from("<QQ", data, entry + 0x18)
                if at + size > len(data):
                    raise Malformed("section past the end")
                return data[at:at + size]
    except (struct.error, ValueError):
        raise Malformed("broken ELF section table")
    return None


def appended_package(data):
    """The package after a self-extracting installer's executable part."""
    table = elf_section(data, b".rsrc")
    if table is None or table[:4] != b"RSRC":
        raise Malformed("executable without a resource table")
    count, = struct.unpack_from("<I", table, 4)
    at = 8
    for _ in range(count):
        if at + 16 > len(table):
            raise Malformed("resource table is cut")
        rtype, rid, nlen, dlen = struct.unpack_from("<IiII", table, at)
        at += 16 + nlen
        if at + dlen > len(table):
            raise Malformed("resource table is cut")
        if rtype == struct.unpack(">I", b"INsz")[0] and rid == 0 and dlen >= 4:
            offset, = struct.unpack_from(">I", table, at)
            if offset > len(data):
                raise Malformed("INsz past the end")
            return data[offset:]
        at += dlen
    raise Malformed("no INsz resource")


def package(data):
    if data[:4] == b"\x7fELF":
        data = appended_package(data)
    if data[:8] != MAGIC:
        raise Malformed("bad magic")
    r = Reader(data, 8)
    head = r.record()
    if head["tag"] != "PhIn":
        raise Malformed("no PhIn header")
    fields = {c["tag"]: c.get("value") for c in head["children"]}
    if fields.get("FSiz", 0) > len(data):
        raise Malformed("FSiz past the end")
    catalog = Reader(data, fields["COff"]).record()
    attributes = Reader(data, fields["AOff"]).record()
    return {"header": fields, "catalog": catalog, "attributes": attributes}


def main(argv):
    try:
        if len(argv) == 3 and argv[1] == "--records":
            data = open(argv[2], "rb").read()
            r = Reader(data)
            out = []
            while r.pos < len(data):
                out.append(r.record())
        elif len(argv) == 4 and argv[1] == "--node":
            out = Reader(open(argv[2], "rb").read(), int(argv[3])).record()
        elif len(argv) == 2:
            out = package(open(argv[1], "rb").read())
        else:
            sys.stderr.write(__doc__)
            return 2
    except (Malformed, zlib.error, KeyError, struct.error) as e:
        sys.stderr.write("lspkg: %s\n" % e)
        return 1
    json.dump(out, sys.stdout, indent=1)
    sys.stdout.write("\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
