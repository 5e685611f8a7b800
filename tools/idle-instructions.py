#!/usr/bin/env python3
"""Instructions per minute of an idle Velnor under callgrind: a figure that does not drift with
what else the machine does, to set beside ../shared/tools/idle-cost's CPU time.

Starts Velnor (release build, fresh home, welcome completed) under valgrind's callgrind on its own
Xvfb display (1440 x 900), waits for its window, optionally opens a screen with a click on a
sidebar row or hides the window, lets it settle, zeroes the counters, and after the window dumps
them: the instructions of every thread of the process over the window, per minute. Given several
builds, it runs them side by side, each step at the same moment for all, so that they share what
else the machine does, and prints each one's ratio to the first.

  idle-instructions.py VELNOR_BINARY [VELNOR_BINARY ...] [--window 60] [--settle 20]
                       [--open-at "x y"] [--hidden] [--reduce-motion] [--runs 1] [--keep DIR]

--open-at        a click at window coordinates once the window is up (a sidebar row: the
                 Processes row is at "70 386" in a window of the default size on a machine without
                 a battery)
--hidden         minimise and unmap the window after settling
--reduce-motion  the desktop asks for reduced motion: each Velnor gets a session bus of its own
                 with a stand-in for the desktop portal's settings (portal-settings.py)
--shot           a PNG of the screen as the window closes (to check what was measured; with
                 several builds, one per build: NAME.N.png)
--keep DIR       keep each run's callgrind dump there (for callgrind_annotate)

Needs: valgrind, Xvfb, xdotool; with --reduce-motion dbus-daemon, python3-dbus and python3-gi.
"""
import argparse, glob, os, re, shutil, signal, subprocess, sys, tempfile, time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from measure_common import free_display  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))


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


def start_portal(env, reduce_motion, started):
    """A session bus of its own with the portal stand-in on it; sets its address in env."""
    bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address"], env=env,
                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    started.append(bus)
    env["DBUS_SESSION_BUS_ADDRESS"] = bus.stdout.readline().strip()
    args = ["/usr/bin/python3", os.path.join(HERE, "portal-settings.py")]
    portal = subprocess.Popen(args + (["--reduce-motion"] if reduce_motion else []), env=env,
                              stdout=subprocess.PIPE, text=True)
    started.append(portal)
    if portal.stdout.readline().strip() != "ready":
        sys.exit("the portal stand-in did not start")


class Instance:
    """One build under callgrind on its own display, with its own home."""

    def __init__(self, velnor, a, started):
        self.velnor = velnor
        self.root = tempfile.mkdtemp(prefix="idle-instr.")
        display = free_display()
        started.append(subprocess.Popen(
            ["Xvfb", display, "-screen", "0", "1440x900x24", "-nolisten", "tcp"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        time.sleep(1.5)
        self.env = fresh_home(self.root)
        self.env.update(DISPLAY=display, QT_QPA_PLATFORM="xcb")
        if a.reduce_motion:
            start_portal(self.env, True, started)
        self.out = os.path.join(self.root, "callgrind.out")
        self.process = subprocess.Popen(
            ["valgrind", "--tool=callgrind", "--callgrind-out-file=" + self.out + ".%p",
             "--dump-instr=no", "--compress-strings=no", velnor],
            env=self.env, stdin=subprocess.DEVNULL,
            stdout=open(os.path.join(self.root, "log"), "w"), stderr=subprocess.STDOUT)
        started.append(self.process)
        self.wid = None

    def xdotool(self, *args):
        return subprocess.run(["xdotool", *args], env=self.env, capture_output=True,
                              text=True).stdout

    def hide(self):
        for w in self.xdotool("search", "--pid", str(self.process.pid)).split():
            self.xdotool("windowminimize", w)
            self.xdotool("windowunmap", w)

    def callgrind(self, what):
        subprocess.run(["callgrind_control", what, str(self.process.pid)], capture_output=True)

    def last_dump(self):
        dumps = sorted(glob.glob(self.out + ".*"), key=os.path.getmtime)
        dumps = [d for d in dumps if re.search(r"\.\d+\.\d+$", d)] or dumps
        return dumps[-1]


def one_run(a, run):
    started = []
    instances = []
    try:
        instances = [Instance(v, a, started) for v in a.velnor]
        for i in instances:
            i.wid = window_of(i.process.pid, i.env, 180)
            if i.wid is None:
                sys.exit("no window appeared; see " + i.root)
        # Under valgrind the first frames come slowly: the click waits for half the settling.
        time.sleep(a.settle / 2)
        if a.open_at:
            x, y = a.open_at.split()
            for i in instances:
                i.xdotool("mousemove", "--window", i.wid, x, y, "click", "1")
        time.sleep(a.settle / 2)
        if a.hidden:
            for i in instances:
                i.hide()
            time.sleep(3)
        for i in instances:
            i.callgrind("-z")
        time.sleep(a.window)
        for i in instances:
            i.callgrind("-d")
        for n, i in enumerate(instances):
            if a.shot:
                shot = a.shot if len(instances) == 1 else f"{a.shot[:-4]}.{n}.png"
                subprocess.run(["import", "-window", "root", shot], env=i.env)
        time.sleep(1)
        results = []
        for n, i in enumerate(instances):
            dump = i.last_dump()
            results.append(total_instructions(dump) * 60.0 / a.window)
            if a.keep:
                os.makedirs(a.keep, exist_ok=True)
                shutil.copy(dump, os.path.join(a.keep, f"run{run}.build{n}.callgrind"))
        return results
    finally:
        for p in reversed(started):
            if p.poll() is None:
                p.send_signal(signal.SIGTERM)
                try:
                    p.wait(20)
                except subprocess.TimeoutExpired:
                    p.kill()
                    p.wait()
        for i in instances:
            shutil.rmtree(i.root, ignore_errors=True)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("velnor", nargs="+")
    ap.add_argument("--window", type=float, default=60)
    ap.add_argument("--settle", type=float, default=20)
    ap.add_argument("--open-at")
    ap.add_argument("--hidden", action="store_true")
    ap.add_argument("--reduce-motion", action="store_true")
    ap.add_argument("--runs", type=int, default=1)
    ap.add_argument("--shot")
    ap.add_argument("--keep")
    a = ap.parse_args()
    tools = ["valgrind", "callgrind_control", "Xvfb", "xdotool"]
    if a.reduce_motion:
        tools.append("dbus-daemon")
    for tool in tools:
        if not shutil.which(tool):
            sys.exit(f"{tool} is missing: apt-get install valgrind xvfb xdotool dbus")
    for run in range(1, a.runs + 1):
        results = one_run(a, run)
        if len(results) == 1:
            print(f"instructions per minute: {results[0] / 1e6:.2f} M", flush=True)
            continue
        shown = "  ".join(f"{r / 1e6:.2f} M ({r / results[0]:.3f})" for r in results)
        print(f"run {run}: instructions per minute: {shown}", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
