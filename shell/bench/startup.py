#!/usr/bin/env python3
"""Cold start to the cabinet's load event (fresh HOME each run) against loading the same page again in
the running window, and resident memory after load: the program's own process and its web view
helper processes. BENCH_QUICK=1 starts the program once.

The window starts with a stored account, as a returning user's does: a visitor without one is sent
on from the cabinet to sign-in."""

import os
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "desktop"))
from xharness import SIGNED_IN_ENV, Collector, Program, Xvfb  # noqa: E402

CABINET = "app://localhost/cabinet/"
# Resolves once the cabinet's frame is drawn: the page that loaded is the one that stays.
FRAME_SHOWN = """new Promise(function (ok, fail) {
  var started = Date.now();
  (function wait() {
    if (document.querySelector('[data-testid="cabinet-frame"]') && location.pathname === '/cabinet/') ok(true);
    else if (Date.now() - started > 20000) fail('no cabinet at ' + location.href + ': ' + document.body.innerText);
    else setTimeout(wait, 50);
  })();
})"""
STARTS = 1 if os.environ.get("BENCH_QUICK") else 3


def rss_kib(pid):
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def descendants(pid):
    children = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open("/proc/%s/stat" % entry) as f:
                    ppid = int(f.read().rsplit(")", 1)[1].split()[1])
                children.setdefault(ppid, []).append(int(entry))
            except (OSError, IndexError, ValueError):
                pass
    out, todo = [], [pid]
    while todo:
        p = todo.pop()
        for c in children.get(p, []):
            out.append(c)
            todo.append(c)
    return out


def main():
    binary = sys.argv[1]
    cold, reload, own, total = [], [], [], []
    with Xvfb() as xvfb:
        collector = Collector()
        try:
            for _ in range(STARTS):
                program = Program(binary, xvfb, collector, extra_env=SIGNED_IN_ENV)
                try:
                    load = collector.wait_load(CABINET, timeout=60, after=program.started)
                    cold.append(load["at"] - program.started)
                    collector.run_js(load["id"], FRAME_SHOWN, timeout=30)
                    time.sleep(1.0)
                    own.append(rss_kib(program.proc.pid))
                    total.append(own[-1] + sum(rss_kib(p) for p in descendants(program.proc.pid)))
                    start = time.monotonic()
                    collector.send_js(load["id"], "location.reload()")
                    again = collector.wait_load(CABINET, timeout=30, after=start)
                    reload.append(again["at"] - start)
                finally:
                    program.stop()
        finally:
            collector.close()
    c, r = statistics.median(cold), statistics.median(reload)
    print("cold start to the cabinet's load event: %.0f ms (median of %d)" % (c * 1000, STARTS))
    print("reloading the cabinet in the running window: %.0f ms" % (r * 1000))
    print("cold start / reload: %.1fx" % (c / r))
    o, t = statistics.median(own), statistics.median(total)
    print("resident memory after load: %.0f MiB program, %.0f MiB with web view processes" % (o / 1024, t / 1024))
    print("program / all processes: %.2fx" % (o / t))


if __name__ == "__main__":
    main()
