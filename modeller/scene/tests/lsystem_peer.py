"""An independent L-system: the rewriter and the turtle, in Python.

Reads a JSON list of plants, each an object (axiom, rules as [symbol,
replacement] pairs, generations, seed, angle, angleRandom, length,
lengthDecrease, lengthRandom, width, widthChange, widthRandom), on standard
input and prints for each, one line apiece, a JSON object with the
rewritten text and the turtle's node positions. Single-precision
values are rounded as the program rounds them, and turns use the same
whole-degree tables, so positions agree to rounding."""
import json
import math
import struct
import sys


def f32(x):
    return struct.unpack("f", struct.pack("f", x))[0]


COS = [f32(math.cos(i * math.pi / 180)) for i in range(360)]
SIN = [f32(math.sin(i * math.pi / 180)) for i in range(360)]


class Rand:
    """Park-Miller minimal standard generator, 16807 mod 2^31 - 1."""

    def __init__(self, seed):
        self.state = (seed & 0x7FFFFFFF) or 1

    def next(self):
        self.state = self.state * 16807 % 2147483647
        return self.state


def rewrite(text, rules, generations):
    table = {}
    for symbol, replacement in rules:
        table.setdefault(symbol, replacement)
    for _ in range(generations):
        text = "".join(table.get(c, c) for c in text)
    return text


def rotate(v, axis, degrees):
    degrees %= 360
    x, y, z = axis
    c, s = COS[degrees], SIN[degrees]
    t = 1 - c
    m = [[x * x + c * (1 - x * x), t * x * y - z * s, t * x * z + y * s],
         [t * x * y + z * s, y * y + c * (1 - y * y), t * y * z - x * s],
         [t * x * z - y * s, t * y * z + x * s, z * z + c * (1 - z * z)]]
    return [sum(m[i][k] * v[k] for k in range(3)) for i in range(3)]


def cross(a, b):
    return [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]]


def unit(v):
    n = math.sqrt(sum(x * x for x in v))
    return [x / n for x in v] if n else v


def turtle(text, p):
    rand = Rand(p["seed"])

    def factor(percent):
        q = max(percent, 0)
        r = rand.next() % (2 * q + 1) - q
        return f32(1 + f32(r / 100))

    def angle():
        return int(f32(p["angle"] * factor(p["angleRandom"]))) % 360

    h, l = [0.0, 1.0, 0.0], [1.0, 0.0, 0.0]
    width, length = f32(p["width"]), f32(p["length"])
    nodes, node, stack = [[0.0, 0.0, 0.0]], 0, []
    for c in text:
        if c == "F":
            step = f32(length * factor(p["lengthRandom"]))
            nodes.append([nodes[node][i] + h[i] * step for i in range(3)])
            node = len(nodes) - 1
            length = f32(length * f32(1 - f32(p["lengthDecrease"] / 100)))
        elif c in "+-":
            a = angle()
            h = rotate(h, l, a if c == "+" else 360 - a)
        elif c in "&^":
            a = angle()
            axis = unit(cross(l, h))
            h = rotate(h, axis, a if c == "&" else 360 - a)
            l = unit(cross(h, axis))
        elif c in "<>":
            a = angle()
            l = rotate(l, h, a if c == "<" else 360 - a)
        elif c == "|":
            h = [-v for v in h]
        elif c in "*/":
            change = width * p["widthChange"] / 100
            width = (width + change if c == "*" else width - change) * factor(p["widthRandom"])
            width = max(width, 0.2)
        elif c == "[":
            stack.append((h, l, width, length, node))
        elif c == "]" and stack:
            h, l, width, length, node = stack.pop()
    return nodes


for params in json.load(sys.stdin):
    text = rewrite(params["axiom"], params["rules"], params["generations"])
    print(json.dumps({"text": text, "nodes": turtle(text, params)}))
