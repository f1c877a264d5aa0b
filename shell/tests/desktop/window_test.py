#!/usr/bin/env python3
"""The real desktop program in a real window under a private Xvfb (no window manager): start-up,
the main window, document windows, downloads, the sign-in return, Russian text, closing rules.

Without a window manager nothing enforces the minimum size; the test checks the size hints that a
window manager obeys. The test build's pages report to a loopback collector and run its commands.
"""

import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import traceback

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xharness import SIGNED_IN_ENV, Collector, Program, Xvfb, wait_until  # noqa: E402

APP = "app://localhost"
PAGES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "pages")
CABINET_TITLE = "Главная. Кабинет"


def check(cond, message):
    if not cond:
        raise AssertionError(message)


def roles(xvfb):
    return sorted(role for _, role in xvfb.visible_windows())


def window_of(xvfb, role):
    for wid, r in xvfb.visible_windows():
        if r == role:
            return wid
    raise AssertionError("no window " + role)


def read_ppm(path):
    with open(path, "rb") as f:
        data = f.read()
    parts, pos = [], 0
    while len(parts) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        parts.append(data[pos:end])
        pos = end
    check(parts[0] == b"P6" and parts[3] == b"255", "unexpected screenshot format")
    return int(parts[1]), int(parts[2]), data[pos + 1:]


