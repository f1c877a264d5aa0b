"""What the window tests and the start-up benchmark share: a private Xvfb, the loopback collector
that test builds of the program report to, and the program itself in a fresh HOME."""

import http.server
import json
import os
import shutil
import signal
import subprocess
import tempfile
import threading
import time
import urllib.parse

# The cabinet opens only for a signed-in account: the window starts with one stored. No Service API
# runs here, so the cabinet's calls fail and it shows its frame with what it has.
SIGNED_IN = {"velmo-auth-v2": json.dumps({
    "sessions": [{"id": "1:demo", "accessToken": "desktop-test", "refreshToken": None,
                  "user": {"id": "1", "name": "Ирина Соколова"}, "company": "demo", "scope": "company"}],
    "activeId": "1:demo",
})}
SIGNED_IN_ENV = {"VELMO_TEST_LOCAL_STORAGE": json.dumps(SIGNED_IN)}

# Waits end as soon as what they wait for happens; their limits only matter on a busy machine, where a
# window or a page can take several times longer than usual.
SLACK = float(os.environ.get("VELMO_TEST_SLACK", "3"))


class Xvfb:
    """An X server on the first free display number, for as long as the `with` block runs."""

    def __enter__(self):
        read_fd, write_fd = os.pipe()
        # -noreset: by default the server resets when its last client leaves and refuses connections
        # meanwhile, so a program started again just as the old one quits could not open the display.
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1920x1200x24", "-nolisten", "tcp",
             "-noreset"],
            pass_fds=[write_fd], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_fd)
        with os.fdopen(read_fd) as f:
            number = f.readline().strip()
        if not number:
            self.proc.kill()
            raise RuntimeError("Xvfb did not start")
        self.display = ":" + number
        return self

    def __exit__(self, *exc):
        self.proc.terminate()
        self.proc.wait(timeout=10)

    def run(self, *args):
        return subprocess.run(args, env=dict(os.environ, DISPLAY=self.display), capture_output=True,
                              text=True, timeout=30)

    def visible_windows(self):
        """(window id, role) of every mapped window titled "Velmo"."""
        out = self.run("xdotool", "search", "--onlyvisible", "--name", "^Velmo$").stdout.split()
        found = []
        for wid in out:
            prop = self.run("xprop", "-id", wid, "WM_WINDOW_ROLE").stdout
            role = prop.split('"')[1] if '"' in prop else ""
            found.append((wid, role))
        return found

    def geometry(self, wid):
        info = self.run("xwininfo", "-id", wid).stdout
        fields = {}
        for line in info.splitlines():
            if ":" in line:
                k, v = line.split(":", 1)
                fields[k.strip()] = v.strip()
        return int(fields["Width"]), int(fields["Height"])

    def size_hints(self, wid):
        return self.run("xprop", "-id", wid, "WM_NORMAL_HINTS").stdout

    def press(self, wid, keys):
        """Gives the window the keyboard focus, then presses the keys as a user would."""
        self.run("xdotool", "windowfocus", "--sync", wid)
        self.run("xdotool", "key", "--clearmodifiers", keys)

    def type_text(self, wid, text):
        """Gives the window the keyboard focus, then types the text key by key."""
        self.run("xdotool", "windowfocus", "--sync", wid)
        self.run("xdotool", "type", "--clearmodifiers", "--delay", "20", text)

    def screenshot(self, path):
        result = self.run("import", "-window", "root", "-depth", "8", path)
        if result.returncode != 0:
            raise RuntimeError("screenshot failed: " + result.stderr)


