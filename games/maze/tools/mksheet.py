#!/usr/bin/env python3
"""Draws the maze game's sprite sheet in the sheet format.

The sheet is a big-endian float rectangle (0, 0, width-1, height-1) and then
8-bit indices of the system palette, rows padded to 4 bytes. Frames are
placed by walking the same cursor the game cuts with: right by the frame
width, back to x = 0 and down by the frame height once x reaches the
sheet's right coordinate; the cursor carries over between sequences.
--map writes where each frame went: "name frame x y" per line.
"""
import argparse
import math
import struct

FRAMES_PER_ROW = 17  # 323 sprite frames fill 19 whole rows


def load_palette(path):
    data = open(path, 'rb').read()
    assert len(data) == 768, 'palette must hold 256 RGB entries'
    return [tuple(data[3 * i:3 * i + 3]) for i in range(256)]


def load_sequences(path):
    out = []
    for line in open(path):
        name, ident, count, width, height, transparent = line.split()
        out.append((name, int(ident), int(count), int(width), int(height), transparent == '1'))
    return out


class Painter:
    """Nearest palette index for a colour, never 63 (white, cut as
    see-through in sprites) nor 255 (transparent)."""

    def __init__(self, palette):
        self.palette = palette
        self.cache = {}

    def index(self, rgb):
        if rgb not in self.cache:
            best = min((i for i in range(255) if i != 63),
                       key=lambda i: sum((a - b) ** 2 for a, b in zip(self.palette[i], rgb)))
            self.cache[rgb] = best
        return self.cache[rgb]


GHOST_COLOURS = [(230, 30, 30), (40, 120, 255), (40, 200, 60), (170, 60, 220)]
FRUIT_COLOURS = [(255, 40, 40), (255, 150, 0), (120, 220, 0), (255, 80, 200)]


