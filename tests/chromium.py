# SPDX-License-Identifier: MIT
"""Headless Chromium for the page's tests and measurements: a folder served over HTTP on
127.0.0.1, the browser in a fresh profile, and its DevTools protocol over a WebSocket."""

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
    """A folder over HTTP on 127.0.0.1, on a port of its own; `url` is its page's address."""

    def __init__(self, directory, page="velmira.html"):
        handler = functools.partial(Quiet, directory=directory)
        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()
        self.url = f"http://127.0.0.1:{self.httpd.server_address[1]}/{page}"

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()


class Quiet(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".js": "text/javascript"}

    def log_message(self, format, *args):  # pylint: disable=redefined-builtin
        pass


class Connection:
    """One DevTools WebSocket: calls, and the events that arrive meanwhile."""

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
                if "error" in message:
                    raise RuntimeError(f"{method}: {message['error']}")
                return message.get("result", {})
            self.events.append(message)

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
        if hasattr(self, "connection"):
            self.connection.close()
        self.process.terminate()
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        self.log.close()
        self.profile.cleanup()
