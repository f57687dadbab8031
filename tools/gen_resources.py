#!/usr/bin/env python3
"""Build-time generator of the launcher's resources (standard library only).

Subcommands:
  strings  --edition win|linux --site URL --api URL --src res/strings.txt --out FILE
           Windows: an .rc STRINGTABLE; Linux: a C++ table of (id, UTF-8 text).
  version  --spec version.json --edition win|linux --out FILE
           Windows: an .rc VERSIONINFO; Linux: a C++ file that places the binary
           version block (the same layout Windows uses) in the ELF section
           ".qelmar_version".
  icon     --png 16x16.png --out uninstall.ico   (one 16x16 image, 32 bits per pixel)
  archive  --out data.zip NAME=FILE ...           (deflate, fixed time stamps)
  bundle   --out FILE.cpp TYPE:ID=FILE ...          (embedded resources of the Linux
           edition: one C++ table of (type, id, bytes))
"""
import argparse
import json
import struct
import sys
import zipfile
import zlib


def write_if_changed(path, data):
    if isinstance(data, str):
        data = data.encode("utf-8")
    try:
        with open(path, "rb") as f:
            if f.read() == data:
                return
    except OSError:
        pass
    with open(path, "wb") as f:
        f.write(data)


# ---------------------------------------------------------------- strings

def read_strings(src, edition, site, api):
    table = []
    with open(src, encoding="utf-8") as f:
        for raw in f:
            line = raw.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            ident, text = line.split("\t", 1)
            text = text.replace("@SITE_URL@", site.rstrip("/")).replace("@API_URL@", api.rstrip("/"))
            if edition == "linux":
                text = text.replace("\\", "/")
            table.append((int(ident), text))
    return table


def c_escape(text):
    out = []
    for b in text.encode("utf-8"):
        ch = chr(b)
        if ch in '"\\':
            out.append("\\" + ch)
        elif 32 <= b < 127:
            out.append(ch)
        else:
            out.append('\\%03o' % b)
    return '"' + "".join(out) + '"'


def rc_escape(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '""') + '"'


def cmd_strings(args):
    table = read_strings(args.src, args.edition, args.site, args.api)
    if args.edition == "win":
        lines = ["// Generated from res/strings.txt. Do not edit.", "STRINGTABLE", "BEGIN"]
        lines += ["    %d, %s" % (i, rc_escape(t)) for i, t in table]
        lines += ["END", ""]
    else:
        lines = ["// Generated from res/strings.txt. Do not edit.",
                 "#include \"install/texts_table.h\"", "",
                 "namespace qelmar {", "const TextEntry kTextTable[] = {"]
        lines += ["    {%d, %s}," % (i, c_escape(t)) for i, t in table]
        lines += ["};", "const int kTextTableSize = sizeof(kTextTable) / sizeof(kTextTable[0]);",
                  "}  // namespace qelmar", ""]
    write_if_changed(args.out, "\n".join(lines))


# ---------------------------------------------------------------- version block

def parse_version(text):
    parts = [int(p) for p in text.split(".")]
    parts += [0] * (4 - len(parts))
    return parts[:4]


def vs_node(key, value, children, text_value):
    """One node of the version block: wLength, wValueLength, wType, key, value, children."""
    key_bytes = (key + "\0").encode("utf-16-le")
    head = struct.pack("<HHH", 0, 0, 1 if text_value else 0) + key_bytes
    head += b"\0" * (-len(head) % 4)
    if value is None:
        value_bytes, value_len = b"", 0
    elif text_value:
        value_bytes = (value + "\0").encode("utf-16-le")
        value_len = len(value_bytes) // 2
    else:
        value_bytes = value or b""
        value_len = len(value_bytes)
    body = head + value_bytes
    for child in children:
        body += b"\0" * (-len(body) % 4)
        body += child
    body = struct.pack("<HH", len(body), value_len) + body[4:]
    return body


