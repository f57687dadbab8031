#!/usr/bin/python3
"""The Linux edition on a screen of two device pixels per logical pixel (GDK_SCALE=2), end
to end: the windows keep their logical sizes (twice as many device pixels), the pictures of
the skins are enlarged once, pixel for pixel into 2 x 2 blocks (sharp, and the key green
stays exactly inside the see-through holes), and texts are drawn at device resolution.
Checked in screenshots and in the window shapes the X server holds."""

import os
import signal
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))

import harness  # noqa: E402
import test_gamewindow as game_e2e  # noqa: E402
from gen_resources import read_png_rgba  # noqa: E402  (the build's own PNG reader)

SCALE = 2
IMAGES = os.path.join(harness.ROOT, "res", "images")
GREEN = (0, 255, 0)
PROBE = (255, 0, 255)
CLOSE_CAPTION = "关闭提示"
MASK_TITLE = "缓存清理中，请稍后……"

# The login window's children, in logical pixels (left, top, right, bottom): the page and
# the minimise and close buttons with their normal images.
PAGE = (0, 21, 660, 381)
LOGIN_BUTTONS = {310: (607, 2, 627, 22), 307: (630, 0, 655, 25)}
CLOSE_BUTTON = (642, 12)

# The message box (256 x 110): its background picture, its buttons' normal images and
# places (x, y, width, height), the caption and message boxes, and the Cancel button.
BOX_BACKGROUND = 306
BOX_BUTTONS = {318: (237, 10, 9, 9), 316: (36, 66, 82, 34), 314: (138, 66, 82, 34)}
BOX_CAPTION = (78, 8, 100, 25)
BOX_MESSAGE = (28, 35, 200, 30)
BOX_CANCEL = (179, 83)

STRIP_LEFT = 203          # the title strip's left piece, at the window's left edge
STRIP_HEIGHT = 30
CLEAN_BUTTON = (346, 78)  # the cache cleaning button: from the right edge, width
SHADE, FIRST_FRAME, SPINNER_LIFT = 275, 276, 40
MASK_TEXT = (200, 31)


# ---------------------------------------------------------------------------- pictures

class Png:
    """A PNG of the launcher's artwork: rgba(x, y) -> (r, g, b, a), straight alpha."""

    def __init__(self, image_id):
        self.width, self.height, self.rows = read_png_rgba(
            os.path.join(IMAGES, "%d.png" % image_id))

    def rgba(self, x, y):
        return tuple(self.rows[y][4 * x:4 * x + 4])


