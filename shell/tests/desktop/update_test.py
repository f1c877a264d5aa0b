#!/usr/bin/env python3
"""Self-update of the real program under Xvfb, against a local HTTPS release feed whose certificate
comes from a certificate authority made by this test (the test build trusts it; the shipped build
uses the system's store). Releases are published with scripts/publish-release, signed by Minisign.

The program runs from a copy in a temporary program folder, which the install replaces. The
program's transfer limits are made small (a 3-second low-speed window, a 64 KiB archive cap) so that a
stalled feed and an over-size archive end quickly.
"""

import argparse
import http.server
import json
import os
import shutil
import ssl
import subprocess
import sys
import tempfile
import threading
import time
import traceback

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xharness import SIGNED_IN_ENV, Collector, Program, Xvfb  # noqa: E402

APP = "app://localhost"
LIMITS = {"lowSpeedBytesPerSecond": 1000, "lowSpeedTimeSeconds": 3, "maxArchiveBytes": 64 * 1024}


def check(cond, message):
    if not cond:
        raise AssertionError(message)


def run(*args, env=None):
    result = subprocess.run(args, capture_output=True, text=True, env=env, timeout=60)
    if result.returncode != 0:
        raise RuntimeError("%s failed: %s" % (args[0], result.stderr))
    return result.stdout


def make_authority(folder):
    """A test CA and a certificate for 127.0.0.1 signed by it."""
    p = lambda name: os.path.join(folder, name)  # noqa: E731
    ec = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
    run("openssl", "req", "-x509", *ec, "-keyout", p("ca.key"), "-out", p("ca.pem"), "-days", "2",
        "-subj", "/CN=Velmo Test CA", "-addext", "basicConstraints=critical,CA:TRUE",
        "-addext", "keyUsage=critical,keyCertSign,cRLSign")
    run("openssl", "req", *ec, "-keyout", p("feed.key"), "-out", p("feed.csr"), "-subj", "/CN=127.0.0.1")
    with open(p("feed.ext"), "w") as f:
        f.write("basicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\nsubjectAltName=IP:127.0.0.1,DNS:localhost\n")
    run("openssl", "x509", "-req", "-in", p("feed.csr"), "-CA", p("ca.pem"), "-CAkey", p("ca.key"),
        "-CAcreateserial", "-out", p("feed.pem"), "-days", "2", "-extfile", p("feed.ext"))
    return p("ca.pem"), p("feed.pem"), p("feed.key")


