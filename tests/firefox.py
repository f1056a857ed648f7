# SPDX-License-Identifier: MIT
"""Headless Firefox ESR for the page's tests, driven over WebDriver BiDi from Debian's Python
with its WebSocket client: the browser in a fresh profile with the user's defaults (the remote
agent's own recommended preferences turned off, as they would let a page opened from disk read
its neighbours), and a tab driven as tests/chromium.py drives Chromium's."""

import json
import os
import shutil
import subprocess
import tempfile
import time

import websocket  # Debian: python3-websocket

import chromium


class Connection(chromium.Connection):
    """The BiDi session's WebSocket: commands, and the events that arrive meanwhile."""

    @staticmethod
    def error_of(message):
        if message.get("type") != "error":
            return None
        return f"{message.get('error')}: {message.get('message')}"


class Browser:
    """Headless Firefox ESR in a fresh profile, with a BiDi session on a port it chooses; `prefs`
    are more of the profile's preferences (a name and a JSON value each)."""

    def __init__(self, prefs=None):
        firefox = next(filter(None, map(shutil.which, ["firefox-esr", "firefox"])), None)
        if firefox is None:
            raise RuntimeError("no Firefox on PATH")
        self.profile = tempfile.TemporaryDirectory(prefix="velmira-firefox-")
        with open(os.path.join(self.profile.name, "user.js"), "w", encoding="ascii") as f:
            f.write('user_pref("remote.prefs.recommended", false);\n')
            for name, value in (prefs or {}).items():
                f.write(f"user_pref({json.dumps(name)}, {json.dumps(value)});\n")
        self.log = open(os.path.join(self.profile.name, "firefox.log"), "wb")
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        self.process = subprocess.Popen(
            [firefox, "--headless", "--no-remote", "--profile", self.profile.name,
             "--remote-debugging-port", "0", "about:blank"],
            stdin=subprocess.DEVNULL, stdout=self.log, stderr=subprocess.STDOUT, env=env)
        server_file = os.path.join(self.profile.name, "WebDriverBiDiServer.json")
        deadline = time.monotonic() + 60
        while True:
            try:
                with open(server_file, encoding="utf-8") as f:
                    server = json.load(f)
                break
            except (FileNotFoundError, ValueError):
                if time.monotonic() > deadline or self.process.poll() is not None:
                    self.close()
                    raise RuntimeError("Firefox did not open its WebDriver BiDi port") from None
                time.sleep(0.05)
        self.connection = Connection(f"ws://{server['ws_host']}:{server['ws_port']}/session")
        self.connection.call("session.new", capabilities={})
        self.connection.call("session.subscribe", events=["log.entryAdded"])

    def close(self):
        if hasattr(self, "connection"):
            try:
                self.connection.call("session.end")
            except (RuntimeError, OSError, websocket.WebSocketException):
                pass
        chromium.stop_browser(self)


class Tab:
    """A tab of `browser` whose every document runs `preload` first; the calls are those of
    chromium.Tab."""

    name = "Firefox"
    tells_ratio_changes = True

    def __init__(self, browser, preload=""):
        self.browser = browser
        self.c = browser.connection
        self.context = self.c.call("browsingContext.create", type="tab")["context"]
        self.preload = None
        if preload:
            self.preload = self.c.call(
                "script.addPreloadScript", functionDeclaration=f"() => {{ {preload} }}",
                contexts=[self.context])["script"]
        self.other = None
        self.seen = len(self.c.events)
        self.pressed = {}  # pointer id → the button held

    def load(self, url):
        self.c.call("browsingContext.navigate", context=self.context, url=url, wait="complete")

    def evaluate(self, expression):
        # As JSON, which BiDi passes as a string, once any promise has settled.
        wrapped = f"(async () => JSON.stringify(await ({expression})))()"
        result = self.c.call("script.evaluate", expression=wrapped,
                             target={"context": self.context}, awaitPromise=True,
                             resultOwnership="none")
        if result.get("type") == "exception":
            raise RuntimeError(f"{expression[:60]}: {result['exceptionDetails']}")
        value = result["result"]
        return json.loads(value["value"]) if value.get("type") == "string" else None

    def actions(self, source, kind, steps):
        self.c.call("input.performActions", context=self.context, actions=[
            {"type": "pointer", "id": source, "parameters": {"pointerType": kind},
             "actions": steps}])

    def mouse(self, kind, x, y, button):
        """kind: "down" or "up"; button: "left", "right" or "middle"."""
        number = {"left": 0, "middle": 1, "right": 2}[button]
        step = {"down": "pointerDown", "up": "pointerUp"}[kind]
        self.actions("mouse", "mouse", [{"type": "pointerMove", "x": round(x), "y": round(y)},
                                        {"type": step, "button": number}])

    def touch(self, points):
        """The fingers on the screen from now on, as [(id, x, y)]: a finger not listed is
        lifted. BiDi has no cancel: None is refused."""
        if points is None:
            raise NotImplementedError("WebDriver BiDi cannot cancel a touch")
        now = {i: (x, y) for i, x, y in points}
        for finger in list(self.pressed):
            if finger not in now:
                self.actions(f"finger{finger}", "touch", [{"type": "pointerUp", "button": 0}])
                del self.pressed[finger]
        for finger, (x, y) in now.items():
            steps = [{"type": "pointerMove", "x": round(x), "y": round(y)}]
            if finger not in self.pressed:
                steps.append({"type": "pointerDown", "button": 0})
                self.pressed[finger] = 0
            self.actions(f"finger{finger}", "touch", steps)

    def set_viewport(self, width, height, pixel_ratio):
        self.c.call("browsingContext.setViewport", context=self.context,
                    viewport={"width": width, "height": height}, devicePixelRatio=pixel_ratio)

    # The keys the page's tests press: DOM key → WebDriver's key value.
    KEYS = {"Tab": "\ue004", " ": " ", "Enter": "\ue007"}

    def key(self, kind, key):
        """kind: "down" or "up"; key: "Tab", " " or "Enter"."""
        step = {"down": "keyDown", "up": "keyUp"}[kind]
        self.c.call("input.performActions", context=self.context, actions=[
            {"type": "key", "id": "keyboard", "actions": [{"type": step,
                                                           "value": self.KEYS[key]}]}])

    def set_locale(self, locale):
        self.c.call("emulation.setLocaleOverride", locale=locale, contexts=[self.context])

    def hide(self):
        """Another tab in front of this one."""
        self.other = self.c.call("browsingContext.create", type="tab")["context"]

    def show(self):
        self.c.call("browsingContext.activate", context=self.context)

    def errors(self):
        """What the page said as errors: console.error and uncaught exceptions."""
        said = []
        for event in self.c.events[self.seen:]:
            params = event.get("params", {})
            if (event.get("method") == "log.entryAdded" and params.get("level") == "error"
                    and params.get("source", {}).get("context") == self.context):
                said.append(params.get("text") or "error")
        return said

    def close(self):
        try:
            self.c.call("input.releaseActions", context=self.context)
        except RuntimeError:
            pass
        if self.preload is not None:
            self.c.call("script.removePreloadScript", script=self.preload)
        for context in (self.other, self.context):
            if context is not None:
                self.c.call("browsingContext.close", context=context)
