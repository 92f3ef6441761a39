#!/usr/bin/env python3
"""Writes the game's music: small four-channel tracker modules ("M.K."
layout), each a looped 8-bit waveform playing a melody over a bass line.

Usage: mkmusics.py -o FOLDER  (writes "UralVolga", "'dlaczego?'", "4aces")
       mkmusics.py --one PATH --patterns N --speed S  (a single test module)
"""
import argparse
import math
import os
import struct

# Amiga periods of octave 2, C .. B.
PERIODS = [428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226]

# name -> (speed, melody degrees per 8 rows, waveform)
TUNES = {
    'UralVolga': (6, [0, 4, 7, 4, 9, 7, 4, 2], 'sine'),
    "'dlaczego?'": (4, [0, 3, 5, 7, 10, 7, 5, 3], 'square'),
    '4aces': (5, [7, 5, 4, 2, 0, 2, 4, 7], 'saw'),
}
SAMPLE_BYTES = 64


def waveform(kind):
    out = bytearray()
    for i in range(SAMPLE_BYTES):
        phase = i / SAMPLE_BYTES
        if kind == 'sine':
            v = 90 * math.sin(2 * math.pi * phase)
        elif kind == 'square':
            v = 60 if phase < 0.5 else -60
        else:
            v = 120 * phase - 60
        out.append(int(round(v)) & 0xFF)
    return bytes(out)


def note(period, sample, effect=0):
    return bytes([(sample & 0xF0) | (period >> 8), period & 0xFF,
                  ((sample & 0x0F) << 4) | (effect >> 8), effect & 0xFF])


def module(title, speed, melody, kind, patterns=2):
    head = title.encode('ascii')[:20].ljust(20, b'\0')
    samples = b''
    for i in range(31):
        if i == 0:
            samples += struct.pack('>22sHBBHH', b'wave', SAMPLE_BYTES // 2, 0, 48, 0,
                                   SAMPLE_BYTES // 2)
        else:
            samples += struct.pack('>22sHBBHH', b'', 0, 0, 0, 0, 1)
    orders = bytes([patterns, 127]) + bytes(range(patterns)).ljust(128, b'\0')
    body = b''
    for p in range(patterns):
        for row in range(64):
            cells = []
            for ch in range(4):
                effect = 0xF00 | speed if (p == 0 and row == 0 and ch == 0) else 0
                degree = melody[(row // 8 + p) % len(melody)]
                if ch == 0 and row % 4 == 0:
                    cells.append(note(PERIODS[degree % 12] // (1 + degree // 12), 1, effect))
                elif ch == 1 and row % 8 == 0:
                    cells.append(note(PERIODS[(degree + 4) % 12], 1, effect))
                elif ch == 2 and row % 16 == 0:
                    cells.append(note(PERIODS[degree % 12] * 2, 1, effect))
                else:
                    cells.append(note(0, 0, effect))
            body += b''.join(cells)
    return head + samples + orders + b'M.K.' + body + waveform(kind)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('-o', dest='folder')
    parser.add_argument('--one')
    parser.add_argument('--patterns', type=int, default=1)
    parser.add_argument('--speed', type=int, default=3)
    args = parser.parse_args()
    if args.one:
        with open(args.one, 'wb') as f:
            f.write(module('test tune', args.speed, TUNES['UralVolga'][1], 'sine',
                           args.patterns))
        return
    os.makedirs(args.folder, exist_ok=True)
    # The folder holds exactly these tunes: a tune renamed since the last
    # build must not linger as an extra music.
    for old in os.listdir(args.folder):
        path = os.path.join(args.folder, old)
        if old not in TUNES and os.path.isfile(path) and not os.path.islink(path):
            os.remove(path)
    for name, (speed, melody, kind) in TUNES.items():
        with open(os.path.join(args.folder, name), 'wb') as f:
            f.write(module(name, speed, melody, kind))


if __name__ == '__main__':
    main()
