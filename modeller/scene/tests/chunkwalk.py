#!/usr/bin/env python3
"""Walks a ".3de" document on its own reading of the chunk format and
reports the first fault: the file must be exactly one "edit3d  " chunk;
every child of a container must fit in what its parent has left, and the
children must fill their parent exactly; fixed payloads must have their
size; counted payloads must hold their counts; the icon comes first in the
root and the view camera last. With -v the tree is printed.
Exit status 0 when the document is sound, 1 with the fault otherwise."""
import struct
import sys

# Containers: the bytes of fixed fields before their children.
CONTAINERS = {
    b"edit3d  ": 0, b"edtobj3d": 0, b"csg3d   ": 4, b"csgmerge": 4,
    b"modlrli ": 0, b"modlrcam": 4, b"mdliptr ": 8, b"mdcamptr": 8,
    b"edobjcnt": 0, b"edobjpiv": 0, b"edobjmax": 0, b"texture ": 0,
    b"txtproj ": 8, b"extmat  ": 0, b"modmat  ": 0, b"object3d": 0,
    b"midmpStr": 4, b"matlst3d": 0, b"rawmat3d": 16,
}
# Payloads of one size whatever they hold.
FIXED = {
    b"csgparam": 192, b"dword   ": 4, b"mdliptr ": 32, b"mdcamptr": 32,
    b"edobjcnt": 24, b"edobjpiv": 24, b"edobjmax": 24, b"csgmrgob": 20,
    b"camera3d": 36, b"vector3d": 12, b"point3d ": 12, b"matrix43": 48,
    b"byte    ": 1, b"float   ": 4, b"mtexture": 0,
}
# Texts ending in their zero byte.
TEXTS = {b"string  ", b"txtpjtnm", b"txtpjgnm", b"txtpjbnm"}


class Fault(Exception):
    pass


def u32(data, at):
    return struct.unpack_from(">I", data, at)[0]


def check_leaf(tag, data, start, length, where):
    if tag in FIXED and length != FIXED[tag]:
        raise Fault(f"{where}: payload {length}, not {FIXED[tag]}")
    if tag in TEXTS and (length < 1 or data[start + length - 1] != 0):
        raise Fault(f"{where}: text without its zero byte")
    if tag == b"raster  ":
        if length < 8 or length != 8 + 4 * u32(data, start) * u32(data, start + 4):
            raise Fault(f"{where}: raster size disagrees with its payload")
    if tag in (b"txtpjfac", b"ctrlpts "):
        size = 4 if tag == b"txtpjfac" else 12
        if length < 4 or length != 4 + size * u32(data, start):
            raise Fault(f"{where}: count disagrees with its payload")


def walk(data, start, end, depth, path, out):
    """Children between start and end; returns their tags in order."""
    tags = []
    at = start
    while at < end:
        if end - at < 12:
            raise Fault(f"{path}: {end - at} bytes left, no room for a header")
        tag = bytes(data[at:at + 8])
        length = u32(data, at + 8)
        where = f"{path}/{tag.decode('latin-1').rstrip()}@{at}"
        if at + 12 + length > end:
            raise Fault(f"{where}: payload {length} runs past its parent")
        out.append("  " * depth + f"{tag.decode('latin-1')} {length}")
        payload = at + 12
        check_leaf(tag, data, payload, length, where)
        if tag in CONTAINERS:
            lead = CONTAINERS[tag]
            if length < lead:
                raise Fault(f"{where}: payload shorter than its fixed fields")
            children = walk(data, payload + lead, payload + length, depth + 1, where, out)
            check_container(tag, data, payload, length, children, where)
        tags.append(tag)
        at = payload + length
    return tags


def check_container(tag, data, payload, length, children, where):
    if tag == b"csgmerge":
        count = u32(data, payload)
        if length != 4 + 32 * count or children.count(b"csgmrgob") != count:
            raise Fault(f"{where}: {count} sources in a payload of {length}")
    if tag == b"edtobj3d" and (not children or children[0] != b"dword   "):
        raise Fault(f"{where}: the identifier is not the first child")
    if tag == b"csg3d   " and b"csgparam" not in children:
        raise Fault(f"{where}: no parameters")
    if tag == b"edit3d  ":
        if not children or children[-1] != b"camera3d":
            raise Fault(f"{where}: the view camera is not the last child")
        if b"raster  " in children and children[0] != b"raster  ":
            raise Fault(f"{where}: the icon is not the first child")


def main():
    verbose = "-v" in sys.argv[1:]
    paths = [a for a in sys.argv[1:] if a != "-v"]
    status = 0
    for path in paths:
        with open(path, "rb") as f:
            data = f.read()
        out = []
        try:
            if len(data) < 12 or data[:8] != b"edit3d  ":
                raise Fault("not one edit3d chunk")
            if 12 + u32(data, 8) != len(data):
                raise Fault(f"the root holds {u32(data, 8)} bytes in a file of {len(data)}")
            walk(data, 0, len(data), 0, path, out)
        except Fault as fault:
            print(f"{path}: {fault}")
            status = 1
        if verbose:
            print("\n".join(out))
    return status


if __name__ == "__main__":
    sys.exit(main())
