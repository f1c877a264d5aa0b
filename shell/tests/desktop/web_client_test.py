#!/usr/bin/env python3
"""The web client's side of the real program under Xvfb: against a local HTTPS release feed the
cabinet offers the new version, "Обновить приложение" installs it into the program's folder (a
temporary copy) and "Перезапустить" starts the new release in place of the running one; the profile
shows the program's version; the sign-in page has its desktop variant.

The new release is the test program again behind a starter script that leaves a mark, so the
relaunched window is known to come from the installed release. The program's proxy is a recorder
on loopback, so a page of the public site is seen being asked for without reaching the internet.
"""

import argparse
import json
import os
import shutil
import socket
import sys
import tempfile
import threading
import time
import traceback

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from update_test import Feed, listing, make_authority, run  # noqa: E402
from xharness import SIGNED_IN_ENV, Collector, Program, Xvfb, wait_until  # noqa: E402

APP = "app://localhost"
CABINET = APP + "/cabinet/"

# Resolves with the update dialog's text once it contains `wanted` (polled in the page).
DIALOG_TEXT = """new Promise(function (ok, fail) {
  var wanted = %s, started = Date.now();
  (function wait() {
    var dialog = document.querySelector('[role="dialog"]');
    var text = dialog ? dialog.innerText : '';
    if (text.indexOf(wanted) >= 0) ok(text);
    else if (Date.now() - started > %d) fail('the dialog shows ' + JSON.stringify(text));
    else setTimeout(wait, 100);
  })();
})"""

# Resolves with the page's text once it contains `wanted`.
TEXT_SHOWN = """new Promise(function (ok, fail) {
  var wanted = %s, started = Date.now();
  (function wait() {
    var text = document.body.innerText;
    if (text.indexOf(wanted) >= 0) ok(text);
    else if (Date.now() - started > 20000) fail('the page shows ' + JSON.stringify(text));
    else setTimeout(wait, 100);
  })();
})"""

# [href, target, rel, accessible label] of every link, by its text.
LINKS = """(function () {
  var out = {};
  document.querySelectorAll('a').forEach(function (a) {
    out[a.textContent.trim()] = [a.href, a.target, a.rel, a.getAttribute('aria-label') || ''];
  });
  return out;
})()"""

CLICK_LINK = """(function (name) {
  var links = document.querySelectorAll('a');
  for (var i = 0; i < links.length; i++) {
    if (links[i].textContent.trim() === name) { links[i].click(); return true; }
  }
  throw new Error('no link ' + name);
})(%s)"""

# Resolves once an element matches the selector.
SHOWN = """new Promise(function (ok, fail) {
  var started = Date.now();
  (function wait() {
    if (document.querySelector(%s)) ok(true);
    else if (Date.now() - started > 20000) fail('nothing shown: ' + document.body.innerText);
    else setTimeout(wait, 100);
  })();
})"""

# Presses the dialog's button of that name as a click would.
PRESS = """(function (name) {
  var dialog = document.querySelector('[role="dialog"]');
  var buttons = dialog ? dialog.querySelectorAll('button') : [];
  for (var i = 0; i < buttons.length; i++) {
    if (buttons[i].textContent.trim() === name) { buttons[i].click(); return true; }
  }
  throw new Error('no button ' + name);
})(%s)"""


# Screenshots are only for people: the window is given time to paint what the page shows.
PAINTED = """new Promise(function (ok) {
  requestAnimationFrame(function () { requestAnimationFrame(function () { setTimeout(ok, 1000); }); });
})"""


def check(cond, message):
    if not cond:
        raise AssertionError(message)


class ProxyRecorder:
    """A proxy that refuses everything and remembers the first line of every request."""

    def __init__(self):
        self.lines = []
        self.sock = socket.socket()
        self.sock.bind(("127.0.0.1", 0))
        self.sock.listen(16)
        self.url = "http://127.0.0.1:%d" % self.sock.getsockname()[1]
        threading.Thread(target=self.serve, daemon=True).start()

    def serve(self):
        while True:
            try:
                conn, _ = self.sock.accept()
            except OSError:
                return
            with conn:
                conn.settimeout(5)
                try:
                    head = conn.recv(4096)
                except OSError:
                    continue
                self.lines.append(head.split(b"\r\n", 1)[0].decode("latin-1"))

    def close(self):
        self.sock.close()


