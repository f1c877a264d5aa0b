#!/usr/bin/env python3
"""The desktop program against the real local Service API under Xvfb: velmo-server with the demo
seed on the port the test build's web export calls, the program in a fresh HOME (no account stored),
sign-in by password typed into the window, then the cabinet, signed in as that person, with the
sidebar sections of the person's role as the server grants them.

The sections are checked for a mechanic: before the server's rights arrive the sidebar shows every
section, so sections missing afterwards show that the rights came from the server.
"""

import argparse
import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import traceback
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xharness import SLACK, Collector, Program, Xvfb, wait_until  # noqa: E402

APP = "app://localhost"
LOGIN = "mechanic1@demo.velmo.test"
PASSWORD = "velmo-demo"
PERSON = "Сергей Петров"
# Sections a mechanic's rights open, and sections they do not.
SHOWN = ["Главная", "Объекты", "Заявки", "Осмотры и ТО", "Ключи и доступ", "Документы"]
HIDDEN = ["Телеметрия", "Договоры", "Аналитика", "Компания", "Роли и доступ", "Администрирование"]

# Resolves once `test()` gives a value; `what` names it when it never does.
POLL = """new Promise(function (ok, fail) {
  var started = Date.now();
  function test() { %s }
  (function wait() {
    var value;
    try { value = test(); } catch (e) { value = null; }
    if (value) ok(value);
    else if (Date.now() - started > %d) fail(%s + ' at ' + location.href + ': ' + document.body.innerText);
    else setTimeout(wait, 100);
  })();
})"""

# The form control named by a visible label.
FIELD = """var labels = document.querySelectorAll('label');
  for (var i = 0; i < labels.length; i++) {
    if (labels[i].textContent.trim() === %s && labels[i].control) return labels[i].control;
  }
  return null;"""


def poll(collector, page, body, what, timeout=30):
    code = POLL % (body, int(timeout * SLACK * 1000), json.dumps("no " + what))
    return collector.run_js(page, code, timeout=timeout + 10)


def check(cond, message):
    if not cond:
        raise AssertionError(message)


def loopback_port(origin):
    url = urllib.parse.urlsplit(origin)
    if url.scheme != "http" or url.hostname not in ("127.0.0.1", "localhost") or not url.port:
        raise SystemExit("the test build's API origin %r is not a loopback http origin with a port" % origin)
    return url.port


def require_free(port):
    with socket.socket() as s:
        # As the server binds: connections of an earlier run waiting out their close do not count.
        s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        try:
            s.bind(("127.0.0.1", port))
        except OSError:
            raise SystemExit("port %d, which the test build's web export calls, is taken by another program; "
                             "stop it and run the test again" % port)


class Server:
    """velmo-server with the demo seed in a fresh data folder."""

    def __init__(self, binary, port):
        self.data = tempfile.mkdtemp(prefix="velmo-desktop-server-")
        self.log = open(os.path.join(self.data, "server.log"), "w+")
        self.out = open(os.path.join(self.data, "stdout"), "w+")
        self.proc = subprocess.Popen([binary, "--host", "127.0.0.1", "--port", str(port), "--data",
                                      os.path.join(self.data, "db"), "--seed", "demo"],
                                     stdout=self.out, stderr=self.log)
        try:
            wait_until(self.listening, 20, "velmo-server to listen")
        except AssertionError:
            self.stop()
            raise

    def listening(self):
        if self.proc.poll() is not None:
            raise AssertionError("velmo-server exited with %s:\n%s" % (self.proc.returncode, self.requests()))
        self.out.seek(0)
        return "listening on " in self.out.read()

    def requests(self):
        self.log.seek(0)
        return self.log.read()

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self.log.close()
        self.out.close()
        shutil.rmtree(self.data, ignore_errors=True)


