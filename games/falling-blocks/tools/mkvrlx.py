#!/usr/bin/env python3
"""Makes the falling-block game's data archive "vrlx.dat" from data drawn and
synthesised here: pictures, block graphics, faces, dot shapes, MOD music and
WAV samples, and the menu font vrellix_font renders, with the game's
run-length packer.

  mkvrlx.py -o vrlx.dat --font F   the archive (every packed entry is
                                   unpacked again and compared)
  mkvrlx.py pack IN OUT            packs a file
  mkvrlx.py unpack IN OUT LENGTH   unpacks a file to LENGTH bytes
"""
import argparse
import io
import math
import struct
import sys
import wave

W, H = 320, 240


# ---- Run-length format: colours A and B, then codes with n = (c & 63) + 1:
# 0..63 n literal bytes, 64..127 n x B, 128..191 n x the next byte,
# 192..255 n x A.

def pack(data):
    counts = [0] * 256
    for b in data:
        counts[b] += 1
    order = sorted(range(256), key=lambda v: -counts[v])
    a, b = order[0], order[1]
    out = bytearray([a, b])
    i, n = 0, len(data)
    literal = bytearray()

    def flush():
        while literal:
            part = literal[:64]
            out.append(len(part) - 1)
            out.extend(part)
            del literal[:64]

    while i < n:
        v = data[i]
        run = 1
        while i + run < n and run < 64 and data[i + run] == v:
            run += 1
        if v == a or v == b or run >= 3:
            flush()
            if v == a:
                out.append(192 + run - 1)
            elif v == b:
                out.append(64 + run - 1)
            else:
                out.extend((128 + run - 1, v))
            i += run
        else:
            literal.extend(data[i:i + run])
            i += run
    flush()
    return bytes(out)


def unpack(packed, length):
    a, b = packed[0], packed[1]
    out = bytearray()
    i = 2
    while len(out) < length:
        c = packed[i]
        i += 1
        n = (c & 63) + 1
        if c < 64:
            out.extend(packed[i:i + n])
            i += n
        elif c < 128:
            out.extend([b] * n)
        elif c < 192:
            out.extend([packed[i]] * n)
            i += 1
        else:
            out.extend([a] * n)
    return bytes(out[:length])


def packed_checked(data):
    p = pack(data)
    if unpack(p, len(data)) != bytes(data):
        raise SystemExit("mkvrlx: packer round trip failed")
    return p


# ---- Pictures

