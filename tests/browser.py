"""A headless Chromium driven over the DevTools protocol on a pipe (--remote-debugging-pipe: JSON
messages ended by a NUL byte, commands on fd 3, answers and events on fd 4), so tests need nothing
beyond the standard library and the distribution's chromium package. Nothing is downloaded."""

import base64
import fcntl
import json
import os
import shutil
import subprocess
import tempfile
import time

import pytest

CANDIDATES = ("chromium", "chromium-browser", "google-chrome")


def chromium_path():
    return next((p for p in map(shutil.which, CANDIDATES) if p), None)


def _above(fd, lowest):
    """`fd` moved to a number at or above `lowest`."""
    moved = fcntl.fcntl(fd, fcntl.F_DUPFD, lowest)
    os.close(fd)
    return moved


class Page:
    """One page in a fresh headless browser. `errors` collects uncaught script errors and console
    errors; `requests` every URL the page asked for."""

    def __init__(self, width=1280, height=900):
        exe = chromium_path()
        if exe is None:
            pytest.skip("no Chromium installed (apt-get install chromium)")
        self._profile = tempfile.TemporaryDirectory(prefix="tessar-chromium-", ignore_cleanup_errors=True)
        to_browser_r, self._to_browser = os.pipe()
        self._from_browser, from_browser_w = os.pipe()
        # Above 4, so that putting one end on fd 3 never overwrites the other.
        to_browser_r, from_browser_w = (_above(fd, 10) for fd in (to_browser_r, from_browser_w))
        args = [exe, "--headless", "--no-sandbox", "--disable-gpu", "--no-first-run", "--remote-debugging-pipe",
                f"--user-data-dir={self._profile.name}", f"--window-size={width},{height}", "about:blank"]
        # The pipe ends must be fds 3 and 4 in the browser: the shell puts them there.
        self._proc = subprocess.Popen(
            ["bash", "-c", f'exec "$@" 3<&{to_browser_r} 4>&{from_browser_w}', "bash", *args],
            pass_fds=(to_browser_r, from_browser_w), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            env={k: v for k, v in os.environ.items() if k != "LD_PRELOAD"})  # a sanitizer run checks us, not it
        os.close(to_browser_r)
        os.close(from_browser_w)
        self._buffer = b""
        self._next_id = 0
        self.events = []
        self.errors, self.requests = [], []
        target = next(t for t in self._call("Target.getTargets")["targetInfos"] if t["type"] == "page")
        self._session = self._call("Target.attachToTarget", targetId=target["targetId"], flatten=True)["sessionId"]
        for domain in ("Page", "Runtime", "Log", "Network"):
            self.call(domain + ".enable")

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def close(self):
        self._proc.kill()
        self._proc.wait()
        os.close(self._to_browser)
        os.close(self._from_browser)
        self._profile.cleanup()

    def call(self, method, **params):
        """A command to the page; its result."""
        return self._call(method, session=self._session, **params)

    def open(self, path):
        self.call("Page.navigate", url=path.resolve().as_uri())
        self._wait_event("Page.loadEventFired")

    def evaluate(self, expression):
        """The value of a JavaScript expression in the page (awaited when it is a promise)."""
        result = self.call("Runtime.evaluate", expression=expression, returnByValue=True, awaitPromise=True)
        if "exceptionDetails" in result:
            raise AssertionError(f"{expression}: {result['exceptionDetails']}")
        return result["result"].get("value")

    def screenshot(self, path, selector=None, margin=8):
        """The whole page, or the elements `selector` matches with a margin around them."""
        if selector is None:
            width, height = self.evaluate("[document.documentElement.scrollWidth, "
                                          "document.documentElement.scrollHeight]")
            clip = {"x": 0, "y": 0, "width": width, "height": height}
        else:
            left, top, right, bottom = self.evaluate(
                f"(() => {{ const boxes = [...document.querySelectorAll({json.dumps(selector)})]"
                ".map(e => e.getBoundingClientRect());"
                "return [Math.min(...boxes.map(b => b.left)), Math.min(...boxes.map(b => b.top)),"
                "Math.max(...boxes.map(b => b.right)), Math.max(...boxes.map(b => b.bottom))]"
                ".map((v, i) => v + (i % 2 ? window.scrollY : window.scrollX)); })()")
            clip = {"x": max(0, left - margin), "y": max(0, top - margin),
                    "width": right - left + 2 * margin, "height": bottom - top + 2 * margin}
        shot = self.call("Page.captureScreenshot", format="png", captureBeyondViewport=True, clip={**clip, "scale": 1})
        path.write_bytes(base64.b64decode(shot["data"]))

    def _call(self, method, session=None, **params):
        self._next_id += 1
        message = {"id": self._next_id, "method": method, "params": params}
        if session:
            message["sessionId"] = session
        os.write(self._to_browser, json.dumps(message).encode() + b"\0")
        while True:
            reply = self._read()
            if reply.get("id") == self._next_id:
                if "error" in reply:
                    raise AssertionError(f"{method}: {reply['error']}")
                return reply["result"]

    def _wait_event(self, method, timeout=30):
        deadline = time.monotonic() + timeout
        seen = len(self.events)
        while not any(e["method"] == method for e in self.events[seen:]):
            assert time.monotonic() < deadline, f"no {method} within {timeout} s"
            self._read()

    def _read(self):
        while b"\0" not in self._buffer:
            chunk = os.read(self._from_browser, 1 << 16)
            if not chunk:
                raise AssertionError("the browser closed its pipe")
            self._buffer += chunk
        text, self._buffer = self._buffer.split(b"\0", 1)
        message = json.loads(text)
        if "method" in message:
            self._note(message)
        return message

    def _note(self, event):
        self.events.append(event)
        method, params = event["method"], event["params"]
        if method == "Runtime.exceptionThrown":
            self.errors.append(params["exceptionDetails"].get("exception", {}).get("description")
                               or params["exceptionDetails"]["text"])
        elif method == "Runtime.consoleAPICalled" and params["type"] == "error":
            self.errors.append(" ".join(str(a.get("value", a.get("description"))) for a in params["args"]))
        elif method == "Log.entryAdded" and params["entry"]["level"] == "error":
            self.errors.append(params["entry"]["text"])
        elif method == "Network.requestWillBeSent":
            self.requests.append(params["request"]["url"])
