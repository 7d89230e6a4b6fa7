#!/usr/bin/env python3
"""Start-up time and idle memory of the client beside a bare window of the
same toolkit (bench/bare_window.cpp), on a private Xvfb.

Start-up is from the exec to the main window mapped: the probe listens to the
X server's map notifications on the root window (through libX11, before the
program starts), so the time is exact rather than a polling interval. It
reports the median wall time of several runs and the program's CPU time at
that moment, which a loaded machine disturbs less.

Memory is read once the window is mapped and the program has sat idle for a
few seconds (the client connected to the demo server and logged in):
resident size (VmRSS), and from /proc/PID/smaps_rollup the proportional
size (PSS) and the private pages.

  python3 bench/startup_probe.py [--build build] [--client PATH] [--bare PATH] [--runs 5] [--settle 4]
"""
import argparse
import ctypes
import ctypes.util
import os
import select
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

from private_display import start_xvfb, stop

MAP_NOTIFY = 19
SUBSTRUCTURE_NOTIFY_MASK = 1 << 19


class _class_hint(ctypes.Structure):
    _fields_ = [("res_name", ctypes.c_void_p), ("res_class", ctypes.c_void_p)]


class Map_watch:
    """Map notifications of top-level windows on one display."""

    def __init__(self, display):
        x = ctypes.CDLL(ctypes.util.find_library("X11"))
        x.XOpenDisplay.restype = ctypes.c_void_p
        x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x.XDefaultRootWindow.restype = ctypes.c_ulong
        x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
        x.XConnectionNumber.argtypes = [ctypes.c_void_p]
        x.XPending.argtypes = [ctypes.c_void_p]
        x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
        x.XFlush.argtypes = [ctypes.c_void_p]
        x.XGetClassHint.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(_class_hint)]
        x.XFree.argtypes = [ctypes.c_void_p]
        x.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.x = x
        self.dpy = x.XOpenDisplay(f":{display}".encode())
        if not self.dpy:
            raise SystemExit(f"cannot open display :{display}")
        x.XSelectInput(self.dpy, x.XDefaultRootWindow(self.dpy), SUBSTRUCTURE_NOTIFY_MASK)
        x.XFlush(self.dpy)
        self.fd = x.XConnectionNumber(self.dpy)
        self.event = (ctypes.c_long * 24)()

    def window_class(self, window):
        hint = _class_hint()
        if not self.x.XGetClassHint(self.dpy, window, ctypes.byref(hint)):
            return ""
        name = ctypes.string_at(hint.res_class).decode(errors="replace") if hint.res_class else ""
        for p in (hint.res_name, hint.res_class):
            if p:
                self.x.XFree(p)
        return name

    def wait_mapped(self, window_class, timeout):
        """monotonic time at which a window of `window_class` was mapped."""
        deadline = time.monotonic() + timeout
        while True:
            while self.x.XPending(self.dpy):
                self.x.XNextEvent(self.dpy, self.event)
                # XMapEvent on LP64: type, serial, send_event, display, event, window.
                if self.event[0] & 0xFFFFFFFF == MAP_NOTIFY:
                    now = time.monotonic()
                    if self.window_class(self.event[5]).lower() == window_class.lower():
                        return now
            left = deadline - time.monotonic()
            if left <= 0:
                return None
            select.select([self.fd], [], [], left)

    def close(self):
        self.x.XCloseDisplay(self.dpy)


def cpu_seconds(pid):
    total = 0
    try:
        for task in os.listdir(f"/proc/{pid}/task"):
            with open(f"/proc/{pid}/task/{task}/schedstat") as f:
                total += int(f.read().split()[0])
    except (OSError, ValueError, IndexError):
        pass
    return total / 1e9


def memory_kb(pid):
    """VmRSS, and Pss and private (clean + dirty) from smaps_rollup, in KB."""
    out = {"rss": 0, "pss": 0, "private": 0}
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                out["rss"] = int(line.split()[1])
    try:
        with open(f"/proc/{pid}/smaps_rollup") as f:
            for line in f:
                key, _, rest = line.partition(":")
                if key == "Pss":
                    out["pss"] = int(rest.split()[0])
                elif key in ("Private_Clean", "Private_Dirty"):
                    out["private"] += int(rest.split()[0])
    except OSError:
        pass
    return out



def _stop(p):
    stop([p])


