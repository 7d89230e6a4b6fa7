#!/usr/bin/env python3
"""The client as a player runs it: a real window on a private Xvfb, connected
to the demo server, which sends ANSI-coloured game text paced and flooded.

Reads the CPU time of the client and of the X server from /proc and prints,
in one run: idle CPU, CPU seconds per MB (client, and client plus X server)
paced and flooded, the flood's wall time, peak resident size and resident
growth per received byte over a larger flood.

  python3 bench/client_speed.py [--build build] [--client PATH] [--mb 5] [--rate 500]
                                [--big-mb 50] [--typing-mb 200] [--idle 5] [--rich]

During a further flood it types a line into the window now and then and
times how soon the demo server receives it, against the same typed idle:
the window must keep answering while text pours in.

Text counts as taken in when the server has handed all of it to its socket
and both ends' socket queues are empty; as shown when the client has also
gone quiet (under a tenth of a core for 100 ms; the end is when it was last
busy).
"""
import argparse
import os
import select
import shutil
import statistics
import signal
import subprocess
import sys
import tempfile
import time

from private_display import start_xvfb, stop

TICK = os.sysconf("SC_CLK_TCK")
# Seconds after the last key until GTK's input caret stops blinking, plus a
# margin: idle is measured after it, as a player who sits and reads sees it.
CARET_BLINK_TIMEOUT = 11
PAGE = os.sysconf("SC_PAGE_SIZE")


def cpu_seconds(pid):
    """CPU time of all of the process's threads, in nanosecond resolution
    where the kernel keeps scheduler statistics (clock ticks otherwise)."""
    total = 0
    try:
        for task in os.listdir(f"/proc/{pid}/task"):
            with open(f"/proc/{pid}/task/{task}/schedstat") as f:
                total += int(f.read().split()[0])
        return total / 1e9
    except (OSError, ValueError, IndexError):
        with open(f"/proc/{pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        # utime and stime are fields 14 and 15; after the ")" they are 12 and 13.
        return (int(fields[11]) + int(fields[12])) / TICK


def status_kb(pid, key):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(key + ":"):
                return int(line.split()[1])
    return 0


def socket_queues(port):
    """(server tx_queue, client rx_queue) of the connection on `port`."""
    tx = rx = 0
    hexport = f"{port:04X}"
    with open("/proc/net/tcp") as f:
        next(f)
        for line in f:
            parts = line.split()
            local, remote, queues = parts[1], parts[2], parts[4]
            t, r = (int(q, 16) for q in queues.split(":"))
            if local.endswith(":" + hexport) and not remote.endswith(":0000"):
                tx += t
            elif remote.endswith(":" + hexport):
                rx += r
    return tx, rx


class Line_reader:
    def __init__(self, stream):
        self.stream = stream
        self.buffer = b""
        self.seen = {}

    def wait_for(self, prefix, timeout, also=None):
        """The first line starting with `prefix`; lines starting with `also`
        are counted in self.seen on the way."""
        deadline = time.monotonic() + timeout
        while True:
            while b"\n" in self.buffer:
                line, self.buffer = self.buffer.split(b"\n", 1)
                if also and line.decode().startswith(also):
                    self.seen[also] = self.seen.get(also, 0) + 1
                if line.decode().startswith(prefix):
                    return line.decode()
            left = deadline - time.monotonic()
            if left <= 0:
                raise SystemExit(f"timed out waiting for '{prefix}' from the demo server")
            ready, _, _ = select.select([self.stream], [], [], left)
            if ready:
                chunk = os.read(self.stream.fileno(), 4096)
                if not chunk:
                    raise SystemExit("the demo server ended")
                self.buffer += chunk



