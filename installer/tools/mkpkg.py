#!/usr/bin/env python3
"""Builds an installer package from a folder tree and a JSON manifest.

usage: mkpkg.py [--append-to EXECUTABLE] TREE MANIFEST OUTPUT

With --append-to, OUTPUT is the self-extracting installer: a copy of the
executable whose ".rsrc" section (added or updated with objcopy) holds the
resource 'INsz' id 0, the big-endian offset of the package, which follows
the executable's last byte.

The tree's top folder becomes the catalogue's top folder; every folder,
file and symbolic link under it becomes an item (in name order). The
manifest (JSON object) holds the package attributes and per-item fields:

  name, description, licence, help, licence_styles (texts)
  create_top_folder, folder_choosable (bool), script_fails (bool)
  archive_flags, format_version (int), size_slack (added to "FSiz")
  level (zlib level, default 6)
  groups: [{"name", "description", "help"}]     group_order: [index or -1]
  default_dests: [{"path", "code"?}]
  custom_dests: [{"path"} | {"title"?, "signature"?, "size"}]
  top: {fields of the top folder}
  items: {"relative/path": {fields}}
  extra_items: [{"kind": "patch"|"script"|"file"|"link",
                 "parent": "relative/folder" or "", "data": "file path"
                 or null, fields...}]

Item fields: name, groups, dest, custom, platforms, replace, ctime, mtime,
size, mode, mime, version [5 ints], link, old_size, original, attrs [{"name",
"type" (int or 4 chars), "text" | "hex"}], no_offset (true: the item's record
carries no data offset, as an item without stored data). Attributes default to the
source's "user." extended attributes, read as the storage kit reads them:
a marked value (the mark, a 4-byte big-endian type, the data), a value of
the kit's earlier layout (a type, then data of that type's shape), else
the bare bytes as 'RAWT' (other programs' values, empty ones too).
An extra file takes its data file's mode and times, an extra link the time
the package is made. A patch item takes its times from its data file (when the difference was
made) and, with "original" (the path of a copy of the file it patches), that
file's mode; without one it carries no mode and the installer keeps the
mode of the file it patches.
"dest" defaults to -1 (the install folder) for the top folder and the items
directly in it, and to -2 (the folder the item stands in) below them.
"""

import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pkgrecords as R  # noqa: E402

ITEM_TAGS = {"file": "FilI", "folder": "FldI", "patch": "PtcI", "script": "ScrI", "link": "LnkI"}
NODE_TAGS = {"file": "FiDa", "folder": "FoDa", "link": "LnDa", "patch": "FiDa", "script": "FiDa"}


def type_code(value):
    return R.tag_value(value) & 0xFFFFFFFF if isinstance(value, str) else value


# The storage kit's mark of a typed value, and the types its earlier layout
# held with the size of their data (None: any size, "text": ending in NUL).
TYPED_MARK = b"\xfe\x01KT"
EARLIER_LAYOUT = {
    b"TEXT": "text", b"BOOL": 1, b"CHAR": 1, b"DBLE": 8, b"FLOT": 4, b"BYTE": 1,
    b"SHRT": 2, b"LONG": 4, b"LLNG": 8, b"UBYT": 1, b"USHT": 2, b"ULNG": 4,
    b"ULLG": 8, b"OFFT": 8, b"SIZT": 8, b"SSZT": 8, b"TIME": 8, b"BPNT": 8,
    b"RECT": 16, b"RGBC": 4, b"ICON": 1024, b"MICN": 256, b"MSGG": None,
    b"RAWT": None, b"MIME": "text", b"MIMS": None, b"CSTR": None,
}


def decode_attr(raw):
    """(type, data) of a stored attribute value, as the storage kit reads it."""
    if len(raw) >= 8 and raw[:4] == TYPED_MARK:
        return struct.unpack(">I", raw[4:8])[0], raw[8:]
    if len(raw) >= 4 and raw[:4] in EARLIER_LAYOUT:
        shape, data = EARLIER_LAYOUT[raw[:4]], raw[4:]
        if shape is None or (shape == "text" and data[-1:] == b"\0") or shape == len(data):
            return struct.unpack(">I", raw[:4])[0], data
    return type_code("RAWT"), raw


