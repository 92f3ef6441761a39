#!/usr/bin/env python3
"""Reads key=value settings files the way the file manager does (a line
belongs to KEY when it starts with "KEY=", the first such line counts).

  prefread.py FILE KEY...     prints KEY=VALUE, or "KEY missing", per key
  prefread.py --keys FILE     prints the key of every line, in file order
  prefread.py --changed OLD NEW
                              prints one line per line that differs between
                              the files: "+ line" or "- line" (difflib)
"""
import difflib
import sys


def lines(path):
    with open(path, "rb") as f:
        data = f.read()
    parts = data.split(b"\n")
    if parts and parts[-1] == b"":
        parts.pop()
    return [p.decode("utf-8", "surrogateescape") for p in parts]


def main(argv):
    if len(argv) >= 2 and argv[0] == "--keys":
        for line in lines(argv[1]):
            print(line.split("=", 1)[0] if "=" in line else "")
        return 0
    if len(argv) == 3 and argv[0] == "--changed":
        old, new = lines(argv[1]), lines(argv[2])
        for d in difflib.ndiff(old, new):
            if d[:1] in "+-":
                print(d[:2] + d[2:])
        return 0
    if len(argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    text = lines(argv[0])
    for key in argv[1:]:
        for line in text:
            if line.startswith(key + "="):
                print(line)
                break
        else:
            print(key + " missing")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