def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default="build")
    ap.add_argument("--client", help="the client to run (default: the build's varnholm)")
    ap.add_argument("--mb", type=float, default=5, help="megabytes for the paced and the flood run")
    ap.add_argument("--rate", type=float, default=500, help="paced rate, kilobytes a second")
    ap.add_argument("--big-mb", type=float, default=50, help="megabytes for the memory run (0: none)")
    ap.add_argument("--typing-mb", type=float, default=200, help="megabytes flooded while typing (0: none)")
    ap.add_argument("--idle", type=float, default=10, help="seconds of idle measurement")
    ap.add_argument("--rich", action="store_true",
                    help="the demo server's rich text: UTF-8 words, 256 and 24-bit colours, several codes a sequence")
    args = ap.parse_args()
    suffix = " rich" if args.rich else ""

    procs = []
    home = tempfile.mkdtemp(prefix="varnholm-bench-")

    def stop_all():
        stop(procs)
        shutil.rmtree(home, ignore_errors=True)

    try:
        display, xvfb = start_xvfb(90)
        procs.append(xvfb)

        server = subprocess.Popen([os.path.join(args.build, "demo_server/varnholm_demo_server"), "--port", "0",
                                   "--control"], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        procs.append(server)
        out = Line_reader(server.stdout)
        port = int(out.wait_for("listening on ", 10).rsplit(":", 1)[1])

        env = dict(os.environ, DISPLAY=f":{display}", VARNHOLM_SERVER=f"127.0.0.1:{port}", HOME=home,
                   XDG_CONFIG_HOME=os.path.join(home, "config"), VARNHOLM_WEB="http://127.0.0.1:9",
                   VARNHOLM_INFO="127.0.0.1:9")
        client = subprocess.Popen([args.client or os.path.join(args.build, "varnholm")], env=env, stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL)
        procs.append(client)
        out.wait_for("connected", 30)
        # The greeting drawn, the window settled, and the input line's caret
        # done blinking: GTK stops it 10 s after the last key or focus change.
        time.sleep(CARET_BLINK_TIMEOUT)

        def cpus():
            return cpu_seconds(client.pid), cpu_seconds(xvfb.pid)

        def idle(seconds):
            c0, x0 = cpus()
            time.sleep(seconds)
            c1, x1 = cpus()
            return (c1 - c0) / seconds, (x1 - x0) / seconds

        def transfer(command, megabytes):
            c0, x0 = cpus()
            t0 = time.monotonic()
            server.stdin.write((command + suffix + "\n").encode())
            server.stdin.flush()
            out.wait_for("bulk sent", 3600)
            while socket_queues(port) != (0, 0):
                time.sleep(0.002)
            # Shown: the client has gone quiet, using less than a tenth of a
            # core over 100 ms; the end is when it was last busy.
            samples = [(time.monotonic(), cpu_seconds(client.pid))]
            busy_until = samples[0][0]
            while True:
                time.sleep(0.01)
                samples.append((time.monotonic(), cpu_seconds(client.pid)))
                (t1, c1), (t2, c2) = samples[-2], samples[-1]
                if (c2 - c1) > 0.1 * (t2 - t1):
                    busy_until = t2
                if t2 - busy_until >= 0.1:
                    break
            wall = busy_until - t0
            c1, x1 = cpus()
            return {"wall": wall, "client": (c1 - c0) / megabytes, "x": (x1 - x0) / megabytes}

        def typing_latencies(flood_mb):
            """Seconds from typing a line to the server receiving it, while a
            flood of `flood_mb` runs (0: idle), at least five times."""
            xenv = dict(env)
            # No window manager: the keyboard follows the pointer, and the
            # window takes the focus a moment after the pointer arrives.
            windows = subprocess.run(["xdotool", "search", "--onlyvisible", "--class", "varnholm"], env=xenv,
                                     capture_output=True, text=True).stdout.split()
            if windows:
                subprocess.run(["xdotool", "mousemove", "--window", windows[-1], "100", "100"], env=xenv, check=False)
            time.sleep(0.5)
            out.buffer = b"\n".join(l for l in out.buffer.split(b"\n") if not l.startswith(b"input"))
            out.seen.pop("bulk sent", None)
            if flood_mb:
                server.stdin.write(f"flood {flood_mb}{suffix}\n".encode())
                server.stdin.flush()
            got = []
            while len(got) < 5 or (flood_mb and not out.seen.get("bulk sent")):
                t0 = time.monotonic()
                subprocess.run(["xdotool", "type", "--delay", "0", "x\n"], env=xenv, check=False)
                out.wait_for("input", 60, also="bulk sent")
                got.append(time.monotonic() - t0)
                time.sleep(0.05)
            if flood_mb:
                while socket_queues(port) != (0, 0):
                    time.sleep(0.01)
            return got

        idle_before = idle(args.idle)
        rss_idle = status_kb(client.pid, "VmRSS")
        paced = transfer(f"paced {args.mb} {args.rate}", args.mb)
        flood = transfer(f"flood {args.mb}", args.mb)
        growth = None
        if args.big_mb > 0:
            rss0 = status_kb(client.pid, "VmRSS")
            big = transfer(f"flood {args.big_mb}", args.big_mb)
            rss1 = status_kb(client.pid, "VmRSS")
            growth = (rss1 - rss0) * 1024 / (args.big_mb * 1e6)
        typing_idle = typing_latencies(0) if shutil.which("xdotool") else None
        typing_flood = typing_latencies(args.typing_mb) if typing_idle and args.typing_mb > 0 else None
        time.sleep(CARET_BLINK_TIMEOUT)  # the typing above woke the caret
        idle_after = idle(args.idle)
        peak = status_kb(client.pid, "VmHWM")

        print(f"client speed ({args.mb:g} MB of coloured game text, this machine)")
        print(f"  idle, connected:     client {idle_before[0] * 100:.3f} % of a core, X server "
              f"{idle_before[1] * 100:.3f} %; after the typing (the demo world chatting): client "
              f"{idle_after[0] * 100:.3f} %, "
              f"X server {idle_after[1] * 100:.3f} %")
        print(f"  paced {args.rate:g} KB/s:     client {paced['client']:.3f} CPU s/MB, with X server "
              f"{paced['client'] + paced['x']:.3f}, wall {paced['wall']:.2f} s")
        print(f"  flood:               client {flood['client']:.3f} CPU s/MB, with X server "
              f"{flood['client'] + flood['x']:.3f}, wall {flood['wall']:.2f} s")
        if growth is not None:
            print(f"  flood {args.big_mb:g} MB:         client {big['client']:.3f} CPU s/MB, with X server "
                  f"{big['client'] + big['x']:.3f}, wall {big['wall']:.2f} s; resident growth "
                  f"{growth:.2f} bytes per received byte")
        if typing_flood:
            print(f"  typing to the server: idle median {statistics.median(typing_idle) * 1000:.0f} ms, "
                  f"during a {args.typing_mb:g} MB flood median {statistics.median(typing_flood) * 1000:.0f} ms, "
                  f"worst {max(typing_flood) * 1000:.0f} ms ({len(typing_flood)} lines)")
        print(f"  resident size:       idle {rss_idle / 1024:.1f} MB, peak {peak / 1024:.1f} MB")
        import latency_probe  # its own window and server: typing to the wire, wire to screen
        latency_probe.report(args.client or os.path.join(args.build, "varnholm"))
    finally:
        stop_all()
    import startup_probe  # beside this file: start-up and memory beside a bare window
    startup_probe.report(args.build, args.client)


if __name__ == "__main__":
    sys.exit(main())
