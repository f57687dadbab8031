#!/usr/bin/python3
"""Draws the launcher's skin artwork into res/images/.

Writes every PNG skin image as res/images/<id>.png (8-bit RGBA, exact sizes),
the login window background as res/images/129.bmp (660 x 399, 24-bit, pure green
0x00FF00 where the window is see-through), the application / tray icon as
res/images/273.ico (16, 32 and 48 pixels, 32-bit) and the uninstall icon picture
res/images/uninstall-16.png.

Run with Debian's interpreter (it has python3-pil):  /usr/bin/python3 tools/draw_artwork.py
Options: --out DIR (default: res/images next to this script's folder).

Everything is drawn from vector shapes, supersampled and reduced, so the output is
the same bytes on every run with the same Pillow and fonts.
"""

import argparse
import math
import os
import struct
import sys

from PIL import Image, ImageChops, ImageDraw, ImageFilter, ImageFont

S = 4  # supersampling factor for shapes

FONT_CJK = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"
FONT_SERIF_BI = "/usr/share/fonts/truetype/liberation/LiberationSerif-BoldItalic.ttf"
FONT_SANS_B = "/usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf"

KEY_GREEN = (0, 255, 0)

# --------------------------------------------------------------------------
# palette

GOLD = [(0.0, (255, 246, 196)), (0.30, (240, 200, 104)), (0.52, (184, 130, 44)),
        (0.75, (226, 180, 84)), (1.0, (150, 100, 30))]
GOLD_SOFT = [(0.0, (255, 236, 160)), (0.5, (222, 176, 82)), (1.0, (170, 116, 38))]
STRIP = [(0.0, (156, 36, 28)), (0.06, (134, 22, 18)), (0.55, (104, 12, 10)),
         (0.93, (66, 6, 6)), (0.965, (44, 4, 4)), (1.0, (176, 128, 56))]
HOVER_RED = [(0.0, (236, 96, 72)), (0.12, (212, 58, 42)), (0.55, (176, 28, 20)),
             (1.0, (128, 12, 8))]
BLUE_GEM = [(0.0, (150, 214, 255)), (0.35, (40, 120, 226)), (0.75, (14, 52, 150)),
            (1.0, (40, 130, 220))]
RUBY_GEM = [(0.0, (255, 150, 140)), (0.35, (214, 30, 40)), (0.75, (110, 6, 18)),
            (1.0, (200, 40, 50))]

_fonts = {}


def font(path, size, index=0):
    key = (path, size, index)
    if key not in _fonts:
        if not os.path.exists(path):
            sys.exit("draw_artwork: font missing: %s (run tools/install-deps.sh)" % path)
        _fonts[key] = ImageFont.truetype(path, size, index=index,
                                         layout_engine=ImageFont.Layout.BASIC)
    return _fonts[key]


# --------------------------------------------------------------------------
# colour helpers

def _lerp(a, b, t):
    return a + (b - a) * t


def stop_colour(stops, t):
    """Colour at position t (0..1) of a list of (position, rgb or rgba) stops."""
    t = min(1.0, max(0.0, t))
    for i in range(1, len(stops)):
        p1, c1 = stops[i]
        if t <= p1 or i == len(stops) - 1:
            p0, c0 = stops[i - 1]
            f = 0.0 if p1 == p0 else min(1.0, max(0.0, (t - p0) / (p1 - p0)))
            c0 = tuple(c0) + (255,) * (4 - len(c0))
            c1 = tuple(c1) + (255,) * (4 - len(c1))
            return tuple(int(round(_lerp(c0[k], c1[k], f))) for k in range(4))
    c = stops[-1][1]
    return tuple(c) + (255,) * (4 - len(c))


def vgrad(w, h, stops, y0=0.0, y1=None):
    """RGBA image w x h whose rows run through the stops between rows y0 and y1."""
    if y1 is None:
        y1 = h
    col = Image.new("RGBA", (1, h))
    col.putdata([stop_colour(stops, (y + 0.5 - y0) / max(1e-6, (y1 - y0))) for y in range(h)])
    return col.resize((w, h), Image.NEAREST)


def hgrad(w, h, stops, x0=0.0, x1=None):
    if x1 is None:
        x1 = w
    row = Image.new("RGBA", (w, 1))
    row.putdata([stop_colour(stops, (x + 0.5 - x0) / max(1e-6, (x1 - x0))) for x in range(w)])
    return row.resize((w, h), Image.NEAREST)