def source_attrs(path):
    attrs = []
    try:
        names = sorted(os.listxattr(path, follow_symlinks=False))
    except OSError:
        return attrs
    for name in names:
        if not name.startswith("user."):
            continue
        attrs.append((name[5:],) + decode_attr(os.getxattr(path, name, follow_symlinks=False)))
    return attrs


def manifest_attrs(entries):
    attrs = []
    for a in entries:
        data = a["text"].encode("utf-8") if "text" in a else bytes.fromhex(a.get("hex", ""))
        attrs.append((a["name"], type_code(a["type"]), data))
    return attrs


def node_record(kind, data, attrs, level):
    children = []
    if NODE_TAGS[kind] == "FiDa":
        children.append(R.binary("FiMF", data or b"", level))
    items = [R.container("BeAI", R.string("BeAN", n), R.int32("BeAT", struct.unpack(">i", struct.pack(">I", t))[0]),
                         R.binary("BeAD", d, level)) for n, t, d in attrs]
    children.append(R.container("FBeA", *items))
    return R.container(NODE_TAGS[kind], *children)


def field_records(kind, fields, offset):
    out = [R.string("Name", fields["name"])]
    for key, tag in (("groups", "Grps"), ("dest", "Dest"), ("custom", "Cust"), ("platforms", "Plat")):
        if key in fields:
            out.append(R.int32(tag, int(fields[key])))
    if not fields.get("no_offset"):
        out.append(R.int64("OffT", offset))
    if kind in ("folder", "file", "link") and "replace" in fields:
        out.append(R.int32("Repl", fields["replace"]))
    if kind != "script":
        for key, tag in (("ctime", "CTim"), ("mtime", "MTim")):
            if key in fields:
                out.append(R.int32(tag, fields[key]))
    if kind != "folder" and "size" in fields:
        out.append(R.int64("OrgS", fields["size"]))
    if kind in ("file", "link", "patch") and "mode" in fields:
        out.append(R.int32("Mode", fields["mode"]))
    if kind == "file" and "mime" in fields:
        out.append(R.string("Mime", fields["mime"]))
    if kind == "file" and "version" in fields:
        out.append(R.buffer("VrsI", struct.pack(">5i", *fields["version"])))
    if kind == "link" and "link" in fields:
        out.append(R.string("Link", fields["link"]))
    if kind == "patch" and "old_size" in fields:
        out.append(R.int64("OldS", fields["old_size"]))
    return out


def with_top_dest(fields):
    """The top folder and the items directly in it go to the install folder
    (-1) unless they say otherwise: the installer reads a missing "Dest" as
    the item's folder in the catalogue, which the top level does not have."""
    return fields if "dest" in fields else dict(fields, dest=-1)