def dialog_text(collector, page, wanted, timeout=50):
    return collector.run_js(page, DIALOG_TEXT % (json.dumps(wanted), timeout * 1000), timeout=timeout + 10)


def make_release(folder, program, mark):
    """The new release's program folder: the test program behind a starter that leaves a mark."""
    os.makedirs(os.path.join(folder, "share"))
    shutil.copy2(program, os.path.join(folder, "velmo-program"))
    starter = os.path.join(folder, "velmo-desktop-test")
    with open(starter, "w") as f:
        f.write('#!/bin/sh\necho "$0" >> %s\nexec "$(dirname "$0")/velmo-program" "$@"\n' % mark)
    os.chmod(starter, 0o755)
    with open(os.path.join(folder, "share", "VERSION"), "w") as f:
        f.write("1.0.5\n")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--publish", required=True, help="scripts/publish-release")
    parser.add_argument("--public-host", required=True, help="the build's public web host")
    parser.add_argument("--artifacts", default=None, help="folder for screenshots (default: a temp folder)")
    args = parser.parse_args()

    work = tempfile.mkdtemp(prefix="velmo-update-dialog-")
    artifacts = args.artifacts or tempfile.mkdtemp(prefix="velmo-update-dialog-shots-")
    os.makedirs(artifacts, exist_ok=True)
    failures = []
    try:
        ca, cert, key = make_authority(work)
        env = dict(os.environ, VELMO_KEYGEN_NO_PASSWORD="1")
        pubkey = run(args.publish, "keygen", os.path.join(work, "keys"), env=env).strip().split("=", 1)[1]

        mark = os.path.join(work, "relaunched")
        new = os.path.join(work, "new", "Velmo")
        make_release(new, args.program, mark)
        releases = os.path.join(work, "releases")
        feed = Feed(cert, key, releases)
        run(args.publish, "pack", "--bundle", new, "--version", "1.0.5", "--notes", "Исправления ошибок",
            "--secret-key", os.path.join(work, "keys", "velmo-update.key"),
            "--base-url", feed.url + "/good", "--out", os.path.join(releases, "good"))

        # The installed program: the test build alone in its own folder.
        bundle = os.path.join(work, "installed", "Velmo")
        os.makedirs(bundle)
        program_path = os.path.join(bundle, "velmo-desktop-test")
        shutil.copy2(args.program, program_path)

        feed.mode = "good"
        with Xvfb() as xvfb:
            collector = Collector()
            proxy = ProxyRecorder()
            # The cabinet opens for the stored account; no Service API is needed for what is checked.
            program = Program(program_path, xvfb, collector, extra_env={
                **SIGNED_IN_ENV,
                "VELMO_TEST_UPDATE_FEED": feed.url + "/latest.json",
                "VELMO_TEST_UPDATE_PUBKEY": pubkey,
                "VELMO_TEST_CA_FILE": ca,
                "http_proxy": proxy.url,
                "https_proxy": proxy.url,
                "no_proxy": "127.0.0.1,localhost",
            })

            def step(name, fn, *fn_args):
                try:
                    result = fn(*fn_args)
                    print("ok   " + name, flush=True)
                    return result
                except Exception as e:
                    failures.append(name)
                    print("FAIL %s: %s" % (name, e), flush=True)
                    traceback.print_exc()
                    raise

            def offered():
                page = collector.wait_load(CABINET, timeout=60)["id"]
                text = dialog_text(collector, page, "Новая версия Velmo")
                check("Версия 1.0.5" in text, "no offered version: %r" % text)
                check("После установки потребуется перезапуск." in text, "text: %r" % text)
                collector.run_js(page, PAINTED)
                xvfb.screenshot(os.path.join(artifacts, "offered.png"))
                return page

            def installed(page):
                collector.run_js(page, PRESS % json.dumps("Обновить приложение"))
                text = dialog_text(collector, page, "Обновление готово", timeout=60)
                check("Обновление установлено. Сохраните работу и перезапустите приложение." in text,
                      "text: %r" % text)
                check(listing(bundle) == listing(new), "the program folder holds %s" % listing(bundle))
                check(program.running(), "the running program stopped after the install")
                check(not os.path.exists(mark), "the new release ran before the relaunch")
                collector.run_js(page, PAINTED)
                xvfb.screenshot(os.path.join(artifacts, "ready.png"))

            def relaunched(page):
                feed.mode = "204"  # the relaunched release finds nothing newer
                pressed = time.monotonic()
                collector.send_js(page, PRESS % json.dumps("Перезапустить"))
                check(program.wait_exit(30) == 0, "the old program did not exit with 0")
                load = collector.wait_load(CABINET, timeout=60, after=pressed)
                check(load["id"] != page, "no new page after the relaunch")
                with open(mark) as f:
                    starts = f.read().split()
                check(starts == [program_path], "the new release started as %r" % starts)
                collector.run_js(load["id"], PAINTED)
                xvfb.screenshot(os.path.join(artifacts, "relaunched.png"))
                return load["id"]

            def version_note(page):
                opened = time.monotonic()
                collector.send_js(page, "location.assign('/cabinet/profile/')")
                profile = collector.wait_load(APP + "/cabinet/profile/", timeout=30, after=opened)["id"]
                text = collector.run_js(profile, TEXT_SHOWN % json.dumps("Версия 1.0.4"), timeout=30)
                check("Версия 1.0.4" in text, "profile: %r" % text)
                return profile

            def sign_in_page(page):
                opened = time.monotonic()
                collector.send_js(page, "location.assign('/login/')")
                login = collector.wait_load(APP + "/login/", timeout=30, after=opened)["id"]
                text = collector.run_js(login, TEXT_SHOWN % json.dumps("В кабинет"), timeout=30)
                check("Вход в кабинет Velmo" in text and "Получить код" in text, "sign-in page: %r" % text)
                check("Ключ доступа" not in text, "a passkey button in the program: %r" % text)
                links = collector.run_js(login, LINKS)
                check(links["Velmo"] == ["app://localhost/cabinet/", "", "", "Velmo, в кабинет"],
                      "brand link: %s" % links)
                check(links["В кабинет"][0] == "app://localhost/cabinet/", "home link: %s" % links)
                for name, path in (("Правила использования", "/legal/terms/"),
                                   ("Конфиденциальность", "/legal/privacy/")):
                    check(links[name][:3] == ["https://%s%s" % (args.public_host, path), "_blank",
                                              "noopener noreferrer"], "%s: %s" % (name, links[name]))

                # A legal link opens a document window that asks for the public site.
                collector.run_js(login, CLICK_LINK % json.dumps("Правила использования"))
                wait_until(lambda: "document-1" in [role for _, role in xvfb.visible_windows()], 20,
                           "a document window for the legal page")
                wait_until(lambda: "CONNECT %s:443 HTTP/1.1" % args.public_host in proxy.lines, 20,
                           "the document window asking for the public site")

                # "В кабинет" opens the cabinet in place: the same document answers afterwards.
                collector.run_js(login, CLICK_LINK % json.dumps("В кабинет"))
                collector.run_js(login, SHOWN % json.dumps('[data-testid="cabinet-frame"]'), timeout=30)
                check(collector.run_js(login, "location.pathname") == "/cabinet/", "not in the cabinet")

            try:
                page = step("the cabinet offers the new version", offered)
                step("'Обновить приложение' installs it into the program's folder", installed, page)
                page = step("'Перезапустить' starts the installed release", relaunched, page)
                page = step("the profile shows the program's version", version_note, page)
                step("the sign-in page: no passkey, cabinet in place, legal pages in a window",
                     sign_in_page, page)
            except Exception:
                pass
            finally:
                if failures:
                    print("--- program output\n" + program.output()[-4000:])
                program.stop()
                collector.close()
                feed.close()
                proxy.close()
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("screenshots in " + artifacts)
    print("%d failed" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
