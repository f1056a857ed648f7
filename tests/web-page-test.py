#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The page in a headless browser, Chromium (over the DevTools protocol) or Firefox ESR (over
WebDriver BiDi): its markup, titles and pixels, the mouse, touch, the keyboard, the play
button, reduced motion, the browser's locale, a page opened from disk, a strict content security
policy, the web app manifest and the offline copy, viewports of phones held either way, a hidden
page woken again, and the frame rate.

    web-page-test.py [--browser chromium|firefox] APP_DIR [ONE_FILE_PAGE]

APP_DIR holds velmira.html (and its style, icons, manifest, service worker, velmira.js and
velmira.wasm unless the page is one file); it is served over HTTP on 127.0.0.1 and opened from
disk, where the hosted page names ONE_FILE_PAGE. The browser is found on PATH."""

import os
import re
import sys
import time
import unittest

sys.dont_write_bytecode = True  # nothing written beside the sources
import chromium  # noqa: E402  pylint: disable=wrong-import-position
import firefox  # noqa: E402  pylint: disable=wrong-import-position

APP_DIR = ""
ONE_FILE_PAGE = ""
BROWSER = "chromium"
WINDOW = (529, 401)
SURFACE = (8, 8, 520, 392)  # left, top, right, bottom in the client area
RATE = re.compile(r"^Velmira \((\d+)[.,](\d) fps\) 3[.,]1415926536$")
POINTS = re.compile(r"^(\d+) renderized points \((\d+)[.,](\d) sec\)$")
POLICY = "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'"

# Before the page's own scripts: every title it sets, with the moment (performance.now(), from
# the navigation's start); every breach of its content security policy; whether each context
# menu was turned away; and how many mouse presses reached it.
PRELOAD = """
const titles = [];
window.velmiraTitles = titles;
const title = Object.getOwnPropertyDescriptor(Document.prototype, "title");
Object.defineProperty(Document.prototype, "title", {
  configurable: true,
  get() { return title.get.call(this); },
  set(value) { titles.push([performance.now(), String(value)]); title.set.call(this, value); },
});
window.velmiraBreaches = [];
document.addEventListener("securitypolicyviolation", (e) => {
  window.velmiraBreaches.push(e.violatedDirective + " " + (e.blockedURI || "inline"));
});
window.velmiraMenus = [];
window.addEventListener("contextmenu", (e) => { window.velmiraMenus.push(e.defaultPrevented); });
window.velmiraMousePresses = 0;
window.addEventListener("mousedown", () => { ++window.velmiraMousePresses; }, true);
"""

# The canvas against the picture in the program's memory and the field the frame drew, read in
# one task, so that no frame comes between. At a scale of 1 or more every device pixel must be
# the client-area pixel it shows (the field's, or the margin's 240 grey); below 1, every star of
# the field must light a device pixel it covers, but for the faintest (grey 1 to 4), whose share
# of a device pixel's mean (at most their grey over the 2.2 pixels of the field a device pixel
# averages at a phone's width, a quarter of that where they straddle four) may round to black.
CHECK_CANVAS = """
(() => {
  const picture = Module["velmiraPicture"], field = Module["velmiraField"];
  const canvas = picture.canvas, w = canvas.width, h = canvas.height;
  const rect = canvas.getBoundingClientRect();
  const parent = canvas.parentElement, style = getComputedStyle(parent);
  const room = {width: parent.clientWidth - parseFloat(style.paddingLeft) -
                       parseFloat(style.paddingRight),
                height: parent.clientHeight - parseFloat(style.paddingTop) -
                        parseFloat(style.paddingBottom)};
  const shown = canvas.getContext("2d").getImageData(0, 0, w, h).data;
  const memory = HEAPU8.subarray(picture.pixels, picture.pixels + w * h * 4);
  let differ = 0;
  for (let i = 0; i < shown.length; ++i) differ += shown[i] != memory[i] ? 1 : 0;
  const first = field.pixels >> 2;
  const star = HEAPU32.subarray(first, first + field.width * field.height);
  const client = (x, y) => {
    const fx = x - field.left, fy = y - field.top;
    if (fx < 0 || fy < 0 || fx >= field.width || fy >= field.height) return 0xf0f0f0;
    return star[fy * field.width + fx];
  };
  let stars = 0, lost = 0, wrong = 0, notGrey = 0;
  const device = (x) => Math.floor(x * w / 529);
  for (let i = 0; i < star.length; ++i) {
    if (star[i] == 0) continue;
    ++stars;
    if ((star[i] & 255) < 5) continue;
    const x = field.left + i % field.width, y = field.top + Math.floor(i / field.width);
    // The device pixels the star's square overlaps.
    const end = (x) => Math.min(Math.ceil((x + 1) * w / 529), w);
    let lit = false;
    for (let dy = device(y); dy < end(y); ++dy) {
      for (let dx = device(x); dx < end(x); ++dx) {
        if (shown[4 * (dy * w + dx) + 1] != 0) lit = true;
      }
    }
    if (!lit) ++lost;
  }
  for (let i = 0; i < w * h; ++i) {
    const r = shown[4 * i], g = shown[4 * i + 1], b = shown[4 * i + 2];
    if (r != g || g != b || shown[4 * i + 3] != 255) ++notGrey;
  }
  if (w >= 529) {
    // The client-area pixel a device pixel shows: the x with device(x) <= dx < device(x + 1).
    const logical = (d) => Math.floor(((d + 1) * 529 + w - 1) / w) - 1;
    for (let dy = 0; dy < h; ++dy) {
      const y = logical(dy);
      for (let dx = 0; dx < w; ++dx) {
        const c = client(logical(dx), y), i = 4 * (dy * w + dx);
        if (shown[i] != (c & 255) || shown[i + 1] != (c >> 8 & 255) ||
            shown[i + 2] != (c >> 16 & 255)) {
          ++wrong;
        }
      }
    }
  }
  return {left: rect.left, top: rect.top, cssWidth: rect.width, cssHeight: rect.height,
          width: w, height: h, ratio: window.devicePixelRatio, differ, stars, lost, wrong, notGrey,
          bottom: rect.bottom, innerWidth: window.innerWidth, innerHeight: window.innerHeight,
          scrollWidth: document.documentElement.scrollWidth,
          clientWidth: document.documentElement.clientWidth,
          scrollHeight: document.documentElement.scrollHeight,
          clientHeight: document.documentElement.clientHeight,
          roomWidth: room.width, roomHeight: room.height};
})()
"""


def one_file():
    return not os.path.exists(os.path.join(APP_DIR, "velmira.wasm"))


class PageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.server = chromium.Server(APP_DIR)
        cls.strict = chromium.Server(APP_DIR, headers={"Content-Security-Policy": POLICY})
        cls.driver = chromium if BROWSER == "chromium" else firefox
        cls.browser = cls.driver.Browser()

    @classmethod
    def tearDownClass(cls):
        cls.browser.close()
        cls.strict.close()
        cls.server.close()

    def setUp(self):
        self.tab = self.driver.Tab(self.browser, PRELOAD)
        self.expect_errors = False

    def tearDown(self):
        if not self.expect_errors:
            self.assertEqual(self.tab.errors(), [], "console errors")
        self.tab.close()

    # Helpers.

    def titles(self):
        return self.tab.evaluate("window.velmiraTitles")

    def now(self):
        return self.tab.evaluate("performance.now()")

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

    def titles_since(self, moment):
        return [t for m, t in self.titles() if m > moment]

    def canvas(self):
        return self.tab.evaluate(CHECK_CANVAS)

    def at(self, canvas, x, y):
        """Where a point of the client area lies in the viewport, in CSS pixels."""
        return (canvas["left"] + (x + 0.5) * canvas["cssWidth"] / WINDOW[0],
                canvas["top"] + (y + 0.5) * canvas["cssHeight"] / WINDOW[1])

    def started(self, url=None):
        self.tab.load(url or self.server.url)
        self.wait_for_title(RATE, 0, 5)
        return self.canvas()

    def assert_pixel_exact(self, canvas):
        self.assertEqual(canvas["differ"], 0, "the canvas shows the picture in memory, every byte")
        self.assertEqual(canvas["notGrey"], 0)
        self.assertTrue(20 <= canvas["stars"] <= 100, canvas["stars"])
        self.assertEqual(canvas["lost"], 0, f"stars lost at {canvas['width']} device pixels")
        self.assertEqual(canvas["wrong"], 0, "device pixels that show another colour")

    # The tests.

    def test_markup_and_files(self):
        self.tab.load(self.server.url)
        page = self.tab.evaluate("""({
          body: [...document.body.children].map(e => e.tagName),
          main: [...document.querySelector("main").children].map(e => e.tagName),
          heading: document.querySelector("h1").textContent,
          button: [document.querySelector("button").type, document.querySelector("button")
                   .textContent],
          role: document.querySelector("canvas").getAttribute("role"),
          label: document.querySelector("canvas").getAttribute("aria-label"),
          tabIndex: document.querySelector("canvas").tabIndex,
          fallback: document.querySelector("canvas").textContent.trim(),
          noscript: document.querySelector("noscript").textContent.trim(),
          viewport: document.querySelector("meta[name=viewport]").content,
          description: document.querySelector("meta[name=description]").content,
          scheme: getComputedStyle(document.documentElement).colorScheme,
          icons: [...document.querySelectorAll("link[rel=icon]")].map(l => l.getAttribute("href")),
          manifest: document.querySelector("link[rel=manifest]")?.getAttribute("href") ?? null,
          inlineScripts: [...document.scripts].filter(s => !s.src).length,
          blockingScripts: [...document.querySelectorAll("head script")].filter(
            s => !s.defer && !s.async).length,
          styles: document.querySelectorAll("style").length,
          handlers: [...document.querySelectorAll("*")].flatMap(
            e => [...e.attributes].filter(a => a.name.startsWith("on")).map(a => a.name)),
          styleAttributes: document.querySelectorAll("[style]:not(canvas)").length,
        })""")
        self.assertEqual(page["main"], ["HEADER", "P", "DIV", "NOSCRIPT"])
        self.assertEqual(page["heading"], "Velmira")
        self.assertEqual(page["button"], ["button", "Pause"])
        self.assertEqual((page["role"], page["tabIndex"]), ("button", 0))
        self.assertIn("star", page["label"])
        self.assertEqual(page["fallback"], "", "one accessible name: the label's")
        self.assertIn("JavaScript", page["noscript"])
        self.assertIn("width=device-width", page["viewport"])
        self.assertIn("star", page["description"])
        self.assertEqual(page["scheme"], "light dark")
        self.assertEqual(page["handlers"], [])
        self.assertEqual(page["styleAttributes"], 0)
        self.assertEqual(page["blockingScripts"], 0)
        built = ("CMakeFiles", "cmake_install.cmake", "Makefile", "CTestTestfile.cmake",
                 "single-file")
        files = sorted(f for f in os.listdir(APP_DIR) if f not in built)
        if one_file():
            self.assertEqual(page["body"], ["MAIN", "SCRIPT"])
            self.assertEqual(files, ["velmira.html"])
            self.assertTrue(all(i.startswith("data:image/png;base64,") for i in page["icons"]))
            self.assertEqual(page["inlineScripts"], 1)
            self.assertIsNone(page["manifest"])
            return
        self.assertEqual(page["body"], ["MAIN"])
        self.assertEqual(page["manifest"], "velmira.webmanifest")
        self.assertEqual(files, ["velmira-16.png", "velmira-192.png", "velmira-32.png",
                                 "velmira-512.png", "velmira-sw.js", "velmira.css",
                                 "velmira.html", "velmira.js", "velmira.wasm",
                                 "velmira.webmanifest"])
        self.assertEqual(page["icons"], ["velmira-16.png", "velmira-32.png"])
        self.assertEqual((page["inlineScripts"], page["styles"]), (0, 0))
        icons = self.tab.evaluate("""Promise.all([...document.querySelectorAll(
          "link[rel=icon]")].map(l => fetch(l.href).then(r => r.ok && r.headers.get(
          "content-type"))))""")
        self.assertEqual(icons, ["image/png"] * 2)

    def test_installable_manifest(self):
        # The manifest names the app and its icons, drawn at their sizes; Chromium finds nothing
        # that keeps it from being installed.
        if one_file():
            self.skipTest("the one-file page is for opening from disk, where nothing installs")
        self.tab.load(self.strict.url)
        manifest = self.tab.evaluate("""(async () => {
          const m = await (await fetch(document.querySelector("link[rel=manifest]").href)).json();
          m.drawn = await Promise.all(m.icons.map(async (icon) => {
            const image = await createImageBitmap(await (await fetch(icon.src)).blob());
            return image.width + "x" + image.height;
          }));
          return m;
        })()""")
        self.assertEqual((manifest["name"], manifest["short_name"]), ("Velmira", "Velmira"))
        self.assertEqual((manifest["start_url"], manifest["display"]), ("velmira.html",
                                                                       "standalone"))
        self.assertEqual(manifest["background_color"], "#000000")
        sizes = [i["sizes"] for i in manifest["icons"]]
        self.assertEqual(sizes, ["192x192", "512x512"])
        self.assertEqual(manifest["drawn"], sizes)
        if self.tab.name == "Chromium":
            self.assertEqual(self.tab.installability_errors(), [])
        self.assertEqual(self.tab.evaluate("window.velmiraBreaches"), [])

    def test_titles_and_picture(self):
        self.tab.load(self.server.url)
        exact = re.compile(r"^Velmira \(20\.0 fps\) 3\.1415926536$")
        moment, _ = self.wait_for_title(exact, 0, 3)
        self.assertLess(moment, 3000, "the rate within 3 s of the navigation")
        titles = self.titles()
        self.assertEqual(titles[0][1], "MainForm", "the form's first title comes first")
        for _, title in titles[1:]:
            self.assertRegex(title, RATE)

        first = self.canvas()
        self.assertEqual((first["width"], first["height"]), WINDOW)
        self.assertEqual((first["cssWidth"], first["cssHeight"]), WINDOW)
        self.assert_pixel_exact(first)
        time.sleep(0.3)
        second = self.canvas()
        self.assert_pixel_exact(second)

    def test_mouse(self):
        canvas = self.started()
        x, y = self.at(canvas, 264, 200)

        # The left button held on the stars: the points; released outside the canvas: the rate.
        pressed = self.now()
        self.tab.mouse("down", x, y, "left")
        _, points = self.wait_for_title(POINTS, pressed, 3)
        self.assertEqual(int(POINTS.match(points).group(1)) % 100, 0)
        time.sleep(0.3)
        released = self.now()
        self.tab.mouse("up", canvas["left"] + 529 + 100, canvas["top"] + 401 + 50, "left")
        back = self.wait_for_title(RATE, released, 3)[0]
        time.sleep(0.6)
        self.assertFalse(any(POINTS.match(t) for t in self.titles_since(back)))

        # The right button on the stars, and the left on the margin: nothing changes.
        for where, button in (((x, y), "right"), (self.at(canvas, 3, 3), "left")):
            before = self.now()
            self.tab.mouse("down", *where, button)
            time.sleep(1.2)
            self.tab.mouse("up", *where, button)
            during = self.titles_since(before)
            self.assertTrue(during, "the rate title still comes")
            for title in during:
                self.assertRegex(title, RATE, f"{button} at {where}")
        self.assertTrue(self.tab.evaluate("window.velmiraMenus"), "a context menu was asked for")
        self.assertTrue(all(self.tab.evaluate("window.velmiraMenus")), "and turned away")

    def test_touch(self):
        # A finger held on the stars is the left button held, moving or not, and a second finger
        # changes nothing; its lift, even off the canvas, is the release, with no mouse press
        # made up after it.
        self.tab.set_viewport(800, 600, 1)
        canvas = self.started()
        x, y = self.at(canvas, 264, 200)
        # The waits are upper bounds for a loaded machine; each ends as soon as its title comes.
        touched = self.now()
        self.tab.touch([(0, x, y)])
        shown = self.wait_for_title(POINTS, touched, 3)[0]
        self.tab.touch([(0, x + 60, y + 40)])
        self.tab.touch([(0, x + 60, y + 40), (1, x - 80, y)])
        time.sleep(0.3)
        self.tab.touch([(0, x + 60, y + 40)])
        time.sleep(0.7)
        held = self.titles_since(shown - 1)
        self.assertTrue(held and all(POINTS.match(t) for t in held), held[-3:])
        self.tab.touch([(0, canvas["left"] + 529 + 100, y)])
        lifted = self.now()
        self.tab.touch([])
        back = self.wait_for_title(RATE, lifted, 3)[0]
        # A tap: the press and the release, and no mouse press made up after them that would
        # leave the button held.
        self.tab.touch([(0, x, y)])
        self.tab.touch([])
        time.sleep(1.5)
        after = self.titles_since(back)
        self.assertFalse(after and POINTS.match(after[-1]), after[-3:])
        self.assertEqual(self.tab.evaluate("window.velmiraMousePresses"), 0,
                         "a touch is not a mouse press as well")

        if self.tab.name == "Chromium":
            # A touch the browser cancels is released (BiDi has no way to cancel one).
            touched = self.now()
            self.tab.touch([(2, x, y)])
            self.wait_for_title(POINTS, touched, 3)
            cancelled = self.now()
            self.tab.touch(None)
            back = self.wait_for_title(RATE, cancelled, 3)[0]
            time.sleep(0.6)
            self.assertFalse(any(POINTS.match(t) for t in self.titles_since(back)))

    def test_browser_locale_decimal_separator(self):
        try:
            self.tab.set_locale("de-DE")
        except RuntimeError as e:
            self.skipTest(f"{self.tab.name} cannot set a tab's locale: {e}")
        self.tab.load(self.server.url)
        self.wait_for_title(re.compile(r"^Velmira \(20,0 fps\) 3,1415926536$"), 0, 3)

    def test_opened_from_disk(self):
        url = "file://" + os.path.abspath(os.path.join(APP_DIR, "velmira.html"))
        self.tab.load(url)
        if one_file():
            self.wait_for_title(RATE, 0, 5)
            self.assert_pixel_exact(self.canvas())
            return
        note = self.wait_for(lambda: self.tab.evaluate("""(() => {
          const note = document.querySelector("#velmira-from-disk");
          if (!note) return null;
          const blocks = [...note.querySelectorAll("pre")];
          return {text: note.textContent, height: note.getBoundingClientRect().height,
                  blocks: blocks.map(b => b.textContent),
                  wraps: blocks.map(b => getComputedStyle(b).whiteSpace),
                  lines: blocks.map(b => Math.round(b.querySelector("code")
                    .getBoundingClientRect().height / parseFloat(getComputedStyle(b).lineHeight))),
                  link: note.querySelector("a")?.href,
                  shown: ["#velmira", "#velmira-play"].map(
                    s => document.querySelector(s).getClientRects().length > 0)};
        })()"""), 5, "no word")
        one_file_page = os.path.abspath(ONE_FILE_PAGE)
        self.assertIn("one-file page", note["text"])
        self.assertEqual(note["blocks"], [
            one_file_page, "python3 -m http.server -d '" + os.path.abspath(APP_DIR) +
            "' -b 127.0.0.1"])
        self.assertEqual(note["link"], "file://" + one_file_page)
        self.assertEqual(note["wraps"], ["pre", "pre"])
        self.assertEqual(note["lines"], [1, 1], "each on one line")
        self.assertGreater(note["height"], 0)
        self.assertEqual(note["shown"], [False, False], "no empty canvas, no button")
        time.sleep(1)
        titles = [t for _, t in self.titles()]
        self.assertEqual(len(titles), 1, "the program never started")
        self.assertIn("cannot start from disk", titles[0])

    def test_strict_policy(self):
        # Served with a policy that refuses anything inline and any data: address, at a pixel
        # ratio of 2: it runs, sharp, with its style and icons, and no menu on a right-click.
        if one_file():
            self.skipTest("the one-file page is inline by nature; it is the one opened from disk")
        self.tab.set_viewport(800, 600, 2)
        canvas = self.started(self.strict.url)
        self.assertEqual(self.tab.evaluate("window.velmiraBreaches"), [])
        style = self.tab.evaluate("""(() => { const s = getComputedStyle(document.querySelector(
          "canvas")); return [s.imageRendering, s.touchAction]; })()""")
        self.assertEqual(style, ["pixelated", "none"])
        self.assertEqual((canvas["width"], canvas["height"]), (1058, 802))
        self.assertEqual((canvas["cssWidth"], canvas["cssHeight"]), WINDOW)
        self.assert_pixel_exact(canvas)
        x, y = self.at(canvas, 264, 200)
        self.tab.mouse("down", x, y, "right")
        self.tab.mouse("up", x, y, "right")
        self.assertEqual(self.tab.evaluate("window.velmiraMenus"), [True])
        icons = self.tab.evaluate("""Promise.all([...document.querySelectorAll("link[rel=icon]")]
          .map(l => fetch(l.href).then(r => r.ok)))""")
        self.assertEqual(icons, [True, True])
        self.assertEqual(self.tab.evaluate("window.velmiraBreaches"), [])

    def test_fits_the_viewport(self):
        # (viewport width, height, pixel ratio) → the canvas's device width where the page's
        # width decides it, one page refitted as each comes. A phone's page is its own width
        # less the page's padding, 359 CSS pixels: below the window's 529 device pixels at a
        # ratio of 1 (averaged), above them at 2 and 3. Held on its side (None), the height left
        # beside the heading and the button decides, and the picture takes all of it.
        cases = [((800, 600, 1), 529), ((375, 667, 1), 359), ((375, 667, 2), 718),
                 ((667, 375, 1), None), ((844, 390, 3), None), ((740, 360, 2), None),
                 ((800, 600, 2), 1058), ((800, 600, 1.5), 793), ((375, 667, 3), 1077),
                 ((568, 320, 2), None)]
        self.tab.set_viewport(*cases[0][0])
        self.started()
        last_ratio = 1
        for (width, height, ratio), device in cases:
            with self.subTest(viewport=(width, height, ratio)):
                self.tab.set_viewport(width, height, ratio)
                if ratio != last_ratio and not self.tab.tells_ratio_changes:
                    self.started()
                last_ratio = ratio
                if device is not None:
                    self.wait_for(lambda d=device: self.canvas()["width"] == d, 3, "not refitted")
                else:
                    self.wait_for(lambda: self.canvas()["innerHeight"] == height
                                  and self.canvas()["bottom"] <= height, 3, "not refitted")
                time.sleep(0.1)  # a frame drawn at the new size
                canvas = self.canvas()
                self.assertEqual(canvas["ratio"], ratio)
                self.assertEqual(canvas["height"], canvas["width"] * 401 // 529)
                self.assertAlmostEqual(canvas["cssWidth"] * ratio, canvas["width"], delta=0.05)
                self.assertLessEqual(canvas["left"] + canvas["cssWidth"], width)
                self.assertLessEqual(canvas["bottom"], height, "the bottom rows in view")
                self.assertLessEqual(canvas["scrollWidth"], canvas["clientWidth"],
                                     "no sideways scrolling")
                self.assertLessEqual(canvas["scrollHeight"], canvas["clientHeight"],
                                     "no scrolling down")
                if device is None:
                    # As tall as the room, to the device row (a column more would not fit).
                    room = canvas["roomHeight"] * ratio
                    self.assertLessEqual(canvas["height"], room + 0.01)
                    self.assertGreater((canvas["width"] + 1) * 401 // 529, room - 1.01)
                    self.assertLess(canvas["cssWidth"], canvas["roomWidth"])
                self.assert_pixel_exact(canvas)
                # The pointer maps through the same scale: the right margin holds nothing, the
                # stars' last column the points.
                for (x, y), holds in (((524, 200), False), ((518, 390), True)):
                    before = self.now()
                    self.tab.mouse("down", *self.at(canvas, x, y), "left")
                    time.sleep(0.7)
                    self.tab.mouse("up", *self.at(canvas, x, y), "left")
                    during = self.titles_since(before)
                    self.assertEqual(any(POINTS.match(t) for t in during), holds, (x, y))

    def test_keyboard(self):
        # Tab reaches the play button, then the picture, which shows a focus ring; Space or
        # Enter held on it is the left button held: the points while held (its repeats change
        # nothing), the rate after. The picture losing the focus is a release.
        self.started()
        self.tab.key("down", "Tab")
        self.tab.key("up", "Tab")
        self.assertEqual(self.tab.evaluate("document.activeElement.id"), "velmira-play")
        self.tab.key("down", "Tab")
        self.tab.key("up", "Tab")
        focus = self.tab.evaluate("""(() => { const c = document.activeElement, s =
          getComputedStyle(c); return [c.id, c.matches(":focus-visible"), s.outlineStyle,
          parseFloat(s.outlineWidth)]; })()""")
        self.assertEqual(focus[:3], ["velmira", True, "solid"])
        self.assertGreaterEqual(focus[3], 2, "a ring that shows")
        for key in (" ", "Enter"):
            with self.subTest(key=key):
                pressed = self.now()
                self.tab.key("down", key)
                shown = self.wait_for_title(POINTS, pressed, 3)[0]
                self.tab.key("down", key)  # as a held key repeats
                time.sleep(0.5)
                held = self.titles_since(shown - 1)
                self.assertTrue(all(POINTS.match(t) for t in held), held[-3:])
                self.assertEqual(self.tab.evaluate("scrollY"), 0, "the key scrolls nothing")
                released = self.now()
                self.tab.key("up", key)
                back = self.wait_for_title(RATE, released, 3)[0]
                time.sleep(0.6)
                self.assertFalse(any(POINTS.match(t) for t in self.titles_since(back)))
        pressed = self.now()
        self.tab.key("down", " ")
        self.wait_for_title(POINTS, pressed, 3)
        blurred = self.now()
        self.tab.evaluate("document.activeElement.blur()")
        self.wait_for_title(RATE, blurred, 3)
        self.tab.key("up", " ")

    def canvas_digest(self):
        return self.tab.evaluate("""(() => { const c = document.querySelector("canvas");
          const d = c.getContext("2d").getImageData(0, 0, c.width, c.height).data;
          let h = 0; for (let i = 0; i < d.length; ++i) h = (h * 31 + d[i]) | 0; return h; })()""")

    def press_button(self):
        """The play button pressed with the mouse: its new label."""
        box = self.tab.evaluate("""(() => { const r = document.querySelector("#velmira-play")
          .getBoundingClientRect(); return [r.left + r.width / 2, r.top + r.height / 2]; })()""")
        self.tab.mouse("down", *box, "left")
        self.tab.mouse("up", *box, "left")
        return self.wait_for(lambda: self.tab.evaluate(
            "document.querySelector('#velmira-play').textContent"), 3, "no label")

    def assert_stands(self, seconds):
        """Nothing moves for `seconds`: no title is set and the canvas keeps its pixels."""
        before, digest, title = self.now(), self.canvas_digest(), self.tab.evaluate(
            "document.title")
        time.sleep(seconds)
        self.assertEqual(self.titles_since(before), [], "no title while it stands")
        self.assertEqual(self.canvas_digest(), digest, "the picture stays")
        self.assertEqual(self.tab.evaluate("document.title"), title)

    def test_play_button(self):
        # The button stops the field: no frame, no title, the picture as it was, a press on it
        # held meanwhile shown nowhere; pressed again, the field goes on with the next frame
        # (one frame for the time it stood, no burst of the ones missed) and at 20 a second.
        canvas = self.started()
        self.assertEqual(self.press_button(), "Play")
        self.wait_for(lambda: self.tab.evaluate(
            "document.querySelector('#velmira-play').textContent") == "Play", 3, "not paused")
        self.assert_stands(0.5)
        centre = self.at(canvas, 264, 200)
        self.tab.mouse("down", *centre, "left")
        self.assert_stands(1.5)
        self.assert_pixel_exact(self.canvas())
        played = self.now()
        self.tab.evaluate("document.querySelector('#velmira-play').click()")
        self.wait_for_title(POINTS, played, 3)
        time.sleep(1)
        self.tab.mouse("up", *centre, "left")
        frames = [(m, int(POINTS.match(t).group(1)) // 100) for m, t in self.titles()
                  if m > played and POINTS.match(t)]
        counts = [f for _, f in frames]
        self.assertEqual(counts, list(range(counts[0], counts[0] + len(counts))),
                         "each frame drawn and shown once")
        first_half = [f for m, f in frames if m <= played + 500]
        self.assertLessEqual(len(first_half), 12, "no burst of the frames missed")
        self.assertGreaterEqual(len(frames), 15, "then 20 a second")
        self.assertEqual(self.tab.evaluate(
            "document.querySelector('#velmira-play').textContent"), "Pause")

    def test_reduced_motion(self):
        # Asked for less motion, the page shows the field's first frame and stands there, its
        # note saying how to play; Play sets it going, and the note goes.
        if self.tab.name == "Chromium":
            self.tab.reduce_motion()
        else:
            # Firefox takes the setting from its profile alone: a browser of its own, whose tab
            # tearDown checks and closes; the class's goes after it.
            reduced = firefox.Browser(prefs={"ui.prefersReducedMotion": 1})
            self.addCleanup(reduced.close)
            self.addCleanup(self.tab.close)
            self.tab = firefox.Tab(reduced, PRELOAD)
        tab = self.tab
        tab.load(self.server.url)
        self.wait_for(lambda: tab.evaluate("window.Module?.velmiraField !== undefined")
                      and self.canvas()["stars"] > 0, 3, "no first frame")
        state = tab.evaluate("""(() => { const n = document.querySelector("#velmira-still");
          return [document.querySelector("#velmira-play").textContent, n.textContent,
                  n.getClientRects().length > 0]; })()""")
        self.assertEqual(state[0], "Play")
        self.assertIn("Play", state[1])
        self.assertTrue(state[2], "the note shows")
        stars = self.canvas()["stars"]
        self.assert_stands(1)
        self.assertEqual(self.canvas()["stars"], stars)
        self.assertEqual([t for _, t in self.titles()], ["MainForm"])
        played = self.now()
        self.assertEqual(self.press_button(), "Pause")
        self.wait_for_title(RATE, played, 3)
        self.assertFalse(tab.evaluate(
            "document.querySelector('#velmira-still').getClientRects().length > 0"))

    def test_offline_after_one_visit(self):
        # Served under the strict policy, the page has its files kept by its service worker;
        # with the server gone, a reload opens it from that copy, whole and moving.
        if one_file():
            self.skipTest("the one-file page is for opening from disk")
        server = chromium.Server(APP_DIR, headers={"Content-Security-Policy": POLICY})
        try:
            self.started(server.url)
            self.wait_for(lambda: self.tab.evaluate(
                "navigator.serviceWorker.controller !== null"), 10, "no service worker")
        finally:
            server.close()
        canvas = self.started(server.url)
        self.assert_pixel_exact(canvas)
        self.assertEqual(self.tab.evaluate("window.velmiraBreaches"), [])

    def test_a_hidden_page_is_throttled_and_shows_no_burst_again(self):
        # Behind another tab the page's timers come about once a second: one frame each time.
        # Shown again, it goes on at 20 a second without making up the frames it missed.
        # Frames are counted by the points the title shows while the left button is held.
        centre = self.at(self.started(), 264, 200)
        self.tab.hide()
        visibility = "document.visibilityState"
        self.wait_for(lambda: self.tab.evaluate(visibility) == "hidden", 5, "not hidden")
        pressed = self.now()
        self.tab.mouse("down", *centre, "left")
        time.sleep(3)
        self.tab.show()
        self.wait_for(lambda: self.tab.evaluate(visibility) == "visible", 5, "not shown again")
        shown = self.now()
        time.sleep(0.7)
        self.tab.mouse("up", *centre, "left")

        frames = [(m, int(POINTS.match(t).group(1)) // 100) for m, t in self.titles()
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
        centre = self.at(self.started(), 264, 200)
        self.tab.mouse("down", *centre, "left")
        start, first = self.wait_for_title(POINTS, 0, 3)
        time.sleep(10.2)
        end, last = [t for t in self.titles() if POINTS.match(t[1])][-1]
        self.tab.mouse("up", *centre, "left")
        frames = (int(POINTS.match(last).group(1)) - int(POINTS.match(first).group(1))) / 100
        rate = frames / ((end - start) / 1000)
        print(f"{frames:.0f} frames in {(end - start) / 1000:.3f} s: {rate:.3f} a second")
        self.assertGreaterEqual(end - start, 10000)
        self.assertAlmostEqual(rate, 20.0, delta=0.1)


if __name__ == "__main__":
    if len(sys.argv) >= 3 and sys.argv[1] == "--browser":
        BROWSER = sys.argv.pop(2)
        sys.argv.pop(1)
    if len(sys.argv) < 2 or BROWSER not in ("chromium", "firefox"):
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    APP_DIR = sys.argv.pop(1)
    if len(sys.argv) >= 2 and not sys.argv[1].startswith("-"):
        ONE_FILE_PAGE = sys.argv.pop(1)
    unittest.main(verbosity=2)