def framed_box(width, height, pixels, rgb):
    """Bounding box of the pixels of exactly this colour (the frame drawn around a text)."""
    target = bytes(rgb)
    xs, ys = [], []
    for y in range(height):
        row = pixels[y * width * 3:(y + 1) * width * 3]
        x = row.find(target)
        while x != -1:
            if x % 3 == 0:
                xs.append(x // 3)
                ys.append(y)
                x = row.find(target, x + 3)
            else:
                x = row.find(target, x + 1)
    check(xs, "no frame of colour %s on the screenshot" % (rgb,))
    return min(xs), min(ys), max(xs), max(ys)


def inner(width, pixels, box, border):
    x0, y0, x1, y1 = box
    rows = []
    for y in range(y0 + border, y1 - border + 1):
        start = (y * width + x0 + border) * 3
        rows.append(pixels[start:(y * width + x1 - border + 1) * 3])
    return rows


def test_start_and_russian_text(xvfb, collector, program, artifacts):
    load = collector.wait_load(APP + "/cabinet/", timeout=60)
    data = load["data"]
    check(data["characterSet"] == "UTF-8", "cabinet page decoded as %s" % data["characterSet"])
    text = collector.run_js(load["id"], """new Promise(function (ok) {
      (function wait() {
        var text = document.body.innerText;
        if (text.indexOf(%s) >= 0 && document.title === %s) ok(text); else setTimeout(wait, 50);
      })();
    })""" % (json.dumps("Осмотры и ТО"), json.dumps(CABINET_TITLE)))
    check("Мессенджер" in text and "Главная" in text, "cabinet text missing: %r" % text)
    xvfb.screenshot(os.path.join(artifacts, "cabinet.png"))
    # window.print goes to the shell's print command (the bridge answers it).
    printing = collector.run_js(load["id"], "String(window.print).indexOf('print_current') >= 0")
    check(printing is True, "window.print is not replaced in the main window")
    check(data["secure"] is True, "app pages must be a secure context")

    windows = wait_until(lambda: xvfb.visible_windows(), 10, "the main window")
    check(len(windows) == 1, "expected exactly one window, got %s" % windows)
    wid, role = windows[0]
    check(role == "main", "the window is labelled %r" % role)
    check(xvfb.geometry(wid) == (1440, 900), "main window is %s" % (xvfb.geometry(wid),))
    check("program specified minimum size: 1024 by 680" in xvfb.size_hints(wid), xvfb.size_hints(wid))

    # The page's own title (decoded by the page's charset) next to the same text built from escapes:
    # both frames must hold the same pixels, and some of them must be text.
    reference = json.dumps(CABINET_TITLE)  # ASCII \u escapes, immune to any charset
    collector.run_js(load["id"], """(function () {
      function box(text, color, top) {
        var d = document.createElement('div');
        d.style.cssText = 'position:fixed;left:40px;top:' + top + 'px;z-index:99999;background:#fff;' +
          'color:#000;font:32px sans-serif;padding:8px;border:6px solid ' + color + ';white-space:nowrap';
        d.textContent = text;
        document.body.appendChild(d);
      }
      box(document.title, 'rgb(255,0,255)', 120);
      box(%s, 'rgb(0,255,255)', 220);
      return new Promise(function (ok) { requestAnimationFrame(function () { requestAnimationFrame(ok); }); });
    })()""" % reference)
    time.sleep(0.5)
    shot = os.path.join(artifacts, "main-window.ppm")
    xvfb.screenshot(shot)
    xvfb.screenshot(os.path.join(artifacts, "main-window.png"))
    width, height, pixels = read_ppm(shot)
    page_box = framed_box(width, height, pixels, (255, 0, 255))
    ref_box = framed_box(width, height, pixels, (0, 255, 255))
    check(page_box[2] - page_box[0] == ref_box[2] - ref_box[0], "page title and reference differ in width")
    page_rows, ref_rows = inner(width, pixels, page_box, 6), inner(width, pixels, ref_box, 6)
    check(page_rows == ref_rows, "the page's Russian title is not drawn like the reference text")
    dark = sum(1 for row in page_rows for i in range(0, len(row), 3) if row[i] < 100)
    check(dark > 200, "no text drawn in the title frame")
    return load["id"]


INVOKE = """(function (command, payload) {
  return window.__SHELL_INTERNALS__.invoke(command, payload).then(
    function (v) { return { ok: true, value: v === undefined ? null : v }; },
    function (e) { return { ok: false, error: e }; });
})(%s, %s)"""


def invoke(collector, page, command, payload=None):
    return collector.run_js(page, INVOKE % (json.dumps(command), json.dumps(payload or {})))


def close_print_dialogs(xvfb, expected):
    """Each print request opens the system print dialog; the test closes them as a user would."""
    def dialogs():
        out = xvfb.run("xdotool", "search", "--onlyvisible", "--name", ".+").stdout.split()
        return [w for w in out if xvfb.run("xdotool", "getwindowname", w).stdout.strip() not in ("Velmo", "")]
    found = wait_until(lambda: len(dialogs()) >= expected and dialogs(), 20, "%d print dialog(s)" % expected)
    for wid in found:
        xvfb.press(wid, "Escape")
    wait_until(lambda: not dialogs(), 20, "the print dialogs to close")


def test_bridge_in_main_window(xvfb, collector, program, page):
    meta = collector.run_js(page, """(function () {
      var before = window.__SHELL_INTERNALS__;
      try { window.__SHELL_INTERNALS__ = null; } catch (e) {}
      try { delete window.__SHELL_INTERNALS__; } catch (e) {}
      return { same: window.__SHELL_INTERNALS__ === before, label: before.metadata.currentWindow.label,
               view: before.metadata.currentWebview.label };
    })()""")
    check(meta == {"same": True, "label": "main", "view": "main"}, "bridge object: %s" % meta)

    together = collector.run_js(page, """Promise.all(['app|version', 'notification|request_permission', 'app|name',
      'notification|is_permission_granted'].map(function (c) { return window.__SHELL_INTERNALS__.invoke(c); }))""")
    check(together == ["1.0.4", "granted", "Velmo", True], "calls in flight answered as %s" % together)

    for command, error in (("nothing", "Command nothing not found"),
                           ("process|exit", "Command process|exit not allowed by ACL")):
        answer = invoke(collector, page, command)
        check(answer == {"ok": False, "error": error}, "%s answered %s" % (command, answer))
    check(program.running(), "the process ended after a denied exit")

    # Page scripts that replace what the bridge uses never see the key, and messages that do not
    # carry it are not executed: their promises stay pending.
    probe = collector.run_js(page, r"""(function () {
      var seen = [], hex = /[0-9a-f]{64}/;
      var stringify = JSON.stringify, join = Array.prototype.join, bind = Function.prototype.bind;
      JSON.stringify = function (v) { var t = stringify(v); seen.push(t); return t; };
      Array.prototype.join = function () { var t = join.apply(this, arguments); seen.push(t); return t; };
      Function.prototype.bind = function () { seen.push('bind'); return bind.apply(this, arguments); };
      var shell = window.__SHELL_INTERNALS__;
      return shell.invoke('app|version').then(function (version) {
        JSON.stringify = stringify; Array.prototype.join = join; Function.prototype.bind = bind;
        var sources = String(shell.invoke) + String(shell.createChannel);
        var port = window.webkit.messageHandlers.velmoBridge;
        var head = { d: 'forged', t: true, o: 'app://localhost', i: 1, c: 'app|version', ch: [], p: {} };
        var forged = [Object.assign({ k: '0'.repeat(64) }, head), head, 'not json'].map(function (m) {
          return Promise.race([
            port.postMessage(typeof m === 'string' ? m : stringify(m)).then(function () { return 'answered'; },
                                                                          function () { return 'rejected'; }),
            new Promise(function (ok) { setTimeout(function () { ok('pending'); }, 1500); })]);
        });
        // A message through the view's own prompt with a made-up key gets no ticket.
        var ticket = prompt('velmo-bridge-message', stringify(Object.assign({ k: 'f'.repeat(64) }, head)));
        return Promise.all(forged).then(function (states) {
          return { version: version, leaked: seen.some(function (t) { return hex.test(t); }),
                   inSource: hex.test(sources), forged: states, ticket: ticket };
        });
      });
    })()""")
    check(probe == {"version": "1.0.4", "leaked": False, "inSource": False,
                    "forged": ["pending", "pending", "pending"], "ticket": ""}, "key and forged messages: %s" % probe)

    permission = collector.run_js(page, """new Promise(function (ok) {
      (function wait(n) {
        if (Notification.permission === 'granted' || n > 40) ok(Notification.permission); else setTimeout(wait, 50, n + 1);
      })(0);
    })""")
    check(permission == "granted", "Notification.permission is %r" % permission)
    readonly = collector.run_js(page, """(function () {
      'use strict';
      try { Notification.permission = 'denied'; return 'set'; } catch (e) { return e.message; }
    })()""")
    check(readonly == "Readonly property", "setting the permission gave %r" % readonly)
    requested = collector.run_js(page, "Notification.requestPermission()")
    check(requested == "granted", "requestPermission gave %r" % requested)
    collector.run_js(page, "new Notification('Заявка №12', { body: 'Лифт стоит', tag: 'ticket' }); true")
    wait_until(lambda: '"title":"Заявка №12"' in program.output() and '"body":"Лифт стоит"' in program.output(),
               10, "the desktop notice of the new Notification")

    # A subframe of another site inside an app page is judged by its own origin.
    framed = collector.run_js(page, """new Promise(function (ok) {
      window.addEventListener('message', function (e) { ok(e.data); }, { once: true });
      var frame = document.createElement('iframe');
      frame.src = %s;
      document.body.appendChild(frame);
    })""" % json.dumps(collector.url + "/frame"))
    check(framed == {"ok": False, "error": "Command updater|check not allowed by ACL"},
          "updater|check from a subframe of another origin: %s" % framed)

    printed = invoke(collector, page, "print_current")
    check(printed == {"ok": True, "value": None}, "print_current answered %s" % printed)
    close_print_dialogs(xvfb, 1)


def test_bridge_in_document_window(xvfb, collector, page):
    start = time.monotonic()
    collector.run_js(page, "window.__bridgeDoc = window.open('/__test/doc.html?bridge=1'); true")
    doc = collector.wait_load(APP + "/__test/doc.html?bridge=1", after=start)["id"]
    label = collector.run_js(doc, "window.__SHELL_INTERNALS__.metadata.currentWindow.label")
    check(label.startswith("document-"), "document window labelled %r" % label)
    # Allowed: the updater runs and reports why the (unreachable) feed gave nothing.
    answer = invoke(collector, doc, "updater|check")
    check(not answer["ok"] and "not allowed by ACL" not in answer["error"] and "127.0.0.1" in answer["error"],
          "updater|check from a document window: %s" % answer)
    printed = invoke(collector, doc, "print_current")
    check(printed == {"ok": True, "value": None}, "print_current from %s: %s" % (label, printed))
    close_print_dialogs(xvfb, 1)
    collector.run_js(doc, "setTimeout(function () { window.close(); }, 50); true")
    wait_until(lambda: label not in roles(xvfb), 10, "%s to close (have %s)" % (label, roles(xvfb)))


def test_other_origin_in_main_window(collector, page):
    start = time.monotonic()
    target = collector.url + "/page"
    collector.send_js(page, "location.href = %s" % json.dumps(target))
    other = collector.wait_load(target, after=start)["id"]
    answer = invoke(collector, other, "updater|check")
    check(answer == {"ok": False, "error": "Command updater|check not allowed by ACL"},
          "updater|check from another origin: %s" % answer)
    answer = invoke(collector, other, "process|exit")
    check(answer == {"ok": False, "error": "Command process|exit not allowed by ACL"}, "exit: %s" % answer)
    label = collector.run_js(other, "window.__SHELL_INTERNALS__.metadata.currentWindow.label")
    check(label == "main", "the other page is in %r" % label)
    start = time.monotonic()
    collector.send_js(other, "location.href = %s" % json.dumps(APP + "/cabinet/"))
    return collector.wait_load(APP + "/cabinet/", after=start)["id"]


def test_restart(xvfb, collector, binary):
    program = Program(binary, xvfb, collector,
                      extra_env=dict(SIGNED_IN_ENV, VELMO_TEST_UPDATE_FEED="https://127.0.0.1:1/latest.json"))
    try:
        main = collector.wait_load(APP + "/cabinet/", timeout=60, after=program.started)
        start = time.monotonic()
        collector.send_js(main["id"], "window.__SHELL_INTERNALS__.invoke('process|restart'); true")
        status = program.wait_exit(20)
        check(status == 0, "the restarting process should exit with 0, got %s" % status)
        again = collector.wait_load(APP + "/cabinet/", timeout=60, after=start)
        check(again["id"] != main["id"], "no new start after the restart")
    finally:
        program.stop()



def test_document_windows(xvfb, collector, main_page):
    collector.run_js(main_page, "localStorage.setItem('velmo-test-shared', 'общий'); true")
    start = time.monotonic()
    collector.run_js(main_page, """(function () {
      window.__docs = [];
      for (var i = 1; i <= 3; i++)
        window.__docs.push(window.open('/__test/doc.html?n=' + i, '_blank', 'width=' + (560 + 20 * i) + ',height=420'));
      return window.__docs.every(function (w) { return w !== null; });
    })()""")
    docs = {}
    for i in (1, 2, 3):
        docs[i] = collector.wait_load(APP + "/__test/doc.html?n=%d" % i, after=start)
        check(docs[i]["data"]["hasOpener"], "document window %d lost its opener" % i)
    wait_until(lambda: roles(xvfb) == ["document-1", "document-2", "document-3", "main"], 10,
               "windows document-1..3 (have %s)" % roles(xvfb))
    for i in (1, 2, 3):
        w, _ = xvfb.geometry(window_of(xvfb, "document-%d" % i))
        check(w == 560 + 20 * i, "document-%d has width %d, the page asked for %d" % (i, w, 560 + 20 * i))

    # Same storage as the opener, and the opener keeps a live reference.
    printing = collector.run_js(docs[1]["id"], "String(window.print).indexOf('print_current') >= 0")
    check(printing is True, "window.print is not replaced in a document window")
    shared = collector.run_js(docs[1]["id"], "localStorage.getItem('velmo-test-shared')")
    check(shared == "общий", "document window does not share storage: %r" % shared)
    alive = collector.run_js(main_page, "window.__docs.map(function (w) { return !w.closed; }).join()")
    check(alive == "true,true,true", "opener lost its windows: %s" % alive)

    # A document window opens no further windows.
    opened = collector.run_js(docs[2]["id"], "window.open('/__test/doc.html?n=nested') !== null")
    check(opened is False, "window.open inside a document window returned a window")
    time.sleep(1.0)
    check(len(xvfb.visible_windows()) == 4, "a document window opened another window")

    for i in (1, 2, 3):
        collector.run_js(docs[i]["id"], "setTimeout(function () { window.close(); }, 50); true")
    wait_until(lambda: roles(xvfb) == ["main"], 10, "the document windows to close (have %s)" % roles(xvfb))

    start = time.monotonic()
    collector.run_js(main_page, "window.open('/__test/doc.html?n=4') !== null")
    collector.wait_load(APP + "/__test/doc.html?n=4", after=start)
    wait_until(lambda: roles(xvfb) == ["document-4", "main"], 10, "document-4 (have %s)" % roles(xvfb))


def test_downloads(collector, program, main_page):
    with open(os.path.join(PAGES, "__test", "a.pdf"), "rb") as f:
        expected = f.read()
    click = """(function () {
      var a = document.createElement('a');
      a.href = '/__test/a.pdf';
      a.download = 'a.pdf';
      document.body.appendChild(a);
      a.click();
      a.remove();
      return true;
    })()"""

    def saved(name):
        path = os.path.join(program.downloads, name)
        try:
            with open(path, "rb") as f:
                return f.read() == expected
        except OSError:
            return False

    collector.run_js(main_page, click)
    wait_until(lambda: saved("a.pdf"), 15, "a.pdf in Downloads")
    collector.run_js(main_page, click)
    wait_until(lambda: saved("a (1).pdf"), 15, "'a (1).pdf' in Downloads")
    # A link that is never put into the document is saved by the shell itself.
    collector.run_js(main_page, "var a = document.createElement('a'); a.href = '/__test/a.pdf'; a.download = ''; a.click(); true")
    wait_until(lambda: saved("a (2).pdf"), 15, "'a (2).pdf' in Downloads")

    # An attachment whose proposed name climbs out of the folder lands inside it.
    collector.run_js(main_page, "location.href = %s; true" % json.dumps(collector.url + "/download"))
    # The name is reserved when the download starts; the web view's own part files go when it ends.
    expected = ["a (1).pdf", "a (2).pdf", "a.pdf", "escape.txt"]
    wait_until(lambda: sorted(os.listdir(program.downloads)) == expected, 15,
               "Downloads to hold %s (has %s)" % (expected, sorted(os.listdir(program.downloads))))
    check(not os.path.exists(os.path.join(program.home, "escape.txt")), "a download escaped the folder")


def test_sign_in_return(collector, main_page, public_host):
    start = time.monotonic()
    target = "https://%s/login/?state=abc&code=1" % public_host
    collector.send_js(main_page, "location.href = %s" % json.dumps(target))
    collector.wait_event(lambda e: e["kind"] in ("start", "load") and e["href"] == APP + "/login/?state=abc&code=1",
                         after=start, what="the bundle's sign-in page with the provider's query")
    # Whatever the bundle's sign-in page does next, the main window is still ours and alive.
    return collector.wait_event(lambda e: e["kind"] == "load" and e["href"].startswith(APP + "/"), after=start,
                                what="a page load in the main window")


def test_closing_rules(xvfb, program):
    xvfb.press(window_of(xvfb, "main"), "ctrl+w")
    wait_until(lambda: roles(xvfb) == ["document-4"], 10, "the main window to close (have %s)" % roles(xvfb))
    time.sleep(1.5)
    check(program.running(), "closing the main window ended the process while a document window was open")
    xvfb.press(window_of(xvfb, "document-4"), "ctrl+w")
    status = program.wait_exit(15)
    check(status == 0, "closing the last window should end the process with 0, got %s" % status)


def test_quit_with_several_windows(xvfb, collector, binary):
    program = Program(binary, xvfb, collector, extra_env=SIGNED_IN_ENV)
    try:
        start = program.started
        main = collector.wait_load(APP + "/cabinet/", timeout=60, after=start)
        collector.run_js(main["id"], "window.open('/__test/doc.html?q=1'); window.open('/__test/doc.html?q=2'); true")
        wait_until(lambda: len(xvfb.visible_windows()) == 3, 15, "three windows")
        xvfb.press(window_of(xvfb, "main"), "ctrl+q")
        status = program.wait_exit(15)
        check(status == 0, "Quit should end the process with 0, got %s" % status)
    finally:
        program.stop()


def test_no_display(binary):
    # A display number with no X server behind it (no socket, no lock file).
    free = next(n for n in range(500, 600)
                if not os.path.exists("/tmp/.X11-unix/X%d" % n) and not os.path.exists("/tmp/.X%d-lock" % n))
    home = tempfile.mkdtemp(prefix="velmo-desktop-")
    try:
        env = {"HOME": home, "PATH": os.environ.get("PATH", "/usr/bin:/bin"), "DISPLAY": ":%d" % free}
        run = subprocess.run([os.path.abspath(binary)], env=env, cwd=home, capture_output=True, text=True,
                             timeout=60)
    finally:
        shutil.rmtree(home, ignore_errors=True)
    check(run.returncode == 101, "a start without a display should exit with 101, got %s" % run.returncode)
    lines = [l for l in run.stderr.splitlines() if l.startswith("error while running the application: ")]
    check(lines and "cannot open display: :%d" % free in lines[0], "stderr: %r" % run.stderr)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--public-host", default="velmo.ru")
    parser.add_argument("--artifacts", default=None, help="folder for screenshots (default: a temp folder)")
    args = parser.parse_args()
    artifacts = args.artifacts or tempfile.mkdtemp(prefix="velmo-desktop-shots-")
    os.makedirs(artifacts, exist_ok=True)

    results = []

    def step(name, fn, *a):
        try:
            value = fn(*a)
            results.append((name, None))
            print("ok   " + name, flush=True)
            return value
        except Exception as e:  # one failed step fails the run; later steps depending on it are skipped
            results.append((name, e))
            print("FAIL " + name + ": " + str(e), flush=True)
            traceback.print_exc()
            raise

    try:
        step("no display: a start-up failure with status 101 and the reason", test_no_display, args.program)
    except Exception:
        pass  # reported; the window steps run regardless

    with Xvfb() as xvfb:
        collector = Collector()
        # An unreachable feed: an allowed update check reports the transport error.
        program = Program(args.program, xvfb, collector,
                          extra_env=dict(SIGNED_IN_ENV, VELMO_TEST_UPDATE_FEED="https://127.0.0.1:1/latest.json"))
        try:
            page = step("start-up: one window 'Velmo' 1440x900, min 1024x680, cabinet with Russian text",
                        test_start_and_russian_text, xvfb, collector, program, artifacts)
            step("bridge in the main window: calls, errors, key, forged messages, notifications, print",
                 test_bridge_in_main_window, xvfb, collector, program, page)
            step("document windows: numbering, opener, shared storage, no nested windows",
                 test_document_windows, xvfb, collector, page)
            step("bridge in a document window: updater allowed, print answered",
                 test_bridge_in_document_window, xvfb, collector, page)
            step("downloads: a.pdf twice, attachment name kept inside Downloads",
                 test_downloads, collector, program, page)
            page = step("a page of another origin in the main window is denied the family commands",
                        test_other_origin_in_main_window, collector, page)
            page = step("sign-in return brought back to app://localhost/login/", test_sign_in_return,
                        collector, page, args.public_host)
            step("closing rules: main closes alone, the last window ends the process",
                 test_closing_rules, xvfb, program)
            step("Quit ends the process with several windows open", test_quit_with_several_windows,
                 xvfb, collector, args.program)
            step("process|restart ends the process and starts the program again", test_restart,
                 xvfb, collector, args.program)
        except Exception:
            out = program.output()
            if out:
                print("--- program output\n" + out[-4000:])
        finally:
            program.stop()
            collector.close()

    failed = sum(1 for _, e in results if e)
    print("screenshots: " + artifacts)
    print("%d passed, %d failed" % (len(results) - failed, failed))
    return 1 if failed or len(results) < 11 else 0


if __name__ == "__main__":
    sys.exit(main())
