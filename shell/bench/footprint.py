#!/usr/bin/env python3
"""The program against a bare web view window that loads the same page of the same export from disk
(bench/bare_window.cpp), in one run: proportional set size of every process (the program, its web
process, its network process, helpers) and the time from exec to the page's load event, with the
sign-in page and with the cabinet (a stored account, seeded the same way in both) open. The program
starts at the cabinet, as it always does, and a visitor without an account is sent on to sign-in; the
bare window is timed both opening sign-in directly and starting at the cabinet like the program,
which leaves the program's own share of the start. BENCH_QUICK=1 starts each once."""

import json
import os
import select
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "desktop"))
from xharness import SIGNED_IN, Program, Xvfb  # noqa: E402

LOGIN = "app://localhost/login/"
CABINET = "app://localhost/cabinet/"
STARTS = 1 if os.environ.get("BENCH_QUICK") else 3
SETTLE = 1.0 if os.environ.get("BENCH_QUICK") else 3.0
# The bare window's stored account, written before the page's own scripts read it.
SEED = "(function () { var seed = %s; for (var k in seed) localStorage.setItem(k, seed[k]); })();" % (
    json.dumps(SIGNED_IN))
# (name, the page that loads, the program's extra environment, the bare window's start script)
PAGES = [("sign-in", LOGIN, {}, None),
         ("cabinet", CABINET, {"VELMO_TEST_LOCAL_STORAGE": json.dumps(SIGNED_IN)}, SEED)]


def memory_kib(pid):
    """(proportional set size, private memory) in KiB. PSS shares the pages of common libraries among
    every process that maps them, also other programs' web views on the machine; private memory is
    the process's own."""
    pss = private = 0
    try:
        with open("/proc/%d/smaps_rollup" % pid) as f:
            for line in f:
                if line.startswith("Pss:"):
                    pss = int(line.split()[1])
                elif line.startswith(("Private_Clean:", "Private_Dirty:")):
                    private += int(line.split()[1])
    except OSError:
        pass
    return pss, private


def process_tree(pid):
    children = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open("/proc/%s/stat" % entry) as f:
                    ppid = int(f.read().rsplit(")", 1)[1].split()[1])
                children.setdefault(ppid, []).append(int(entry))
            except (OSError, IndexError, ValueError):
                pass
    out, todo = [pid], [pid]
    while todo:
        for c in children.get(todo.pop(), []):
            out.append(c)
            todo.append(c)
    return out


def footprint(pid):
    """PSS in KiB by kind of process (program, web, network, other), and the private memory of all."""
    kinds = {"program": 0, "web": 0, "network": 0, "other": 0, "private": 0}
    for p in process_tree(pid):
        try:
            with open("/proc/%d/comm" % p) as f:
                comm = f.read().strip()
        except OSError:
            continue
        kind = ("program" if p == pid else "web" if comm.startswith("WebKitWebProces")
                else "network" if comm.startswith("WebKitNetworkP") else "other")
        pss, private = memory_kib(p)
        kinds[kind] += pss
        kinds["private"] += private
    return kinds


def wait_traced_load(program, page, deadline):
    """When the program's main view finished loading the page, from its start-up trace: the same
    moment the bare window reports, with no test agent in the page to report it (its beacons delay
    the load event by hundreds of milliseconds on a busy machine)."""
    while time.monotonic() < deadline:
        for line in program.output().splitlines():
            part = line.split(" ", 4)
            if len(part) == 5 and part[0] == "velmo-startup" and part[2:4] == ["load", "finished"] \
                    and part[4].startswith(page):
                return int(part[1]) / 1e6
        if not program.running():
            raise RuntimeError("the program ended before %s loaded:\n%s" % (page, program.output()))
        time.sleep(0.05)
    raise RuntimeError("the program did not load %s within 60 s" % page)


def run_shell(binary, xvfb, page, extra_env):
    program = Program(binary, xvfb, None, extra_env=dict(extra_env, VELMO_TRACE_STARTUP="1"))
    try:
        took = wait_traced_load(program, page, program.started + 60) - program.started
        time.sleep(SETTLE)
        return took, footprint(program.proc.pid)
    finally:
        program.stop()


