"""View tests of the image buttons and the message box under a real X server.

Runs widgets_demo (path as the first argument) under Xvfb, drives it with xdotool and
checks the pixels on the screen and the answers the program prints."""

import os
import queue
import subprocess
import sys
import tempfile
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
from gen_resources import read_png_rgba  # noqa: E402  (the build's own PNG reader)
from xsession import Picture, XSession, load_ppm  # noqa: E402

DEMO = None
IMAGES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "res", "images")


class Program:
    """A running demo: its output lines arrive on a queue."""

    def __init__(self, session, args):
        self.proc = session.spawn([DEMO] + args, stdin=subprocess.PIPE)
        self.lines = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.proc.stdout:
            self.lines.put(line.strip())

    def next_line(self, timeout=10):
        try:
            return self.lines.get(timeout=timeout)
        except queue.Empty:
            return None

    def send(self, line):
        """Sends one line to the demo and waits for it to be done."""
        self.proc.stdin.write(line + "\n")
        self.proc.stdin.flush()
        got = self.next_line()
        assert got == "ok " + line, "demo answered %r to %r" % (got, line)

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            self.proc.wait(timeout=10)


# ------------------------------------------------------------------ image buttons

# id: (x, y, w, h) inside the demo window, as widgets_demo places them.
BUTTONS = {1018: (12, 10, 20, 20), 1001: (48, 10, 15, 15), 1023: (80, 60, 78, 24),
           1099: (200, 60, 30, 30), 1029: (240, 10, 25, 25), 1097: (280, 10, 25, 25),
           1098: (48, 40, 15, 15)}


def skin(button):
    """The demo window's skin behind a button: each pixel names its place."""
    x0, y0, w, h = BUTTONS[button]
    rgb = bytes(v for y in range(y0, y0 + h) for x in range(x0, x0 + w)
                for v in (x & 255, y & 255, 0x80))
    return Picture(w, h, rgb)