def version_block(spec):
    fv = parse_version(spec["fixed"])
    fixed = struct.pack("<13I", 0xFEEF04BD, 0x00010000,
                        (fv[0] << 16) | fv[1], (fv[2] << 16) | fv[3],
                        (fv[0] << 16) | fv[1], (fv[2] << 16) | fv[3],
                        0x3F, 0, 0x40004, 1, 0, 0, 0)
    children = []
    tables = []
    for block, values in spec.get("strings", {}).items():
        strings = [vs_node(k, v, [], True) for k, v in values.items()]
        tables.append(vs_node(block, None, strings, True))
    if tables:
        children.append(vs_node("StringFileInfo", None, tables, True))
    if spec.get("translations") is not None:
        trans = b"".join(struct.pack("<HH", lang, cp) for lang, cp in spec["translations"])
        var = vs_node("Translation", trans, [], False)
        children.append(vs_node("VarFileInfo", None, [var], True))
    return vs_node("VS_VERSION_INFO", fixed, children, False)


def version_rc(spec):
    fv = ",".join(str(n) for n in parse_version(spec["fixed"]))
    lines = ["// Generated. Do not edit.", "1 VERSIONINFO",
             "FILEVERSION " + fv, "PRODUCTVERSION " + fv,
             "FILEFLAGSMASK 0x3fL", "FILEFLAGS 0x0L", "FILEOS 0x40004L", "FILETYPE 0x1L",
             "FILESUBTYPE 0x0L", "BEGIN"]
    if spec.get("strings"):
        lines += ['    BLOCK "StringFileInfo"', "    BEGIN"]
        for block, values in spec["strings"].items():
            lines += ['        BLOCK "%s"' % block, "        BEGIN"]
            lines += ['            VALUE "%s", %s' % (k, rc_escape(v)) for k, v in values.items()]
            lines += ["        END"]
        lines += ["    END"]
    if spec.get("translations") is not None:
        pairs = ", ".join("0x%x, %d" % (lang, cp) for lang, cp in spec["translations"])
        lines += ['    BLOCK "VarFileInfo"', "    BEGIN",
                  '        VALUE "Translation", ' + pairs, "    END"]
    lines += ["END", ""]
    return "\n".join(lines)


def c_array(symbol, data, section=None):
    attr = ' __attribute__((section("%s"), used))' % section if section else ""
    rows = []
    for i in range(0, len(data), 16):
        rows.append("    " + ", ".join("0x%02x" % b for b in data[i:i + 16]) + ",")
    return ("// Generated. Do not edit.\n#include <cstddef>\n"
            "extern const unsigned char %s[];\nextern const std::size_t %s_size;\n"
            "alignas(4) const unsigned char %s[]%s = {\n%s\n};\n"
            "const std::size_t %s_size = sizeof(%s);\n"
            % (symbol, symbol, symbol, attr, "\n".join(rows) or "    0", symbol, symbol))


def cmd_version(args):
    with open(args.spec, encoding="utf-8") as f:
        spec = json.load(f)
    if args.edition == "win":
        write_if_changed(args.out, version_rc(spec))
    else:
        write_if_changed(args.out, c_array("qelmar_version_block", version_block(spec),
                                           ".qelmar_version"))


# ---------------------------------------------------------------- icon and archive

