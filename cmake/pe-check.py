#!/usr/bin/env python3
"""Reads what a Windows DLL says about itself, for the DLL's tests.

  pe-check.py version DLL --version X.Y.Z --name NAME --description TEXT
      the version resource: fixed file and product version X.Y.Z.0, and the
      strings FileVersion, ProductVersion (X.Y.Z), ProductName (NAME),
      FileDescription (TEXT) and OriginalFilename (the DLL's file name)
  pe-check.py pdb DLL
      the debug directory's CodeView entry names a PDB by its file name
      alone, that PDB lies beside the DLL, and its identity (GUID, age) is
      the one the DLL names
  pe-check.py no-startup DLL [OBJECT...]
      no TLS directory and no .tls or .CRT section in the DLL, and no
      initialiser or TLS section (.CRT$X*, .tls*) in the objects it is
      linked from: the DLL's entry runs no start-up code that would run them

Exits 0 when everything holds, 1 with each failure named, 2 on bad input.
Python's standard library only.
"""
import argparse
import os
import struct
import sys
import uuid


class BadInput(Exception):
    pass


class Image:
    def __init__(self, path):
        self.path = path
        with open(path, "rb") as f:
            self.data = f.read()
        d = self.data
        if d[:2] != b"MZ":
            raise BadInput(f"{path}: not a PE image")
        pe = struct.unpack_from("<I", d, 0x3C)[0]
        if d[pe:pe + 4] != b"PE\0\0":
            raise BadInput(f"{path}: no PE signature")
        coff = pe + 4
        _, nsections, _, _, _, optsize, _ = struct.unpack_from("<HHIIIHH", d, coff)
        opt = coff + 20
        if struct.unpack_from("<H", d, opt)[0] != 0x20B:
            raise BadInput(f"{path}: not a 64-bit image")
        ndirs = struct.unpack_from("<I", d, opt + 108)[0]
        self.dirs = [struct.unpack_from("<II", d, opt + 112 + 8 * i) for i in range(ndirs)]
        self.sections = []
        for i in range(nsections):
            at = opt + optsize + 40 * i
            name = d[at:at + 8].rstrip(b"\0").decode("latin-1")
            vsize, va, rawsize, rawptr = struct.unpack_from("<IIII", d, at + 8)
            self.sections.append((name, va, max(vsize, rawsize), rawptr, rawsize))

    def directory(self, index):
        return self.dirs[index] if index < len(self.dirs) else (0, 0)

    def offset(self, rva):
        for _, va, size, rawptr, rawsize in self.sections:
            if va <= rva < va + size and rva - va < rawsize:
                return rawptr + rva - va
        raise BadInput(f"{self.path}: RVA {rva:#x} in no section")


def utf16z(d, at):
    end = at
    while d[end:end + 2] != b"\0\0":
        end += 2
    return d[at:end].decode("utf-16-le"), end + 2


def align4(n):
    return (n + 3) & ~3


def version_blocks(d, at, end):
    """The children of a version block: (key, value bytes or text, children range)."""
    while at < end:
        length, vlen, vtype = struct.unpack_from("<HHH", d, at)
        if length == 0:
            break
        key, after = utf16z(d, at + 6)
        value_at = align4(after)
        if vtype == 1:
            value = d[value_at:value_at + 2 * vlen].decode("utf-16-le").rstrip("\0")
            children_at = align4(value_at + 2 * vlen)
        else:
            value = d[value_at:value_at + vlen]
            children_at = align4(value_at + vlen)
        yield key, value, children_at, at + length
        at = align4(at + length)


def resource_entries(img, table):
    d = img.data
    named, ids = struct.unpack_from("<HH", d, table + 12)
    for i in range(named + ids):
        name, target = struct.unpack_from("<II", d, table + 16 + 8 * i)
        yield name, target


