# SPDX-License-Identifier: MIT
"""Headless Chromium for the page's tests and measurements: a folder served over HTTP on
127.0.0.1, the browser in a fresh profile, its DevTools protocol over a WebSocket, and a tab
driven the way tests/firefox.py drives Firefox's."""

import functools
import http.server
import json
import os
import shutil
import subprocess
import tempfile
import threading
import time

import websocket  # Debian: python3-websocket


class Server:
    """A folder over HTTP on 127.0.0.1, on a port of its own; `url` is its page's address.
    `headers` are sent with every file (a Content-Security-Policy, say)."""

    def __init__(self, directory, page="velmira.html", headers=None):
        handler = functools.partial(Quiet, directory=directory, headers=headers or {})
        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()
        self.url = f"http://127.0.0.1:{self.httpd.server_address[1]}/{page}"

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()


class Quiet(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".js": "text/javascript",
                      ".webmanifest": "application/manifest+json"}

    def __init__(self, *args, headers=None, **kwargs):
        self.extra_headers = headers or {}
        super().__init__(*args, **kwargs)

    def end_headers(self):
        for name, value in self.extra_headers.items():
            self.send_header(name, value)
        super().end_headers()

    def log_message(self, format, *args):  # pylint: disable=redefined-builtin
        pass


class Connection:
    """One DevTools WebSocket: calls, and the events that arrive meanwhile. The WebDriver BiDi
    session of firefox.py is the same but for how an answer says it failed (`error_of`)."""

    def __init__(self, url):
        self.ws = websocket.create_connection(url, timeout=30, suppress_origin=True)
        self.last_id = 0
        self.events = []

    def call(self, method, **params):
        self.last_id += 1
        self.ws.send(json.dumps({"id": self.last_id, "method": method, "params": params}))
        while True:
            message = json.loads(self.ws.recv())
            if message.get("id") == self.last_id:
                error = self.error_of(message)
                if error is not None:
                    raise RuntimeError(f"{method}: {error}")
                return message.get("result", {})
            self.events.append(message)

    @staticmethod
    def error_of(message):
        return message.get("error")

    def evaluate(self, expression):
        result = self.call("Runtime.evaluate", expression=expression, returnByValue=True,
                           awaitPromise=True)
        if "exceptionDetails" in result:
            raise RuntimeError(f"{expression[:60]}: {result['exceptionDetails']}")
        return result["result"].get("value")

    def close(self):
        self.ws.close()


def read_words(path):
    try:
        with open(path, encoding="ascii") as f:
            return f.read().split()
    except FileNotFoundError:
        return []


def remove_profile(profile):
    """Removes a browser's profile folder, which a helper process of the browser that has not
    yet seen it end may still be writing into for a moment."""
    for _ in range(50):
        try:
            profile.cleanup()
            return
        except OSError:
            time.sleep(0.1)
    profile.cleanup()


def stop_browser(browser):
    """Ends a browser this module or firefox.py started: its connection, its process (killed
    when it does not go within 10 s), its log and its profile."""
    if hasattr(browser, "connection"):
        browser.connection.close()
    browser.process.terminate()
    try:
        browser.process.wait(timeout=10)
    except subprocess.TimeoutExpired:
        browser.process.kill()
        browser.process.wait()
    browser.log.close()
    remove_profile(browser.profile)


class Browser:
    """Headless Chromium in a fresh profile, with its DevTools on a port it chooses, showing
    `url` in its first tab."""

    def __init__(self, url="about:blank"):
        chromium = next(filter(None, map(shutil.which, ["chromium", "chromium-browser",
                                                          "google-chrome"])), None)
        if chromium is None:
            raise RuntimeError("no Chromium on PATH")
        self.profile = tempfile.TemporaryDirectory(prefix="velmira-chromium-")
        args = [chromium, "--headless=new", "--disable-gpu", "--disable-background-networking",
                "--disable-component-update", "--disable-sync", "--no-first-run",
                "--no-default-browser-check", f"--user-data-dir={self.profile.name}",
                "--remote-debugging-port=0", "--window-size=800,600", url]
        if os.geteuid() == 0:
            args.insert(1, "--no-sandbox")  # Chromium's sandbox refuses to run as root
        self.log = open(os.path.join(self.profile.name, "chromium.log"), "wb")
        self.process = subprocess.Popen(args, stdin=subprocess.DEVNULL, stdout=self.log,
                                        stderr=subprocess.STDOUT)
        port_file = os.path.join(self.profile.name, "DevToolsActivePort")
        deadline = time.monotonic() + 30
        while len(words := read_words(port_file)) < 2:
            if time.monotonic() > deadline or self.process.poll() is not None:
                self.close()
                raise RuntimeError("Chromium did not open its DevTools port")
            time.sleep(0.05)
        self.port, path = words[:2]
        self.connection = Connection(f"ws://127.0.0.1:{self.port}{path}")

    def new_tab(self):
        """A new blank tab: its target's id, and a connection to it."""
        target = self.connection.call("Target.createTarget", url="about:blank")["targetId"]
        return target, self.connect(target)

    def connect(self, target):
        return Connection(f"ws://127.0.0.1:{self.port}/devtools/page/{target}")

    def tabs(self):
        """The targets of the tabs that are open."""
        return [t["targetId"] for t in self.connection.call("Target.getTargets")["targetInfos"]
                if t["type"] == "page"]

    def close(self):
        stop_browser(self)


