#!/usr/bin/env python3
"""The i810 display engine recomputed from its formulas: mode list, pixel
clock divisors, watermarks and register images. Prints sections that the
driver's tests compare with the driver's own results.

Usage: i810_oracle.py modes MEMBYTES | clocks KHZ... | regs MEMBYTES MEMCLOCK
                     | propose MEMBYTES BITS CASE...
A CASE is 33 comma-separated numbers: target, low and high, each as clock,
h display, sync start, sync end, total, v display, sync start, sync end,
total, virtual width, virtual height.
"""
import math
import struct
import sys

# (clock, hd, hs, he, ht, vd, vs, ve, vt, flags) of the base timings.
P, V, I = 0x60000000, 0x40000000, 0x10000000
TIMINGS = [
    (25175, 640, 648, 744, 800, 480, 489, 491, 525, 0),
    (31500, 640, 648, 712, 840, 480, 480, 483, 500, 0),
    (36000, 640, 688, 744, 832, 480, 480, 483, 509, 0),
    (40000, 800, 832, 960, 1056, 600, 600, 604, 628, P),
    (49500, 800, 808, 888, 1056, 600, 600, 603, 625, P),
    (56250, 800, 824, 888, 1048, 600, 600, 603, 631, P),
    (46600, 1024, 1032, 1208, 1264, 384, 385, 388, 408, I),
    (65000, 1024, 1040, 1176, 1344, 768, 770, 776, 806, 0),
    (75000, 1024, 1040, 1176, 1328, 768, 770, 776, 806, 0),
    (78750, 1024, 1032, 1128, 1312, 768, 768, 771, 800, P),
    (94500, 1024, 1064, 1160, 1376, 768, 768, 771, 808, P),
    (80000, 1152, 1176, 1272, 1472, 864, 864, 867, 905, P),
    (94200, 1152, 1216, 1336, 1536, 864, 864, 867, 900, P),
    (108000, 1152, 1208, 1336, 1600, 864, 864, 867, 900, P),
    (121500, 1152, 1208, 1336, 1576, 864, 864, 867, 917, P),
    (108000, 1280, 1320, 1432, 1688, 1024, 1024, 1027, 1066, P),
    (128890, 1280, 1360, 1496, 1728, 1024, 1024, 1027, 1066, P),
    (135000, 1280, 1288, 1432, 1688, 1024, 1024, 1027, 1066, P),
    (157500, 1280, 1336, 1496, 1728, 1024, 1024, 1027, 1072, P),
    (162000, 1600, 1656, 1848, 2160, 1200, 1200, 1203, 1250, P),
    (175500, 1600, 1656, 1848, 2160, 1200, 1200, 1203, 1250, P),
    (189000, 1600, 1656, 1848, 2160, 1200, 1200, 1203, 1250, P),
    (202500, 1600, 1656, 1848, 2160, 1200, 1200, 1203, 1250, P),
    (216000, 1600, 1680, 1872, 2160, 1200, 1201, 1204, 1250, P),
    (229500, 1600, 1656, 1848, 2160, 1200, 1200, 1203, 1250, P),
    (204750, 1792, 1912, 2112, 2448, 1344, 1344, 1347, 1394, V),
    (261000, 1792, 1888, 2104, 2456, 1344, 1345, 1348, 1417, V),
    (218250, 1856, 1944, 2168, 2528, 1392, 1392, 1395, 1439, V),
    (288000, 1856, 1984, 2208, 2560, 1392, 1393, 1396, 1500, V),
    (234000, 1920, 2040, 2248, 2600, 1440, 1440, 1443, 1500, V),
    (297000, 1920, 2064, 2288, 2640, 1440, 1441, 1444, 1500, V),
]
SPACES = [(4, 8), (0x10, 15), (5, 16)]
WATER = [  # kHz, 100 MHz 8 bpp, 100 MHz 16 bpp, 133 MHz 8 bpp, 133 MHz 16 bpp
    (0, 0x22002000, 0x22004000, 0x22002000, 0x22004000),
    (25000, 0x22002000, 0x22004000, 0x22002000, 0x22004000),
    (28000, 0x22002000, 0x22004000, 0x22002000, 0x22004000),
    (31000, 0x22003000, 0x22005000, 0x22003000, 0x22005000),
    (33000, 0x22002000, 0x22005000, 0x22002000, 0x22005000),
    (35000, 0x22003000, 0x22004000, 0x22003000, 0x22004000),
    (36000, 0x22003000, 0x22005000, 0x22003000, 0x22005000),
    (40000, 0x22003000, 0x22006000, 0x22003000, 0x22006000),
    (43000, 0x22004000, 0x22006000, 0x22004000, 0x22006000),
    (45000, 0x22004000, 0x22007000, 0x22004000, 0x22007000),
    (49000, 0x22004000, 0x22007000, 0x22004000, 0x22007000),
    (50000, 0x22004000, 0x22007000, 0x22004000, 0x22007000),
    (56000, 0x22004000, 0x22108000, 0x22004000, 0x22108000),
    (65000, 0x22005000, 0x22109000, 0x22005000, 0x22109000),
    (74000, 0x2210A000, 0x22210000, 0x2210A000, 0x22210000),
    (75000, 0x22005000, 0x2210A000, 0x22005000, 0x2210A000),
    (78000, 0x22006000, 0x2210B000, 0x22006000, 0x2210B000),
    (94000, 0x22007000, 0x2220E000, 0x22007000, 0x2220E000),
    (96000, 0x22107000, 0x22210000, 0x22107000, 0x22210000),
    (99000, 0x22107000, 0x22210000, 0x22107000, 0x22210000),
    (108000, 0x22107000, 0x22210000, 0x22107000, 0x22210000),
    (108000, 0x22107000, 0x22210000, 0x22107000, 0x22210000),
    (108000, 0x2210A000, 0x22210000, 0x2210A000, 0x22210000),
    (110000, 0x2210A000, 0x22220000, 0x2210A000, 0x22220000),
    (119000, 0x2220E000, 0x22416000, 0x2220E000, 0x22416000),
    (121000, 0x2220C000, 0x22210000, 0x2220C000, 0x22210000),
    (129000, 0x22107000, 0x22210000, 0x22107000, 0x22210000),
    (132000, 0x22109000, 0x22314000, 0x22109000, 0x22314000),
    (135000, 0x22109000, 0x22314000, 0x22109000, 0x22314000),
    (148000, 0x2210A000, 0x22220000, 0x2210A000, 0x22220000),
    (152000, 0x2220E000, 0x22416000, 0x2220E000, 0x22416000),
    (157000, 0x2210B000, 0x22415000, 0x2210B000, 0x22415000),
    (162000, 0x2210B000, 0x22416000, 0x2210B000, 0x22416000),
    (175000, 0x2220E000, 0x22416000, 0x2220E000, 0x22416000),
    (189000, 0x2220E000, 0x22416000, 0x2220E000, 0x22416000),
    (195000, 0x2220E000, 0x22416000, 0x2220E000, 0x22416000),
    (202000, 0x2220E000, 0x22416000, 0x2220E000, 0x22416000),
    (204000, 0x2220E000, 0x22416000, 0x2220E000, 0x22416000),
    (218000, 0x2220F000, 0, 0x2220F000, 0),
    (229000, 0x22210000, 0x22416000, 0x22210000, 0x22416000),
    (234000, 0x22210000, 0, 0x22210000, 0),
]