def version_resource(img):
    rva, size = img.directory(2)
    if not rva:
        return None
    base = img.offset(rva)
    d = img.data
    for name, target in resource_entries(img, base):
        if name != 16 or not target & 0x80000000:  # RT_VERSION
            continue
        names = base + (target & 0x7FFFFFFF)
        for _, t2 in resource_entries(img, names):
            langs = base + (t2 & 0x7FFFFFFF)
            for _, t3 in resource_entries(img, langs):
                data_rva, data_size = struct.unpack_from("<II", d, base + t3)
                at = img.offset(data_rva)
                return d[at:at + data_size]
    return None


def check_version(args, failures):
    img = Image(args.dll)
    blob = version_resource(img)
    if blob is None:
        failures.append("no version resource (RT_VERSION)")
        return
    root = list(version_blocks(blob, 0, len(blob)))
    key, fixed, children_at, end = root[0]
    if key != "VS_VERSION_INFO" or len(fixed) < 52:
        failures.append(f"the version resource starts with {key!r}, not VS_VERSION_INFO")
        return
    sig, _, fms, fls, pms, pls = struct.unpack_from("<IIIIII", fixed, 0)
    if sig != 0xFEEF04BD:
        failures.append("VS_FIXEDFILEINFO has no signature")
    want = [int(p) for p in args.version.split(".")] + [0]
    for what, ms, ls in (("file", fms, fls), ("product", pms, pls)):
        got = [ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF]
        if got != want[:4]:
            failures.append(f"fixed {what} version {'.'.join(map(str, got))}, "
                            f"expected {'.'.join(map(str, want[:4]))}")
    strings = {}
    for k, _, sub_at, sub_end in version_blocks(blob, children_at, end):
        if k == "StringFileInfo":
            for _, _, tab_at, tab_end in version_blocks(blob, sub_at, sub_end):
                for name, value, _, _ in version_blocks(blob, tab_at, tab_end):
                    strings[name] = value
    expected = {
        "FileVersion": args.version,
        "ProductVersion": args.version,
        "ProductName": args.name,
        "FileDescription": args.description,
        "OriginalFilename": os.path.basename(args.dll),
    }
    for name, value in expected.items():
        if strings.get(name) != value:
            failures.append(f"{name} is {strings.get(name)!r}, expected {value!r}")
    if not failures:
        print(f"{args.dll}: version {args.version}, " +
              ", ".join(f"{k} {v!r}" for k, v in sorted(strings.items())))


def pdb_identity(path):
    """GUID and age from a PDB's information stream (stream 1 of the MSF file)."""
    with open(path, "rb") as f:
        d = f.read()
    magic = b"Microsoft C/C++ MSF 7.00\r\n\x1aDS\0\0\0"
    if not d.startswith(magic):
        raise BadInput(f"{path}: not a PDB (MSF 7.00)")
    block, _, nblocks, dir_bytes, _, map_block = struct.unpack_from("<IIIIII", d, len(magic))
    ndir_blocks = (dir_bytes + block - 1) // block
    dir_block_list = struct.unpack_from(f"<{ndir_blocks}I", d, map_block * block)
    directory = b"".join(d[b * block:(b + 1) * block] for b in dir_block_list)[:dir_bytes]
    nstreams = struct.unpack_from("<I", directory, 0)[0]
    sizes = struct.unpack_from(f"<{nstreams}I", directory, 4)
    at = 4 + 4 * nstreams
    blocks = []
    for s in sizes:
        n = 0 if s == 0xFFFFFFFF else (s + block - 1) // block
        blocks.append(struct.unpack_from(f"<{n}I", directory, at))
        at += 4 * n
    info = b"".join(d[b * block:(b + 1) * block] for b in blocks[1])[:sizes[1]]
    _, _, age = struct.unpack_from("<III", info, 0)
    return uuid.UUID(bytes_le=info[12:28]), age