class Tab:
    """A tab of `browser` whose every document runs `preload` first: pages loaded, expressions
    evaluated (their values as JSON gives them), the mouse and touch as a user's, its viewport,
    locale and visibility, and what it said as errors."""

    name = "Chromium"
    # Its emulation of another pixel ratio fires no event in the page (no resize, no change of
    # a resolution media query), as a zoom or another screen would.
    tells_ratio_changes = False

    def __init__(self, browser, preload=""):
        self.browser = browser
        self.target, self.c = browser.new_tab()
        for domain in ("Page", "Runtime", "Log"):
            self.c.call(f"{domain}.enable")
        if preload:
            self.c.call("Page.addScriptToEvaluateOnNewDocument", source=preload)
        self.other = None
        self.touching = {}

    def load(self, url):
        self.c.call("Page.navigate", url=url)
        deadline = time.monotonic() + 10
        while self.evaluate("document.readyState") != "complete":
            if time.monotonic() > deadline:
                raise AssertionError(f"{url} did not load")
            time.sleep(0.05)

    def evaluate(self, expression):
        return self.c.evaluate(expression)

    def mouse(self, kind, x, y, button):
        """kind: "down" or "up"; button: "left", "right" or "middle"."""
        held = {"left": 1, "right": 2, "middle": 4}[button] if kind == "down" else 0
        kind = {"down": "mousePressed", "up": "mouseReleased"}[kind]
        self.c.call("Input.dispatchMouseEvent", type=kind, x=x, y=y, button=button,
                    buttons=held, clickCount=1)

    def touch(self, points):
        """The fingers on the screen from now on, as [(id, x, y)]: a finger not listed is
        lifted where it last was; None cancels them all."""
        if points is None:
            self.c.call("Input.dispatchTouchEvent", type="touchCancel", touchPoints=[])
            self.touching = {}
            return
        now = {i: (x, y) for i, x, y in points}
        # A touchEnd lifts the points it lists (all of them when it lists none).
        lifted = [{"x": x, "y": y, "id": i} for i, (x, y) in self.touching.items() if i not in now]
        if lifted:
            self.c.call("Input.dispatchTouchEvent", type="touchEnd", touchPoints=lifted)
        if now:
            kind = "touchStart" if now.keys() - self.touching.keys() else "touchMove"
            self.c.call("Input.dispatchTouchEvent", type=kind,
                        touchPoints=[{"x": x, "y": y, "id": i} for i, (x, y) in now.items()])
        self.touching = now

    def set_viewport(self, width, height, pixel_ratio):
        # A phone's width lays the page out as a phone does: by its viewport tag.
        self.c.call("Emulation.setDeviceMetricsOverride", width=width, height=height,
                    deviceScaleFactor=pixel_ratio, mobile=width < 600)
        self.c.call("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=5)

    def set_locale(self, locale):
        self.c.call("Emulation.setLocaleOverride", locale=locale)

    def reduce_motion(self):
        """The user's system asks for reduced motion (prefers-reduced-motion: reduce)."""
        self.c.call("Emulation.setEmulatedMedia", features=[
            {"name": "prefers-reduced-motion", "value": "reduce"}])

    # The keys the page's tests press: DOM key → (code, Windows key code, text it types).
    KEYS = {"Tab": ("Tab", 9, ""), " ": ("Space", 32, " "), "Enter": ("Enter", 13, "\r")}

    def key(self, kind, key):
        """kind: "down" or "up"; key: "Tab", " " or "Enter"."""
        code, number, text = self.KEYS[key]
        params = {"key": key, "code": code, "windowsVirtualKeyCode": number}
        if kind == "down":
            self.c.call("Input.dispatchKeyEvent", type="keyDown" if text else "rawKeyDown",
                        text=text, **params)
        else:
            self.c.call("Input.dispatchKeyEvent", type="keyUp", **params)

    def installability_errors(self):
        """What keeps the page from being installed as an app, as the browser says it."""
        return self.c.call("Page.getInstallabilityErrors")["installabilityErrors"]

    def hide(self):
        """Another tab in front of this one."""
        self.other = self.browser.connection.call("Target.createTarget",
                                                  url="about:blank")["targetId"]

    def show(self):
        self.browser.connection.call("Target.activateTarget", targetId=self.target)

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
        for target in (self.other, self.target):
            if target is not None:
                self.browser.connection.call("Target.closeTarget", targetId=target)