def palette(seed):
    pal = bytearray()
    for i in range(256):
        r = (i * (3 + seed)) % 64
        g = (i * 2 + seed * 17) % 64
        bl = (63 - i // 4 + seed * 5) % 64
        pal.extend((r, g, bl))
    pal[0:3] = b"\0\0\0"
    return bytes(pal)


def picture(seed):
    px = bytearray(W * H)
    for y in range(H):
        for x in range(W):
            dx, dy = x - W // 2, y - H // 2
            ring = int(math.hypot(dx, dy)) // (6 + seed)
            band = (y // 16 + seed) % 8
            px[y * W + x] = 16 + (ring * 7 + band) % 224 if (x // 32 + y // 24) % 3 else 0
    return bytes(px)


def picture_entry(seed):
    p = packed_checked(picture(seed))
    return palette(seed) + struct.pack("<i", len(p)) + p


def blocks_entry():
    dots = bytes((i * 7) % 256 for i in range(1024))
    blocks = bytearray()
    for piece in range(7):
        for y in range(8):
            for x in range(8):
                edge = x in (0, 7) or y in (0, 7)
                blocks.append(40 + piece * 16 + (2 if edge else 8))
    digits = ["111101101101111", "010110010010111", "111001111100111", "111001111001111",
              "101101111001001", "111100111001111", "111100111101111", "111001001001001",
              "111101111101111", "111101111001111"]
    for d in digits:
        for y in range(5):
            for x in range(5):
                on = 1 <= x <= 3 and d[y * 3 + x - 1] == "1"
                blocks.append(15 if on else 0)
    p = packed_checked(bytes(blocks))
    return dots + struct.pack("<ii", len(p), len(blocks)) + p


def font_entry(rendered):
    """The menu font from vrellix_font's rendering: 66 widths, then per glyph
    12 rows of 16 ink bytes, bottom row first; ink takes colour 200 + row."""
    count = 66
    if len(rendered) != count + count * 12 * 16:
        raise SystemExit("mkvrlx: the rendered font has %d bytes" % len(rendered))
    widths = rendered[:count]
    glyphs = bytearray()
    for i, ink in enumerate(rendered[count:]):
        row = (i // 16) % 12
        glyphs.append(200 + row if ink else 0)
    p = packed_checked(bytes(glyphs))
    return struct.pack("<i", count) + widths + struct.pack("<ii", len(glyphs), len(p)) + p


def faces_entry():
    faces = bytearray()
    for f in range(13):
        for y in range(50):
            for x in range(50):
                d = math.hypot(x - 24.5, y - 24.5)
                eye = math.hypot(abs(x - 24.5) - 9, y - 18) < 3
                mouth = 30 + f % 5 <= y <= 33 + f % 5 and abs(x - 24.5) < 8 + f % 4
                faces.append(32 if d > 24 else 5 if (eye or mouth) else 60 + f)
    p = packed_checked(bytes(faces))
    return struct.pack("<ii", len(faces), len(p)) + p


def shapes_entry():
    # x, y, z times 256: the menu's projection maps about 320 units to a
    # pixel, so the shapes span about +-80 pixels.
    data = bytearray()
    for s in range(8):
        for k in range(1024):
            t = k / 1024 * 2 * math.pi
            u = (k * 37 % 1024) / 1024 * math.pi
            if s % 2 == 0:  # spheres of growing size
                r = 60 + s * 5
                x, y, z = r * math.sin(u) * math.cos(t), r * math.sin(u) * math.sin(t), r * math.cos(u)
            else:  # rings
                r = 50 + s * 4
                x, y, z = r * math.cos(t), r * math.sin(t), 20 * math.sin(3 * t)
            data.extend(struct.pack("<7i", int(x * 256), int(y * 256), int(z * 256), 0, 0, 0, 0))
    p = packed_checked(bytes(data))
    return struct.pack("<i", len(p)) + p


def game_over_entry():
    px = bytes(0 if (x // 8 + y // 6) % 2 else 15 for y in range(36) for x in range(128))
    p = packed_checked(px)
    return struct.pack("<i", len(p)) + p


# ---- Music: four-channel MOD modules with one square-wave and one noise
# sample; each title plays its own bass line and melody.

PERIODS = [856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,
           428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226]


def mod_module(title, number):
    square = bytes((0x40 if (i // 16) % 2 else 0xC0) for i in range(64))
    noise = bytes(((i * 1103515245 + 12345 + number) >> 7) & 0xFF for i in range(512))
    head = bytearray(title.encode()[:20].ljust(20, b"\0"))
    samples = [("square", square, 1), ("noise", noise, 0)]
    for k in range(31):
        if k < len(samples):
            name, data, loop = samples[k]
            head += name.encode().ljust(22, b"\0")
            head += struct.pack(">HbBHH", len(data) // 2, 0, 48, 0, len(data) // 2 if loop else 1)
        else:
            head += bytes(22) + struct.pack(">HbBHH", 0, 0, 0, 0, 1)
    head += bytes([1, 127]) + bytes([0]) + bytes(127) + b"M.K."
    pattern = bytearray()
    scale = [0, 3, 5, 7, 10, 12][number:] + [0, 3, 5, 7, 10, 12][:number]
    for row in range(64):
        for ch in range(4):
            cell = b"\0\0\0\0"
            if ch == 0 and row % 8 == 0:
                period = PERIODS[scale[(row // 8) % 6]]
                cell = struct.pack(">BBBB", period >> 8, period & 0xFF, 0x10, 0)
            elif ch == 1 and row % 4 == 2:
                period = PERIODS[12 + scale[(row // 4 + number) % 6] % 12]
                cell = struct.pack(">BBBB", period >> 8, period & 0xFF, 0x10, 0)
            elif ch == 2 and row % 16 == 4:
                cell = struct.pack(">BBBB", 0, 214, 0x20, 0)
            pattern += cell
    return bytes(head + pattern + square + noise)


# ---- Samples: 16-bit mono 22,050 Hz tones and noise bursts.

def wav_sample(number):
    rate = 22050
    frames = 2000 + number * 300
    out = io.BytesIO()
    with wave.open(out, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        data = bytearray()
        freq = 220 * 2 ** (number / 6)
        for i in range(frames):
            env = 1 - i / frames
            if number % 3 == 2:
                v = ((i * 1103515245 + 12345) >> 16) % 2001 - 1000
                v = v * 12
            else:
                v = 12000 * math.sin(2 * math.pi * freq * i / rate)
            data += struct.pack("<h", int(v * env))
        w.writeframes(bytes(data))
    return out.getvalue()


MUSIC_TITLES = ["Pale Lanterns", "Copper Rain", "Nine Steps Down",
                "Quiet Ferry", "Salt and Chalk", "Last Orbit"]


def archive(font):
    entries = [picture_entry(0), picture_entry(1), picture_entry(2), blocks_entry(),
               picture_entry(3), font_entry(font), faces_entry(), shapes_entry(), game_over_entry()]
    entries += [mod_module(t, k) for k, t in enumerate(MUSIC_TITLES)]
    entries += [wav_sample(k) for k in range(12)]
    offset = 4 + 4 * len(entries)
    table = struct.pack("<i", len(entries))
    for e in entries:
        table += struct.pack("<i", offset)
        offset += len(e)
    return table + b"".join(entries)


def main():
    if len(sys.argv) > 1 and sys.argv[1] == "pack":
        with open(sys.argv[2], "rb") as f:
            data = f.read()
        with open(sys.argv[3], "wb") as f:
            f.write(pack(data))
        return
    if len(sys.argv) > 1 and sys.argv[1] == "unpack":
        with open(sys.argv[2], "rb") as f:
            data = f.read()
        with open(sys.argv[3], "wb") as f:
            f.write(unpack(data, int(sys.argv[4])))
        return
    parser = argparse.ArgumentParser(description="Makes vrlx.dat.")
    parser.add_argument("-o", "--output", required=True)
    parser.add_argument("--font", required=True, help="the glyphs vrellix_font rendered")
    args = parser.parse_args()
    with open(args.font, "rb") as f:
        font = f.read()
    with open(args.output, "wb") as f:
        f.write(archive(font))


if __name__ == "__main__":
    main()
