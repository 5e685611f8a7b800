#!/usr/bin/env python3
"""Time from exec to Velnor's first frame, and to its first frame with figures, on Xvfb.

Each run starts the release build with a fresh home (welcome already completed) and
VELNOR_REPORT_FIRST_FRAME=1 on one Xvfb display (1440 x 900), reads the continuous clock
(CLOCK_BOOTTIME) just before the exec, and takes the app's own readings of the same clock when
its window painted its first frame and its first frame after the first sampling pass (the first
with figures in it). Prints each run and the median and range over the runs.

  first-frame.py [--velnor BIN] [--runs 10]

Needs: Xvfb.
"""
import argparse, os, select, shutil, statistics, subprocess, sys, tempfile, time

from measure_common import fresh_home, free_display, start_xvfb, stop

HERE = os.path.dirname(os.path.abspath(__file__))


def fresh_env(root, display):
    shutil.rmtree(os.path.join(root, "home"), ignore_errors=True)
    env = fresh_home(root, "home", {"hasCompletedOnboarding": "true"})
    env.update(DISPLAY=display, QT_QPA_PLATFORM="xcb", VELNOR_REPORT_FIRST_FRAME="1")
    return env


def one_run(velnor, env, timeout=20):
    start = time.clock_gettime_ns(time.CLOCK_BOOTTIME)
    p = subprocess.Popen([velnor], env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                         stderr=subprocess.PIPE)
    readings = {}
    end = time.monotonic() + timeout
    pending = b""
    try:
        # The raw pipe, read as it comes: both lines often arrive in one read, and a buffered
        # reader would keep the second one from select().
        fd = p.stderr.fileno()
        while "first frame with figures" not in readings and time.monotonic() < end:
            ready, _, _ = select.select([fd], [], [], 0.5)
            if not ready:
                if p.poll() is not None:
                    break
                continue
            chunk = os.read(fd, 65536)
            if not chunk:
                break
            pending += chunk
            *lines, pending = pending.split(b"\n")
            for raw in lines:
                line = raw.decode(errors="replace")
                if line.startswith("velnor: first frame") and " at " in line:
                    what, at = line[len("velnor: "):].rsplit(" at ", 1)
                    readings[what] = (int(at.split()[0]) - start) / 1e6
    finally:
        stop(p)
    return readings


def main():
    ap = argparse.ArgumentParser(description=__doc__,
                                 formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--velnor", default=os.path.join(HERE, "../build/release/src/velnor"))
    ap.add_argument("--runs", type=int, default=10)
    a = ap.parse_args()
    if not shutil.which("Xvfb"):
        sys.exit("Xvfb is missing: apt-get install xvfb")
    root = tempfile.mkdtemp(prefix="first-frame.")
    display = free_display()
    xvfb = start_xvfb(display)
    results = {"first frame": [], "first frame with figures": []}
    try:
        time.sleep(1.5)
        for run in range(1, a.runs + 1):
            r = one_run(a.velnor, fresh_env(root, display))
            for k in results:
                if k in r:
                    results[k].append(r[k])
            shown = "  ".join(f"{k}: {v:.0f} ms" for k, v in r.items())
            print(f"run {run}: {shown or 'no report (is this a build with it?)'}", flush=True)
            time.sleep(0.5)
    finally:
        stop(xvfb)
        shutil.rmtree(root, ignore_errors=True)
    for k, v in results.items():
        if v:
            print(f"{k}: median {statistics.median(v):.0f} ms "
                  f"(range {min(v):.0f}-{max(v):.0f}, {len(v)} runs)")
    print(f"load average: {os.getloadavg()[0]:.1f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