def probe(build="build", client=None, bare=None, runs=5, settle=4.0):
    """{"client": {...}, "bare": {...}}: median start-up wall and CPU seconds
    and the memory of the last run, for each program."""
    client = client or os.path.join(build, "varnholm")
    bare = bare or os.path.join(build, "bench", "bare_window")
    procs = []
    home = tempfile.mkdtemp(prefix="varnholm-startup-")
    results = {}
    try:
        display, xvfb = start_xvfb(140)
        procs.append(xvfb)
        # --control: the server prints a line for each connection.
        server = subprocess.Popen([os.path.join(build, "demo_server/varnholm_demo_server"), "--port", "0",
                                   "--control"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                  stderr=subprocess.DEVNULL)
        procs.append(server)
        server_lines = []
        pending = [b""]

        def server_line(timeout):
            while b"\n" not in pending[0]:
                ready, _, _ = select.select([server.stdout], [], [], timeout)
                chunk = os.read(server.stdout.fileno(), 4096) if ready else b""
                if not chunk:
                    raise SystemExit("no word from the demo server")
                pending[0] += chunk
            line, pending[0] = pending[0].split(b"\n", 1)
            server_lines.append(line.decode())
            return server_lines[-1]

        def drain():
            while select.select([server.stdout], [], [], 0)[0]:
                chunk = os.read(server.stdout.fileno(), 4096)
                if not chunk:
                    return
                pending[0] += chunk
            while b"\n" in pending[0]:
                server_line(0)

        line = server_line(10)
        if not line.startswith("listening on "):
            raise SystemExit("the demo server did not start")
        port = int(line.rsplit(":", 1)[1])
        watch = Map_watch(display)
        baseline = [0]

        def run_once(program, window_class, run, connected):
            env = dict(os.environ, DISPLAY=f":{display}", VARNHOLM_SERVER=f"127.0.0.1:{port}",
                       HOME=os.path.join(home, str(run)), XDG_CONFIG_HOME=os.path.join(home, str(run), "config"),
                       VARNHOLM_WEB="http://127.0.0.1:9", VARNHOLM_INFO="127.0.0.1:9")
            os.makedirs(env["XDG_CONFIG_HOME"], exist_ok=True)
            drain()
            baseline[0] = server_lines.count("connected")
            t0 = time.monotonic()
            p = subprocess.Popen([program], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            try:
                mapped = watch.wait_mapped(window_class, 60)
                if mapped is None:
                    raise SystemExit(f"{program} mapped no window")
                cpu = cpu_seconds(p.pid)
                memory = None
                if run == runs - 1:
                    if connected:
                        connected()
                    time.sleep(settle)
                    memory = memory_kb(p.pid)
                return mapped - t0, cpu, memory
            finally:
                _stop(p)

        def wait_connected():
            # This run's connection (earlier runs may have connected); the login
            # tag follows at once, so after the settle time the client is idle.
            while server_lines.count("connected") <= baseline[0]:
                server_line(30)

        for name, program, window_class, connected in (("bare", bare, "VarnholmBare", None),
                                                       ("client", client, "Varnholm", wait_connected)):
            walls, cpus, memory = [], [], None
            for run in range(runs):
                wall, cpu, mem = run_once(program, window_class, run, connected)
                walls.append(wall)
                cpus.append(cpu)
                memory = mem or memory
            results[name] = {"wall": statistics.median(walls), "cpu": statistics.median(cpus), "memory": memory}
        watch.close()
    finally:
        for p in reversed(procs):
            _stop(p)
        shutil.rmtree(home, ignore_errors=True)
    return results


def report(build="build", client=None, bare=None, runs=5, settle=4.0):
    r = probe(build, client, bare, runs, settle)
    print(f"start-up to the window mapped (median of {runs}):")
    for name in ("client", "bare"):
        print(f"  {name + ':':8} wall {r[name]['wall'] * 1000:.0f} ms, CPU {r[name]['cpu'] * 1000:.0f} ms")
    print(f"memory after {settle:g} s idle (client connected), MB:")
    for name in ("client", "bare"):
        m = r[name]["memory"]
        print(f"  {name + ':':8} resident {m['rss'] / 1024:.1f}, proportional {m['pss'] / 1024:.1f}, "
              f"private {m['private'] / 1024:.1f}")
    return r


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--build", default="build")
    ap.add_argument("--client", help="the client to run (default: the build's varnholm)")
    ap.add_argument("--bare", help="the bare window program (default: the build's bench/bare_window)")
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--settle", type=float, default=4, help="seconds idle before the memory is read")
    args = ap.parse_args()
    report(args.build, args.client, args.bare, args.runs, args.settle)


if __name__ == "__main__":
    sys.exit(main())
