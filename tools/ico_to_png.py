#!/usr/bin/python3
"""Writes the largest picture of a Windows icon file as a PNG (standard library only).

    ico_to_png.py ICON.ico OUT.png
"""

import struct
import sys
import zlib


def largest_entry(data):
    _, kind, count = struct.unpack_from("<HHH", data, 0)
    if kind != 1 or count == 0:
        raise ValueError("not an icon file")
    entries = []
    for i in range(count):
        w, h, _, _, _, _, size, offset = struct.unpack_from("<BBBBHHII", data, 6 + 16 * i)
        entries.append(((w or 256) * (h or 256), data[offset:offset + size]))
    return max(entries, key=lambda e: e[0])[1]


def bmp_to_rgba(dib):
    header, width, height2, _, bits = struct.unpack_from("<IiiHH", dib, 0)
    if bits != 32:
        raise ValueError("only 32-bit icon pictures are supported")
    height = height2 // 2
    rows = []
    for y in range(height):
        start = header + (height - 1 - y) * width * 4  # bottom-up
        row = bytearray()
        for x in range(width):
            b, g, r, a = dib[start + 4 * x:start + 4 * x + 4]
            row += bytes((r, g, b, a))
        rows.append(bytes(row))
    return width, height, rows


def png(width, height, rows):
    def chunk(tag, body):
        return (struct.pack(">I", len(body)) + tag + body +
                struct.pack(">I", zlib.crc32(tag + body) & 0xFFFFFFFF))
    raw = b"".join(b"\0" + r for r in rows)
    return (b"\x89PNG\r\n\x1a\n" +
            chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    with open(sys.argv[1], "rb") as f:
        picture = largest_entry(f.read())
    out = picture if picture.startswith(b"\x89PNG") else png(*bmp_to_rgba(picture))
    with open(sys.argv[2], "wb") as f:
        f.write(out)


if __name__ == "__main__":
    main()
