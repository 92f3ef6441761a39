#!/usr/bin/env python3
"""Draws the title pictures "Get Ready", "Game Over" and "Last Level Reached!"
in the sheet format (big-endian float rectangle, then 8-bit palette indices,
rows padded to 4 bytes). Index 0 is see-through when the game draws them.
Letters come from a 5 x 7 block font scaled up, in the colour nearest to
--colour in the system palette.
"""
import argparse
import os
import struct

FONT = {
    'A': ['01110', '10001', '10001', '11111', '10001', '10001', '10001'],
    'C': ['01110', '10001', '10000', '10000', '10000', '10001', '01110'],
    'D': ['11110', '10001', '10001', '10001', '10001', '10001', '11110'],
    'E': ['11111', '10000', '10000', '11110', '10000', '10000', '11111'],
    'G': ['01110', '10001', '10000', '10111', '10001', '10001', '01111'],
    'H': ['10001', '10001', '10001', '11111', '10001', '10001', '10001'],
    'L': ['10000', '10000', '10000', '10000', '10000', '10000', '11111'],
    'M': ['10001', '11011', '10101', '10101', '10001', '10001', '10001'],
    'O': ['01110', '10001', '10001', '10001', '10001', '10001', '01110'],
    'R': ['11110', '10001', '10001', '11110', '10100', '10010', '10001'],
    'S': ['01111', '10000', '10000', '01110', '00001', '00001', '11110'],
    'T': ['11111', '00100', '00100', '00100', '00100', '00100', '00100'],
    'V': ['10001', '10001', '10001', '10001', '10001', '01010', '00100'],
    'Y': ['10001', '10001', '01010', '00100', '00100', '00100', '00100'],
    '!': ['00100', '00100', '00100', '00100', '00100', '00000', '00100'],
    ' ': ['00000'] * 7,
}
TITLES = ['Get Ready', 'Game Over', 'Last Level Reached!']


def nearest(palette, rgb):
    return min((i for i in range(1, 255) if i != 63),
               key=lambda i: sum((a - b) ** 2 for a, b in zip(palette[i], rgb)))


def title(text, scale, ink):
    glyphs = [FONT[c] for c in text.upper()]
    width = (len(glyphs) * 6 - 1) * scale
    height = 7 * scale
    stride = (width + 3) & ~3
    pixels = bytearray(stride * height)
    for n, glyph in enumerate(glyphs):
        for row, bits in enumerate(glyph):
            for col, bit in enumerate(bits):
                if bit == '1':
                    for dy in range(scale):
                        start = (row * scale + dy) * stride + (n * 6 + col) * scale
                        pixels[start:start + scale] = bytes([ink]) * scale
    return struct.pack('>4f', 0, 0, width - 1, height - 1) + bytes(pixels)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument('--palette', required=True)
    parser.add_argument('--scale', type=int, default=4)
    parser.add_argument('-o', '--output', required=True, help='the "Pelk Titles" folder')
    args = parser.parse_args()
    data = open(args.palette, 'rb').read()
    palette = [tuple(data[3 * i:3 * i + 3]) for i in range(256)]
    ink = nearest(palette, (255, 255, 0))
    os.makedirs(args.output, exist_ok=True)
    for text in TITLES:
        with open(os.path.join(args.output, text), 'wb') as out:
            out.write(title(text, args.scale, ink))


if __name__ == '__main__':
    main()