def read_png_rgba(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        sys.exit("%s: not a PNG file" % path)
    pos, idat, width, height = 8, b"", 0, 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        chunk = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", chunk)
            if depth != 8 or colour not in (2, 6) or interlace:
                sys.exit("%s: need an 8-bit RGB(A), non-interlaced PNG" % path)
            channels = 4 if colour == 6 else 3
        elif kind == b"IDAT":
            idat += chunk
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, prev, off = [], bytearray(stride), 0
    for _ in range(height):
        ftype, line = raw[off], bytearray(raw[off + 1:off + 1 + stride])
        off += 1 + stride
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = prev[i]
            c = prev[i - channels] if i >= channels else 0
            if ftype == 1:
                line[i] = (line[i] + a) & 255
            elif ftype == 2:
                line[i] = (line[i] + b) & 255
            elif ftype == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif ftype == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pred = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                line[i] = (line[i] + pred) & 255
        rows.append(bytes(line) if channels == 4 else
                    b"".join(bytes(line[i:i + 3]) + b"\xff" for i in range(0, stride, 3)))
        prev = line
    return width, height, rows


def cmd_icon(args):
    width, height, rows = read_png_rgba(args.png)
    if (width, height) != (16, 16):
        sys.exit("%s: the uninstall icon must be 16x16" % args.png)
    xor, mask = b"", b""
    for row in reversed(rows):  # bottom-up
        bits = 0
        for x in range(16):
            r, g, b, a = row[4 * x:4 * x + 4]
            xor += bytes((b, g, r, a))
            if a == 0:
                bits |= 0x8000 >> x
        mask += struct.pack(">H", bits) + b"\0\0"
    image = struct.pack("<IiiHHIIiiII", 40, 16, 32, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0)
    image += xor + mask
    ico = struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", 16, 16, 0, 0, 1, 32, len(image), 22)
    write_if_changed(args.out, ico + image)


def cmd_archive(args):
    import io
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, "w", zipfile.ZIP_DEFLATED) as z:
        for item in args.entries:
            name, path = item.split("=", 1)
            info = zipfile.ZipInfo(name, date_time=(2024, 1, 1, 0, 0, 0))
            info.compress_type = zipfile.ZIP_DEFLATED
            info.external_attr = 0o644 << 16
            with open(path, "rb") as f:
                z.writestr(info, f.read(), compresslevel=9)
    write_if_changed(args.out, buf.getvalue())


def cmd_bundle(args):
    arrays, rows = [], []
    for n, item in enumerate(args.entries):
        key, path = item.split("=", 1)
        kind, ident = key.split(":", 1)
        with open(path, "rb") as f:
            data = f.read()
        body = ",".join("0x%02x" % b for b in data) or "0"
        arrays.append("alignas(8) const unsigned char kData%d[] = {%s};" % (n, body))
        rows.append('    {%s, %d, kData%d, %d},' % (c_escape(kind), int(ident), n, len(data)))
    text = ("// Generated. Do not edit.\n#include \"base/resources_table.h\"\n\n"
            "namespace qelmar {\nnamespace {\n" + "\n".join(arrays) + "\n}  // namespace\n\n"
            "const EmbeddedEntry kEmbeddedTable[] = {\n" + "\n".join(rows) +
            "\n    {nullptr, 0, nullptr, 0},\n};\n}  // namespace qelmar\n")
    write_if_changed(args.out, text)


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawTextHelpFormatter)
    sub = p.add_subparsers(dest="cmd", required=True)
    s = sub.add_parser("strings")
    s.add_argument("--edition", choices=["win", "linux"], required=True)
    s.add_argument("--site", required=True)
    s.add_argument("--api", required=True)
    s.add_argument("--src", required=True)
    s.add_argument("--out", required=True)
    s.set_defaults(fn=cmd_strings)
    v = sub.add_parser("version")
    v.add_argument("--edition", choices=["win", "linux"], required=True)
    v.add_argument("--spec", required=True)
    v.add_argument("--out", required=True)
    v.set_defaults(fn=cmd_version)
    i = sub.add_parser("icon")
    i.add_argument("--png", required=True)
    i.add_argument("--out", required=True)
    i.set_defaults(fn=cmd_icon)
    a = sub.add_parser("archive")
    a.add_argument("--out", required=True)
    a.add_argument("entries", nargs="+")
    a.set_defaults(fn=cmd_archive)
    e = sub.add_parser("bundle")
    e.add_argument("--out", required=True)
    e.add_argument("entries", nargs="*")
    e.set_defaults(fn=cmd_bundle)
    args = p.parse_args()
    args.fn(args)


if __name__ == "__main__":
    main()
