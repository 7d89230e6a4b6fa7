#!/usr/bin/env python3
"""How soon the client moves a line: the built client in a real window on a
private Xvfb, connected to a small server of this script's own on 127.0.0.1.

  python3 bench/latency_probe.py [--build build] [--client PATH] [--lines 30]

(a) typing to the wire: a line is typed into the window through the X test
    extension; the time from the Enter key to the line's arrival at the
    server (median and 90th percentile);
(b) wire to screen: the server sends a marker line; the time from sending it
    to the next drawing in the X server (the Damage extension, on the root
    window, so every window of the client counts), median.

Both clocks are this process's. Needs python3-xlib (scripts/setup installs
it) and Xvfb.
"""
import argparse
import os
import select
import shutil
import signal
import socket
import statistics
import subprocess
import sys
import tempfile
import time

from private_display import start_xvfb, stop

try:
    from Xlib import X, XK, display as xdisplay
    from Xlib.ext import damage, xtest
except ImportError:  # a Python of its own (pyenv) does not see Debian's packages
    sys.path.append("/usr/lib/python3/dist-packages")
    from Xlib import X, XK, display as xdisplay
    from Xlib.ext import damage, xtest

# GTK stops blinking the input caret this long after the last key; until
# then its blinks would count as drawing.
QUIET_DRAWING = 1.5
CARET_BLINK_TIMEOUT = 11



def percentile(values, p):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(p / 100 * (len(ordered) - 1))))]


class Server:
    """One client on 127.0.0.1: its lines, timestamped as they arrive."""

    def __init__(self):
        self.listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(1)
        self.port = self.listener.getsockname()[1]
        self.client = None
        self.buffer = b""

    def accept(self, timeout):
        ready, _, _ = select.select([self.listener], [], [], timeout)
        if not ready:
            raise SystemExit("latency probe: the client did not connect")
        self.client, _ = self.listener.accept()
        self.client.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)

    def line(self, timeout):
        """The next whole line and when its last byte arrived."""
        deadline = time.monotonic() + timeout
        while b"\n" not in self.buffer:
            left = deadline - time.monotonic()
            ready, _, _ = select.select([self.client], [], [], max(left, 0))
            if not ready:
                raise SystemExit("latency probe: timed out waiting for a line from the client")
            chunk = self.client.recv(65536)
            if not chunk:
                raise SystemExit("latency probe: the client closed the connection")
            arrived = time.monotonic()
            self.buffer += chunk
        line, self.buffer = self.buffer.split(b"\n", 1)
        return line.decode("latin-1"), arrived

    def send(self, text):
        self.client.sendall(text.encode())

    def close(self):
        for s in (self.client, self.listener):
            if s:
                s.close()


