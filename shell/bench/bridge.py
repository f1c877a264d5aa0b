#!/usr/bin/env python3
"""Round trips of the command bridge in the running window against a baseline of the same kind: a
fetch of a small file of the app scheme, which also crosses from the page to the program and back.
Sequential calls of a main-thread command and of a runtime command, and calls in flight together.
BENCH_QUICK=1 makes a handful of calls, only to show that the benchmark still runs."""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "desktop"))
from xharness import SIGNED_IN_ENV, Collector, Program, Xvfb  # noqa: E402

CABINET = "app://localhost/cabinet/"
QUICK = bool(os.environ.get("BENCH_QUICK"))
CALLS, WARM_UP = (10, 2) if QUICK else (300, 20)

MEASURE = """(async function () {
  var shell = window.__SHELL_INTERNALS__, n = %d, warmUp = %d;
  async function time(fn) {
    for (var i = 0; i < warmUp; i++) await fn();
    var start = performance.now();
    for (var i = 0; i < n; i++) await fn();
    return (performance.now() - start) / n;
  }
  var fetchMs = await time(function () { return fetch('/favicon.ico', { cache: 'no-store' }).then(function (r) { return r.arrayBuffer(); }); });
  var mainMs = await time(function () { return shell.invoke('app|version'); });
  var runtimeMs = await time(function () { return shell.invoke('notification|is_permission_granted'); });
  var start = performance.now();
  var all = [];
  for (var i = 0; i < n; i++) all.push(shell.invoke('app|version'));
  await Promise.all(all);
  var parallelMs = (performance.now() - start) / n;
  return { fetchMs: fetchMs, mainMs: mainMs, runtimeMs: runtimeMs, parallelMs: parallelMs };
})()""" % (CALLS, WARM_UP)


def main():
    binary = sys.argv[1]
    with Xvfb() as xvfb:
        collector = Collector()
        # The cabinet opens for a stored account (a visitor without one is sent on to sign-in).
        program = Program(binary, xvfb, collector, extra_env=SIGNED_IN_ENV)
        try:
            load = collector.wait_load(CABINET, timeout=60, after=program.started)
            r = collector.run_js(load["id"], MEASURE, timeout=120)
        finally:
            program.stop()
            collector.close()
    print("app scheme fetch (baseline): %.3f ms per round trip" % r["fetchMs"])
    print("bridge, main-thread command: %.3f ms (%.2fx the fetch)" % (r["mainMs"], r["mainMs"] / r["fetchMs"]))
    print("bridge, runtime command: %.3f ms (%.2fx the fetch)" % (r["runtimeMs"], r["runtimeMs"] / r["fetchMs"]))
    print("bridge, %d calls in flight: %.3f ms per call (%.2fx sequential)"
          % (CALLS, r["parallelMs"], r["parallelMs"] / r["mainMs"]))


if __name__ == "__main__":
    main()