def rgrad(w, h, cx, cy, rx, ry, stops, q=1, box=None):
    """Elliptic radial gradient centred at (cx, cy); q > 1 computes it at 1/q size.
    With `box` (x0, y0, x1, y1) only that part is filled; the rest stays transparent."""
    if box is not None:
        x0, y0 = max(0, int(math.floor(box[0]))), max(0, int(math.floor(box[1])))
        x1, y1 = min(w, int(math.ceil(box[2]))), min(h, int(math.ceil(box[3])))
        out = Image.new("RGBA", (w, h), (0, 0, 0, 0))
        if x1 > x0 and y1 > y0:
            out.paste(rgrad(x1 - x0, y1 - y0, cx - x0, cy - y0, rx, ry, stops, q), (x0, y0))
        return out
    sw, sh = max(1, (w + q - 1) // q), max(1, (h + q - 1) // q)
    im = Image.new("RGBA", (sw, sh))
    data = []
    for y in range(sh):
        dy = ((y + 0.5) * q - cy) / ry
        for x in range(sw):
            dx = ((x + 0.5) * q - cx) / rx
            data.append(stop_colour(stops, math.sqrt(dx * dx + dy * dy)))
    im.putdata(data)
    if q > 1:
        im = im.resize((sw * q, sh * q), Image.BICUBIC).crop((0, 0, w, h))
    return im


def solid(w, h, colour):
    colour = tuple(colour) + (255,) * (4 - len(colour))
    return Image.new("RGBA", (w, h), colour)


def scale_alpha(mask, factor):
    return mask.point(lambda v: int(round(v * factor)))


def paint(canvas, mask, fill, opacity=1.0):
    """Composites `fill` (a colour or an RGBA image of the canvas size) through `mask`."""
    w, h = canvas.size
    src = solid(w, h, fill) if isinstance(fill, tuple) else fill.copy()
    a = ImageChops.multiply(src.getchannel("A"), mask)
    if opacity != 1.0:
        a = scale_alpha(a, opacity)
    src.putalpha(a)
    canvas.alpha_composite(src)


def shifted(mask, dx, dy):
    out = Image.new("L", mask.size, 0)
    out.paste(mask, (dx, dy))
    return out


def blurred(mask, radius):
    return mask.filter(ImageFilter.GaussianBlur(radius))


def darken(im, factor):
    """Multiplies the colour (not the alpha) of an RGBA image."""
    r, g, b, a = im.split()
    f = lambda v: int(round(v * factor))
    return Image.merge("RGBA", (r.point(f), g.point(f), b.point(f), a))


# --------------------------------------------------------------------------
# vector masks

class Pen:
    """Draws white shapes into a supersampled L mask; coordinates are pixel edges."""

    def __init__(self, w, h, s=S):
        self.w, self.h, self.s = w, h, s
        self.im = Image.new("L", (w * s, h * s), 0)
        self.d = ImageDraw.Draw(self.im)

    def _p(self, x, y):
        return (x * self.s, y * self.s)

    def _b(self, box):
        x0, y0, x1, y1 = box
        s = self.s
        return (round(x0 * s), round(y0 * s), round(x1 * s) - 1, round(y1 * s) - 1)

    def rect(self, box, fill=255):
        self.d.rectangle(self._b(box), fill=fill)
        return self

    def rrect(self, box, r, fill=255):
        self.d.rounded_rectangle(self._b(box), radius=r * self.s, fill=fill)
        return self

    def ellipse(self, box, fill=255):
        self.d.ellipse(self._b(box), fill=fill)
        return self

    def circle(self, cx, cy, r, fill=255):
        return self.ellipse((cx - r, cy - r, cx + r, cy + r), fill)

    def ring(self, cx, cy, r_out, r_in):
        self.circle(cx, cy, r_out, 255)
        self.circle(cx, cy, r_in, 0)
        return self

    def poly(self, pts, fill=255):
        self.d.polygon([self._p(x, y) for x, y in pts], fill=fill)
        return self

    def stroke(self, pts, width, fill=255, caps=True):
        p = [self._p(x, y) for x, y in pts]
        self.d.line(p, fill=fill, width=max(1, round(width * self.s)), joint="curve")
        if caps:
            r = width / 2.0
            for x, y in (pts[0], pts[-1]):
                self.circle(x, y, r, fill)
        return self

    def arc(self, box, start, end, width, fill=255):
        self.d.arc(self._b(box), start, end, fill=fill, width=max(1, round(width * self.s)))
        return self

    def text(self, xy, text, path, size, fill=255, anchor="la", stroke=0.0, index=0):
        f = font(path, size * self.s, index)
        self.d.text(self._p(*xy), text, font=f, fill=fill, anchor=anchor,
                    stroke_width=round(stroke * self.s), stroke_fill=fill)
        return self

    def mask(self):
        if self.s == 1:
            return self.im.copy()
        return self.im.resize((self.w, self.h), Image.BOX)


def text_mask(w, h, x, y, text, path, size, anchor="la", index=0, spacing=0.0):
    """Hinted text at its native size (crisper than supersampled for small captions).
    With `spacing`, glyphs are placed one by one with that many extra pixels between."""
    m = Image.new("L", (w, h), 0)
    d = ImageDraw.Draw(m)
    f = font(path, size, index)
    if not spacing:
        d.text((x, y), text, font=f, fill=255, anchor=anchor)
        return m
    for ch in text:
        d.text((round(x), y), ch, font=f, fill=255, anchor=anchor)
        x += f.getlength(ch) + spacing
    return m


def text_width(text, path, size, spacing=0.0, index=0):
    f = font(path, size, index)
    return sum(f.getlength(ch) for ch in text) + spacing * (len(text) - 1) if spacing \
        else f.getlength(text)


# --------------------------------------------------------------------------
# shared pieces

def gem(canvas, cx, cy, r, stops, ring_w, bright=1.0, ring=True):
    """A round cabochon gem at (cx, cy) with outer radius r, in a gold ring of width ring_w."""
    w, h = canvas.size
    if ring:
        shadow = Pen(w, h).circle(cx, cy + r * 0.06, r).mask()
        paint(canvas, blurred(shadow, max(0.6, r * 0.05)), (30, 4, 0, 255), 0.55)
        outer = Pen(w, h).ring(cx, cy, r, r - ring_w).mask()
        paint(canvas, outer, vgrad(w, h, GOLD, cy - r, cy + r))
        # a thin dark line between ring and stone, and a bright rim on the ring's top
        line = Pen(w, h).ring(cx, cy, r - ring_w + 0.01, r - ring_w - max(0.5, r * 0.04)).mask()
        paint(canvas, line, (60, 30, 6, 255), 0.8)
        rim = Pen(w, h).ring(cx, cy, r, r - max(0.6, r * 0.07)).mask()
        paint(canvas, rim, vgrad(w, h, [(0, (255, 250, 220, 255)), (0.5, (255, 250, 220, 0)),
                                        (1, (255, 250, 220, 0))], cy - r, cy + r), 0.8)
        rs = r - ring_w - max(0.5, r * 0.04)
    else:
        rs = r
    stone = Pen(w, h).circle(cx, cy, rs).mask()
    body = vgrad(w, h, stops, cy - rs, cy + rs)
    if bright != 1.0:
        body = darken(body, bright)
    paint(canvas, stone, body)
    # inner depth: darker edge
    edge = rgrad(w, h, cx, cy, rs, rs, [(0, (0, 0, 0, 0)), (0.7, (0, 0, 0, 0)),
                                       (1.0, (0, 0, 20, 120))],
                 box=(cx - rs - 1, cy - rs - 1, cx + rs + 1, cy + rs + 1))
    paint(canvas, stone, edge)
    # glint on the upper part and a glow at the bottom
    glint = Pen(w, h).ellipse((cx - rs * 0.62, cy - rs * 0.86, cx + rs * 0.62, cy - rs * 0.08)).mask()
    paint(canvas, glint, vgrad(w, h, [(0, (255, 255, 255, 210)), (1, (255, 255, 255, 10))],
                               cy - rs * 0.86, cy - rs * 0.08))
    low = Pen(w, h).ellipse((cx - rs * 0.55, cy + rs * 0.35, cx + rs * 0.55, cy + rs * 0.9)).mask()
    paint(canvas, blurred(low, max(0.5, rs * 0.12)), (255, 255, 255, 255), 0.25)


def faceted_gem(canvas, cx, cy, r, stops, facets=8):
    """A cut stone seen from the top: an octagonal table and alternating shaded facets."""
    w, h = canvas.size
    stone = Pen(w, h).circle(cx, cy, r).mask()
    paint(canvas, stone, vgrad(w, h, stops, cy - r, cy + r))
    tr = r * 0.52
    for i in range(facets):
        a0 = math.radians(-90 + 22.5 + i * 360.0 / facets)
        a1 = math.radians(-90 + 22.5 + (i + 1) * 360.0 / facets)
        am = (a0 + a1) / 2
        pts = [(cx + tr * math.cos(a0), cy + tr * math.sin(a0)),
               (cx + r * 1.02 * math.cos(a0), cy + r * 1.02 * math.sin(a0)),
               (cx + r * 1.05 * math.cos(am), cy + r * 1.05 * math.sin(am)),
               (cx + r * 1.02 * math.cos(a1), cy + r * 1.02 * math.sin(a1)),
               (cx + tr * math.cos(a1), cy + tr * math.sin(a1))]
        m = ImageChops.multiply(Pen(w, h).poly(pts).mask(), stone)
        light = -math.sin(am) * 0.6 - math.cos(am) * 0.4  # light from the upper left
        if light > 0:
            paint(canvas, m, (255, 255, 255, 255), 0.38 * light)
        else:
            paint(canvas, m, (0, 0, 0, 255), -0.45 * light)
    table = [(cx + tr * math.cos(math.radians(-90 + 22.5 + i * 45)),
              cy + tr * math.sin(math.radians(-90 + 22.5 + i * 45))) for i in range(8)]
    tm = Pen(w, h).poly(table).mask()
    paint(canvas, tm, vgrad(w, h, [(0, (255, 255, 255, 150)), (1, (255, 255, 255, 20))],
                            cy - tr, cy + tr))
    glint = Pen(w, h).ellipse((cx - r * 0.42, cy - r * 0.62, cx - r * 0.02, cy - r * 0.32)).mask()
    paint(canvas, blurred(glint, max(0.4, r * 0.06)), (255, 255, 255, 255), 0.7)


def emblem(canvas, cx, cy, r):
    """The Qelmar emblem: a ruby in a broad gold ring with four studs."""
    w, h = canvas.size
    shadow = Pen(w, h).circle(cx, cy + r * 0.05, r * 1.02).mask()
    paint(canvas, blurred(shadow, max(0.5, r * 0.08)), (20, 0, 0, 255), 0.6)
    ring_w = max(2.0, r * 0.2)
    paint(canvas, Pen(w, h).circle(cx, cy, r).mask(), vgrad(w, h, GOLD, cy - r, cy + r))
    paint(canvas, Pen(w, h).ring(cx, cy, r, r - max(0.6, r * 0.06)).mask(),
          vgrad(w, h, [(0, (255, 252, 230, 255)), (0.45, (255, 252, 230, 0)),
                       (1, (90, 50, 0, 160))], cy - r, cy + r))
    inner = r - ring_w
    # engraved groove in the ring
    if r >= 12:
        paint(canvas, Pen(w, h).ring(cx, cy, r - ring_w * 0.45, r - ring_w * 0.55).mask(),
              (110, 64, 10, 255), 0.7)
        for i in range(4):
            a = math.radians(45 + 90 * i)
            sx, sy = cx + (r - ring_w / 2) * math.cos(a), cy + (r - ring_w / 2) * math.sin(a)
            sr = ring_w * 0.34
            paint(canvas, Pen(w, h).circle(sx, sy, sr).mask(),
                  vgrad(w, h, [(0, (255, 255, 235)), (1, (170, 110, 30))], sy - sr, sy + sr))
    paint(canvas, Pen(w, h).circle(cx, cy, inner).mask(), (70, 30, 4, 255))
    faceted_gem(canvas, cx, cy, inner - max(0.5, r * 0.05), RUBY_GEM)


def strip_background(w):
    """The title strip's common face: a dark red gradient with a gold hairline at the bottom."""
    return vgrad(w, 30, STRIP)


def drop_shadow(canvas, mask, dx=0, dy=1, radius=0.6, opacity=0.75, colour=(20, 0, 0, 255)):
    paint(canvas, blurred(shifted(mask, dx, dy), radius) if radius else shifted(mask, dx, dy),
          colour, opacity)


# --------------------------------------------------------------------------
# title strip: pieces 172, 203, 206

def img_172():
    return strip_background(1)


def img_203():
    w, h = 203, 30
    im = strip_background(w)
    # a soft lighter cloud behind the names
    glow = rgrad(w, h, 70, 14, 90, 22, [(0, (210, 60, 40, 90)), (1, (210, 60, 40, 0))])
    im.alpha_composite(glow)
    emblem(im, 16, 14.5, 11)
    name = Pen(w, h).text((33, 22.5), "Qelmar", FONT_SERIF_BI, 21, anchor="ls").mask()
    paint(im, blurred(name, 2.0), (255, 190, 90, 255), 0.45)
    drop_shadow(im, name, 1, 1, 0.5, 0.9)
    paint(im, name, vgrad(w, h, [(0, (255, 255, 255)), (0.6, (255, 248, 232)),
                                 (1, (246, 222, 180))], 7, 23))
    nx = 33 + font(FONT_SERIF_BI, 21 * S).getlength("Qelmar") / S + 6
    # gold divider with a diamond
    div = Pen(w, h).rect((nx, 7, nx + 1, 23)).poly(
        [(nx + 0.5, 12), (nx + 3, 15), (nx + 0.5, 18), (nx - 2, 15)]).mask()
    paint(im, div, vgrad(w, h, GOLD_SOFT, 7, 23))
    brand = Pen(w, h).text((nx + 7, 21), "Brisel", FONT_SERIF_BI, 15, anchor="ls").mask()
    drop_shadow(im, brand, 1, 1, 0.5, 0.8)
    paint(im, brand, (255, 255, 255, 255))
    bx = nx + 7 + font(FONT_SERIF_BI, 15 * S).getlength("Brisel") / S + 4
    # trailing flourish that fades into the middle piece
    fl = Pen(w, h).stroke([(bx, 16), (bx + 12, 16)], 1.0).circle(bx + 15, 16, 1.6) \
        .stroke([(bx + 18, 16), (w - 4, 16)], 0.8).mask()
    paint(im, fl, hgrad(w, h, [(0, (236, 190, 96, 230)), (1, (236, 190, 96, 0))], bx, w - 2))
    return im


def img_206():
    w, h = 92, 30
    im = strip_background(w)
    # engraved separators in the gaps between the window buttons, and one before them
    for x in (2, 34, 63):
        dark = Pen(w, h).rect((x, 2, x + 1, 28)).mask()
        lit = Pen(w, h).rect((x + 1, 2, x + 2, 28)).mask() if x == 2 else \
            Pen(w, h).rect((x - 1, 2, x, 28)).mask()
        fade = vgrad(w, h, [(0, (0, 0, 0, 0)), (0.3, (0, 0, 0, 255)), (0.7, (0, 0, 0, 255)),
                            (1, (0, 0, 0, 0))], 2, 28)
        paint(im, dark, fade, 0.55)
        glow = vgrad(w, h, [(0, (230, 120, 90, 0)), (0.5, (230, 120, 90, 255)),
                            (1, (230, 120, 90, 0))], 2, 28)
        paint(im, lit, glow, 0.35)
    return im


# --------------------------------------------------------------------------
# window buttons 28 x 26: close, maximise, restore, minimise

def hover_plate(w, h, r=3):
    im = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    plate = Pen(w, h).rrect((0, 0, w, h), r).mask()
    paint(im, plate, vgrad(w, h, HOVER_RED))
    inner = Pen(w, h).rrect((1, 1, w - 1, h - 1), max(0, r - 1)).mask()
    rim = ImageChops.subtract(plate, inner)
    paint(im, rim, vgrad(w, h, [(0, (255, 170, 130, 200)), (1, (255, 120, 90, 60))]))
    gloss = Pen(w, h).rrect((1, 1, w - 1, h * 0.48), max(0, r - 1)).mask()
    paint(im, gloss, vgrad(w, h, [(0, (255, 255, 255, 80)), (1, (255, 255, 255, 10))], 1, h * 0.48))
    return im


def glyph_faces(w, h, glyph_mask, colour_fill, plate_radius=3):
    """normal, hover, pressed faces for a glyph on transparent / red gradient / transparent."""
    faces = []
    for kind in ("normal", "hover", "pressed"):
        im = hover_plate(w, h, plate_radius) if kind == "hover" else Image.new("RGBA", (w, h), (0, 0, 0, 0))
        m = shifted(glyph_mask, 0, 1) if kind == "pressed" else glyph_mask
        drop_shadow(im, m, 0, 1, 0.7, 0.85)
        fill = colour_fill if kind != "pressed" else darken(colour_fill, 0.82)
        paint(im, m, fill)
        faces.append(im)
    return faces


def window_glyph(kind):
    w, h = 28, 26
    p = Pen(w, h)
    cx, cy = 14, 13
    if kind == "close":
        d = 4.6
        p.stroke([(cx - d, cy - d), (cx + d, cy + d)], 1.9)
        p.stroke([(cx - d, cy + d), (cx + d, cy - d)], 1.9)
    elif kind == "max":
        p.rect((8, 7, 20, 19))
        p.rect((9, 9, 19, 18), 0)
    elif kind == "restore":
        p.rect((11, 6, 21, 15))
        p.rect((12, 8, 20, 14), 0)
        p.rect((7, 10, 17, 20), 0)
        p.rect((7, 10, 17, 20))
        p.rect((8, 12, 16, 19), 0)
    elif kind == "min":
        p.rect((8, 16, 20, 18))
    return p.mask()


def window_button(kind):
    w, h = 28, 26
    fill = vgrad(w, h, [(0, (255, 255, 255)), (1, (244, 232, 220))])
    return glyph_faces(w, h, window_glyph(kind), fill)


# --------------------------------------------------------------------------
# tool buttons with icon and caption (24 px high)

def icon_mask(kind, w, h, ox, oy):
    """A 16 x 16 icon whose top-left corner is at (ox, oy)."""
    p = Pen(w, h)
    X = lambda x: ox + x
    Y = lambda y: oy + y
    if kind == "book":
        p.poly([(X(0.5), Y(3)), (X(7.4), Y(4.2)), (X(7.4), Y(14.6)), (X(0.5), Y(13.2))])
        p.poly([(X(8.6), Y(4.2)), (X(15.5), Y(3)), (X(15.5), Y(13.2)), (X(8.6), Y(14.6))])
        for i in range(3):
            yy = 6.6 + i * 2.3
            p.stroke([(X(2.2), Y(yy - 0.3)), (X(6.0), Y(yy + 0.4))], 0.8, fill=0, caps=False)
            p.stroke([(X(10.0), Y(yy + 0.4)), (X(13.8), Y(yy - 0.3))], 0.8, fill=0, caps=False)
        p.rect((X(7.6), Y(4.8), X(8.4), Y(15.2)))
    elif kind == "portrait":
        p.rrect((X(0.5), Y(0.5), X(15.5), Y(15.5)), 2.5)
        p.rrect((X(1.9), Y(1.9), X(14.1), Y(14.1)), 1.5, fill=0)
        p.circle(X(8), Y(6.3), 2.7)
        p.ellipse((X(3.2), Y(10), X(12.8), Y(18.5)))
        p.rect((X(0), Y(14.1), X(16), Y(19)), fill=0)
        # the bust is cut off at the frame; draw the frame again over the cut
        frame = Pen(w, h).rrect((X(0.5), Y(0.5), X(15.5), Y(15.5)), 2.5)
        frame.rrect((X(1.9), Y(1.9), X(14.1), Y(14.1)), 1.5, fill=0)
        return ImageChops.lighter(p.mask(), frame.mask())
    elif kind == "fullscreen":
        c = 8
        for sx, sy in ((-1, -1), (1, -1), (-1, 1), (1, 1)):
            tip = (X(c + sx * 7.5), Y(c + sy * 7.5))
            p.poly([tip, (tip[0] - sx * 5.2, tip[1]), (tip[0], tip[1] - sy * 5.2)])
            p.stroke([(X(c + sx * 1.6), Y(c + sy * 1.6)), (X(c + sx * 4.6), Y(c + sy * 4.6))], 1.7)
    elif kind == "refresh":
        p.arc((X(1.5), Y(1.5), X(14.5), Y(14.5)), 200, 330, 2.0)
        p.arc((X(1.5), Y(1.5), X(14.5), Y(14.5)), 20, 150, 2.0)
        # arrowheads at the clockwise ends of both arcs
        for ang in (330, 150):
            a = math.radians(ang)
            ex, ey = X(8 + 6.5 * math.cos(a)), Y(8 + 6.5 * math.sin(a))
            tx, ty = -math.sin(a), math.cos(a)  # direction of travel (clockwise on screen)
            nx, ny = math.cos(a), math.sin(a)
            p.poly([(ex + tx * 3.4, ey + ty * 3.4), (ex + nx * 3.0 - tx * 0.6, ey + ny * 3.0 - ty * 0.6),
                    (ex - nx * 3.0 - tx * 0.6, ey - ny * 3.0 - ty * 0.6)])
    elif kind == "broom":
        p.stroke([(X(14.5), Y(1)), (X(8.6), Y(7.4))], 1.6)
        p.poly([(X(6.2), Y(5.6)), (X(10.4), Y(9.8)), (X(9.6), Y(10.8)), (X(5.2), Y(6.6))])
        p.poly([(X(5.0), Y(7.0)), (X(9.4), Y(11.4)), (X(5.6), Y(15.6)), (X(0.6), Y(10.8))])
        for i in range(3):
            t = 0.25 + i * 0.25
            ax, ay = _lerp(5.0, 9.4, t), _lerp(7.0, 11.4, t)
            bx, by = _lerp(0.6, 5.6, t), _lerp(10.8, 15.6, t)
            p.stroke([(X(ax - 0.5), Y(ay + 0.5)), (X(bx + 0.4), Y(by - 0.4))], 0.6, fill=0, caps=False)
        p.stroke([(X(1.5), Y(14.4)), (X(0.8), Y(15.4))], 0.8)
    return p.mask()


def tool_button(w, icon, caption, key=None):
    h = 24
    icon_x, icon_y = 5, 4
    icon_m = icon_mask(icon, w, h, icon_x, icon_y)
    cap_size = 12
    tx = icon_x + 16 + 4
    cap = text_mask(w, h, tx, 17, caption, FONT_CJK, cap_size, anchor="ls")
    parts = [cap]
    if key:
        kx = tx + text_width(caption, FONT_CJK, cap_size) + 3
        parts.append(text_mask(w, h, kx, 17, key, FONT_SANS_B, 11, anchor="ls"))
    icon_fill = vgrad(w, h, [(0, (255, 246, 210)), (0.5, (250, 214, 120)), (1, (226, 168, 70))],
                      icon_y, icon_y + 16)
    text_fill = solid(w, h, (255, 255, 255))
    key_fill = solid(w, h, (255, 222, 140))
    faces = []
    for kind in ("normal", "hover", "pressed"):
        im = hover_plate(w, h, 3) if kind == "hover" else Image.new("RGBA", (w, h), (0, 0, 0, 0))
        dy = 1 if kind == "pressed" else 0
        f = 0.82 if kind == "pressed" else 1.0
        for m, fill in zip([icon_m] + parts, [icon_fill, text_fill, key_fill]):
            m = shifted(m, 0, dy)
            drop_shadow(im, m, 0, 1, 0.6, 0.8)
            paint(im, m, darken(fill, f) if f != 1.0 else fill)
        faces.append(im)
    return faces


# --------------------------------------------------------------------------
# overlay mask: 275 shade, 276-279 busy animation

def img_275():
    return Image.new("RGBA", (1, 1), (0, 0, 0, 230))


def busy_frame(lit):
    """lit: (col, row) of the lit square in the 2 x 2 grid."""
    w = h = 23
    im = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    disc = Pen(w, h).circle(11.5, 11.5, 11.4).mask()
    paint(im, disc, rgrad(w, h, 9.5, 8.5, 14, 14, [(0, (255, 255, 255)), (0.6, (232, 232, 236)),
                                                   (1, (182, 182, 192))]))
    rim = Pen(w, h).ring(11.5, 11.5, 11.4, 10.6).mask()
    paint(im, rim, (120, 120, 132, 255), 0.6)
    for row in range(2):
        for col in range(2):
            x0, y0 = 5 + col * 7, 5 + row * 7
            sq = Pen(w, h).rrect((x0, y0, x0 + 6, y0 + 6), 1.2).mask()
            if (col, row) == lit:
                paint(im, blurred(sq, 1.4), (255, 150, 20, 255), 0.9)
                paint(im, sq, vgrad(w, h, [(0, (255, 236, 150)), (1, (246, 128, 16))], y0, y0 + 6))
                hl = Pen(w, h).rect((x0 + 1, y0 + 1, x0 + 5, y0 + 2.4)).mask()
                paint(im, hl, (255, 255, 255, 255), 0.5)
            else:
                paint(im, sq, vgrad(w, h, [(0, (86, 86, 98)), (1, (44, 44, 54))], y0, y0 + 6))
    return im


# --------------------------------------------------------------------------
# message box: 306 background, 313-316 buttons, 318 close cross

def corner_ornament(canvas, x, y, sx, sy, arm=12, stud=True):
    """A gold bracket with a diamond stud, opening towards (sx, sy) from the corner (x, y)."""
    w, h = canvas.size
    p = Pen(w, h)
    X = lambda d: x + sx * d
    Y = lambda d: y + sy * d
    p.poly([(X(0), Y(0)), (X(arm), Y(0)), (X(arm - 1.5), Y(1.5)), (X(1.5), Y(1.5)),
            (X(1.5), Y(arm - 1.5)), (X(0), Y(arm))])
    if stud:
        p.poly([(X(4.5), Y(2.2)), (X(6.8), Y(4.5)), (X(4.5), Y(6.8)), (X(2.2), Y(4.5))])
    p.stroke([(X(arm + 1.5), Y(0.75)), (X(arm + 3.5), Y(0.75))], 0.8)
    p.stroke([(X(0.75), Y(arm + 1.5)), (X(0.75), Y(arm + 3.5))], 0.8)
    m = p.mask()
    drop_shadow(canvas, m, 0, 1, 0.6, 0.7)
    paint(canvas, m, vgrad(w, h, GOLD_SOFT, min(y, Y(arm)), max(y, Y(arm))))


def img_306():
    w, h = 256, 110
    im = vgrad(w, h, [(0, (92, 10, 10)), (0.3, (112, 16, 14)), (1, (58, 6, 6))])
    glow = rgrad(w, h, 128, 52, 120, 36, [(0, (190, 50, 36, 120)), (1, (190, 50, 36, 0))])
    im.alpha_composite(glow)
    head = Pen(w, h).rect((3, 3, w - 3, 31)).mask()
    paint(im, head, vgrad(w, h, [(0, (70, 6, 6, 255)), (1, (104, 16, 14, 255))], 3, 31))
    line = Pen(w, h).rect((10, 31, w - 10, 32)).mask()
    paint(im, line, hgrad(w, h, [(0, (220, 170, 80, 0)), (0.2, (236, 190, 96, 255)),
                                 (0.8, (236, 190, 96, 255)), (1, (220, 170, 80, 0))], 10, w - 10))
    paint(im, Pen(w, h).poly([(128, 29), (131, 31.5), (128, 34), (125, 31.5)]).mask(),
          (250, 214, 120, 255))
    # frame: dark edge, gold band, dark inner line
    outer = Pen(w, h).rect((0, 0, w, h)).rect((1, 1, w - 1, h - 1), 0).mask()
    paint(im, outer, (34, 4, 2, 255))
    band = Pen(w, h).rect((1, 1, w - 1, h - 1)).rect((3, 3, w - 3, h - 3), 0).mask()
    paint(im, band, vgrad(w, h, GOLD, 0, h))
    inner = Pen(w, h).rect((3, 3, w - 3, h - 3)).rect((4, 4, w - 4, h - 4), 0).mask()
    paint(im, inner, (40, 4, 2, 255), 0.8)
    # small brackets at the top (the close cross sits in the top right corner), full ones below
    corner_ornament(im, 5, 5, 1, 1, 7, stud=False)
    corner_ornament(im, w - 5, 5, -1, 1, 7, stud=False)
    corner_ornament(im, 6, h - 6, 1, -1, 11)
    corner_ornament(im, w - 6, h - 6, -1, -1, 11)
    return im


def msg_button(caption, light):
    w, h = 82, 34
    im = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    outer = Pen(w, h).rrect((0, 0, w, h), 6).mask()
    paint(im, outer, vgrad(w, h, GOLD))
    body = Pen(w, h).rrect((1.5, 1.5, w - 1.5, h - 1.5), 4.8).mask()
    stops = [(0, (236, 92, 66)), (0.5, (196, 40, 28)), (0.52, (176, 26, 18)), (1, (120, 10, 8))] if light else \
        [(0, (190, 54, 40)), (0.5, (150, 24, 18)), (0.52, (130, 14, 10)), (1, (84, 6, 4))]
    paint(im, body, vgrad(w, h, stops, 1.5, h - 1.5))
    gloss = Pen(w, h).rrect((3, 2.5, w - 3, 16), 4).mask()
    paint(im, gloss, vgrad(w, h, [(0, (255, 255, 255, 90)), (1, (255, 255, 255, 12))], 2.5, 16))
    cap = Pen(w, h).text((w / 2, 17.5), caption, FONT_CJK, 15, anchor="mm", stroke=0.35).mask()
    drop_shadow(im, cap, 0, 1, 0.8, 0.9, (50, 0, 0, 255))
    paint(im, cap, vgrad(w, h, [(0, (255, 255, 255)), (1, (255, 240, 214))], 9, 25) if light else
          vgrad(w, h, [(0, (255, 246, 236)), (1, (236, 214, 190))], 9, 25))
    return im


def img_318():
    w = h = 9
    im = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    m = Pen(w, h).stroke([(1.3, 1.3), (7.7, 7.7)], 1.7).stroke([(1.3, 7.7), (7.7, 1.3)], 1.7).mask()
    paint(im, m, vgrad(w, h, [(0, (255, 200, 90)), (1, (246, 128, 24))]))
    return im


# --------------------------------------------------------------------------
# login window buttons: 307-309 close gem, 310-312 minimise gem

def login_gem(size, glyph, state):
    w = h = size
    im = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    c = size / 2.0
    bright = {"normal": 1.0, "hover": 1.08, "pressed": 0.78}[state]
    ring_w = 2.6 if size >= 24 else 2.2
    gem(im, c, c, c - 0.3, BLUE_GEM, ring_w, bright)
    rs = c - ring_w - 1.2
    p = Pen(w, h)
    dy = 0.5 if state == "pressed" else 0.0
    if glyph == "cross":
        d = rs * 0.48
        p.stroke([(c - d, c - d + dy), (c + d, c + d + dy)], 1.8)
        p.stroke([(c - d, c + d + dy), (c + d, c - d + dy)], 1.8)
    else:
        d = rs * 0.55
        p.stroke([(c - d, c + dy), (c + d, c + dy)], 1.9)
    m = p.mask()
    drop_shadow(im, m, 0, 1, 0.6, 0.8, (0, 10, 40, 255))
    paint(im, m, (255, 255, 255, 255) if state != "pressed" else (226, 232, 244, 255))
    return im


# --------------------------------------------------------------------------
# login window background: bitmap 129

ADVICE = "抵制不良游戏，拒绝盗版游戏。注意自我保护，谨防受骗上当。适度游戏益脑，沉迷游戏伤身。合理安排时间，享受健康生活。"


def fret_band(w, h, box, cell=10):
    """A mask with a repeating key-fret (回纹) band filling `box` horizontally."""
    x0, y0, x1, y1 = box
    p = Pen(w, h)
    n = int((x1 - x0) // cell)
    off = x0 + ((x1 - x0) - n * cell) / 2.0
    for i in range(n):
        x = off + i * cell
        # one spiral unit drawn with 1 px strokes on a cell x cell grid
        pts = [(x + 1, y1 - 1), (x + 1, y0 + 1), (x + cell - 1, y0 + 1), (x + cell - 1, y1 - 3),
               (x + 3.5, y1 - 3), (x + 3.5, y0 + 3.5), (x + cell - 3.5, y0 + 3.5), (x + cell - 3.5, y1 - 5.5)]
        if y1 - y0 < 9:
            pts = pts[:6]
        p.stroke(pts, 0.9, caps=False)
        p.stroke([(x + 1, y1 - 1), (x + cell + 1, y1 - 1)], 0.9, caps=False)
    return p.mask()


def bmp_129():
    W, H = 660, 399
    top, bottom = 20, 378  # artwork rows [20, 378)
    art = Image.new("RGBA", (W, H), (0, 0, 0, 0))

    # --- background of the framed area
    bg = rgrad(W, H, 330, 170, 420, 260, [(0, (132, 24, 20)), (0.45, (96, 12, 12)),
                                          (1, (34, 4, 6))], q=3)
    area = Pen(W, H, 1).rect((0, top, W, bottom)).mask()
    paint(art, area, bg)
    # fine diagonal lattice, barely visible
    lat = Image.new("L", (W, H), 0)
    ld = ImageDraw.Draw(lat)
    for k in range(-H, W + H, 14):
        ld.line([(k, top), (k + (bottom - top), bottom)], fill=255)
        ld.line([(k, bottom), (k + (bottom - top), top)], fill=255)
    paint(art, ImageChops.multiply(lat, area), (255, 200, 120, 255), 0.05)
    # light rays behind the emblem
    rays = Pen(W, H, 2)
    cx, cy = 330, 138
    for i in range(24):
        a0 = math.radians(i * 15)
        a1 = math.radians(i * 15 + 5)
        rays.poly([(cx, cy), (cx + 500 * math.cos(a0), cy + 500 * math.sin(a0)),
                   (cx + 500 * math.cos(a1), cy + 500 * math.sin(a1))])
    fade = rgrad(W, H, cx, cy, 260, 200, [(0, (255, 210, 130, 60)), (1, (255, 210, 130, 0))], q=3)
    paint(art, ImageChops.multiply(rays.mask(), area), fade)
    halo = rgrad(W, H, cx, cy, 130, 110, [(0, (255, 150, 80, 120)), (1, (255, 150, 80, 0))], q=2)
    paint(art, area, halo)

    # --- inner ornamental frame: key-fret bands along the long edges
    fr = Image.new("L", (W, H), 0)
    fr = ImageChops.lighter(fr, fret_band(W, H, (28, top + 10, W - 28, top + 20)))
    fr = ImageChops.lighter(fr, fret_band(W, H, (28, bottom - 20, W - 28, bottom - 10)))
    paint(art, fr, (232, 184, 92, 255), 0.32)
    thin = Pen(W, H).rect((12, top + 7, W - 12, top + 8)).rect((12, bottom - 8, W - 12, bottom - 7)) \
        .rect((12, top + 7, 13, bottom - 7)).rect((W - 13, top + 7, W - 12, bottom - 7)).mask()
    paint(art, thin, (232, 184, 92, 255), 0.55)

    # --- outer gold frame (5 px) with a dark inner line
    band = Pen(W, H, 1).rect((0, top, W, bottom)).rect((5, top + 5, W - 5, bottom - 5), 0).mask()
    paint(art, band, vgrad(W, H, GOLD, top, top + 30))
    # bevel: bright outer line, darker inner lines
    outer_line = Pen(W, H, 1).rect((0, top, W, bottom)).rect((1, top + 1, W - 1, bottom - 1), 0).mask()
    paint(art, outer_line, (255, 236, 170, 255), 0.9)
    inner_line = Pen(W, H, 1).rect((4, top + 4, W - 4, bottom - 4)).rect((5, top + 5, W - 5, bottom - 5), 0).mask()
    paint(art, inner_line, (92, 52, 10, 255))
    shade = Pen(W, H, 1).rect((5, top + 5, W - 5, bottom - 5)).rect((8, top + 8, W - 8, bottom - 8), 0).mask()
    paint(art, blurred(shade, 1.5), (0, 0, 0, 255), 0.35)
    # corner pieces
    for x, y, sx, sy in ((7, top + 7, 1, 1), (W - 7, top + 7, -1, 1),
                         (7, bottom - 7, 1, -1), (W - 7, bottom - 7, -1, -1)):
        corner_ornament(art, x, y, sx, sy, 22)
        paint(art, Pen(W, H).circle(x + sx * 14, y + sy * 14, 3.2).mask(),
              vgrad(W, H, GOLD, y + sy * 14 - 3.2, y + sy * 14 + 3.2))
        gem(art, x + sx * 14, y + sy * 14, 2.6, RUBY_GEM, 0, ring=False)

    # --- centre: emblem, name, subtitle
    emblem(art, cx, cy, 52)
    name = Pen(W, H).text((cx, 250), "Qelmar", FONT_SERIF_BI, 62, anchor="ms").mask()
    outline = name.filter(ImageFilter.MaxFilter(5))
    paint(art, blurred(outline, 4), (20, 0, 0, 255), 0.8)
    paint(art, outline, vgrad(W, H, [(0, (110, 60, 10)), (1, (60, 24, 4))], 205, 255))
    paint(art, name, vgrad(W, H, GOLD, 208, 252))
    hl = ImageChops.multiply(name, Pen(W, H).rect((0, 204, W, 226)).mask())
    paint(art, hl, (255, 255, 240, 255), 0.35)

    sub = "极速登录器"
    sub_size, sub_sp = 22, 8
    sw = text_width(sub, FONT_CJK, sub_size * S, spacing=sub_sp * S) / S
    sx0 = cx - sw / 2
    p = Pen(W, H)
    x = sx0
    for ch in sub:
        p.text((x, 291), ch, FONT_CJK, sub_size, anchor="ls")
        x += font(FONT_CJK, sub_size * S).getlength(ch) / S + sub_sp
    sub_m = p.mask()
    drop_shadow(art, sub_m, 1, 1, 1.0, 0.9)
    paint(art, sub_m, vgrad(W, H, [(0, (255, 246, 220)), (1, (246, 210, 140))], 272, 292))
    # flanking lines with diamonds
    lines = Pen(W, H)
    for sgn in (-1, 1):
        xa = cx + sgn * (sw / 2 + 14)
        xb = cx + sgn * (sw / 2 + 110)
        lines.stroke([(xa, 283.5), (xb, 283.5)], 1.0, caps=False)
        lines.poly([(xa, 280), (xa + sgn * 3.5, 283.5), (xa, 287), (xa - sgn * 3.5, 283.5)])
    line_fill = hgrad(W, H, [(0, (236, 190, 96, 0)), (0.3, (236, 190, 96, 255)),
                             (0.7, (236, 190, 96, 255)), (1, (236, 190, 96, 0))],
                      cx - sw / 2 - 112, cx + sw / 2 + 112)
    paint(art, lines.mask(), line_fill)

    brand = text_mask(W, H, 22, bottom - 26, "© Brisel", FONT_SERIF_BI, 12, anchor="ls")
    paint(art, brand, (214, 170, 96, 255), 0.75)

    # --- the gold ornament at the top right that carries the minimise and close buttons
    def bezier(p0, p1, p2, p3, n=24):
        pts = []
        for i in range(n + 1):
            t = i / float(n)
            u = 1 - t
            pts.append((u * u * u * p0[0] + 3 * u * u * t * p1[0] + 3 * u * t * t * p2[0] + t * t * t * p3[0],
                        u * u * u * p0[1] + 3 * u * u * t * p1[1] + 3 * u * t * t * p2[1] + t * t * t * p3[1]))
        return pts

    tab = Pen(W, H).poly(bezier((562, top + 1), (584, top + 1), (582, 0), (606, 0)) + [(W, 0), (W, top + 1)])
    tab_m = tab.mask()
    drop_shadow(art, tab_m, 0, 1, 0, 0.6, (60, 30, 4, 255))
    paint(art, tab_m, vgrad(W, H, GOLD, 0, top + 2))
    inset = Pen(W, H).poly(bezier((574, top + 1), (591, top + 1), (589, 3.5), (609, 3.5))
                           + [(W - 3, 3.5), (W - 3, top + 1)])
    inset_m = inset.mask()
    paint(art, inset_m, vgrad(W, H, [(0, (70, 6, 6)), (1, (128, 20, 16))], 3.5, top))
    paint(art, ImageChops.subtract(inset_m, shifted(inset_m, 0, 2)), (40, 4, 2, 255), 0.6)
    # a small ruby stud on the slope
    gem(art, 595, 14.5, 3.2, RUBY_GEM, 1.1)
    # the frame's top edge runs on under the tab
    paint(art, Pen(W, H, 1).rect((562, top, W, top + 1)).mask(), (255, 236, 170, 255), 0.9)

    # --- flatten: anything at least half covered becomes solid over a dark matte,
    #     the rest is the see-through key colour (no blended green fringe)
    alpha = art.getchannel("A")
    solid_mask = alpha.point(lambda v: 255 if v >= 128 else 0)
    matte = Image.new("RGBA", (W, H), (48, 20, 4, 255))
    matte.alpha_composite(art)
    out = Image.new("RGB", (W, H), KEY_GREEN)
    out.paste(matte.convert("RGB"), (0, 0), solid_mask)

    # --- the healthy-gaming advice, black on the key colour, without anti-aliasing
    adv = Image.new("1", (W, H), 0)
    ad = ImageDraw.Draw(adv)
    ad.fontmode = "1"
    f = font(FONT_CJK, 12)
    advance = {"，": 8, "。": 8}
    total = sum(advance.get(ch, 12) for ch in ADVICE)
    x = (W - total) // 2
    for ch in ADVICE:
        ad.text((x, 393), ch, font=f, fill=1, anchor="ls")
        x += advance.get(ch, 12)
    adv = ImageChops.multiply(adv.convert("L"), Pen(W, H, 1).rect((0, bottom, W, H)).mask())
    out.paste((0, 0, 0), (0, 0), adv)
    return out


# --------------------------------------------------------------------------
# icons

def app_icon(size):
    im = Image.new("RGBA", (size, size), (0, 0, 0, 0))
    c = size / 2.0
    emblem(im, c, c, c - (0.3 if size <= 16 else 0.6))
    return im


def uninstall_icon():
    w = h = 16
    im = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    disc = Pen(w, h).circle(8, 8, 7.6).mask()
    paint(im, disc, vgrad(w, h, [(0, (255, 120, 100)), (0.45, (222, 34, 26)), (1, (140, 8, 6))]))
    rim = Pen(w, h).ring(8, 8, 7.6, 6.8).mask()
    paint(im, rim, (110, 6, 4, 255), 0.7)
    gl = Pen(w, h).ellipse((3.2, 1.2, 12.8, 7.4)).mask()
    paint(im, gl, vgrad(w, h, [(0, (255, 255, 255, 150)), (1, (255, 255, 255, 0))], 1.2, 7.4))
    x = Pen(w, h).stroke([(5.2, 5.2), (10.8, 10.8)], 2.0).stroke([(5.2, 10.8), (10.8, 5.2)], 2.0).mask()
    paint(im, shifted(x, 0, 1), (90, 0, 0, 255), 0.5)
    paint(im, x, (255, 255, 255, 255))
    return im


def ico_bytes(images):
    """A Windows icon file with one 32-bit BMP entry (colour + AND mask) per image."""
    entries, blobs = [], []
    offset = 6 + 16 * len(images)
    for im in images:
        w, h = im.size
        px = im.convert("RGBA").load()
        colour = bytearray()
        for y in range(h - 1, -1, -1):
            for x in range(w):
                r, g, b, a = px[x, y]
                colour += bytes((b, g, r, a))
        row_bytes = ((w + 31) // 32) * 4
        mask = bytearray()
        for y in range(h - 1, -1, -1):
            row = bytearray(row_bytes)
            for x in range(w):
                if px[x, y][3] == 0:
                    row[x // 8] |= 0x80 >> (x % 8)
            mask += row
        header = struct.pack("<IiiHHIIiiII", 40, w, h * 2, 1, 32, 0, len(colour) + len(mask), 0, 0, 0, 0)
        blob = header + bytes(colour) + bytes(mask)
        entries.append(struct.pack("<BBBBHHII", w % 256, h % 256, 0, 0, 1, 32, len(blob), offset))
        blobs.append(blob)
        offset += len(blob)
    return struct.pack("<HHH", 0, 1, len(images)) + b"".join(entries) + b"".join(blobs)


# --------------------------------------------------------------------------

SIZES = {
    172: (1, 30), 203: (203, 30), 206: (92, 30),
    207: (28, 26), 208: (28, 26), 227: (28, 26),
    220: (28, 26), 213: (28, 26), 228: (28, 26),
    221: (28, 26), 217: (28, 26), 229: (28, 26),
    209: (28, 26), 210: (28, 26), 230: (28, 26),
    211: (59, 24), 212: (59, 24), 231: (59, 24),
    223: (97, 24), 215: (97, 24), 233: (97, 24),
    224: (59, 24), 214: (59, 24), 234: (59, 24),
    226: (78, 24), 219: (78, 24), 236: (78, 24),
    252: (78, 24), 253: (78, 24), 261: (78, 24),
    275: (1, 1), 276: (23, 23), 277: (23, 23), 278: (23, 23), 279: (23, 23),
    306: (256, 110),
    307: (25, 25), 308: (25, 25), 309: (25, 25),
    310: (20, 20), 311: (20, 20), 312: (20, 20),
    313: (82, 34), 314: (82, 34), 315: (82, 34), 316: (82, 34),
    318: (9, 9),
}


def build_pngs():
    out = {172: img_172(), 203: img_203(), 206: img_206(), 275: img_275(), 306: img_306(),
           318: img_318()}
    for kind, ids in (("close", (207, 208, 227)), ("max", (220, 213, 228)),
                      ("restore", (221, 217, 229)), ("min", (209, 210, 230))):
        out.update(zip(ids, window_button(kind)))
    for ids, w, icon, cap, key in (((211, 212, 231), 59, "book", "选服", None),
                                   ((223, 215, 233), 97, "portrait", "老板键", "F10"),
                                   ((224, 214, 234), 59, "fullscreen", "全屏", None),
                                   ((226, 219, 236), 78, "refresh", "刷新", "F5"),
                                   ((252, 253, 261), 78, "broom", "清除缓存", None)):
        out.update(zip(ids, tool_button(w, icon, cap, key)))
    for fid, lit in ((276, (1, 1)), (277, (0, 1)), (278, (0, 0)), (279, (1, 0))):
        out[fid] = busy_frame(lit)
    for ids, glyph, size in (((307, 308, 309), "cross", 25), ((310, 311, 312), "bar", 20)):
        for fid, state in zip(ids, ("normal", "hover", "pressed")):
            out[fid] = login_gem(size, glyph, state)
    out[313] = msg_button("取消", True)
    out[314] = msg_button("取消", False)
    out[315] = msg_button("确定", True)
    out[316] = msg_button("确定", False)
    return out


def check_key_colour(bmp):
    """The see-through colour must appear only in the two strips, and nothing may be
    greenish there apart from the key itself."""
    w, h = bmp.size
    px = bmp.load()
    for y in range(h):
        for x in range(w):
            r, g, b = px[x, y]
            if (r, g, b) == KEY_GREEN:
                if 20 <= y < 378:
                    raise SystemExit("draw_artwork: key colour inside the framed artwork at %d,%d" % (x, y))
                continue
            if g > r + 40 and g > b + 40:
                raise SystemExit("draw_artwork: greenish pixel %s at %d,%d" % ((r, g, b), x, y))
    # the login window's minimise (607, 2, 20 x 20) and close (630, 0, 25 x 25) buttons
    # capture what lies beneath them: it must be the ornament, never the key colour
    for x0, y0, bw, bh in ((607, 2, 20, 20), (630, 0, 25, 25)):
        for y in range(y0, y0 + bh):
            for x in range(x0, x0 + bw):
                if px[x, y] == KEY_GREEN:
                    raise SystemExit("draw_artwork: key colour under a login button at %d,%d" % (x, y))


def save_png(im, path):
    im.save(path, format="PNG", optimize=False, compress_level=9)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description="Draws the launcher's skin images.")
    ap.add_argument("--out", default=os.path.join(here, "..", "res", "images"))
    args = ap.parse_args()
    out_dir = os.path.normpath(args.out)
    os.makedirs(out_dir, exist_ok=True)

    pngs = build_pngs()
    for fid, size in sorted(SIZES.items()):
        im = pngs[fid]
        if im.size != size or im.mode != "RGBA":
            raise SystemExit("draw_artwork: image %d is %s %s, expected %s RGBA" % (fid, im.size, im.mode, size))
        save_png(im, os.path.join(out_dir, "%d.png" % fid))

    bmp = bmp_129()
    check_key_colour(bmp)
    bmp.save(os.path.join(out_dir, "129.bmp"), format="BMP")

    with open(os.path.join(out_dir, "273.ico"), "wb") as f:
        f.write(ico_bytes([app_icon(16), app_icon(32), app_icon(48)]))

    save_png(uninstall_icon(), os.path.join(out_dir, "uninstall-16.png"))
    print("draw_artwork: wrote %d PNG images, 129.bmp, 273.ico and uninstall-16.png to %s"
          % (len(SIZES), out_dir))


if __name__ == "__main__":
    main()
