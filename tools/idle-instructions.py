#!/usr/bin/env python3
"""Instructions per minute of an idle Velnor under callgrind: a figure that does not drift with
what else the machine does, to set beside ../shared/tools/idle-cost's CPU time.

Starts Velnor (release build, fresh home, welcome completed) under valgrind's callgrind on its own
Xvfb display (1440 x 900), waits for its window, optionally opens a screen with a click on a
sidebar row or hides the window, lets it settle, zeroes the counters, and after the window dumps
them: the instructions of every thread of the process over the window, per minute.

  idle-instructions.py VELNOR_BINARY [--window 60] [--settle 20] [--open-at "x y"] [--hidden]
                       [--runs 1]

--open-at  a click at window coordinates once the window is up (a sidebar row: the Processes row
           is at "70 386" in a window of the default size on a machine without a battery)
--hidden   minimise and unmap the window after settling
--shot     a PNG of the screen as the window closes (to check what was measured)

Needs: valgrind, Xvfb, xdotool.
"""
import argparse, glob, os, re, shutil, signal, subprocess, sys, tempfile, time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from measure_common import free_display  # noqa: E402


def fresh_home(root):
    h = os.path.join(root, "home")
    for d in (".config/velnor", ".local/share", ".cache", "run"):
        os.makedirs(os.path.join(h, d), exist_ok=True)
    os.chmod(os.path.join(h, "run"), 0o700)
    with open(os.path.join(h, ".config/velnor/velnor.ini"), "w") as f:
        f.write("[General]\nhasCompletedOnboarding=true\n")
    env = {k: v for k, v in os.environ.items()
           if k not in ("DISPLAY", "QT_QPA_PLATFORM", "DBUS_SESSION_BUS_ADDRESS")}
    env.update(HOME=h, XDG_CONFIG_HOME=h + "/.config", XDG_DATA_HOME=h + "/.local/share",
               XDG_CACHE_HOME=h + "/.cache", XDG_RUNTIME_DIR=h + "/run", LC_ALL="C.UTF-8")
    return env


def window_of(pid, env, patience):
    end = time.time() + patience
    while time.time() < end:
        ids = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)], env=env,
                             capture_output=True, text=True).stdout.split()
        if ids:
            return ids[-1]
        time.sleep(0.5)
    return None


def total_instructions(path):
    with open(path) as f:
        for line in f:
            m = re.match(r"(?:summary|totals):\s+(\d+)", line)
            if m:
                return int(m.group(1))
    raise RuntimeError("no totals in " + path)


def one_run(a):
    root = tempfile.mkdtemp(prefix="idle-instr.")
    started = []
    try:
        display = free_display()
        xvfb = subprocess.Popen(["Xvfb", display, "-screen", "0", "1440x900x24", "-nolisten", "tcp"],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        started.append(xvfb)
        time.sleep(1.5)
        env = fresh_home(root)
        env.update(DISPLAY=display, QT_QPA_PLATFORM="xcb")
        out = os.path.join(root, "callgrind.out")
        velnor = subprocess.Popen(
            ["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out + ".%p",
             "--dump-instr=no", "--compress-strings=no", a.velnor],
            env=env, stdin=subprocess.DEVNULL, stdout=open(os.path.join(root, "log"), "w"),
            stderr=subprocess.STDOUT)
        started.append(velnor)
        wid = window_of(velnor.pid, env, 180)
        if wid is None:
            sys.exit("no window appeared; see " + root)
        # Under valgrind the first frames come slowly: the click waits for half the settling.
        time.sleep(a.settle / 2)
        if a.open_at:
            x, y = a.open_at.split()
            subprocess.run(["xdotool", "mousemove", "--window", wid, x, y, "click", "1"], env=env)
        time.sleep(a.settle / 2)
        if a.hidden:
            for w in subprocess.run(["xdotool", "search", "--pid", str(velnor.pid)], env=env,
                                    capture_output=True, text=True).stdout.split():
                subprocess.run(["xdotool", "windowminimize", w], env=env)
                subprocess.run(["xdotool", "windowunmap", w], env=env)
            time.sleep(3)
        subprocess.run(["callgrind_control", "-z", str(velnor.pid)], capture_output=True)
        time.sleep(a.window)
        subprocess.run(["callgrind_control", "-d", str(velnor.pid)], capture_output=True)
        if a.shot:
            subprocess.run(["import", "-window", "root", a.shot], env=env)
        time.sleep(1)
        dumps = sorted(glob.glob(out + ".*"), key=os.path.getmtime)
        dumps = [d for d in dumps if re.search(r"\.\d+\.\d+$", d)] or dumps
        n = total_instructions(dumps[-1])
        return n * 60.0 / a.window
    finally:
        for p in reversed(started):
            if p.poll() is None:
                p.send_signal(signal.SIGTERM)
                try:
                    p.wait(20)
                except subprocess.TimeoutExpired:
                    p.kill()
                    p.wait()
        shutil.rmtree(root, ignore_errors=True)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("velnor")
    ap.add_argument("--window", type=float, default=60)
    ap.add_argument("--settle", type=float, default=20)
    ap.add_argument("--open-at")
    ap.add_argument("--hidden", action="store_true")
    ap.add_argument("--runs", type=int, default=1)
    ap.add_argument("--shot")
    a = ap.parse_args()
    for tool in ("valgrind", "callgrind_control", "Xvfb", "xdotool"):
        if not shutil.which(tool):
            sys.exit(f"{tool} is missing: apt-get install valgrind xvfb xdotool")
    for _ in range(a.runs):
        print(f"instructions per minute: {one_run(a) / 1e6:.2f} M", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