class Feed:
    """The release feed: /latest.json answers as `mode` says; releases live under /<name>/. Archives
    of the release "stall" send their headers and first half, then nothing until released."""

    def __init__(self, cert, key, root):
        self.mode = "204"
        self.root = root
        self.stalling = 0  # archive answers held open right now
        self.stalled = threading.Event()
        self.release = threading.Event()
        feed = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def do_GET(self):
                if self.path == "/latest.json":
                    if feed.mode in ("204", "404"):
                        self.send_response(int(feed.mode))
                        self.send_header("Content-Length", "0")
                        self.end_headers()
                        return
                    # The feed URL redirects to the release's own manifest.
                    self.send_response(302)
                    self.send_header("Location", "/%s/latest.json" % feed.mode)
                    self.send_header("Content-Length", "0")
                    self.end_headers()
                    return
                path = os.path.normpath(os.path.join(feed.root, self.path.lstrip("/")))
                if not path.startswith(feed.root + os.sep) or not os.path.isfile(path):
                    self.send_response(404)
                    self.send_header("Content-Length", "0")
                    self.end_headers()
                    return
                with open(path, "rb") as f:
                    data = f.read()
                self.send_response(200)
                self.send_header("Content-Type", "application/json" if path.endswith(".json")
                                 else "application/octet-stream")
                self.send_header("Content-Length", str(len(data)))
                self.end_headers()
                if self.path.startswith("/stall/") and path.endswith(".tar.gz"):
                    self.wfile.write(data[:len(data) // 2])
                    self.wfile.flush()
                    feed.stalling += 1
                    feed.stalled.set()
                    try:
                        feed.release.wait(60)
                    finally:
                        feed.stalling -= 1
                    return
                try:
                    self.wfile.write(data)
                except (ConnectionError, ssl.SSLError):
                    pass  # the program ends a transfer it refuses (over the size cap)

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.server.daemon_threads = True
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert, key)
        self.server.socket = context.wrap_socket(self.server.socket, server_side=True)
        self.url = "https://127.0.0.1:%d" % self.server.server_address[1]
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def close(self):
        self.server.shutdown()
        self.server.server_close()


def listing(folder):
    out = []
    for base, dirs, files in os.walk(folder):
        for name in sorted(dirs + files):
            path = os.path.join(base, name)
            rel = os.path.relpath(path, folder)
            if os.path.islink(path):
                out.append(rel + " -> " + os.readlink(path))
            elif os.path.isfile(path):
                with open(path, "rb") as f:
                    out.append(rel + " " + str(len(f.read())))
            else:
                out.append(rel + "/")
    return sorted(out)


INVOKE = """(function (command, payload) {
  return window.__SHELL_INTERNALS__.invoke(command, payload).then(
    function (v) { return { ok: true, value: v === undefined ? null : v }; },
    function (e) { return { ok: false, error: e }; });
})(%s, %s)"""


def invoke(collector, page, command, payload=None):
    return collector.run_js(page, INVOKE % (json.dumps(command), json.dumps(payload or {})), timeout=60)


INSTALL = """(function (rid) {
  var events = [];
  var channel = window.__SHELL_INTERNALS__.createChannel(function (message) { events.push(message); });
  return window.__SHELL_INTERNALS__.invoke('updater|download_and_install', { rid: rid, onEvent: channel }).then(
    function (v) { return { ok: true, value: v, events: events }; },
    function (e) { return { ok: false, error: e, events: events }; });
})(%d)"""


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--publish", required=True, help="scripts/publish-release")
    args = parser.parse_args()

    work = tempfile.mkdtemp(prefix="velmo-update-test-")
    failures = []
    try:
        ca, cert, key = make_authority(work)
        env = dict(os.environ, VELMO_KEYGEN_NO_PASSWORD="1")
        pubkey = run(args.publish, "keygen", os.path.join(work, "keys"), env=env).strip().split("=", 1)[1]
        run(args.publish, "keygen", os.path.join(work, "other-keys"), env=env)

        # The new release's program folder.
        new = os.path.join(work, "new", "Velmo")
        os.makedirs(os.path.join(new, "share"))
        with open(os.path.join(new, "velmo-desktop"), "w") as f:
            f.write("#!/bin/sh\necho new version 1.0.5\n")
        os.chmod(os.path.join(new, "velmo-desktop"), 0o755)
        with open(os.path.join(new, "share", "VERSION"), "w") as f:
            f.write("1.0.5\n")
        os.symlink("share/VERSION", os.path.join(new, "VERSION"))

        # Above the archive cap: a file that does not compress.
        huge = os.path.join(work, "huge", "Velmo")
        shutil.copytree(new, huge, symlinks=True)
        with open(os.path.join(huge, "share", "data.bin"), "wb") as f:
            f.write(os.urandom(100 * 1024))

        releases = os.path.join(work, "releases")
        feed = Feed(cert, key, releases)
        for name, bundle_dir, version, keys in (("good", new, "v1.0.5", "keys"),
                                                ("wrong-key", new, "v1.0.5", "other-keys"),
                                                ("huge", huge, "v1.0.5", "keys"),
                                                ("stall", new, "v1.0.5", "keys"),
                                                ("renumbered", new, "v1.0.3", "keys")):
            run(args.publish, "pack", "--bundle", bundle_dir, "--version", version, "--notes", "Исправления ошибок",
                "--secret-key", os.path.join(work, keys, "velmo-update.key"),
                "--base-url", feed.url + "/" + name, "--out", os.path.join(releases, name))
        archive_size = os.path.getsize(os.path.join(releases, "good", "velmo-1.0.5-linux-x86_64.tar.gz"))
        # A compromised feed offers a genuine, older build under a new number.
        renumbered = os.path.join(releases, "renumbered", "latest.json")
        with open(renumbered) as f:
            manifest = json.load(f)
        manifest["version"] = "1.0.6"
        with open(renumbered, "w") as f:
            json.dump(manifest, f)

        # The installed program: a copy of the test build in its own folder.
        bundle = os.path.join(work, "installed", "Velmo")
        os.makedirs(bundle)
        program_path = os.path.join(bundle, "velmo-desktop-test")
        shutil.copy2(args.program, program_path)
        with open(os.path.join(bundle, "old-marker"), "w") as f:
            f.write("1.0.4\n")
        before = listing(bundle)
        folder_mode = os.stat(bundle).st_mode & 0o7777

        with Xvfb() as xvfb:
            collector = Collector()
            # Signed in, so the cabinet page stays instead of sending the window to sign-in.
            program = Program(program_path, xvfb, collector, extra_env={
                **SIGNED_IN_ENV,
                "VELMO_TEST_UPDATE_FEED": feed.url + "/latest.json",
                "VELMO_TEST_UPDATE_PUBKEY": pubkey,
                "VELMO_TEST_CA_FILE": ca,
                "VELMO_TEST_UPDATE_LIMITS": json.dumps(LIMITS),
            })
            try:
                page = collector.wait_load(APP + "/cabinet/", timeout=60)["id"]

                def step(name, fn):
                    try:
                        fn()
                        print("ok   " + name, flush=True)
                    except Exception as e:
                        failures.append(name)
                        print("FAIL %s: %s" % (name, e), flush=True)
                        traceback.print_exc()

                def no_update():
                    feed.mode = "204"
                    answer = invoke(collector, page, "updater|check")
                    check(answer == {"ok": True, "value": None}, "204 should offer nothing: %s" % answer)

                def missing():
                    feed.mode = "404"
                    answer = invoke(collector, page, "updater|check")
                    check(answer == {"ok": False, "error": "Could not fetch a valid release JSON from the remote"},
                          "404: %s" % answer)

                def refused(mode, version, error):
                    feed.mode = mode
                    answer = invoke(collector, page, "updater|check")
                    check(answer["ok"] and answer["value"]["version"] == version,
                          "%s check: %s" % (mode, answer))
                    result = collector.run_js(page, INSTALL % answer["value"]["rid"], timeout=60)
                    check(not result["ok"] and result["error"] == error, "%s install: %s" % (mode, result))
                    check(listing(bundle) == before, "the program folder changed: %s" % listing(bundle))
                    check(sorted(os.listdir(os.path.dirname(bundle))) == ["Velmo"],
                          "left behind: %s" % os.listdir(os.path.dirname(bundle)))

                def wrong_key():
                    refused("wrong-key", "1.0.5",
                            "The signature was created with a different key than the one provided")

                def renumbered_build():
                    refused("renumbered", "1.0.6", "the archive is signed as version 1.0.3, not the offered 1.0.6")

                def over_size():
                    refused("huge", "1.0.5", "the update archive is larger than the allowed 65536 bytes")

                def stalled():
                    feed.mode = "stall"
                    answer = invoke(collector, page, "updater|check")
                    check(answer["ok"], "stall check: %s" % answer)
                    # More stalled installs than the runtime has threads; they queue on the updater's.
                    collector.run_js(page, """window.__stalls = [1, 2, 3].map(function () {
  return window.__SHELL_INTERNALS__.invoke('updater|download_and_install', { rid: %d }).then(
    function (v) { return { ok: true }; }, function (e) { return { ok: false, error: String(e) }; });
}); null""" % answer["value"]["rid"])
                    check(feed.stalled.wait(20), "the archive was never asked for")
                    # The app:// files are served meanwhile.
                    started = time.monotonic()
                    served = collector.run_js(page, """Promise.race([
  fetch('/cabinet/').then(function (r) { return r.status; }),
  new Promise(function (ok) { setTimeout(function () { ok('blocked'); }, 2500); })])""")
                    check(served == 200, "app:// during a stalled update: %s" % served)
                    check(feed.stalling > 0, "the stall ended before the page was served (%.1f s)"
                          % (time.monotonic() - started))
                    results = collector.run_js(page, "Promise.all(window.__stalls)", timeout=60)
                    check(all(not r["ok"] and "too slow" in r["error"] for r in results),
                          "stalled installs: %s" % results)
                    check(listing(bundle) == before, "the program folder changed: %s" % listing(bundle))

                def install():
                    feed.mode = "good"
                    answer = invoke(collector, page, "updater|check")
                    check(answer["ok"], "check failed: %s" % answer)
                    record = answer["value"]
                    check(record["version"] == "1.0.5" and record["currentVersion"] == "1.0.4",
                          "record: %s" % record)
                    check(record["body"] == "Исправления ошибок" and record["date"].endswith("Z"),
                          "notes and date: %s" % record)
                    check(record["rawJson"]["version"] == "v1.0.5", "rawJson: %s" % record["rawJson"])
                    result = collector.run_js(page, INSTALL % record["rid"], timeout=60)
                    check(result["ok"] and result["value"] is None, "install: %s" % result)
                    events = result["events"]
                    check(events[0] == {"event": "Started", "data": {"contentLength": archive_size}},
                          "first event: %s" % events[:1])
                    check(events[-1] == {"event": "Finished"}, "last event: %s" % events[-1:])
                    progress = events[1:-1]
                    check(progress and all(e["event"] == "Progress" for e in progress), "events: %s" % events)
                    check(sum(e["data"]["chunkLength"] for e in progress) == archive_size,
                          "chunks add up to %d, not %d" % (sum(e["data"]["chunkLength"] for e in progress),
                                                           archive_size))
                    check(listing(bundle) == listing(new), "installed: %s" % listing(bundle))
                    check(os.stat(bundle).st_mode & 0o7777 == folder_mode,
                          "installed folder mode %o, not %o" % (os.stat(bundle).st_mode & 0o7777, folder_mode))
                    check(sorted(os.listdir(os.path.dirname(bundle))) == ["Velmo"],
                          "left behind: %s" % os.listdir(os.path.dirname(bundle)))
                    check(program.running(), "the running program stopped")
                    closed = invoke(collector, page, "resources|close", {"rid": record["rid"]})
                    check(closed == {"ok": True, "value": None}, "close: %s" % closed)
                    again = invoke(collector, page, "resources|close", {"rid": record["rid"]})
                    check(not again["ok"], "a closed resource closed again: %s" % again)
                    gone = collector.run_js(page, INSTALL % record["rid"])
                    check(not gone["ok"] and gone["events"] == [], "install of a closed record: %s" % gone)

                step("204 from the feed: no update", no_update)
                step("404 from the feed: the no-release text", missing)
                step("an archive signed with another key leaves the program folder untouched", wrong_key)
                step("an older build offered under a new number is refused", renumbered_build)
                step("an archive over the size cap is refused", over_size)
                step("a stalled archive ends on the low-speed limit; app:// files are served meanwhile", stalled)
                step("a signed archive downloads with ordered events and replaces the program folder", install)
            except Exception as e:
                failures.append("start-up: %s" % e)
                traceback.print_exc()
            finally:
                if failures:
                    print("--- program output\n" + program.output()[-4000:])
                program.stop()
                collector.close()
                feed.release.set()
                feed.close()
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("%d failed" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