class Screen:
    """The X server's keyboard and its drawing, as the player's would be."""

    def __init__(self, name):
        self.d = xdisplay.Display(name)
        self.d.damage_query_version()
        self.root = self.d.screen().root
        self.root.damage_create(damage.DamageReportRawRectangles)
        self.d.sync()

    def drain(self):
        """Drops drawing already reported; the number dropped."""
        n = 0
        while self.d.pending_events():
            self.d.next_event()
            n += 1
        return n

    def next_drawing(self, timeout):
        """When the next drawing was reported, or None."""
        deadline = time.monotonic() + timeout
        fd = self.d.fileno()
        while True:
            if self.d.pending_events():
                self.d.next_event()
                return time.monotonic()
            left = deadline - time.monotonic()
            if left <= 0:
                return None
            select.select([fd], [], [], left)

    def wait_quiet(self, quiet, limit):
        """Until nothing has been drawn for `quiet` seconds (at most `limit`)."""
        end = time.monotonic() + limit
        while time.monotonic() < end:
            if self.next_drawing(quiet) is None:
                return True
        return False

    def point_at_window(self, wm_class):
        """Moves the pointer into the client's window: without a window
        manager the keyboard follows the pointer."""
        for w in self.root.query_tree().children:
            cls = w.get_wm_class()
            if cls and wm_class in (c.lower() for c in cls):
                attrs = w.get_attributes()
                if attrs.map_state != X.IsViewable:
                    continue
                g = w.get_geometry()
                xtest.fake_input(self.d, X.MotionNotify, x=g.x + g.width // 2, y=g.y + g.height // 2)
                self.d.sync()
                return True
        return False

    def key(self, keysym_name):
        code = self.d.keysym_to_keycode(XK.string_to_keysym(keysym_name))
        xtest.fake_input(self.d, X.KeyPress, code)
        xtest.fake_input(self.d, X.KeyRelease, code)
        self.d.sync()


def measure(client_path, lines=30, markers=30, keep_home=None):
    """Runs the client and returns (typing latencies, drawing latencies) in
    seconds."""
    procs = []
    home = keep_home or tempfile.mkdtemp(prefix="varnholm-latency-")
    server = Server()
    try:
        display, xvfb = start_xvfb(110)
        procs.append(xvfb)
        screen = Screen(f":{display}")
        env = dict(os.environ, DISPLAY=f":{display}", VARNHOLM_SERVER=f"127.0.0.1:{server.port}", HOME=home,
                   XDG_CONFIG_HOME=os.path.join(home, "config"), VARNHOLM_WEB="http://127.0.0.1:9",
                   VARNHOLM_INFO="127.0.0.1:9")
        client = subprocess.Popen([client_path], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        procs.append(client)
        server.accept(30)
        ident, _ = server.line(30)
        if not ident.startswith("_Brack "):
            raise SystemExit(f"latency probe: unexpected first line {ident!r}")
        server.send("Welcome to the latency probe.\r\n")

        # (b) first, while no key has woken the caret: once the window has
        # settled, each marker line's first drawing.
        screen.wait_quiet(QUIET_DRAWING, CARET_BLINK_TIMEOUT + 5)
        drawing = []
        for i in range(markers):
            screen.wait_quiet(0.1, 2)
            screen.drain()
            t0 = time.monotonic()
            server.send(f"marker {i}\r\n")
            t1 = screen.next_drawing(2)
            if t1 is not None:
                drawing.append(t1 - t0)

        # (a) the keyboard: the line is typed, then timed from its Enter.
        if not screen.point_at_window("varnholm"):
            raise SystemExit("latency probe: no client window found")
        time.sleep(0.5)
        typing = []
        for i in range(lines):
            for ch in "probe":
                screen.key(ch)
            time.sleep(0.05)
            t0 = time.monotonic()
            screen.key("Return")
            line, arrived = server.line(10)
            if line != "probe":
                raise SystemExit(f"latency probe: the server got {line!r}")
            typing.append(arrived - t0)
            time.sleep(0.1)
        return typing, drawing
    finally:
        stop(procs)
        server.close()
        if not keep_home:
            shutil.rmtree(home, ignore_errors=True)


def report(client_path, lines=30):
    """Measures and prints two lines (for bench/client_speed.py too)."""
    typing, drawing = measure(client_path, lines, lines)
    print(f"  typing to the wire:  median {statistics.median(typing) * 1000:.1f} ms, "
          f"90th percentile {percentile(typing, 90) * 1000:.1f} ms ({len(typing)} lines, Enter to arrival)")
    if drawing:
        print(f"  wire to screen:      median {statistics.median(drawing) * 1000:.1f} ms "
              f"({len(drawing)} marker lines, sent to first drawing)")
    else:
        print("  wire to screen:      no drawing seen")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default="build")
    ap.add_argument("--client", help="the client to run (default: the build's varnholm)")
    ap.add_argument("--lines", type=int, default=30, help="lines typed and marker lines sent")
    args = ap.parse_args()
    print("latency (this machine)")
    report(args.client or os.path.join(args.build, "varnholm"), args.lines)


if __name__ == "__main__":
    sys.exit(main())