def check_pdb(args, failures):
    img = Image(args.dll)
    rva, size = img.directory(6)
    if not rva:
        failures.append("no debug directory")
        return
    d = img.data
    at = img.offset(rva)
    codeview = None
    for i in range(size // 28):
        _, _, _, _, dtype, dsize, _, ptr = struct.unpack_from("<IIHHIIII", d, at + 28 * i)
        if dtype == 2:  # IMAGE_DEBUG_TYPE_CODEVIEW
            codeview = d[ptr:ptr + dsize]
    if codeview is None or codeview[:4] != b"RSDS":
        failures.append("the debug directory has no CodeView (RSDS) entry")
        return
    guid = uuid.UUID(bytes_le=codeview[4:20])
    age = struct.unpack_from("<I", codeview, 20)[0]
    name = codeview[24:].split(b"\0")[0].decode("utf-8")
    if os.path.basename(name.replace("\\", "/")) != name:
        failures.append(f"the DLL names its PDB by a path of the build machine: {name}")
        name = os.path.basename(name.replace("\\", "/"))
    pdb = os.path.join(os.path.dirname(os.path.abspath(args.dll)), name)
    if not os.path.isfile(pdb):
        failures.append(f"the PDB the DLL names, {name}, is not beside it")
        return
    pdb_guid, pdb_age = pdb_identity(pdb)
    if pdb_guid != guid:
        failures.append(f"{name} is PDB {pdb_guid}, the DLL names {guid}")
    # The information stream's age may run ahead of the DLL's (a PDB
    # updated in place); it may not lag behind it.
    if pdb_age < age:
        failures.append(f"{name} has age {pdb_age}, the DLL names {age}")
    if not failures:
        print(f"{args.dll}: debug directory names {name} {{{guid}}} age {age}; beside it, the same")


def object_sections(path):
    with open(path, "rb") as f:
        d = f.read()
    machine, nsections, _, symptr, nsyms, optsize, _ = struct.unpack_from("<HHIIIHH", d, 0)
    if machine != 0x8664:
        raise BadInput(f"{path}: not an x86-64 COFF object")
    strtab = symptr + 18 * nsyms
    names = []
    for i in range(nsections):
        raw = d[20 + optsize + 40 * i:20 + optsize + 40 * i + 8].rstrip(b"\0").decode("latin-1")
        if raw.startswith("/"):
            off = int(raw[1:])
            raw = d[strtab + off:d.index(b"\0", strtab + off)].decode("latin-1")
        names.append(raw)
    return names


def check_no_startup(args, failures):
    img = Image(args.dll)
    if img.directory(9)[0]:
        failures.append("the DLL has a TLS directory: its callbacks and data would need start-up code")
    for name, *_ in img.sections:
        if name.startswith(".tls") or name.startswith(".CRT"):
            failures.append(f"the DLL has a section {name}")
    objects = [o for o in args.objects if not o.endswith(".res")]  # the version resource
    for obj in objects:
        for name in object_sections(obj):
            if name.startswith(".CRT$X") or name.startswith(".tls"):
                what = "a TLS section" if name.startswith(".tls") or name.startswith(".CRT$XL") \
                    else "an initialiser or terminator table"
                failures.append(f"{os.path.basename(obj)}: section {name}, {what} that nothing runs")
    if not failures:
        print(f"{args.dll}: no TLS directory, no initialiser or TLS section "
              f"(and none in its {len(objects)} objects)")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    sub = parser.add_subparsers(dest="command", required=True)
    v = sub.add_parser("version")
    v.add_argument("dll")
    v.add_argument("--version", required=True)
    v.add_argument("--name", required=True)
    v.add_argument("--description", required=True)
    p = sub.add_parser("pdb")
    p.add_argument("dll")
    n = sub.add_parser("no-startup")
    n.add_argument("dll")
    n.add_argument("objects", nargs="*")
    args = parser.parse_args()
    failures = []
    try:
        {"version": check_version, "pdb": check_pdb, "no-startup": check_no_startup}[args.command](
            args, failures)
    except (BadInput, OSError, struct.error, IndexError, ValueError) as e:
        print(f"pe-check.py: {e}", file=sys.stderr)
        return 2
    for failure in failures:
        print(f"{args.dll}: {failure}", file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
