#!/usr/bin/env python3
"""Makes the twelve sound effects with sox: 16-bit mono AIFF at 22050 Hz,
named so that the folder's name order is the effect order.

Usage: mksounds.py -o FOLDER
"""
import argparse
import os
import subprocess

# (file name, sox synth arguments): level start, game over, fruit eaten,
# pill eaten, unused, extra life, caught, standing still, food eaten,
# empty cell, fruit shows up, ghost eaten.
EFFECTS = [
    ('00 Start', ['0.6', 'sine', '330-660']),
    ('01 Game Over', ['0.8', 'sine', '440-110']),
    ('02 Fruit', ['0.25', 'square', '880-1320']),
    ('03 Pill', ['0.3', 'triangle', '220-880']),
    ('04 Spare', ['0.1', 'sine', '500']),
    ('05 Extra Life', ['0.5', 'square', '660-990']),
    ('06 Caught', ['0.7', 'sawtooth', '600-80']),
    ('07 Still', ['0.15', 'sine', '150']),
    ('08 Food', ['0.06', 'square', '700']),
    ('09 Empty', ['0.05', 'triangle', '400']),
    ('10 Fruit Shows', ['0.3', 'sine', '1000-1500']),
    ('11 Ghost Eaten', ['0.35', 'sawtooth', '200-1200']),
]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('-o', dest='folder', required=True)
    args = parser.parse_args()
    os.makedirs(args.folder, exist_ok=True)
    for name, synth in EFFECTS:
        path = os.path.join(args.folder, name)
        subprocess.run(['sox', '-n', '-r', '22050', '-b', '16', '-c', '1', '-t', 'aiff', path,
                        'synth'] + synth + ['vol', '0.5'], check=True)


if __name__ == '__main__':
    main()
