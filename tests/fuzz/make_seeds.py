#!/usr/bin/env python3
"""Writes the fuzz seeds that are bytes rather than text, one folder per fuzz target:
version blocks (the launcher's own and a few variants), small ELF images carrying them,
and ZIP archives with good and hostile entry names.

  make_seeds.py --out DIR --version-json build/.../version.json
"""
import argparse
import io
import json
import os
import struct
import sys
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tools"))
import gen_resources  # noqa: E402

TARGETS = ["settings", "hotkey", "versionblock", "elfsection", "archive", "entryname",
           "checkreply"]


def elf_image(sections):
    """A 64-bit little-endian ELF file holding only the named sections."""
    names = b"\0.shstrtab\0" + b"".join(n.encode() + b"\0" for n, _ in sections)
    body = bytearray(64)
    entries = [(0, 0, 0, 0)]  # the null section: name, type, offset, size
    entries.append((1, 3, len(body), len(names)))
    body += names
    at = 11
    for name, data in sections:
        body += b"\0" * (-len(body) % 8)
        entries.append((at, 1, len(body), len(data)))
        body += data
        at += len(name) + 1
    body += b"\0" * (-len(body) % 8)
    shoff = len(body)
    for name_at, kind, offset, size in entries:
        body += struct.pack("<IIQQQQIIQQ", name_at, kind, 0, 0, offset, size, 0, 0, 1, 0)
    ident = b"\x7fELF" + bytes([2, 1, 1, 0]) + bytes(8)
    head = ident + struct.pack("<HHIQQQIHHHHHH", 2, 0x3E, 1, 0, 0, shoff, 0, 64, 0, 0, 64,
                               len(entries), 1)
    body[0:64] = head
    return bytes(body)


def zip_image(entries, method=zipfile.ZIP_DEFLATED):
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, "w", method) as z:
        for name, data in entries:
            info = zipfile.ZipInfo(name, date_time=(2024, 1, 1, 0, 0, 0))
            info.compress_type = method
            z.writestr(info, data)
    return buf.getvalue()


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--out", required=True)
    p.add_argument("--version-json", required=True)
    args = p.parse_args()
    with open(args.version_json, encoding="utf-8") as f:
        launcher = json.load(f)

    blocks = {
        "launcher": gen_resources.version_block(launcher),
        "two_translations": gen_resources.version_block({
            "fixed": "1.0.0.0", "translations": [[2052, 936], [1033, 1252]],
            "strings": {"080403a8": {"FileVersion": "1.0.0.0"},
                        "040904e4": {"FileVersion": "2.0.0.1"}}}),
        "no_translation_table": gen_resources.version_block({
            "fixed": "1.0.0.0", "strings": {"080403a8": {"FileVersion": "1.0.0.0"}}}),
        "translation_without_value": gen_resources.version_block({
            "fixed": "2.5.0.1", "translations": [[1033, 1252], [2052, 936]],
            "strings": {"080403a8": {"FileVersion": "2.5.0.1"}}}),
    }
    blocks["cut_short"] = blocks["launcher"][:len(blocks["launcher"]) // 2]

    launcher_settings = "[Setting]\r\nscreentoggle=F10\r\n".encode()
    archives = {
        "first_run": zip_image([("systemset.ini", launcher_settings), ("uninstall.ico", b"\0" * 64)]),
        "good_and_hostile": zip_image([
            ("sub/kept.txt", b"kept"), ("../escaped.txt", b"out"), ("/absolute.txt", b"out"),
            ("C:drive.txt", b"out"), ("sub/../../climbed.txt", b"out"), ("...\\x.txt", b"out"),
            ("folder/", b""), ("plain.txt", b"plain")]),
        "stored": zip_image([("a.txt", b"stored text"), ("b/c.txt", b"more")], zipfile.ZIP_STORED),
        "empty": zip_image([]),
    }
    bad_crc = bytearray(archives["stored"])
    bad_crc[bad_crc.index(b"stored text")] ^= 0x20
    archives["bad_crc"] = bytes(bad_crc)

    files = {("versionblock", k): v for k, v in blocks.items()}
    files.update({("archive", k): v for k, v in archives.items()})
    files[("elfsection", "launcher")] = elf_image([(".qelmar_version", blocks["launcher"])])
    files[("elfsection", "two_translations")] = elf_image(
        [(".text", b"\x90" * 16), (".qelmar_version", blocks["two_translations"])])
    files[("elfsection", "no_version_section")] = elf_image([(".text", b"\xc3")])
    files[("elfsection", "empty_version_section")] = elf_image([(".qelmar_version", b"")])

    for target in TARGETS:
        os.makedirs(os.path.join(args.out, target), exist_ok=True)
    for (target, name), data in files.items():
        path = os.path.join(args.out, target, name)
        gen_resources.write_if_changed(path, data)


if __name__ == "__main__":
    main()