class ImageButtons(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.session = XSession(800, 600).__enter__()
        cls.faces = tempfile.mkdtemp(prefix="qelmar-faces-")
        cls.demo = Program(cls.session, ["buttons", "--expect", cls.faces])
        window = cls.session.find_window("Qelmar widgets demo")
        cls.origin = cls.session.geometry(window)[:2]
        cls.session.xdotool("mousemove", 700, 500)

    @classmethod
    def tearDownClass(cls):
        cls.demo.stop()
        cls.session.__exit__(None, None, None)

    def tearDown(self):
        self.session.xdotool("mouseup", 1)
        self.session.xdotool("mousemove", 700, 500)

    def centre(self, button):
        x, y, w, h = BUTTONS[button]
        return self.origin[0] + x + w // 2, self.origin[1] + y + h // 2

    def crop(self, button):
        x, y, w, h = BUTTONS[button]
        return self.session.screenshot().crop(self.origin[0] + x, self.origin[1] + y, w, h)

    def expected(self, button, face):
        return load_ppm(os.path.join(self.faces, "%d_%s.ppm" % (button, face)))

    def wait_face(self, button, face, tolerance=0):
        want = skin(button) if face == "skin" else self.expected(button, face)
        last = []

        def shows():
            last[:] = [self.crop(button).differences(want, tolerance)]
            return last[0] == 0
        try:
            self.session.wait_for(shows, "%d to show its %s face" % (button, face), timeout=10)
        except AssertionError:
            self.fail("button %d: %d pixels differ from its %s face" % (button, last[0], face))

    def test_faces_follow_pointer_and_button(self):
        for button in (1018, 1023):
            with self.subTest(button=button):
                self.wait_face(button, "normal")
                self.session.xdotool("mousemove", *self.centre(button))
                self.wait_face(button, "hover")
                self.session.xdotool("mousedown", 1)
                self.wait_face(button, "pressed")
                self.session.xdotool("mouseup", 1)
                self.assertEqual(self.demo.next_line(), "command %d" % button)
                self.wait_face(button, "hover")
                self.session.xdotool("mousemove", 700, 500)
                self.wait_face(button, "normal")

    def test_skin_shows_around_and_instead_of_images(self):
        # The 9 x 9 cross in a 15 x 15 button: the owner's skin around it. The button
        # without images shows the skin alone.
        self.wait_face(1001, "normal")
        self.wait_face(1099, "normal")
        self.session.xdotool("mousemove", *self.centre(1001))
        self.wait_face(1001, "hover")

    def test_without_the_owners_painter_the_image_is_painted_over_the_skin(self):
        # Premultiplied twice instead of once: a rounding step apart at most.
        self.wait_face(1098, "normal", tolerance=1)
        self.session.xdotool("mousemove", *self.centre(1098))
        self.wait_face(1098, "hover", tolerance=1)

    def test_double_click_is_two_clicks(self):
        self.session.xdotool("mousemove", *self.centre(1023))
        self.wait_face(1023, "hover")
        self.session.xdotool("click", "--repeat", 2, "--delay", 60, 1)
        self.assertEqual(self.demo.next_line(), "command 1023")
        self.assertEqual(self.demo.next_line(), "command 1023")

    def test_release_off_the_button_is_no_click(self):
        self.session.xdotool("mousemove", *self.centre(1018))
        self.wait_face(1018, "hover")
        self.session.xdotool("mousedown", 1)
        self.wait_face(1018, "pressed")
        self.session.xdotool("mousemove", 700, 500)
        self.wait_face(1018, "normal")
        self.session.xdotool("mousemove", *self.centre(1018))  # back while held
        self.wait_face(1018, "pressed")
        self.session.xdotool("mousemove", 700, 500)
        self.session.xdotool("mouseup", 1)
        self.wait_face(1018, "normal")
        # The next command printed is the next real click, not the abandoned one.
        self.session.xdotool("mousemove", *self.centre(1001))
        self.session.xdotool("click", 1)
        self.assertEqual(self.demo.next_line(), "command 1001")

    def test_bring_to_top_over_a_windowed_sibling(self):
        self.wait_face(1023, "normal")
        self.demo.send("cover")  # a sibling window shown now lies over the button
        ox, oy = self.origin
        self.session.wait_for(lambda: self.session.screenshot().pixel(ox + 150, oy + 70) ==
                              (0, 0, 0), "the cover")
        self.demo.send("raise 1023")
        self.wait_face(1023, "normal")

    def test_later_images_and_release_keep_the_faces(self):
        self.wait_face(1018, "normal")
        self.demo.send("images 1018 207 208 227")
        self.session.xdotool("mousemove", *self.centre(1018))
        self.wait_face(1018, "hover")
        self.demo.send("release 1018")
        self.session.xdotool("mousemove", 700, 500)
        self.wait_face(1018, "normal")
        self.session.xdotool("mousemove", *self.centre(1018))
        self.wait_face(1018, "hover")
        self.session.xdotool("click", 1)
        self.assertEqual(self.demo.next_line(), "command 1018")

    def test_hide_and_show(self):
        self.wait_face(1001, "normal")
        self.demo.send("hide 1001")
        self.wait_face(1001, "skin")
        self.demo.send("show 1001")
        self.wait_face(1001, "normal")

    def test_question_asked_from_a_click(self):
        for key, answer in (("Return", 1), ("Escape", 2)):
            self.session.xdotool("mousemove", *self.centre(1029))
            self.wait_face(1029, "hover")
            self.session.xdotool("click", 1)
            self.assertEqual(self.demo.next_line(), "command 1029")
            box = self.session.find_window("关闭提示")
            self.session.wait_for(lambda: self.session.xdotool("getwindowfocus") == box,
                                  "the box to take the keys")
            # Modal: a click on the owner's other button does nothing meanwhile.
            self.session.xdotool("mousemove", *self.centre(1018))
            self.session.xdotool("click", 1)
            self.session.xdotool("key", key)
            self.assertEqual(self.demo.next_line(), "answer %d" % answer)
            self.session.wait_for(lambda: not self.session.window_visible("关闭提示"),
                                  "the box to go")

    def test_button_deleted_by_its_own_click(self):
        self.session.xdotool("mousemove", *self.centre(1097))
        self.wait_face(1097, "hover")
        self.session.xdotool("click", 1)
        self.assertEqual(self.demo.next_line(), "command 1097")
        self.wait_face(1097, "skin")
        self.session.xdotool("mousemove", *self.centre(1018))
        self.session.xdotool("click", 1)
        self.assertEqual(self.demo.next_line(), "command 1018")

    def test_tool_tip_after_rest_and_gone_on_leave(self):
        visible_before = self.session.xdotool("search", "--onlyvisible", "--name", "").split()
        self.session.xdotool("mousemove", *self.centre(1018))  # no tip on this one
        self.wait_face(1018, "hover")
        time.sleep(2.5)
        self.assertEqual(
            self.session.xdotool("search", "--onlyvisible", "--name", "").split(), visible_before)

        x, y = self.centre(1023)
        self.session.xdotool("mousemove", x, y)
        tip = self.session.find_window("刷新", timeout=10)
        tx, ty, tw, th = self.session.geometry(tip)
        self.assertTrue(x - tw <= tx <= x and y < ty <= y + 40, (x, y, tx, ty))
        self.session.xdotool("mousemove", 700, 500)
        self.session.wait_for(lambda: not self.session.window_visible("刷新"), "the tip to go")


# ------------------------------------------------------------------ message box

def blend(source, background, matrix=False):
    """An RGBA image pixel over an opaque RGB pixel, the hover brightening first."""
    r, g, b, a = source
    if matrix:
        r, g, b = (int(min(1.0, c / 255 * 1.05 + 0.05) * 255 + 0.5) for c in (r, g, b))
    return tuple((s * a + d * (255 - a) + 127) // 255 for s, d in zip((r, g, b), background))


def close_enough(got, want):
    return all(abs(p - q) <= 1 for p, q in zip(got, want))


class MessageBox(unittest.TestCase):
    window_manager = False

    @classmethod
    def setUpClass(cls):
        cls.session = XSession(1024, 768, window_manager=cls.window_manager).__enter__()
        cls.skin = read_png_rgba(os.path.join(IMAGES, "306.png"))

    @classmethod
    def tearDownClass(cls):
        cls.session.__exit__(None, None, None)

    def open_box(self, caption="关闭提示", text="是否退出Qelmar极速登录器？", extra=()):
        box = Program(self.session, ["box", caption, text] + list(extra))
        self.addCleanup(box.stop)
        window = self.session.find_window(caption)
        return box, window, self.session.geometry(window)

    def answer(self, box):
        line = box.next_line()
        box.proc.wait(timeout=10)
        return line

    def skin_pixel(self, x, y):
        return tuple(self.skin[2][y][x * 4:x * 4 + 3])

    def test_answers(self):
        keys = [("Return", 1), ("KP_Enter", 1), ("Escape", 2)]
        clicks = [("OK", (36 + 41, 66 + 17), 1), ("Cancel", (138 + 41, 66 + 17), 2),
                  ("close cross", (237 + 4, 10 + 4), 2)]
        for key, expected in keys:
            with self.subTest(key=key):
                box, _, _ = self.open_box()
                self.session.xdotool("key", key)
                self.assertEqual(self.answer(box), "answer %d" % expected)
        for name, (x, y), expected in clicks:
            with self.subTest(click=name):
                box, _, (bx, by, _, _) = self.open_box()
                self.session.xdotool("mousemove", bx + x, by + y)
                self.session.xdotool("click", 1)
                self.assertEqual(self.answer(box), "answer %d" % expected)

    def test_placement_and_size(self):
        screen = (1024, 768)
        middle = ((1024 - 256) // 2, (768 - 110) // 2)
        cases = [("over its owner", ["--owner", 100, 120, 500, 300], True),
                 ("no owner", [], False),
                 ("hidden owner", ["--owner", 100, 120, 500, 300, "--hidden-owner"], False),
                 ("owner at the screen edge", ["--owner", 900, 700, 300, 200], True)]
        for name, extra, over_owner in cases:
            with self.subTest(name):
                box, window, geometry = self.open_box(extra=[str(e) for e in extra])
                x, y = middle
                if over_owner:  # where the owner really is (a window manager may move it)
                    ox, oy, ow, oh = self.session.geometry(self.session.find_window("Qelmar owner"))
                    x = max(0, min(ox + (ow - 256) // 2, screen[0] - 256))
                    y = max(0, min(oy + (oh - 110) // 2, screen[1] - 110))
                self.assertEqual(geometry, (x, y, 256, 110))
                self.session.xdotool("key", "Escape")
                self.assertEqual(self.answer(box), "answer 2")

    def test_owner_relation_and_default_caption(self):
        box, window, _ = self.open_box(caption="温馨提示", extra=["--no-text", "--owner",
                                                                  "10", "10", "400", "300"])
        owner = self.session.find_window("Qelmar owner")
        props = self.session.run_quiet(["xprop", "-id", window, "WM_TRANSIENT_FOR",
                                        "_NET_WM_STATE"])
        self.assertIn(hex(int(owner)), props)
        self.assertIn("_NET_WM_STATE_MODAL", props)
        self.session.xdotool("key", "Escape")
        self.assertEqual(self.answer(box), "answer 2")

    def test_face(self):
        box, _, (bx, by, _, _) = self.open_box(extra=["--owner", "100", "100", "500", "300"])
        self.session.xdotool("mousemove", 5, 5)
        ok_image = read_png_rgba(os.path.join(IMAGES, "316.png"))
        ok_hover = read_png_rgba(os.path.join(IMAGES, "315.png"))

        def region_matches(image, matrix):
            shot = self.session.screenshot()
            for y in range(34):
                for x in range(82):
                    source = tuple(image[2][y][x * 4:x * 4 + 4])
                    want = blend(source, self.skin_pixel(36 + x, 66 + y), matrix)
                    if not close_enough(shot.pixel(bx + 36 + x, by + 66 + y), want):
                        return False
            return True

        self.session.wait_for(lambda: region_matches(ok_image, False), "the OK button's face")
        shot = self.session.screenshot()
        # The background picture where there is no text and no button.
        for x, y in [(0, 0), (255, 109), (5, 50), (128, 31), (250, 60)]:
            self.assertEqual(shot.pixel(bx + x, by + y), self.skin_pixel(x, y), (x, y))

        # Texts: wherever the face differs from the picture outside the buttons, it is in
        # the caption's or the message's rectangle; the caption is centred on the box.
        def covered(x, y):
            return (66 <= y < 100 and (36 <= x < 118 or 138 <= x < 220)) or \
                (237 <= x < 246 and 10 <= y < 19)
        drawn = [(x, y) for y in range(110) for x in range(256) if not covered(x, y) and
                 sum(abs(p - q) for p, q in zip(shot.pixel(bx + x, by + y),
                                                self.skin_pixel(x, y))) > 60]
        caption = [(x, y) for x, y in drawn if 78 <= x < 178 and 8 <= y < 33]
        message = [(x, y) for x, y in drawn if 28 <= x < 228 and 35 <= y < 65]
        self.assertEqual(sorted(set(drawn) - set(caption) - set(message)), [])
        self.assertGreater(len(caption), 40)
        self.assertGreater(len(message), 40)
        xs = [x for x, _ in caption]
        self.assertLessEqual(abs((min(xs) + max(xs) + 1) / 2 - 128), 2)
        self.assertIn((255, 255, 255), [shot.pixel(bx + x, by + y) for x, y in caption])

        self.session.xdotool("mousemove", bx + 36 + 41, by + 66 + 17)
        self.session.wait_for(lambda: region_matches(ok_hover, True), "the OK hover face")
        self.session.xdotool("key", "Return")
        self.assertEqual(self.answer(box), "answer 1")

    def test_drag_by_the_face(self):
        box, window, (bx, by, _, _) = self.open_box()
        self.session.xdotool("mousemove", bx + 20, by + 50)
        self.session.xdotool("mousedown", 1)
        for step in range(1, 5):
            self.session.xdotool("mousemove", bx + 20 + 10 * step, by + 50 + 8 * step)
            time.sleep(0.05)
        self.session.xdotool("mouseup", 1)
        self.session.wait_for(lambda: self.session.geometry(window)[:2] == (bx + 40, by + 32),
                              "the box to follow the pointer")
        self.session.xdotool("key", "Escape")
        self.assertEqual(self.answer(box), "answer 2")


class MessageBoxUnderWindowManager(MessageBox):
    """The same with openbox managing the windows; a close request answers Cancel."""
    window_manager = True

    def test_close_request_is_cancel(self):
        box, window, _ = self.open_box()
        self.session.wait_for(lambda: self.session.xdotool("getactivewindow") == window,
                              "the box to be active")
        self.session.xdotool("key", "alt+F4")
        self.assertEqual(self.answer(box), "answer 2")


if __name__ == "__main__":
    DEMO = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