def disc(frame, w, cx, cy, r, value):
    for y in range(len(frame) // w):
        for x in range(w):
            if (x - cx) ** 2 + (y - cy) ** 2 <= r * r:
                frame[y * w + x] = value


def draw_frame(p, name, n, w, h):
    clear = 255 if name != 'LCD' else 0
    f = bytearray([clear]) * (w * h)
    s = w
    eye = p.index((235, 235, 235))
    pupil = p.index((0, 0, 102))
    if name.endswith('Ghost'):
        kind = ['RedGhost', 'BlueGhost', 'GreenGhost', 'PurpleGhost'].index(name)
        body = p.index(GHOST_COLOURS[kind] if n < 12 else (51, 51, 204) if n < 15 else (204, 204, 255))
        disc(f, w, s / 2, s * 0.45, s * 0.42, body)
        for y in range(int(s * 0.45), int(s * 0.92)):
            for x in range(int(s * 0.08), int(s * 0.92)):
                if y < s * 0.85 or (x + n) % 6 < 3:
                    f[y * w + x] = body
        for ex in (0.33, 0.67):
            disc(f, w, s * ex, s * 0.4, s * 0.1, eye)
            disc(f, w, s * ex + (n % 4) - 1.5, s * 0.4, s * 0.05, pupil)
    elif name.startswith('Fruit'):
        kind = int(name[-1]) - 1
        disc(f, w, s / 2, s * 0.58, s * (0.25 + 0.01 * (n % 3)), p.index(FRUIT_COLOURS[kind]))
        disc(f, w, s * 0.6, s * 0.25, s * 0.08, p.index((0, 153, 0)))
    elif name == 'Points':
        for i in range(n + 1):
            for y in range(int(s * 0.4), int(s * 0.6)):
                x = int(s * 0.1) + 3 * i
                if x + 1 < w:
                    f[y * w + x] = f[y * w + x + 1] = p.index((0, 255, 255))
    elif name == 'Eyes':
        for ex in (0.33, 0.67):
            disc(f, w, s * ex, s * 0.45, s * 0.12, eye)
            disc(f, w, s * ex + (n % 3) - 1, s * 0.45, s * 0.06, pupil)
    elif name == 'Pelk':
        yellow = p.index((255, 255, 0))
        # Frames 0-31: eight per direction (down, left, right, up); 32-47:
        # four per direction; 48-55: caught, the mouth opening wide; 56: still.
        if n < 32:
            way, mouth = n // 8, abs((n % 8) - 4) / 4 * 0.8
        elif n < 48:
            way, mouth = (n - 32) // 4, abs(((n - 32) % 4) - 2) / 2 * 0.8
        else:
            way, mouth = 0, 0.0 if n == 56 else (n - 47) / 8 * 2 * math.pi
        facing = [math.pi / 2, math.pi, 0.0, -math.pi / 2][way]
        for y in range(h):
            for x in range(w):
                dx, dy = x - s / 2 + 0.5, y - s / 2 + 0.5
                if dx * dx + dy * dy <= (s * 0.45) ** 2:
                    a = abs((math.atan2(dy, dx) - facing + math.pi) % (2 * math.pi) - math.pi)
                    if a > mouth / 2:
                        f[y * w + x] = yellow
    elif name == 'Pieces':
        cell = n + 1
        if cell == 45:
            for y in range(s // 2 - 2, s // 2 + 2):
                for x in range(w):
                    f[y * w + x] = p.index((255, 153, 204))
        elif cell in (46, 48, 76):
            disc(f, w, s / 2 - 0.5, s / 2 - 0.5, s * 0.25, p.index((255, 204, 153)))
        elif cell in (47, 77, 78, 79, 80):
            disc(f, w, s / 2 - 0.5, s / 2 - 0.5, s * 0.08 + (cell - 77 if cell > 47 else 0) * 0.3,
                 p.index((255, 204, 153)))
        else:
            blue = p.index((0, 51, 204))
            for y in range(h):
                for x in range(w):
                    if min(x, y, w - 1 - x, h - 1 - y) < 3:
                        f[y * w + x] = blue
    elif name == 'LCD' and n < 10:
        on = p.index((0, 255, 0))
        segments = ['abcdef', 'bc', 'abged', 'abgcd', 'fgbc', 'afgcd', 'afgedc', 'abc',
                    'abcdefg', 'abcdfg'][n]
        lines = {'a': (2, 1, 9, 2), 'g': (2, 8, 9, 9), 'd': (2, 16, 9, 17),
                 'f': (1, 2, 2, 8), 'b': (9, 2, 10, 8), 'e': (1, 10, 2, 16), 'c': (9, 10, 10, 16)}
        for seg in segments:
            x0, y0, x1, y1 = lines[seg]
            for y in range(y0, y1 + 1):
                for x in range(x0, x1 + 1):
                    f[y * w + x] = on
    return f


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument('--palette', required=True)
    parser.add_argument('--sequences', required=True)
    parser.add_argument('--side', type=int, required=True, choices=[28, 36])
    parser.add_argument('--map')
    parser.add_argument('-o', '--output', required=True)
    args = parser.parse_args()
    painter = Painter(load_palette(args.palette))
    sequences = load_sequences(args.sequences)

    width = FRAMES_PER_ROW * args.side
    placed = []
    x = y = 0
    for name, _ident, count, fw, fh, _transparent in sequences:
        fw, fh = fw or args.side, fh or args.side
        for n in range(count):
            assert x + fw <= width, f'{name} frame {n} would reach past the sheet'
            placed.append((name, n, x, y, fw, fh))
            x += fw
            if x >= width - 1:
                x, y = 0, y + fh
    height = max(py + fh for _n, _i, _x, py, _w, fh in placed)
    stride = (width + 3) & ~3
    pixels = bytearray(stride * height)
    for name, n, px, py, fw, fh in placed:
        frame = draw_frame(painter, name, n, fw, fh)
        for row in range(fh):
            start = (py + row) * stride + px
            pixels[start:start + fw] = frame[row * fw:(row + 1) * fw]
    with open(args.output, 'wb') as out:
        out.write(struct.pack('>4f', 0, 0, width - 1, height - 1))
        out.write(pixels)
    if args.map:
        with open(args.map, 'w') as out:
            for name, n, px, py, _w, _h in placed:
                out.write(f'{name} {n} {px} {py}\n')


if __name__ == '__main__':
    main()