class Builder:
    def __init__(self, tree, manifest):
        self.tree = tree
        self.m = manifest
        self.level = manifest.get("level", 6)
        self.data = bytearray()  # node data after the header
        self.header_size = 0

    def store(self, kind, data, attrs):
        offset = len(R.MAGIC) + self.header_size + len(self.data)
        self.data += node_record(kind, data, attrs, self.level)
        return offset

    def item(self, kind, path, rel, fields):
        st = os.lstat(path) if path else None
        if st is None and kind == "file" and fields.get("data"):
            st = os.stat(fields["data"])  # an extra file is its data
        f = {"name": os.path.basename(rel)}
        if st is not None:
            f.update(ctime=int(st.st_mtime), mtime=int(st.st_mtime), mode=st.st_mode & 0o7777)
            if kind != "folder":
                f["size"] = st.st_size
        elif kind == "link":
            made = int(time.time())  # an extra link is made with the package
            f.update(ctime=made, mtime=made, mode=0o777)
        f.update(fields)
        if kind == "link" and "link" not in f:
            f["link"] = os.readlink(path)
        attrs = manifest_attrs(f["attrs"]) if "attrs" in f else (source_attrs(path) if path else [])
        if kind == "patch":
            f = dict(self._patch_fields(f, f.get("data", path)), **fields)
        if kind in ("file", "script", "patch"):
            src = f.get("data", path)
            data = open(src, "rb").read() if src else b""
            if kind == "patch" and "size" not in fields:
                f["size"] = len(data)
            offset = self.store(kind, data, attrs)
        else:
            offset = self.store(kind, None, attrs)
        return R.container(ITEM_TAGS[kind], *field_records(kind, f, offset))

    @staticmethod
    def _patch_fields(f, data):
        """A patch's times are its data's; its mode is the original's (the
        data file's own mode says nothing of the file patched)."""
        out = {k: v for k, v in f.items() if k != "mode"}
        if data:
            made = int(os.stat(data).st_mtime)
            out.update(ctime=made, mtime=made)
        if f.get("original"):
            out["mode"] = os.stat(f["original"]).st_mode & 0o7777
        return out

    def folder(self, path, rel, fields):
        f = self._folder_fields(path, rel, fields)
        attrs = manifest_attrs(f["attrs"]) if "attrs" in f else source_attrs(path)
        fdat = R.container("FDat", *field_records("folder", f, self.store("folder", None, attrs)))
        children = []
        for name in sorted(os.listdir(path)):
            child = os.path.join(path, name)
            crel = os.path.join(rel, name) if rel else name
            cf = self.m.get("items", {}).get(crel, {})
            if not rel:
                cf = with_top_dest(cf)
            if os.path.islink(child):
                children.append(self.item("link", child, crel, cf))
            elif os.path.isdir(child):
                children.append(self.folder(child, crel, cf))
            else:
                children.append(self.item(cf.get("kind", "file"), child, crel, cf))
        for extra in self.m.get("extra_items", []):
            if extra.get("parent", "") == rel:
                fields = extra if rel else with_top_dest(extra)
                children.append(self.item(fields["kind"], None, fields.get("name", ""), fields))
        return R.container("FldI", fdat, *children)

    def _folder_fields(self, path, rel, fields):
        st = os.lstat(path)
        f = {"name": os.path.basename(rel) if rel else os.path.basename(os.path.abspath(path))}
        f.update(ctime=int(st.st_mtime), mtime=int(st.st_mtime))
        f.update(fields)
        return f

    def build(self):
        m = self.m
        self.header_size = len(self.header(0, 0, 0))
        catalog = self.folder(self.tree, "", with_top_dest(m.get("top", {})))
        attributes = self.attributes()
        catalog_offset = len(R.MAGIC) + self.header_size + len(self.data)
        attr_offset = catalog_offset + len(catalog)
        total = attr_offset + len(attributes)
        head = self.header(total + m.get("size_slack", 0), catalog_offset, attr_offset)
        return R.MAGIC + head + bytes(self.data) + catalog + attributes

    def header(self, size, catalog, attributes):
        return R.container("PhIn", R.int32("FVer", self.m.get("format_version", 2)),
                           R.int32("AFla", self.m.get("archive_flags", 0)),
                           R.int64("FSiz", size), R.int64("COff", catalog), R.int64("AOff", attributes))

    def attributes(self):
        m = self.m
        out = []
        groups = [R.container("IGrp", R.string("GrpN", g["name"]), R.string("GrpD", g.get("description", "")),
                              R.string("GrHt", g.get("help", ""))) for g in m.get("groups", [])]
        out.append(R.container(1, *groups))
        order = m.get("group_order", list(range(len(m.get("groups", [])))))
        out.append(R.container(2, *[R.int32("GrId", i) for i in order]))
        dests = []
        for d in m.get("default_dests", []):
            parts = [R.string("PaNa", d["path"])]
            if d.get("code") is not None:
                parts.append(R.int32("FDst", d["code"]))
            dests.append(R.container("DPat", *parts))
        out.append(R.container(3, *dests))
        custom = []
        for d in m.get("custom_dests", []):
            if "path" in d:
                custom.append(R.container("DPat", R.string("PaNa", d["path"])))
            else:
                parts = [R.int64("DQSz", d.get("size", 0))]
                if "title" in d:
                    parts.insert(0, R.string("DQTi", d["title"]))
                if "signature" in d:
                    parts.append(R.string("DQMi", d["signature"]))
                custom.append(R.container("DQue", *parts))
        out.append(R.container(4, *custom))
        if "description" in m:
            out.append(R.string(5, m["description"]))
        out.append(R.int32(6, 1 if m.get("create_top_folder") else 0))
        if "licence" in m:
            out.append(R.binary(7, m["licence"].encode("utf-8"), self.level))
        if "help" in m:
            out.append(R.binary(10, m["help"].encode("utf-8"), self.level))
        out.append(R.int32(12, 1 if m.get("folder_choosable") else 0))
        if "name" in m:
            out.append(R.string(13, m["name"]))
        out.append(R.int32(19, 8 if m.get("script_fails") else 0))
        if "licence_styles" in m:
            out.append(R.binary(21, m["licence_styles"].encode("utf-8"), self.level))
        return R.container("PkgA", *out)


