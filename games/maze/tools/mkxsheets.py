#!/usr/bin/env python3
"""Writes the 74 animation scripts "XSheet 128" ... "XSheet 201".

Each is big-endian: main kind, overlay kind (0 for none), main sequence id,
int16, overlay id, three int16, frames per second, frame count C, then C
pairs of (main frame, overlay frame), -1 drawing nothing. Script N serves
the role the game gives sheet N - 128 (ghost kinds, eyes, points, fruits,
player); frame counts come from the game's exported sequence table.
"""
import argparse
import os
import struct

GHOST_IDS = [1000, 1100, 1200, 1300]
FRUIT_IDS = [10000, 11000, 12000, 13000]
DOWN, LEFT, RIGHT, UP = range(4)


def script(kind, ident, fps, frames):
    head = struct.pack('>4s4sihi3hhh', kind, b'\0\0\0\0', ident, 0, 0, 0, 0, 0, fps, len(frames))
    return head + b''.join(struct.pack('>hh', f, -1) for f in frames)


def roles():
    sheets = {}
    # Ghost kind k: sheets of kind 0 minus 0, 61, 36, 13. Frames 0-11 walk
    # three per direction, 12-14 frightened, 15-17 flashing.
    for k, shift in enumerate([0, 61, 36, 13]):
        g = GHOST_IDS[k]
        for way, sheet in zip((DOWN, LEFT, RIGHT, UP), (63, 66, 68, 72)):
            sheets[sheet - shift] = script(b'ghsb', g, 10, [3 * way, 3 * way + 1, 3 * way + 2])
        for sheet in (64, 67, 69, 73):
            sheets[sheet - shift] = script(b'ghsb', g, 10, [12, 13, 14])
        sheets[65 - shift] = script(b'ghsb', g, 6, [0, 1, 2, 1])
        sheets[70 - shift] = script(b'ghsb', g, 10, [12, 15, 12, 15])
        sheets[71 - shift] = script(b'ghsb', g, 10, [12, 15, 13, 16, 14, 17])
    for way, sheet in zip((DOWN, LEFT, RIGHT, UP), (13, 14, 15, 16)):
        sheets[sheet] = script(b'eyeb', 2000, 10, [2 * way, 2 * way + 1])
    # Points: frames 0-3 fruits, 4-7 the first to fourth ghost.
    for i in range(4):
        sheets[17 + i] = script(b'pntb', 128, 2, [i] * 4)
        sheets[21 + i] = script(b'pntb', 128, 2, [4 + i] * 4)
    # Fruits: frames 0-5 appearing, 6-11 staying.
    for k, (appear, stay) in enumerate(zip((26, 39, 1, 62), (25, 38, 0, 61))):
        sheets[appear] = script(b'frub', FRUIT_IDS[k], 8, list(range(6)))
        sheets[stay] = script(b'frub', FRUIT_IDS[k], 4, list(range(6, 12)))
    # Player: 0-31 eight per direction, 32-47 four per direction, 48-55
    # caught, 56 standing.
    for way, first, second in zip((DOWN, LEFT, RIGHT, UP), (40, 43, 45, 48), (41, 44, 46, 49)):
        sheets[first] = script(b'pelk', 3000, 15, list(range(8 * way, 8 * way + 8)))
        sheets[second] = script(b'pelk', 3000, 15, list(range(32 + 4 * way, 36 + 4 * way)))
    sheets[42] = script(b'pelk', 3000, 8, list(range(48, 56)))
    sheets[47] = script(b'pelk', 3000, 1, [56])
    assert sorted(sheets) == list(range(74)), sorted(set(range(74)) - set(sheets))
    return sheets


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument('-o', '--output', required=True, help='the "Pelk Anim" folder')
    args = parser.parse_args()
    os.makedirs(args.output, exist_ok=True)
    for index, data in roles().items():
        with open(os.path.join(args.output, f'XSheet {index + 128}'), 'wb') as out:
            out.write(data)


if __name__ == '__main__':
    main()