class Collector:
    """Loopback HTTP endpoint: pages post events and long-poll for script commands."""

    def __init__(self):
        self.events = []
        self.commands = {}
        self.inflight = {}
        self.seq = 0
        self.cond = threading.Condition()
        collector = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def cors(self):
                self.send_header("Access-Control-Allow-Origin", "*")
                self.send_header("Access-Control-Allow-Headers", "*")

            def do_OPTIONS(self):
                self.send_response(204)
                self.cors()
                self.end_headers()

            def do_POST(self):
                body = self.rfile.read(int(self.headers.get("Content-Length", 0)))
                try:
                    event = json.loads(body)
                except ValueError:
                    event = None
                if isinstance(event, dict):
                    with collector.cond:
                        event["at"] = time.monotonic()
                        collector.events.append(event)
                        collector.cond.notify_all()
                self.send_response(204)
                self.cors()
                self.end_headers()

            def do_GET(self):
                url = urllib.parse.urlsplit(self.path)
                if url.path == "/command":
                    query = urllib.parse.parse_qs(url.query)
                    page = query.get("id", [""])[0]
                    command = collector.next_command(page, int(query.get("ack", ["0"])[0]), wait=4.0)
                    data = json.dumps(command or {}).encode()
                    self.send_response(200)
                    self.send_header("Content-Type", "application/json")
                elif url.path == "/page":
                    data = b"<!doctype html><meta charset=utf-8><title>Other site</title><p>other origin</p>"
                    self.send_response(200)
                    self.send_header("Content-Type", "text/html; charset=utf-8")
                elif url.path == "/frame":
                    # Put into an app page as a subframe: reports what the bridge answers it.
                    data = (b"<!doctype html><meta charset=utf-8><script>var s = window.__SHELL_INTERNALS__;"
                            b"if (!s) parent.postMessage({ none: true }, '*'); else s.invoke('updater|check').then("
                            b"function (v) { parent.postMessage({ ok: true, value: v }, '*'); },"
                            b"function (e) { parent.postMessage({ ok: false, error: String(e) }, '*'); });</script>")
                    self.send_response(200)
                    self.send_header("Content-Type", "text/html; charset=utf-8")
                elif url.path == "/download":
                    # A server-proposed name that tries to leave the Downloads folder.
                    data = b"downloaded through an attachment\n"
                    self.send_response(200)
                    self.send_header("Content-Type", "application/octet-stream")
                    self.send_header("Content-Disposition", 'attachment; filename="../../escape.txt"')
                else:
                    data = b""
                    self.send_response(404)
                self.send_header("Content-Length", str(len(data)))
                self.cors()
                self.end_headers()
                try:
                    self.wfile.write(data)
                except (BrokenPipeError, ConnectionResetError):
                    pass  # the page went away while it waited

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.server.daemon_threads = True
        self.url = "http://127.0.0.1:%d" % self.server.server_address[1]
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def close(self):
        self.server.shutdown()
        self.server.server_close()

    def next_command(self, page, ack, wait):
        """The page's next command; one handed out but not acknowledged is handed out again."""
        deadline = time.monotonic() + wait
        with self.cond:
            sent = self.inflight.get(page)
            if sent and sent["seq"] > ack:
                return sent
            while not self.commands.get(page):
                left = deadline - time.monotonic()
                if left <= 0:
                    return None
                self.cond.wait(left)
            self.inflight[page] = self.commands[page].pop(0)
            return self.inflight[page]

    def wait_event(self, match, timeout=20.0, after=0.0, what="event"):
        deadline = time.monotonic() + timeout * SLACK
        with self.cond:
            while True:
                for event in self.events:
                    if event["at"] >= after and match(event):
                        return event
                left = deadline - time.monotonic()
                if left <= 0:
                    raise AssertionError("timed out waiting for " + what)
                self.cond.wait(left)

    def wait_load(self, href, timeout=20.0, after=0.0):
        return self.wait_event(lambda e: e["kind"] == "load" and e["href"] == href, timeout, after,
                               "a page load of " + href)

    def send_js(self, page, code):
        """Queues `code` for the page without waiting for it to run (for code that leaves the page)."""
        with self.cond:
            self.seq += 1
            self.commands.setdefault(page, []).append({"seq": self.seq, "code": code})
            self.cond.notify_all()
            return self.seq

    def run_js(self, page, code, timeout=20.0):
        """Runs `code` in the page and returns its (awaited) value."""
        seq = self.send_js(page, code)
        event = self.wait_event(lambda e: e["kind"] == "result" and e["data"]["seq"] == seq, timeout,
                                what="the result of " + code[:60])
        if not event["data"]["ok"]:
            raise AssertionError("page script failed: %s" % event["data"]["value"])
        return event["data"]["value"]


class Program:
    """The desktop program in a fresh HOME whose Downloads folder is known to the system."""

    def __init__(self, binary, xvfb, collector=None, extra_env=None):
        self.home = tempfile.mkdtemp(prefix="velmo-desktop-")
        self.downloads = os.path.join(self.home, "Downloads")
        os.makedirs(os.path.join(self.home, ".config"))
        with open(os.path.join(self.home, ".config", "user-dirs.dirs"), "w") as f:
            f.write('XDG_DOWNLOAD_DIR="$HOME/Downloads"\n')
        env = {k: v for k, v in os.environ.items()
               if not k.startswith("XDG_") and k not in ("DBUS_SESSION_BUS_ADDRESS", "WAYLAND_DISPLAY")}
        env.update(HOME=self.home, DISPLAY=xvfb.display, NO_AT_BRIDGE="1")
        if collector:
            env["VELMO_TEST_COLLECTOR"] = collector.url
        env.update(extra_env or {})
        self.started = time.monotonic()
        self.log = tempfile.TemporaryFile(mode="w+")
        # A session of its own: a relaunched program stays in it and is stopped with it.
        self.proc = subprocess.Popen([os.path.abspath(binary)], env=env, cwd=self.home, stdout=self.log,
                                     stderr=subprocess.STDOUT, start_new_session=True)

    def running(self):
        return self.proc.poll() is None

    def wait_exit(self, timeout):
        try:
            return self.proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            return None

    def output(self):
        self.log.seek(0)
        return self.log.read()

    def stop(self):
        if self.running():
            self.proc.terminate()
            if self.wait_exit(10) is None:
                self.proc.kill()
                self.proc.wait()
        try:
            os.killpg(self.proc.pid, signal.SIGKILL)  # whatever the program started again
        except ProcessLookupError:
            pass
        shutil.rmtree(self.home, ignore_errors=True)
        self.log.close()


def wait_until(predicate, timeout, what):
    deadline = time.monotonic() + timeout * SLACK
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError("timed out waiting for " + what)
        time.sleep(0.1)