F32 = lambda x: struct.unpack('f', struct.pack('f', x))[0]


def mode(t, space):
    c, hd, hs, he, ht, vd, vs, ve, vt, fl = t
    return dict(clk=c, hd=hd, hs=hs, he=he, ht=ht, vd=vd, vs=vs, ve=ve, vt=vt, fl=fl,
                vw=hd, vh=vd, space=space)


def propose(m, lo, hi, memory, bits):
    ok = 'OK'
    bpp = (bits + 7) // 8
    wide_eq, high_eq = m['vw'] == m['hd'], m['vh'] == m['vd']
    pixels = m['ht'] * m['vt']
    rate = m['clk'] * 1000.0 / pixels if pixels else 0.0

    def inside(f, top=None):
        return lo[f] <= m[f] <= hi[top or f]

    while True:
        d = ((m['hd'] + 31) & ~31) // 8
        s, e, t = m['hs'] // 8, m['he'] // 8, m['ht'] // 8
        d = min(max(d, 40), 256)
        s = max(s, d + 2)
        e = max(e, s + 3)
        t = max(t, e + 1)
        if t - d > 127:
            t = d + 127
            if t - 1 < e:
                e = d + 126
            if e < s:
                s = e - 31
        if e - s > 31:
            e = s + 31
        m.update(hd=d * 8, hs=s * 8, he=e * 8, ht=t * 8)
        step1_hd = m['hd']
        if not all(inside(f) for f in ('hd', 'hs', 'he', 'ht')):
            ok = 'BAD'
        d = min(max(m['vd'], 200), 2048)
        s, e, t = m['vs'], m['ve'], m['vt']
        s = max(s, d + 1)
        if e < s:
            e = s + 3
        t = max(t, e + 1)
        if t - d > 255:
            t = d + 255
            if t - 1 < e:
                e = d + 254
            if e < s:
                s = e - 15
        if e - s > 15:
            e = s + 15
        m.update(vd=d, vs=s, ve=e, vt=t)
        if not (inside('vd') and inside('ve') and inside('vt') and inside('vs', 'hs')):
            ok = 'BAD'
        before = (m['vw'], m['vh'])
        if m['vw'] < m['hd'] or wide_eq:
            m['vw'] = m['hd']
        if m['vh'] < m['vd'] or high_eq:
            m['vh'] = m['vd']
        m['vw'] = min(m['vw'], 2048)
        row = (m['vw'] * bpp + 7) // 8 * 8
        m['vw'] = row // bpp
        if wide_eq:
            m['hd'] = m['vw']
        if not inside('vw'):
            ok = 'BAD'
        if m['vh'] * row > memory:
            m['vh'] = memory // row
        if m['vh'] < m['vd']:
            ok = 'ERR'
        elif not inside('vh'):
            ok = 'BAD'
        if (m['vw'], m['vh']) == before and m['hd'] == step1_hd:
            break
    clock = int(rate * m['ht'] * m['vt'] / 1000 + 0.5)
    least = m['ht'] * 48 * m['vt'] // 1000
    if least > 230000:
        ok = 'ERR'
    m['clk'] = max(min(clock, 230000), least)
    if not inside('clk'):
        ok = 'BAD'
    if bits == 32:
        ok = 'ERR'
    return ok


