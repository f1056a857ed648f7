#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The page in headless Chromium, driven over the DevTools protocol: its titles, its canvas's
pixels, the mouse, the browser's locale, a frozen page woken again, and the frame rate.

    web-page-test.py APP_DIR

APP_DIR holds velmira.html (and velmira.js and velmira.wasm unless the page is one file); it is
served over HTTP on 127.0.0.1. Chromium is found on PATH."""

import os
import re
import sys
import time
import unittest

sys.dont_write_bytecode = True  # nothing written beside the sources
from chromium import Browser, Server  # noqa: E402  pylint: disable=wrong-import-position

APP_DIR = ""
RATE = re.compile(r"^Velmira \((\d+)[.,](\d) fps\) 3[.,]1415926536$")
POINTS = re.compile(r"^(\d+) renderized points \((\d+)[.,](\d) sec\)$")

# Every title the page sets, with the moment (performance.now(), from the navigation's start).
RECORD_TITLES = """
(() => {
  const titles = [];
  window.velmiraTitles = titles;
  const title = Object.getOwnPropertyDescriptor(Document.prototype, "title");
  Object.defineProperty(Document.prototype, "title", {
    configurable: true,
    get() { return title.get.call(this); },
    set(value) { titles.push([performance.now(), String(value)]); title.set.call(this, value); },
  });
})();
"""

# How many of the canvas's pixels differ from the picture in the program's memory, read in one
# task, so that no frame comes between.
COMPARE_WITH_MEMORY = """
(() => {
  const canvas = document.querySelector("canvas");
  const shown = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
  const picture = Module["velmiraPicture"];
  const memory = HEAPU8.subarray(picture.pixels, picture.pixels + shown.length);
  let differ = 0;
  for (let i = 0; i < shown.length; ++i) differ += shown[i] != memory[i] ? 1 : 0;
  return differ;
})()
"""

# The canvas's place and size, its margin's colours and the surface's non-black pixels.
READ_CANVAS = """
(() => {
  const canvas = document.querySelector("canvas");
  const rect = canvas.getBoundingClientRect();
  const w = canvas.width, h = canvas.height;
  const data = canvas.getContext("2d").getImageData(0, 0, w, h).data;
  const margin = new Set(), stars = [];
  let notGrey = 0;
  for (let y = 0; y < h; ++y) {
    for (let x = 0; x < w; ++x) {
      const i = 4 * (y * w + x);
      const r = data[i], g = data[i + 1], b = data[i + 2];
      if (x < 8 || y < 8 || x >= 520 || y >= 392) {
        margin.add([r, g, b, data[i + 3]].join(","));
      } else if (r != g || g != b) {
        ++notGrey;
      } else if (g != 0) {
        stars.push([x, y, g]);
      }
    }
  }
  return {left: rect.left, top: rect.top, cssWidth: rect.width, cssHeight: rect.height,
          width: w, height: h, margin: [...margin], notGrey, stars};
})()
"""


class Page:
    """A tab: the page loaded with its titles recorded, the console watched."""

    def __init__(self, browser, target, connection):
        self.browser, self.target, self.c = browser, target, connection
        for domain in ("Page", "Runtime", "Log"):
            self.c.call(f"{domain}.enable")
        self.c.call("Page.addScriptToEvaluateOnNewDocument", source=RECORD_TITLES)

    def load(self, url):
        self.c.call("Page.navigate", url=url)
        self.wait_for(lambda: self.c.evaluate("document.readyState") == "complete", 10,
                      "the page did not load")

    def titles(self):
        return self.c.evaluate("window.velmiraTitles")

    def wait_for(self, condition, seconds, message):
        deadline = time.monotonic() + seconds
        while True:
            value = condition()
            if value:
                return value
            if time.monotonic() > deadline:
                raise AssertionError(message)
            time.sleep(0.05)

    def wait_for_title(self, pattern, after_ms, seconds):
        """The first title set after `after_ms` that matches, as (moment, title)."""
        def found():
            return next((t for t in self.titles() if t[0] > after_ms and pattern.match(t[1])),
                        None)
        return self.wait_for(found, seconds, f"no title like {pattern.pattern} in {seconds} s")

    def now(self):
        return self.c.evaluate("performance.now()")

    def canvas(self):
        return self.c.evaluate(READ_CANVAS)

    def mouse(self, kind, x, y, button):
        held = {"left": 1, "right": 2, "middle": 4}[button] if kind == "mousePressed" else 0
        self.c.call("Input.dispatchMouseEvent", type=kind, x=x, y=y, button=button,
                    buttons=held, clickCount=1)

    def errors(self):
        """What the page said as errors: console.error, uncaught exceptions, the browser's log."""
        self.c.evaluate("0")  # collects the events that came meanwhile
        said = []
        for event in self.c.events:
            method, params = event.get("method"), event.get("params", {})
            if method == "Runtime.consoleAPICalled" and params["type"] in ("error", "assert"):
                said.append(" ".join(str(a.get("value", a.get("description")))
                                     for a in params["args"]))
            elif method == "Runtime.exceptionThrown":
                said.append(params["exceptionDetails"].get("text", "exception"))
            elif method == "Log.entryAdded" and params["entry"]["level"] == "error":
                said.append(params["entry"]["text"])
        return said

    def close(self):
        self.c.close()
        self.browser.connection.call("Target.closeTarget", targetId=self.target)


class PageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.server = Server(APP_DIR)
        cls.browser = Browser()

    @classmethod
    def tearDownClass(cls):
        cls.browser.close()
        cls.server.close()

    def setUp(self):
        self.page = Page(self.browser, *self.browser.new_tab())

    def tearDown(self):
        self.assertEqual(self.page.errors(), [], "console errors")
        self.page.close()

    def surface_centre(self, canvas):
        return canvas["left"] + 8 + 256, canvas["top"] + 8 + 192

    def test_holds_the_canvas_and_icons_alone(self):
        self.page.load(self.server.url)
        body = self.page.c.evaluate(
            "[...document.body.children].map(e => e.tagName + (e.src ? ':' + e.src : ''))")
        self.assertEqual([b.split(":")[0] for b in body], ["CANVAS", "SCRIPT"])
        icons = self.page.c.evaluate(
            "[...document.querySelectorAll('link[rel=icon]')].map(l => l.href.slice(0, 22))")
        self.assertEqual(icons, ["data:image/png;base64,"] * 2)
        built = ("CMakeFiles", "cmake_install.cmake", "Makefile", "CTestTestfile.cmake",
                 "single-file")
        files = sorted(f for f in os.listdir(APP_DIR) if f not in built)
        self.assertIn(files, (["velmira.html", "velmira.js", "velmira.wasm"], ["velmira.html"]))
        if files == ["velmira.html"]:
            self.assertNotIn("velmira.js", body[1], "one file: the script is inline")

    def test_titles_and_picture(self):
        self.page.load(self.server.url)
        exact = re.compile(r"^Velmira \(20\.0 fps\) 3\.1415926536$")
        moment, _ = self.page.wait_for_title(exact, 0, 3)
        self.assertLess(moment, 3000, "the rate within 3 s of the navigation")
        titles = self.page.titles()
        self.assertEqual(titles[0][1], "MainForm", "the form's first title comes first")
        for _, title in titles[1:]:
            self.assertRegex(title, RATE)

        first = self.page.canvas()
        self.assertEqual((first["width"], first["height"]), (529, 401))
        self.assertEqual((first["cssWidth"], first["cssHeight"]), (529, 401))
        self.assertEqual(first["margin"], ["240,240,240,255"], "the margin is one colour")
        self.assertEqual(first["notGrey"], 0)
        self.assertTrue(20 <= len(first["stars"]) <= 100, len(first["stars"]))
        time.sleep(0.3)
        second = self.page.canvas()
        self.assertTrue(20 <= len(second["stars"]) <= 100, len(second["stars"]))
        self.assertNotEqual(first["stars"], second["stars"], "the stars move")
        self.assertEqual(self.page.c.evaluate(COMPARE_WITH_MEMORY), 0,
                         "the canvas shows the picture in memory, every byte")

    def test_mouse(self):
        page = self.page
        page.load(self.server.url)
        page.wait_for_title(RATE, 0, 3)
        canvas = page.canvas()
        x, y = self.surface_centre(canvas)

        # The left button held on the stars: the points; released outside the canvas: the rate.
        pressed = page.now()
        page.mouse("mousePressed", x, y, "left")
        _, points = page.wait_for_title(POINTS, pressed, 1)
        n = int(POINTS.match(points).group(1))
        self.assertEqual(n % 100, 0)
        time.sleep(0.3)
        outside = (canvas["left"] + 529 + 100, canvas["top"] + 401 + 50)
        released = page.now()
        page.mouse("mouseReleased", *outside, "left")
        page.wait_for_title(RATE, released, 1.5)
        later = [t for t in page.titles() if t[0] > released + 100]
        self.assertFalse(any(POINTS.match(t) for _, t in later))

        # The right button on the stars, and the left on the margin: nothing changes.
        for where, button in (((x, y), "right"), ((canvas["left"] + 3, canvas["top"] + 3), "left")):
            before = page.now()
            page.mouse("mousePressed", *where, button)
            time.sleep(1.2)
            page.mouse("mouseReleased", *where, button)
            during = [t for m, t in page.titles() if m > before]
            self.assertTrue(during, "the rate title still comes")
            for title in during:
                self.assertRegex(title, RATE, f"{button} at {where}")

    def test_browser_locale_decimal_separator(self):
        self.page.c.call("Emulation.setLocaleOverride", locale="de-DE")
        self.page.load(self.server.url)
        self.page.wait_for_title(re.compile(r"^Velmira \(20,0 fps\) 3,1415926536$"), 0, 3)

    def test_a_hidden_page_is_throttled_and_shows_no_burst_again(self):
        # Behind another tab the page's timers come about once a second: one frame each time.
        # Shown again, it goes on at 20 a second without making up the frames it missed.
        # Frames are counted by the points the title shows while the left button is held.
        page = self.page
        page.load(self.server.url)
        page.wait_for_title(RATE, 0, 3)
        centre = self.surface_centre(page.canvas())
        browser = self.browser.connection
        other = browser.call("Target.createTarget", url="about:blank")["targetId"]
        visibility = "document.visibilityState"
        page.wait_for(lambda: page.c.evaluate(visibility) == "hidden", 5, "not hidden")
        pressed = page.now()
        page.mouse("mousePressed", *centre, "left")
        time.sleep(3)
        browser.call("Target.activateTarget", targetId=page.target)
        page.wait_for(lambda: page.c.evaluate(visibility) == "visible", 5, "not shown again")
        shown = page.now()
        time.sleep(0.7)
        page.mouse("mouseReleased", *centre, "left")
        browser.call("Target.closeTarget", targetId=other)

        frames = [(m, int(POINTS.match(t).group(1)) // 100) for m, t in page.titles()
                  if m > pressed and POINTS.match(t)]
        hidden = [f for m, f in frames if m < shown]
        after = [f for m, f in frames if shown <= m <= shown + 500]
        if len(hidden) > 8:
            self.skipTest(f"the browser drew {len(hidden)} frames in 3 s behind another tab")
        self.assertGreaterEqual(len(hidden), 2, "a hidden page still draws")
        self.assertLessEqual(len(after), 12, "at most one late frame, then the 50 ms grid")
        counts = [f for _, f in frames]
        self.assertEqual(counts, list(range(counts[0], counts[0] + len(counts))),
                         "each frame is drawn and shown once")

    def test_twenty_frames_a_second_over_ten_seconds(self):
        # Frames drawn, read from the points the title counts while the left button is held,
        # over the moments the page set those titles.
        page = self.page
        page.load(self.server.url)
        page.wait_for_title(RATE, 0, 3)
        page.mouse("mousePressed", *self.surface_centre(page.canvas()), "left")
        start, first = page.wait_for_title(POINTS, 0, 1)
        time.sleep(10.2)
        end, last = [t for t in page.titles() if POINTS.match(t[1])][-1]
        page.mouse("mouseReleased", 1, 1, "left")
        frames = (int(POINTS.match(last).group(1)) - int(POINTS.match(first).group(1))) / 100
        rate = frames / ((end - start) / 1000)
        print(f"{frames:.0f} frames in {(end - start) / 1000:.3f} s: {rate:.3f} a second")
        self.assertGreaterEqual(end - start, 10000)
        self.assertAlmostEqual(rate, 20.0, delta=0.1)


if __name__ == "__main__":
    if len(sys.argv) < 2:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    APP_DIR = sys.argv.pop(1)
    unittest.main(verbosity=2)
