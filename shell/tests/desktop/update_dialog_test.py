#!/usr/bin/env python3
"""The cabinet's update dialog in the real program under Xvfb, against a local HTTPS release feed:
the cabinet offers the new version, "Обновить приложение" installs it into the program's folder (a
temporary copy), and "Перезапустить" starts the new release's program in place of the running one.

The new release is the test program again behind a starter script that leaves a mark, so the
relaunched window is known to come from the installed release.
"""

import argparse
import json
import os
import shutil
import sys
import tempfile
import time
import traceback

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from update_test import Feed, listing, make_authority, run  # noqa: E402
from xharness import Collector, Program, Xvfb  # noqa: E402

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
            program = Program(program_path, xvfb, collector, extra_env={
                "VELMO_TEST_UPDATE_FEED": feed.url + "/latest.json",
                "VELMO_TEST_UPDATE_PUBKEY": pubkey,
                "VELMO_TEST_CA_FILE": ca,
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

            try:
                page = step("the cabinet offers the new version", offered)
                step("'Обновить приложение' installs it into the program's folder", installed, page)
                page = step("'Перезапустить' starts the installed release", relaunched, page)
                step("the profile shows the program's version", version_note, page)
            except Exception:
                pass
            finally:
                if failures:
                    print("--- program output\n" + program.output()[-4000:])
                program.stop()
                collector.close()
                feed.close()
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("screenshots in " + artifacts)
    print("%d failed" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
