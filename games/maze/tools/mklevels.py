#!/usr/bin/env python3
"""Makes a maze level file from ASCII mazes, one 20 x 15 maze per text file.

Characters: '#' wall, ' ' corridor, '.' food, 'o' pill, '-' ghost-house door.
The file is big-endian: unused int32, level count int16, 34-byte title,
kind ("Defa" or "Cust"), unused int32, then 300 cells per level.
"""
import argparse
import struct
import sys

CELLS = {'#': 1, ' ': 0, '.': 47, 'o': 46, '-': 45}
COLUMNS, ROWS = 20, 15


def parse_maze(path):
    with open(path, encoding='ascii') as f:
        lines = [line.rstrip('\n') for line in f if not line.startswith(';')]
    while lines and not lines[-1].strip():
        lines.pop()
    if len(lines) != ROWS:
        sys.exit(f"{path}: {len(lines)} rows, want {ROWS}")
    cells = bytearray()
    for number, line in enumerate(lines, 1):
        if len(line) != COLUMNS:
            sys.exit(f"{path}:{number}: {len(line)} columns, want {COLUMNS}")
        for ch in line:
            if ch not in CELLS:
                sys.exit(f"{path}:{number}: unknown cell {ch!r}")
            cells.append(CELLS[ch])
    return bytes(cells)


def level_file(levels, title, kind):
    head = struct.pack('>ih34s4si', 0, len(levels), title.encode('ascii')[:33], kind.encode('ascii'), 0)
    assert len(head) == 48
    return head + b''.join(levels)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument('-o', '--output', required=True)
    parser.add_argument('--title', default='Mazlo levels')
    parser.add_argument('--kind', default='Defa', choices=['Defa', 'Cust'])
    parser.add_argument('mazes', nargs='+')
    args = parser.parse_args()
    data = level_file([parse_maze(p) for p in args.mazes], args.title, args.kind)
    with open(args.output, 'wb') as f:
        f.write(data)


if __name__ == '__main__':
    main()
