#!/usr/bin/env python3
"""Reference model of the string editors' escape rules.

usage: escape_model.py FILE...
  writes FILE.expand0 and FILE.expand1 (FILE's bytes as text, line breaks
  kept or escaped) and FILE.contract (FILE read as text, which ends at its
  first NUL, back to bytes) for each FILE.
"""
import sys

TABLE = {0x00: "@", 0x08: "b", 0x09: "t", 0x0A: "n", 0x0D: "r", 0x5C: "\\"}
LETTERS = {v: k for k, v in TABLE.items()}


def cont(b):
    return 0x80 <= b <= 0xBF


def expand(data, escape_breaks):
    out = bytearray()
    i, n = 0, len(data)
    while i < n:
        c = data[i]
        if (0x20 <= c <= 0x7E and c != 0x5C) or (not escape_breaks and c in (0x0A, 0x09)) \
                or (c == 0 and i == n - 1):
            out.append(c)
            i += 1
        elif 0xC0 <= c <= 0xDF and i + 1 < n and cont(data[i + 1]):
            out += data[i:i + 2]
            i += 2
        elif 0xE0 <= c <= 0xEF and i + 2 < n and cont(data[i + 1]) and cont(data[i + 2]):
            out += data[i:i + 3]
            i += 3
        elif c in TABLE:
            out += b"\\" + TABLE[c].encode()
            i += 1
        else:
            out += b"\\x%02X" % c
            i += 1
    return bytes(out)


def hexval(ch):
    try:
        return int(chr(ch), 16)
    except ValueError:
        return 0


def contract(text):
    end = text.find(b"\0")
    if end >= 0:
        text = text[:end]
    out = bytearray()
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if c != 0x5C:
            out.append(c)
            i += 1
            continue
        if i + 1 >= n:
            out.append(0)
            break
        nxt = chr(text[i + 1])
        if nxt == "x":
            digits = text[i + 2:i + 4]
            if len(digits) == 0:
                out.append(0)
                break
            if len(digits) == 1:
                out.append(hexval(digits[0]))
                break
            out.append(hexval(digits[0]) * 16 + hexval(digits[1]))
            i += 4
        elif nxt in LETTERS:
            out.append(LETTERS[nxt])
            i += 2
        else:
            out.append(ord(nxt))
            i += 2
    out.append(0)
    return bytes(out)


def main():
    # Each file given is converted every way, into files beside it.
    for path in sys.argv[1:]:
        with open(path, "rb") as f:
            data = f.read()
        for name, result in (("expand0", expand(data, False)), ("expand1", expand(data, True)),
                             ("contract", contract(data))):
            with open(path + "." + name, "wb") as f:
                f.write(result)


if __name__ == "__main__":
    main()