SIZE_TYPE = R.tag_value("INsz") & 0xFFFFFFFF


def parse_resources(data):
    """The (type, id, name, data) rows of a ".rsrc" table."""
    if data[:4] != b"RSRC":
        raise ValueError("not a resource table")
    count = struct.unpack_from("<I", data, 4)[0]
    at, rows = 8, []
    for _ in range(count):
        rtype, rid, nlen, dlen = struct.unpack_from("<IiII", data, at)
        at += 16
        name = data[at:at + nlen]
        body = data[at + nlen:at + nlen + dlen]
        at += nlen + dlen
        rows.append((rtype, rid, name, body))
    return rows


def build_resources(rows):
    out = [b"RSRC", struct.pack("<I", len(rows))]
    for rtype, rid, name, body in rows:
        out += [struct.pack("<IiII", rtype, rid, len(name), len(body)), name, body]
    return b"".join(out)


def section_offset(path, wanted):
    """File offset of an ELF64 little-endian section, or None."""
    with open(path, "rb") as f:
        elf = f.read()
    shoff, = struct.unpack_from("<Q", elf, 0x28)
    shentsize, shnum, shstrndx = struct.unpack_from("<HHH", elf, 0x3A)
    names_at = struct.unpack_from("<Q", elf, shoff + shstrndx * shentsize + 0x18)[0]
    for i in range(shnum):
        entry = shoff + i * shentsize
        name_at = struct.unpack_from("<I", elf, entry)[0]
        end = elf.index(b"\0", names_at + name_at)
        if elf[names_at + name_at:end] == wanted:
            return struct.unpack_from("<Q", elf, entry + 0x18)[0]
    return None


def make_self_extracting(executable, package, output):
    """Copies the executable with a placeholder 'INsz', patches it with the
    laid-out file's size, then appends the package."""
    with tempfile.TemporaryDirectory() as tmp:
        dumped = os.path.join(tmp, "old.rsrc")
        has = section_offset(executable, b".rsrc") is not None
        rows = []
        if has:
            subprocess.run(["objcopy", "--dump-section", ".rsrc=" + dumped, executable, dumped + ".elf"],
                           check=True)
            with open(dumped, "rb") as f:
                rows = [r for r in parse_resources(f.read()) if (r[0], r[1]) != (SIZE_TYPE, 0)]
        rows.append((SIZE_TYPE, 0, b"", b"\0\0\0\0"))
        table = build_resources(rows)
        section = os.path.join(tmp, "new.rsrc")
        with open(section, "wb") as f:
            f.write(table)
        verb = "--update-section" if has else "--add-section"
        subprocess.run(["objcopy", verb, ".rsrc=" + section, "--set-section-flags", ".rsrc=noload,readonly",
                        executable, output], check=True)
    at = section_offset(output, b".rsrc") + len(table) - 4
    start = os.path.getsize(output)
    with open(output, "r+b") as f:
        f.seek(at)
        f.write(struct.pack(">I", start))
        f.seek(0, 2)
        f.write(package)
    shutil.copymode(executable, output)


def main(argv):
    executable = None
    if len(argv) > 2 and argv[1] == "--append-to":
        executable = argv[2]
        argv = argv[:1] + argv[3:]
    if len(argv) != 4:
        sys.stderr.write(__doc__)
        return 2
    with open(argv[2]) as f:
        manifest = json.load(f)
    package = Builder(argv[1], manifest).build()
    if executable is not None:
        make_self_extracting(executable, package, argv[3])
        return 0
    with open(argv[3], "wb") as f:
        f.write(package)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