def sign_in(xvfb, collector, program):
    """From the start page to the cabinet: sign-in by password, typed as a user types."""
    login = collector.wait_event(lambda e: e["kind"] == "load" and e["href"].startswith(APP + "/login/"),
                                 timeout=60, after=program.started, what="the sign-in page")
    check(urllib.parse.parse_qs(urllib.parse.urlsplit(login["href"]).query).get("next") in (None, ["/cabinet/"]),
          "the cabinet sent the visitor to %s" % login["href"])
    page = login["id"]
    poll(collector, page, """var buttons = document.querySelectorAll('button');
      for (var i = 0; i < buttons.length; i++) {
        if (buttons[i].textContent.trim() === 'Войти по паролю') { buttons[i].click(); return true; }
      }
      return false;""", "button 'Войти по паролю'")
    wid = wait_until(lambda: [w for w, role in xvfb.visible_windows() if role == "main"], 10, "the main window")[0]
    for label, text in (("Почта или логин", LOGIN), ("Пароль", PASSWORD)):
        poll(collector, page, "var f = (function () { %s })(); if (f) f.focus(); return f && document.activeElement === f;"
             % (FIELD % json.dumps(label)), "field '%s'" % label)
        xvfb.type_text(wid, text)
        # The keys reach the page a moment after xdotool returns.
        poll(collector, page, "var f = (function () { %s })(); return f && f.value === %s;"
             % (FIELD % json.dumps(label), json.dumps(text)), "the typed text in '%s'" % label)
    submitted = time.monotonic()
    xvfb.press(wid, "Return")
    return collector.wait_load(APP + "/cabinet/", timeout=30, after=submitted)["id"]


def cabinet_of_the_person(xvfb, collector, server, page, artifacts):
    sections = poll(collector, page, """var nav = document.querySelector('nav[aria-label="Разделы кабинета"]');
      if (!nav) return null;
      var names = Array.prototype.map.call(nav.querySelectorAll('a'), function (a) { return a.textContent.trim(); });
      return names.indexOf(%s) < 0 ? names : null;""" % json.dumps(HIDDEN[0]),
                    "the sidebar with the sections of a mechanic")
    # The account the page keeps is the one this server issued.
    stored = json.loads(collector.run_js(page, "localStorage.getItem('velmo-auth-v2')") or "{}")
    active = [a for a in stored.get("sessions", []) if a.get("id") == stored.get("activeId")]
    check(len(active) == 1 and active[0]["user"].get("name") == PERSON and active[0]["company"] == "demo"
          and active[0]["accessToken"], "the stored account is %r" % stored)
    check(location(collector, page) == "/cabinet/", "left the cabinet")
    for name in SHOWN:
        check(any(s.startswith(name) for s in sections), "section %r missing from %s" % (name, sections))
    for name in HIDDEN:
        check(not any(s.startswith(name) for s in sections), "section %r shown to a mechanic: %s" % (name, sections))
    # The home page names itself once it runs (the prerendered page carries the generic title first).
    title = poll(collector, page, "return document.title === 'Главная. Кабинет' && document.title;", "title")
    check(title == "Главная. Кабинет", "title %r" % title)
    # The rights were asked of this server with the token it issued at sign-in.
    log = server.requests()
    check("/api/v1/auth/login" in log and "/api/v1/users/me/capabilities" in log,
          "the server saw no sign-in and rights call:\n" + log[-2000:])
    collector.run_js(page, "new Promise(function (ok) { requestAnimationFrame(function () { setTimeout(ok, 500); }); })")
    xvfb.screenshot(os.path.join(artifacts, "cabinet-signed-in.png"))


def location(collector, page):
    return collector.run_js(page, "location.pathname")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--server", required=True, help="velmo-server")
    parser.add_argument("--api-origin", required=True, help="the API origin of the test build's web export")
    parser.add_argument("--artifacts", default=None, help="folder for screenshots (default: a temp folder)")
    args = parser.parse_args()
    port = loopback_port(args.api_origin)
    require_free(port)
    artifacts = args.artifacts or tempfile.mkdtemp(prefix="velmo-desktop-server-shots-")
    os.makedirs(artifacts, exist_ok=True)

    failures = []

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

    server = Server(args.server, port)
    try:
        with Xvfb() as xvfb:
            collector = Collector()
            program = Program(args.program, xvfb, collector)
            try:
                page = step("sign-in by password typed into the window", sign_in, xvfb, collector, program)
                step("the cabinet of %s with a mechanic's sections from the server" % PERSON,
                     cabinet_of_the_person, xvfb, collector, server, page, artifacts)
            except Exception:
                print("--- program output\n" + program.output()[-4000:])
                print("--- server requests\n" + server.requests()[-4000:])
                xvfb.screenshot(os.path.join(artifacts, "failure.png"))
            finally:
                program.stop()
                collector.close()
    finally:
        server.stop()
    print("screenshots: " + artifacts)
    print("%d failed" % len(failures))
    return 1 if failures else 0

if __name__ == "__main__":
    sys.exit(main())
