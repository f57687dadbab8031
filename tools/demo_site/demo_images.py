"""The demo site's pictures, drawn in code and encoded as PNG with zlib."""

import math
import struct
import zlib


def encode_png(width, height, rgba):
    """PNG bytes of a width x height picture; rgba holds 4 bytes per pixel."""
    if len(rgba) != width * height * 4:
        raise ValueError("pixel data does not match %dx%d" % (width, height))
    stride = width * 4
    raw = bytearray()
    for y in range(height):
        raw.append(0)  # filter type None
        raw += rgba[y * stride:(y + 1) * stride]

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data
                + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    ihdr = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr)
            + chunk(b"IDAT", zlib.compress(bytes(raw), 9))
            + chunk(b"IEND", b""))


def _canvas(width, height, fn, samples=1):
    """Fill a picture by calling fn(x, y) -> (r, g, b, a) for each pixel.

    With samples > 1 the pixel is the mean of samples x samples sub-pixels,
    which smooths the edges of shapes.
    """
    out = bytearray(width * height * 4)
    step = 1.0 / samples
    n = samples * samples
    i = 0
    for y in range(height):
        for x in range(width):
            if samples == 1:
                r, g, b, a = fn(x + 0.5, y + 0.5)
            else:
                r = g = b = a = 0
                for sy in range(samples):
                    for sx in range(samples):
                        pr, pg, pb, pa = fn(x + (sx + 0.5) * step,
                                            y + (sy + 0.5) * step)
                        r += pr * pa
                        g += pg * pa
                        b += pb * pa
                        a += pa
                if a:
                    r, g, b = r / a, g / a, b / a
                a = a / n
            out[i:i + 4] = bytes((int(r), int(g), int(b), int(a)))
            i += 4
    return out


def _star_points(cx, cy, outer, inner, spikes=5):
    pts = []
    for k in range(spikes * 2):
        radius = outer if k % 2 == 0 else inner
        ang = -math.pi / 2 + k * math.pi / spikes
        pts.append((cx + radius * math.cos(ang), cy + radius * math.sin(ang)))
    return pts


def _inside(pts, x, y):
    inside = False
    j = len(pts) - 1
    for i in range(len(pts)):
        xi, yi = pts[i]
        xj, yj = pts[j]
        if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
            inside = not inside
        j = i
    return inside


def star_png(size=32):
    pts = _star_points(size / 2, size / 2 + 1, size * 0.48, size * 0.2)
    c = size / 2

    def px(x, y):
        if not _inside(pts, x, y):
            return (0, 0, 0, 0)
        d = math.hypot(x - c, y - c) / (size / 2)
        return (255, int(235 - 80 * d), int(90 - 60 * d), 255)

    return encode_png(size, size, _canvas(size, size, px, samples=3))


def basket_png(width=96, height=24):
    def px(x, y):
        # a rounded bar, lighter at the top
        r = height / 2
        cx = min(max(x, r), width - r)
        if math.hypot(x - cx, y - r) > r:
            return (0, 0, 0, 0)
        t = y / height
        return (int(80 + 60 * (1 - t)), int(170 + 60 * (1 - t)), 255, 255)

    return encode_png(width, height, _canvas(width, height, px, samples=2))


def sky_png(width=320, height=180):
    dots = []
    seed = 12345
    for _ in range(90):
        seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
        sx = seed % width
        seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
        sy = seed % height
        dots.append((sx, sy))
    lit = set(dots)

    def px(x, y):
        ix, iy = int(x), int(y)
        if (ix, iy) in lit:
            return (255, 255, 230, 255)
        t = y / height
        return (int(10 + 40 * t), int(14 + 30 * t), int(48 + 60 * t), 255)

    return encode_png(width, height, _canvas(width, height, px))


def banner_png(width=240, height=60):
    pts = _star_points(30, 31, 22, 9)

    def px(x, y):
        if _inside(pts, x, y):
            return (255, 214, 64, 255)
        stripe = (int(x + y) // 12) % 2
        base = (150, 40, 40) if stripe else (175, 55, 50)
        if y < 3 or y > height - 3 or x < 3 or x > width - 3:
            base = (230, 190, 90)
        return base + (255,)

    return encode_png(width, height, _canvas(width, height, px))


def icon_png(size=16):
    pts = _star_points(size / 2, size / 2 + 0.5, size * 0.48, size * 0.2)

    def px(x, y):
        if _inside(pts, x, y):
            return (255, 200, 40, 255)
        return (40, 30, 90, 255)

    return encode_png(size, size, _canvas(size, size, px, samples=2))


def all_images():
    """Name -> PNG bytes of every picture the site serves under /static/."""
    return {
        "star.png": star_png(),
        "basket.png": basket_png(),
        "sky.png": sky_png(),
        "banner.png": banner_png(),
        "icon.png": icon_png(),
    }
