"""A private Xvfb for the speed benches, on the first free display number
from a given one (each bench starts from its own, so they can run side by
side)."""

import os
import signal
import subprocess
import time


def free_display(first):
    n = first
    while os.path.exists(f"/tmp/.X11-unix/X{n}") or os.path.exists(f"/tmp/.X{n}-lock"):
        n += 1
    return n


def start_xvfb(first):
    """Starts Xvfb and waits for its socket; returns (display number, process)."""
    display = free_display(first)
    xvfb = subprocess.Popen(["Xvfb", f":{display}", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    for _ in range(100):
        if os.path.exists(f"/tmp/.X11-unix/X{display}"):
            break
        time.sleep(0.1)
    return display, xvfb


def stop(processes):
    """Ends the processes, newest first: politely, then by force."""
    for p in reversed(processes):
        if p.poll() is None:
            p.send_signal(signal.SIGTERM)
            try:
                p.wait(5)
            except subprocess.TimeoutExpired:
                p.kill()
                p.wait()
