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
import argparse, os, select, shutil, signal, statistics, subprocess, sys, tempfile, time

HERE = os.path.dirname(os.path.abspath(__file__))


def free_display():
    for n in range(90, 300):
        if not os.path.exists(f"/tmp/.X11-unix/X{n}") and not os.path.exists(f"/tmp/.X{n}-lock"):
            return f":{n}"
    sys.exit("no free X display number")


def fresh_env(root, display):
    h = os.path.join(root, "home")
    shutil.rmtree(h, ignore_errors=True)
    for d in (".config/velnor", ".local/share", ".cache", "run"):
        os.makedirs(os.path.join(h, d), exist_ok=True)
    os.chmod(os.path.join(h, "run"), 0o700)
    with open(os.path.join(h, ".config/velnor/velnor.ini"), "w") as f:
        f.write("[General]\nhasCompletedOnboarding=true\n")
    env = {k: v for k, v in os.environ.items()
           if k not in ("DISPLAY", "QT_QPA_PLATFORM", "DBUS_SESSION_BUS_ADDRESS")}
    env.update(HOME=h, XDG_CONFIG_HOME=h + "/.config", XDG_DATA_HOME=h + "/.local/share",
               XDG_CACHE_HOME=h + "/.cache", XDG_RUNTIME_DIR=h + "/run", LC_ALL="C.UTF-8",
               DISPLAY=display, QT_QPA_PLATFORM="xcb", VELNOR_REPORT_FIRST_FRAME="1")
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
        p.send_signal(signal.SIGTERM)
        try:
            p.wait(5)
        except subprocess.TimeoutExpired:
            p.kill()
            p.wait()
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
    xvfb = subprocess.Popen(["Xvfb", display, "-screen", "0", "1440x900x24", "-nolisten", "tcp"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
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
        xvfb.send_signal(signal.SIGTERM)
        xvfb.wait()
        shutil.rmtree(root, ignore_errors=True)
    for k, v in results.items():
        if v:
            print(f"{k}: median {statistics.median(v):.0f} ms "
                  f"(range {min(v):.0f}-{max(v):.0f}, {len(v)} runs)")
    print(f"load average: {os.getloadavg()[0]:.1f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