def mode_list(memory):
    out = []
    for i, t in enumerate(TIMINGS):
        for space, bits in SPACES:
            m = mode(t, space)
            lo, hi = mode(t, space), mode(t, space)
            lo['clk'] -= t[0] // 32
            hi['clk'] += t[0] // 32
            if propose(m, lo, hi, memory, bits) == 'OK':
                out.append((i, bits, m))
    return out


def clock_select(ref, target):
    """(M, N, P, actual kHz) of the divisors nearest the target, or None."""
    high_p = next((p for p in (5, 4, 3, 2, 1) if 2 ** p <= 1200000 / target), 0)
    if 600000 / target <= 1:
        low_p = 0
    else:
        low_p = next((p for p in range(1, 6) if 2 ** p >= 600000 / target), 6)
    best, found = math.inf, None
    for p in range(low_p, high_p + 1):
        for n in range(1, 126):
            m = int(target * 2 ** p * (n + 2) / (4 * ref)) - 2
            if not 1 <= m <= 125:
                continue
            vco = 4 * ref * (m + 2) / (n + 2)
            err = abs(vco - target * 2 ** p)
            if err < best:
                best = F32(err)
                found = (m, n, p, F32(F32(vco) / 2 ** p))
    return found


def registers(m, bits, memclock, misc, pipe):
    """The register image of a mode, or None when it cannot be set."""
    m_, n, p, actual = clock_select(24000.0, m['clk'])
    row = next((i for i, w in enumerate(WATER) if w[0] >= actual), len(WATER) - 1)
    column = (3 if memclock == 133 else 1) + (1 if bits in (15, 16) else 0)
    word = WATER[row][column]
    if word == 0:
        return None
    bpp = (bits + 7) // 8
    hd, hs, he, ht = m['hd'], m['hs'], m['he'], m['ht']
    vd, vs, ve, vt = m['vd'], m['vs'], m['ve'], m['vt']
    htc = ht // 8
    off = m['vw'] // 8 * bpp
    bit = lambda v, b: (v >> b) & 1
    cr = {
        0x00: htc - 5, 0x01: hd // 8 - 1, 0x02: hd // 8 - 1,
        0x03: ((htc - 1) & 0x1F) | 0x80, 0x04: hs // 8,
        0x05: (((htc - 1) & 0x20) << 2) | ((he // 8) & 0x1F), 0x06: vt - 2,
        0x07: bit(vt - 2, 8) | bit(vd - 1, 8) << 1 | bit(vs, 8) << 2 | bit(vd, 8) << 3 | 0x10
              | bit(vt - 2, 9) << 5 | bit(vd - 1, 9) << 6 | bit(vs, 9) << 7,
        0x09: 0x40 | bit(vd, 9) << 5, 0x10: vs, 0x11: (ve & 0x0F) | 0x20, 0x12: vd - 1,
        0x13: off, 0x15: vd - 1, 0x16: vt - 1, 0x30: ((vt - 2) >> 8) & 0xF,
        0x31: ((vd - 1) >> 8) & 0xF, 0x32: (vs >> 8) & 0xF, 0x33: ((vd - 1) >> 8) & 0xF,
        0x35: bit(htc - 5, 8), 0x39: bit(htc - 1, 6), 0x41: (off >> 8) & 0xF,
    }
    out = ['CR%02X %02X' % (k, v & 0xFF) for k, v in sorted(cr.items())]
    new_misc = (misc & 0x3F) | (0 if m['fl'] & 0x20000000 else 0x40) | \
        (0 if m['fl'] & 0x40000000 else 0x80)
    depth = {8: 2, 15: 4, 16: 5}
    new_pipe = (pipe & 0xFFF0FFFF) | (depth[bits] << 16) if bits in depth else pipe
    out += ['MISC %02X' % new_misc, 'PLL %08X' % (n << 16 | m_), 'POST %02X' % (p << 4),
            'PIPE %08X' % new_pipe, 'PIPE2 %08X' % (0x10 if bits in (15, 16) else 0),
            'FW_BLC %08X' % word]
    return out


def main(argv):
    what = argv[1]
    if what == 'modes':
        for i, bits, m in mode_list(int(argv[2], 0)):
            print('%d %d %d %dx%d %d %d %d %d %d %d %d' % (
                i, bits, m['clk'], m['hd'], m['vd'], m['hs'], m['he'], m['ht'],
                m['vs'], m['ve'], m['vt'], m['vh']))
    elif what == 'clocks':
        for target in argv[2:]:
            found = clock_select(24000.0, float(target))
            if found is None:
                print('%s none' % target)
            else:
                m, n, p, actual = found
                print('%s %d %d %d %d' % (target, m, n, p, int(actual)))
    elif what == 'propose':
        memory, bits = int(argv[2], 0), int(argv[3])
        keys = ('clk', 'hd', 'hs', 'he', 'ht', 'vd', 'vs', 've', 'vt', 'vw', 'vh')
        for case in argv[4:]:
            values = [int(v) for v in case.split(',')]
            m, lo, hi = (dict(zip(keys, values[k * 11:k * 11 + 11])) for k in range(3))
            ok = propose(m, lo, hi, memory, bits)
            print(ok + ' ' + ' '.join(str(m[k]) for k in keys))
    elif what == 'regs':
        memory, memclock = int(argv[2], 0), int(argv[3])
        for i, bits, m in mode_list(memory):
            image = registers(m, bits, memclock, 0x29, 0x28003)
            print('%d %d %s' % (i, bits, ' '.join(image) if image else 'unset'))
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