def over(top, below):
    """A straight-alpha pixel over an opaque one, rounded as the faces are composed."""
    r, g, b, a = top
    return tuple((s * a + t * (255 - a) + 127) // 255 for s, t in zip((r, g, b), below))


def face(background, image, left, top, width, height):
    """The 1x face of a button at (left, top): `image` over the background pixels
    background(x, y) (screen-independent), cut at the button's edges."""
    pixels = {}
    for y in range(height):
        for x in range(width):
            below = background(left + x, top + y)
            pixels[x, y] = over(image.rgba(x, y), below) \
                if x < image.width and y < image.height else below
    return pixels


def block_mismatches(shot, origin, pixels, limit=5, tolerance=0, scale=SCALE):
    """Where the screenshot's scale x scale blocks from `origin` (device pixels) are not
    the 1x `pixels` {(x, y): rgb}: each block one colour, that colour the pixel's (each
    channel within `tolerance`, for colours blended twice on the way). At most `limit` of
    them; empty when every block matches."""
    ox, oy = origin
    bad = []
    for (x, y), want in sorted(pixels.items()):
        block = [shot.pixel(ox + scale * x + dx, oy + scale * y + dy)
                 for dy in range(scale) for dx in range(scale)]
        if any(p != block[0] for p in block) or \
                any(abs(g - w) > tolerance for g, w in zip(block[0], want)):
            bad.append(((x, y), block, want))
            if len(bad) >= limit:
                break
    return bad


def blocks_uniform(shot, left, top, width, height):
    """True when every 2 x 2 block of the device rectangle is one colour (a picture
    enlarged pixel for pixel; a blurring enlargement mixes neighbours into each block)."""
    for y in range(top, top + height, SCALE):
        for x in range(left, left + width, SCALE):
            p = shot.pixel(x, y)
            if any(shot.pixel(x + dx, y + dy) != p for dx in range(SCALE) for dy in range(SCALE)):
                return False
    return True


def sharpest_step_in_blocks(shot, left, top, width, height):
    """The largest difference of one colour channel between two pixels of one 2 x 2 block
    in the device rectangle. Text drawn at device resolution has strong steps inside a
    block; text drawn at 1x and enlarged has none (pixel for pixel) or at most a quarter
    of its contrast (bilinear)."""
    best = 0
    for y in range(top, top + height - 1, SCALE):
        for x in range(left, left + width - 1, SCALE):
            block = [shot.pixel(x + dx, y + dy) for dx in range(SCALE) for dy in range(SCALE)]
            for channel in range(3):
                values = [p[channel] for p in block]
                best = max(best, max(values) - min(values))
    return best


# ---------------------------------------------------------------------------- shapes

def shape_masks(s, win):
    """The window's bounding and input shapes as coverage masks (bytes, one per device
    pixel, rows top to bottom)."""
    tool = harness.program("QELMAR_SHAPE_RECTS", "qelmar_shape_rects")
    masks = {"bounding": bytearray(win.width * win.height),
             "input": bytearray(win.width * win.height)}
    for line in s.run_x([tool, str(win.id)]).splitlines():
        kind, x, y, w, h = line.split()
        x, y, w, h = int(x), int(y), int(w), int(h)
        mask = masks[kind]
        for row in range(max(y, 0), min(y + h, win.height)):
            start = row * win.width + max(x, 0)
            end = row * win.width + min(x + w, win.width)
            mask[start:end] = b"\x01" * (end - start)
    return {kind: bytes(mask) for kind, mask in masks.items()}


def expected_login_shape(scale):
    """What the login window keeps: every pixel of the background that is not the key
    green, and its visible children, each logical pixel a scale x scale block."""
    bg = harness.login_background()
    children = [PAGE] + list(LOGIN_BUTTONS.values())
    rows = []
    for y in range(bg.height):
        logical = bytes(1 if bg.pixel(x, y) != GREEN or any(
            l <= x < r and t <= y < b for l, t, r, b in children) else 0
            for x in range(bg.width))
        device = bytes(v for v in logical for _ in range(scale))
        rows.extend([device] * scale)
    return b"".join(rows)


def first_difference(got, want, width):
    for i, (a, b) in enumerate(zip(got, want)):
        if a != b:
            return "device pixel (%d, %d): shape %d, expected %d" % (i % width, i // width, a, b)
    return None


# ---------------------------------------------------------------------------- tests

class HiDpiTest(harness.TestCase):

    def assert_login_window(self, s, win, shot):
        """The login window at the session's scale: its size, its shape as the X server
        holds it, the see-through and the solid parts of its background on the screen, and
        its buttons' faces."""
        scale = s.scale
        bg = harness.login_background()
        self.assertEqual((win.width, win.height), (660 * scale, 399 * scale))

        # The shape: the green areas' complement and the children, times the scale.
        want = expected_login_shape(scale)
        for kind, mask in sorted(shape_masks(s, win).items()):
            self.assertEqual(len(mask), len(want))
            self.assertIsNone(first_difference(mask, want, win.width), kind)

        # On the screen, outside the page: every device pixel of a green pixel's block shows
        # the window below; every other pixel of the background shows exactly its colour (no
        # blended green fringe, no hole).
        wrong = []
        for y in list(range(0, PAGE[1])) + list(range(PAGE[3], bg.height)):
            for x in range(bg.width):
                if any(l <= x < r and t <= y < b for l, t, r, b in LOGIN_BUTTONS.values()):
                    continue
                want = PROBE if bg.pixel(x, y) == GREEN else bg.pixel(x, y)
                for dy in range(scale):
                    for dx in range(scale):
                        got = shot.pixel(win.x + scale * x + dx, win.y + scale * y + dy)
                        if got != want and len(wrong) < 5:
                            wrong.append(((x, y), (dx, dy), got, want))
        self.assertEqual(wrong, [])

        # The buttons' faces: the 1x face (image over the background), pixel for pixel in
        # blocks.
        for image_id, (left, top, right, bottom) in sorted(LOGIN_BUTTONS.items()):
            with self.subTest(button=image_id, scale=scale):
                pixels = face(bg.pixel, Png(image_id), left, top, right - left, bottom - top)
                self.assertEqual(block_mismatches(shot, harness.at(win, left, top), pixels,
                                                  scale=scale), [])

    def test_login_window_and_message_box_at_twice_the_scale(self):
        s = self.session(scale=SCALE)
        s.start_probe("ff00ff")
        app = s.start_launcher()
        win = harness.wait_login_page(s, timeout=90)
        self.assert_login_window(s, win, s.screenshot("login"))

        # The close question: 256 x 110 logical, its picture and buttons sharp, its texts
        # drawn at device resolution.
        s.click(*harness.at(win, *CLOSE_BUTTON))
        box = s.find_window(CLOSE_CAPTION)
        self.assertEqual((box.width, box.height), (256 * SCALE, 110 * SCALE))
        box_bg = Png(BOX_BACKGROUND)
        background = lambda x, y: box_bg.rgba(x, y)[:3]  # noqa: E731  (opaque)
        top_band = {(x, y): background(x, y) for y in range(BOX_CAPTION[1])
                    for x in range(box_bg.width)}
        shot = s.wait_until(
            lambda: (lambda sh: sh if not block_mismatches(sh, (box.x, box.y), top_band)
                     else None)(s.screenshot()), "the message box to be drawn")
        s.screenshot("close-question")
        for image_id, (left, top, width, height) in sorted(BOX_BUTTONS.items()):
            with self.subTest(box_button=image_id):
                pixels = face(background, Png(image_id), left, top, width, height)
                self.assertEqual(block_mismatches(shot, (box.x + SCALE * left,
                                                         box.y + SCALE * top), pixels), [])
        for name, (left, top, width, height) in (("caption", BOX_CAPTION),
                                                 ("message", BOX_MESSAGE)):
            with self.subTest(text=name):
                step = sharpest_step_in_blocks(shot, box.x + SCALE * left, box.y + SCALE * top,
                                               SCALE * width, SCALE * height)
                self.assertGreater(step, 128)

        s.click(box.x + SCALE * BOX_CANCEL[0], box.y + SCALE * BOX_CANCEL[1])
        s.wait_window_gone(box)
        self.assertTrue(app.running(), app.errors())
        self.assertTrue(win.is_viewable())

    def test_login_window_follows_a_change_of_scale(self):
        # The scale comes from the desktop's settings and changes while the window is up.
        s = self.session(scale=SCALE, live_scale=True)
        s.start_probe("ff00ff")
        app = s.start_launcher()
        win = harness.wait_login_page(s, timeout=90)
        for scale in (1, SCALE):
            s.set_scale(scale)
            s.wait_until(lambda: (win.refresh().width, win.height) == (660 * scale, 399 * scale),
                         "the window at scale %d" % scale)
            # Once redrawn: the background's solid corner pixel shows in its block.
            x, y = next((x, y) for x in range(660) for y in range(PAGE[1])
                        if harness.login_background().pixel(x, y) != GREEN)
            shot = s.wait_until(lambda: (lambda sh: sh if not block_mismatches(
                sh, harness.at(win, x, y), {(0, 0): harness.login_background().pixel(x, y)},
                scale=scale) and harness.page_shown(sh, win) else None)(s.screenshot()),
                "the window redrawn at scale %d" % scale)
            s.screenshot("scale-%d" % scale)
            self.assert_login_window(s, win, shot)
        self.assertTrue(app.running(), app.errors())

    def test_game_window_strip_and_mask_at_twice_the_scale(self):
        s, app, game = game_e2e.log_in_to_game(self, scale=SCALE)
        # Maximised to the work area, which the docked tray (30 device pixels) shortens.
        _, _, ww, wh = game_e2e.work_area(s)
        self.assertEqual((ww, wh), (s.screen[0], s.screen[1] - 30))
        s.wait_until(lambda: game_e2e.geometry(game) == (0, 0, ww, wh), "the maximised window")
        s.wait_until(lambda: game_e2e.animating(s, game), "the game page to animate", 60)
        s.move(ww // 2, wh // 2)  # off the strip's buttons

        # The title strip is 30 logical pixels high: its left piece fills the first 60
        # device rows, pixel for pixel; the page begins below.
        left = Png(STRIP_LEFT)
        pixels = {(x, y): left.rgba(x, y)[:3] for y in range(STRIP_HEIGHT)
                  for x in range(left.width)}
        shot = s.screenshot("maximised")
        self.assertEqual(block_mismatches(shot, (0, 0), pixels), [])
        below = [x for x in range(0, SCALE * left.width, 4)
                 if shot.pixel(x, SCALE * STRIP_HEIGHT) == shot.pixel(x, SCALE * STRIP_HEIGHT - 1)]
        self.assertLess(len(below), SCALE * left.width // 4 // 2, below)

        # A strip button's face, made from the strip: sharp 2 x 2 blocks.
        from_right, width = CLEAN_BUTTON
        bx, by = ww - SCALE * from_right, SCALE * 3
        self.assertTrue(blocks_uniform(shot, bx, by, SCALE * width, SCALE * 24))

        # The mask while a cleaning is held up: over the whole window, its picture and
        # spinner sharp where they are at 1x (times two), its text at device resolution.
        network = game_e2e.web_process(app, "Network")
        os.kill(network, signal.SIGSTOP)
        try:
            s.click(bx + width, by + 24)
            mask = s.find_window(MASK_TITLE)
            s.wait_until(lambda: game_e2e.geometry(mask) == game_e2e.geometry(game),
                         "the mask over the window")
            lw, lh = ww // SCALE, wh // SCALE
            shade = over(Png(SHADE).rgba(0, 0), (255, 255, 255))
            frames = [Png(FIRST_FRAME + i) for i in range(4)]
            fx = (lw - frames[0].width) // 2
            fy = (lh - frames[0].height) // 2 - SPINNER_LIFT

            def spinner_frame(shot):
                """The frame the spinner shows, or None when none matches its blocks."""
                for i, frame in enumerate(frames):
                    pixels = face(lambda x, y: shade, frame, fx, fy, frame.width, frame.height)
                    if not block_mismatches(shot, (SCALE * fx, SCALE * fy), pixels, 1, 2):
                        return i + 1
                return None
            shot = s.wait_until(lambda: (lambda sh: sh if spinner_frame(sh) else None)(
                s.screenshot()), "the spinner's frame, sharp and in place")
            s.screenshot("mask")
            around = {(x, y): shade for x in range(fx - 20, fx) for y in range(fy, fy + 23)}
            self.assertEqual(block_mismatches(shot, (0, 0), around, tolerance=2), [])
            tw, th = MASK_TEXT
            step = sharpest_step_in_blocks(shot, SCALE * ((lw - tw) // 2),
                                           SCALE * ((lh - th) // 2), SCALE * tw, SCALE * th)
            self.assertGreater(step, 128)
            # The spinner turns, each frame as sharp.
            first = spinner_frame(shot)
            s.wait_until(lambda: spinner_frame(s.screenshot()) not in (None, first),
                         "another frame of the spinner")
        finally:
            os.kill(network, signal.SIGCONT)
        s.wait_until(lambda: not mask.is_viewable(), "the mask to go", timeout=60)
        self.assertTrue(app.running(), app.errors())


if __name__ == "__main__":
    harness.main()
