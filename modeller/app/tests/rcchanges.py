#!/usr/bin/env python3
"""Compares two settings files ("name s= value" lines, "name i= file" for
images; other lines are comments) read independently of the modeller.
Prints one line per setting whose value changed ("changed NAME"), was added
("added NAME") or went away ("removed NAME"), and "reordered" when the lines
both files share do not keep their order and bytes. Usage: rcchanges.py OLD NEW"""
import re
import sys

LINE = re.compile(r'^(\S+) ([si])= (.*)$')


def read(path):
    with open(path, 'rb') as f:
        lines = f.read().decode('latin-1').split('\n')
    if lines and lines[-1] == '':
        lines.pop()
    values = {}
    for line in lines:
        m = LINE.match(line)
        if m:
            values[m.group(1)] = (m.group(2), m.group(3))
    return lines, values


def main():
    old_lines, old = read(sys.argv[1])
    new_lines, new = read(sys.argv[2])
    for name in sorted(set(old) | set(new)):
        if name not in new:
            print('removed', name)
        elif name not in old:
            print('added', name)
        elif old[name] != new[name]:
            print('changed', name)
    # every line that is not a changed setting stays, in its order
    def kept(lines, values, other):
        out = []
        for line in lines:
            m = LINE.match(line)
            if m and (m.group(1) not in other or other[m.group(1)] != values[m.group(1)]):
                continue
            out.append(line)
        return out
    if kept(old_lines, old, new) != kept(new_lines, new, old)[:len(kept(old_lines, old, new))]:
        print('reordered')


if __name__ == '__main__':
    main()
