"""Random fully-parenthesised expressions with their values, in Python.

Usage: eval_peer.py COUNT SEED. Prints COUNT lines "expression<TAB>value"
(value as repr). The expressions use + - * / with non-zero divisors,
comparisons, unary minus, sqrt and abs of non-negative arguments, floor,
ceil and sine and cosine of degrees."""
import math
import random
import sys

rng = random.Random(int(sys.argv[2]))


def number():
    v = round(rng.uniform(0, 100), rng.randint(0, 3))
    text = repr(v) if v != int(v) or rng.random() < 0.5 else str(int(v))
    return text, float(text)


def expression(depth):
    if depth == 0 or rng.random() < 0.2:
        return number()
    kind = rng.randint(0, 11)
    a, va = expression(depth - 1)
    if kind <= 4:
        b, vb = expression(depth - 1)
        op = "+-*/<"[kind] if kind < 4 else rng.choice(["<", ">", "<=", ">=", "==", "!="])
        if op == "/" and vb == 0:
            op = "+"
        value = {"+": lambda: va + vb, "-": lambda: va - vb, "*": lambda: va * vb, "/": lambda: va / vb,
                 "<": lambda: float(va < vb), ">": lambda: float(va > vb), "<=": lambda: float(va <= vb),
                 ">=": lambda: float(va >= vb), "==": lambda: float(va == vb),
                 "!=": lambda: float(va != vb)}[op]()
        return "(" + a + " " + op + " " + b + ")", value
    if kind == 5:
        return "(-" + a + ")", -va
    if kind == 6:
        return "sqrt(abs(" + a + "))", math.sqrt(abs(va))
    if kind == 7:
        return "abs(" + a + ")", abs(va)
    if kind == 8:
        return "floor(" + a + ")", float(math.floor(va))
    if kind == 9:
        return "ceil(" + a + ")", float(math.ceil(va))
    if kind == 10:
        return "sin(" + a + ")", math.sin(va * 3.141592653589793 / 180.0)
    return "cos(" + a + ")", math.cos(va * 3.141592653589793 / 180.0)


for _ in range(int(sys.argv[1])):
    text, value = expression(rng.randint(1, 5))
    print(text + "\t" + repr(value))