def wait_bare_load(proc, page, deadline):
    """The bare window's report of the page's load, as its split line."""
    fd, pending = proc.stdout.fileno(), b""
    while time.monotonic() < deadline:
        if not select.select([fd], [], [], deadline - time.monotonic())[0]:
            break
        chunk = os.read(fd, 4096)
        if not chunk:
            raise RuntimeError("the bare window ended (status %s) before %s loaded" % (proc.wait(), page))
        pending += chunk
        while b"\n" in pending:
            text, pending = pending.split(b"\n", 1)
            line = text.decode().split()
            if len(line) == 3 and line[0] == "load" and line[2].startswith(page):
                return line
    raise RuntimeError("the bare window did not load %s within 60 s" % page)


def run_bare(binary, export, xvfb, url, page, script=None):
    home = tempfile.mkdtemp(prefix="velmo-bare-")
    env = {k: v for k, v in os.environ.items()
           if not k.startswith("XDG_") and k not in ("DBUS_SESSION_BUS_ADDRESS", "WAYLAND_DISPLAY")}
    env.update(HOME=home, DISPLAY=xvfb.display, NO_AT_BRIDGE="1")
    started = time.monotonic()
    proc = subprocess.Popen([binary, export, url] + ([script] if script else []), env=env, cwd=home, stdout=subprocess.PIPE,
                            start_new_session=True)
    try:
        line = wait_bare_load(proc, page, started + 60)
        took = int(line[1]) / 1e6 - started
        time.sleep(SETTLE)
        return took, footprint(proc.pid)
    finally:
        proc.terminate()
        try:
            proc.wait(10)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()
        subprocess.run(["rm", "-rf", home])


def main():
    program, bare, export = (os.path.abspath(a) for a in sys.argv[1:4])
    runs = {name: ([], []) for name, *_ in PAGES}
    via_cabinet = []
    with Xvfb() as xvfb:
        for _ in range(STARTS):  # interleaved, so both see the same machine load
            for name, page, env, script in PAGES:
                runs[name][0].append(run_shell(program, xvfb, page, env))
                runs[name][1].append(run_bare(bare, export, xvfb, page, page, script))
            via_cabinet.append(run_bare(bare, export, xvfb, CABINET, LOGIN)[0])

    def median(runs, key):
        return statistics.median(key(r) for r in runs)

    mib = lambda kib: kib / 1024.0  # noqa: E731
    for name, *_ in PAGES:
        shell_runs, bare_runs = runs[name]
        print("%s page open:" % name)
        for kind in ("program", "web", "network", "other"):
            s, b = median(shell_runs, lambda r: r[1][kind]), median(bare_runs, lambda r: r[1][kind])
            print("  PSS %-8s program %6.1f MiB   bare window %6.1f MiB" % (kind, mib(s), mib(b)))
        s_total = median(shell_runs, lambda r: sum(v for k, v in r[1].items() if k != "private"))
        b_total = median(bare_runs, lambda r: sum(v for k, v in r[1].items() if k != "private"))
        print("  PSS all processes: program %.1f MiB, bare window %.1f MiB" % (mib(s_total), mib(b_total)))
        print("  memory (PSS), program / bare window: %.2fx" % (s_total / b_total))
        s_own, b_own = median(shell_runs, lambda r: r[1]["private"]), median(bare_runs, lambda r: r[1]["private"])
        print("  private memory of all processes: program %.1f MiB, bare window %.1f MiB; program / bare: %.2fx"
              % (mib(s_own), mib(b_own), s_own / b_own))
        s_start, b_start = median(shell_runs, lambda r: r[0]), median(bare_runs, lambda r: r[0])
        print("  exec to the page's load event: program %.0f ms, bare window %.0f ms (median of %d)"
              % (s_start * 1000, b_start * 1000, STARTS))
        print("  start-up, program / bare window: %.2fx" % (s_start / b_start))
        if name == "sign-in":
            c_start = statistics.median(via_cabinet)
            print("  bare window started at the cabinet: %.0f ms; program / that: %.2fx"
                  % (c_start * 1000, s_start / c_start))


if __name__ == "__main__":
    main()
