"""A small client of the Chrome DevTools Protocol over a pipe (standard
library only): starts headless Chromium with a fresh profile, opens pages,
evaluates expressions, takes screenshots and keeps every script error,
console error and dialog that a page produced."""
import base64
import json
import os
import shutil
import subprocess
import tempfile
import time


def find_browser(setting=None):
    """The browser named by `setting` (a path or a command name), else by
    $QORKSRX_CHROMIUM, else the first of Debian's names on PATH; None when
    the one named is not there, or none is."""
    named = setting or os.environ.get("QORKSRX_CHROMIUM")
    if named:
        return shutil.which(named)
    for candidate in ("chromium", "chromium-browser"):
        found = shutil.which(candidate)
        if found:
            return found
    return None


class BrowserError(Exception):
    pass


class Browser:
    def __init__(self, program, width=1400, height=1000, timeout=60):
        self.timeout = timeout
        self.width = width
        self.height = height
        self.profile = tempfile.mkdtemp(prefix="qorksrx-chromium-")
        args = [program, "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                "--disable-background-networking", "--disable-component-update",
                "--disable-sync", "--disable-extensions", "--mute-audio",
                # A container's /dev/shm is small; a large page needs more.
                "--hide-scrollbars", "--disable-dev-shm-usage",
                "--user-data-dir=" + self.profile,
                "--window-size=%d,%d" % (width, height), "--remote-debugging-pipe"]
        if hasattr(os, "geteuid") and os.geteuid() == 0:
            # Chromium's sandbox refuses to start as root.
            args.append("--no-sandbox")
        args.append("about:blank")
        # The browser reads commands on its descriptor 3 and answers on 4.
        to_browser_r, self._to_browser = os.pipe()
        self._from_browser, from_browser_w = os.pipe()

        def wire():
            read_end, write_end = os.dup(to_browser_r), os.dup(from_browser_w)
            os.dup2(read_end, 3)
            os.dup2(write_end, 4)

        self.log = open(os.path.join(self.profile, "chromium.log"), "wb")
        self.process = subprocess.Popen(args, preexec_fn=wire, close_fds=False,
                                        stdin=subprocess.DEVNULL, stdout=self.log,
                                        stderr=subprocess.STDOUT)
        os.close(to_browser_r)
        os.close(from_browser_w)
        self._buffer = b""
        self._next_id = 0
        self.events = []
        self.session = None
        targets = self.call("Target.getTargets")["targetInfos"]
        pages = [t for t in targets if t["type"] == "page"]
        if not pages:
            raise BrowserError("the browser opened no page")
        self.session = self.call("Target.attachToTarget",
                                 {"targetId": pages[0]["targetId"], "flatten": True})["sessionId"]
        for domain in ("Page", "Runtime", "Log"):
            self.call(domain + ".enable", session=True)
        self.call("Emulation.setDeviceMetricsOverride",
                  {"width": width, "height": height, "deviceScaleFactor": 1, "mobile": False},
                  session=True)

    # ---- the protocol

    def _send(self, method, params, session):
        self._next_id += 1
        message = {"id": self._next_id, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = self.session
        os.write(self._to_browser, json.dumps(message).encode() + b"\0")
        return self._next_id

    def _receive(self, deadline):
        while b"\0" not in self._buffer:
            if time.monotonic() > deadline:
                raise BrowserError("the browser did not answer in %d s" % self.timeout)
            chunk = os.read(self._from_browser, 1 << 20)
            if not chunk:
                raise BrowserError("the browser closed its pipe (exit %s); see %s" %
                                   (self.process.poll(), self.log.name))
            self._buffer += chunk
        message, self._buffer = self._buffer.split(b"\0", 1)
        return json.loads(message)

    def call(self, method, params=None, session=False):
        wanted = self._send(method, params, session)
        deadline = time.monotonic() + self.timeout
        while True:
            message = self._receive(deadline)
            if message.get("id") == wanted:
                if "error" in message:
                    raise BrowserError("%s: %s" % (method, message["error"]))
                return message.get("result", {})
            self._event(message)

    def _event(self, message):
        self.events.append(message)
        if message.get("method") == "Page.javascriptDialogOpening":
            # A dialog would stop the page; close it and keep the fact.
            self._send("Page.handleJavaScriptDialog", {"accept": False}, True)

    def wait_for(self, method):
        deadline = time.monotonic() + self.timeout
        while not any(e.get("method") == method for e in self.events):
            self._event(self._receive(deadline))

    # ---- pages

    def open(self, path):
        """Opens a file and waits for its load event; returns the seconds
        from the navigation to the end of the load."""
        self.events = []
        url = "file://" + os.path.abspath(path)
        start = time.monotonic()
        self.call("Page.navigate", {"url": url}, session=True)
        self.wait_for("Page.loadEventFired")
        return time.monotonic() - start

    def evaluate(self, expression):
        result = self.call("Runtime.evaluate",
                           {"expression": expression, "returnByValue": True,
                            "awaitPromise": True}, session=True)
        if "exceptionDetails" in result:
            raise BrowserError("evaluation failed: %s" %
                               result["exceptionDetails"].get("exception", {})
                               .get("description", result["exceptionDetails"].get("text")))
        return result["result"].get("value")

    def problems(self):
        """Script errors, console errors and warnings (a refused script or
        style shows there), failed loads and dialogs of the open page."""
        out = []
        for e in self.events:
            method, params = e.get("method"), e.get("params", {})
            if method == "Runtime.exceptionThrown":
                d = params["exceptionDetails"]
                out.append("script error: %s" % d.get("exception", {}).get("description",
                                                                          d.get("text")))
            elif method == "Runtime.consoleAPICalled" and params.get("type") in ("error",
                                                                                "warning",
                                                                                "assert"):
                out.append("console %s: %s" % (params["type"], " ".join(
                    str(a.get("value", a.get("description"))) for a in params.get("args", []))))
            elif method == "Log.entryAdded" and params["entry"]["level"] in ("error", "warning"):
                out.append("log %s: %s" % (params["entry"]["level"], params["entry"]["text"]))
            elif method == "Page.javascriptDialogOpening":
                out.append("dialog: %s" % params.get("message"))
        return out

    def screenshot(self, path, height=None):
        """The viewport, or the top `height` pixels of the page."""
        params = {"format": "png"}
        if height:
            params["captureBeyondViewport"] = True
            params["clip"] = {"x": 0, "y": 0, "width": self.width, "height": height, "scale": 1}
        data = self.call("Page.captureScreenshot", params, session=True)["data"]
        with open(path, "wb") as f:
            f.write(base64.b64decode(data))

    def close(self):
        try:
            self.call("Browser.close")
        except BrowserError:
            pass
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        os.close(self._to_browser)
        os.close(self._from_browser)
        self.log.close()
        shutil.rmtree(self.profile, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
