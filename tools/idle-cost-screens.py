#!/usr/bin/env python3
"""What each Velnor screen costs beside htop and btop, measured in the same run.

For each screen and each run it starts, at the same moment and each with a fresh home: Velnor
(release build) on its own Xvfb display (1440 x 900), `htop -d 10` and btop (redrawing every
1000 ms, as often as htop and Velnor's sampling) in detached tmux panes. After settling it opens
the screen, waits for the screen's first work to pass, then reads each process's CPU time over
a window and prints CPU seconds per minute with the ratios velnor/htop and velnor/btop. The X
server's time for Velnor's display is reported beside it. Screens are measured in turn within a
run and the runs repeat the whole list, so a machine that gets busier or quieter affects every
screen alike; the summary gives medians and ranges per screen, and each screen's ratio to the
dashboard of the same run.

  idle-cost-screens.py [--velnor BIN] [--screens LIST] [--runs 5] [--window 30] [--settle 10]
                       [--load] [--procs-total 150] [--peer REMOTE_PEER] [--out FILE.jsonl]
  idle-cost-screens.py --summarize FILE.jsonl

Screens: dashboard cpu memory gpu disk network energy processes deviceinfo insights remote
remote-device settings welcome (default: all). Sidebar sections are opened with Ctrl+Down from
the dashboard, in the sidebar's order (--resources gives the resource rows of a machine with a
battery or a neural engine); Settings with a click on its button at the sidebar's foot; the
welcome is a fresh home that has not completed it. The two remote screens need --peer (the
remote-peer test program of any build): a peer signs in to a fresh sync folder and publishes
this machine's live figures, Velnor is signed in to the same folder, and the device page is
opened with a click on the peer's row (--device-at "x y", window coordinates).

--load starts tools/varying-load.py for the whole session (figures that keep changing);
--procs-total N starts idle `sleep` processes until the machine has at least N.

Needs: Xvfb, tmux, htop, btop, xdotool (apt-get install xvfb tmux htop btop xdotool).
"""
import argparse, json, os, shutil, statistics, subprocess, sys, tempfile, time

import measure_common
from measure_common import free_display, stop

HZ = os.sysconf("SC_CLK_TCK")
HERE = os.path.dirname(os.path.abspath(__file__))
ALL_SCREENS = ["dashboard", "cpu", "memory", "gpu", "disk", "network", "energy", "processes",
               "deviceinfo", "insights", "remote", "remote-device", "settings", "welcome"]
DEFAULT_RESOURCES = "cpu,memory,gpu,disk,network,energy"


# ---- Reading CPU time -----------------------------------------------------------------------

def stat_ticks(pid):
    with open(f"/proc/{pid}/stat") as f:
        s = f.read()
    fields = s[s.rindex(")") + 2:].split()
    return int(fields[11]) + int(fields[12])


def task_ns(pid):
    """Nanoseconds on the CPU of each live thread of `pid`."""
    out = {}
    for tid in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{tid}/schedstat") as f:
                out[tid] = int(f.read().split()[0])
        except OSError:
            pass
    return out


def cpu_sample(pid):
    return {"ticks": stat_ticks(pid), "tasks": task_ns(pid)}


def cpu_seconds(before, after):
    """CPU seconds between two samples: to the nanosecond when the same threads lived
    throughout, else from the kernel's tick counts (which keep the time of ended threads)."""
    if set(before["tasks"]) <= set(after["tasks"]):
        return sum(after["tasks"][t] - before["tasks"].get(t, 0) for t in after["tasks"]) / 1e9
    return (after["ticks"] - before["ticks"]) / HZ


def peak_rss_mib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) / 1024
    return 0.0


def process_count():
    return sum(1 for d in os.listdir("/proc") if d.isdigit())


# ---- Homes, displays, helpers ---------------------------------------------------------------

def fresh_home(root, name, settings):
    env = measure_common.fresh_home(root, name, settings)
    # btop redraws every second, as often as htop and Velnor's sampling.
    os.makedirs(os.path.join(env["HOME"], ".config/btop"), exist_ok=True)
    with open(os.path.join(env["HOME"], ".config/btop/btop.conf"), "w") as f:
        f.write("update_ms = 1000\n")
    return env


def velnor_window(env, pid, timeout=20):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        ids = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)], env=env,
                             capture_output=True, text=True).stdout.split()
        if ids:
            return ids[-1]
        time.sleep(0.25)
    return None


def window_size(env, wid):
    out = subprocess.run(["xdotool", "getwindowgeometry", "--shell", wid], env=env,
                         capture_output=True, text=True).stdout
    vals = dict(line.split("=", 1) for line in out.split() if "=" in line)
    return int(vals.get("WIDTH", 0)), int(vals.get("HEIGHT", 0))


def open_screen(screen, env, wid, a):
    """Brings `screen` up in Velnor's window (already showing the dashboard)."""
    navigable = ["dashboard"] + a.resources.split(",") + ["processes", "deviceinfo", "insights",
                                                          "remote"]
    target = "remote" if screen == "remote-device" else screen
    if target in navigable and target != "dashboard":
        subprocess.run(["xdotool", "windowfocus", "--sync", wid], env=env)
        for _ in range(navigable.index(target)):
            subprocess.run(["xdotool", "key", "--clearmodifiers", "ctrl+Down"], env=env)
            time.sleep(0.15)
    if screen == "settings":
        _, height = window_size(env, wid)
        subprocess.run(["xdotool", "mousemove", "--window", wid, "70", str(height - 24),
                        "click", "1"], env=env)
    if screen == "remote-device":
        time.sleep(3)  # the device list fills after the first refresh
        x, y = a.device_at.split()
        subprocess.run(["xdotool", "mousemove", "--window", wid, x, y, "click", "1"], env=env)
    # The pointer rests outside the window, so no hover state is kept alive.
    subprocess.run(["xdotool", "mousemove", "1439", "899"], env=env)


def start_peer(a, root):
    """A remote peer signed in to a fresh sync folder; returns (process, settings for Velnor)."""
    folder = os.path.join(root, "sync")
    os.makedirs(folder, exist_ok=True)
    peer = subprocess.Popen(
        [a.peer, "--folder", folder, "--config", os.path.join(root, "peer"), "--id", "PEER-BENCH",
         "--name", "Bench Peer", "--model", "Linux Workstation", "--live"],
        stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    end = time.monotonic() + 20
    while time.monotonic() < end:
        line = peer.stdout.readline()
        if not line:
            break
        if '"signed-in"' in line:
            break
    with open(os.path.join(folder, "account.json")) as f:
        account = json.load(f)["accountID"]
    settings = {"velnor.sync.folder": folder, "velnor.appleUserID": "icloud." + account,
                "velnor.remoteMonitoringEnabled": "true"}
    # Its output is not read any further: keep the pipe from filling.
    subprocess.Popen(["cat"], stdin=peer.stdout, stdout=subprocess.DEVNULL)
    return peer, settings


# ---- One measurement ------------------------------------------------------------------------

def measure(screen, a, run):
    root = tempfile.mkdtemp(prefix="idle-cost-screens.")
    started = []
    tmux_sock = f"idlecost{os.getpid()}"
    try:
        display = free_display()
        xvfb = measure_common.start_xvfb(display)
        started.append(xvfb)
        settings = {} if screen == "welcome" else {"hasCompletedOnboarding": "true"}
        if screen in ("remote", "remote-device"):
            peer, signed_in = start_peer(a, root)
            started.append(peer)
            settings.update(signed_in)
        time.sleep(1.5)

        venv = fresh_home(root, "velnor", settings)
        venv.update(DISPLAY=display, QT_QPA_PLATFORM="xcb")
        velnor = subprocess.Popen([a.velnor], env=venv, stdin=subprocess.DEVNULL,
                                  stdout=open(os.path.join(root, "velnor.log"), "w"),
                                  stderr=subprocess.STDOUT)
        started.append(velnor)

        tenv = fresh_home(root, "tools", {})
        for name, cmd in (("htop", "htop -d 10"), ("btop", "btop")):
            subprocess.run(["tmux", "-L", tmux_sock, "-f", "/dev/null", "new-session", "-d",
                            "-s", name, "-x", "200", "-y", "50", cmd], env=tenv, check=True)
        time.sleep(1)
        pane = {}
        for name in ("htop", "btop"):
            out = subprocess.run(["tmux", "-L", tmux_sock, "list-panes", "-t", name, "-F",
                                  "#{pane_pid}"], env=tenv, capture_output=True, text=True)
            pane[name] = int(out.stdout.split()[0])

        time.sleep(a.settle)
        if velnor.poll() is not None:
            raise RuntimeError("Velnor exited while settling; see " + root)
        wid = velnor_window(venv, velnor.pid)
        if wid is None:
            raise RuntimeError("no Velnor window")
        if screen not in ("dashboard", "welcome"):
            open_screen(screen, venv, wid, a)
        time.sleep(a.after_open)

        pids = {"velnor": velnor.pid, "x": xvfb.pid, "htop": pane["htop"], "btop": pane["btop"]}
        load0 = os.getloadavg()[0]
        t0 = {k: cpu_sample(p) for k, p in pids.items()}
        w0 = time.monotonic()
        time.sleep(a.window)
        t1 = {k: cpu_sample(p) for k, p in pids.items()}
        elapsed = time.monotonic() - w0
        per_min = {k: cpu_seconds(t0[k], t1[k]) * 60.0 / elapsed for k in pids}
        result = {"run": run, "screen": screen, **{k: round(v, 4) for k, v in per_min.items()},
                  "rss_mib": round(peak_rss_mib(velnor.pid), 1), "procs": process_count(),
                  "load": round((load0 + os.getloadavg()[0]) / 2, 1), "window_s": round(elapsed, 1)}
        if a.shots:
            shot = os.path.join(a.shots, f"{screen}-{run}.png")
            subprocess.run(f"xwd -root -silent | convert xwd:- {shot}", shell=True,
                           env=venv)
        return result
    finally:
        subprocess.run(["tmux", "-L", tmux_sock, "kill-server"], stderr=subprocess.DEVNULL)
        for p in reversed(started):
            if p.stdin:
                try:
                    p.stdin.close()
                except OSError:
                    pass
            stop(p)
        shutil.rmtree(root, ignore_errors=True)


# ---- Summary --------------------------------------------------------------------------------

def fmt_range(values, digits=2):
    if not values:
        return "-"
    return (f"{statistics.median(values):.{digits}f} "
            f"({min(values):.{digits}f}-{max(values):.{digits}f})")


def summarize(results):
    by_run_dash = {r["run"]: r["velnor"] for r in results if r["screen"] == "dashboard"}
    screens = [s for s in ALL_SCREENS if any(r["screen"] == s for r in results)]
    print("\nCPU-s/min, medians (ranges) over runs; ratios per run, then their median")
    print(f"{'screen':14s} {'n':>2s} {'velnor':>17s} {'X server':>17s} {'htop':>17s} "
          f"{'btop':>17s} {'velnor/htop':>17s} {'velnor/btop':>17s} {'/dashboard':>17s}")
    for s in screens:
        rs = [r for r in results if r["screen"] == s]
        vh = [r["velnor"] / max(r["htop"], 1e-9) for r in rs]
        vb = [r["velnor"] / max(r["btop"], 1e-9) for r in rs]
        vd = [r["velnor"] / by_run_dash[r["run"]] for r in rs
              if r["run"] in by_run_dash and by_run_dash[r["run"]] > 0]
        print(f"{s:14s} {len(rs):2d} {fmt_range([r['velnor'] for r in rs]):>17s} "
              f"{fmt_range([r['x'] for r in rs]):>17s} {fmt_range([r['htop'] for r in rs]):>17s} "
              f"{fmt_range([r['btop'] for r in rs]):>17s} {fmt_range(vh):>17s} "
              f"{fmt_range(vb):>17s} {fmt_range(vd):>17s}")
    loads = [r["load"] for r in results]
    procs = [r["procs"] for r in results]
    print(f"load average during the windows: {fmt_range(loads, 1)}; processes: "
          f"{fmt_range(procs, 0)}; peak RSS {max(r['rss_mib'] for r in results):.1f} MiB")


def main():
    ap = argparse.ArgumentParser(description=__doc__,
                                 formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--velnor", default=os.path.join(HERE, "../build/release/src/velnor"))
    ap.add_argument("--screens", default=",".join(ALL_SCREENS))
    ap.add_argument("--resources", default=DEFAULT_RESOURCES)
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--window", type=float, default=30)
    ap.add_argument("--settle", type=float, default=10)
    ap.add_argument("--after-open", type=float, default=5)
    ap.add_argument("--load", action="store_true")
    ap.add_argument("--procs-total", type=int, default=0)
    ap.add_argument("--peer")
    ap.add_argument("--device-at", default="370 250")
    ap.add_argument("--out")
    ap.add_argument("--shots", help="a folder for a screenshot of each measured screen")
    ap.add_argument("--summarize")
    a = ap.parse_args()
    if a.summarize:
        with open(a.summarize) as f:
            summarize([json.loads(line) for line in f if line.strip()])
        return 0
    for tool in ("Xvfb", "tmux", "htop", "btop", "xdotool"):
        if not shutil.which(tool):
            sys.exit(f"{tool} is missing: apt-get install xvfb tmux htop btop xdotool")
    screens = a.screens.split(",")
    for s in screens:
        if s not in ALL_SCREENS:
            sys.exit(f"unknown screen {s}; known: {' '.join(ALL_SCREENS)}")
    if any(s.startswith("remote") for s in screens) and not a.peer:
        sys.exit("the remote screens need --peer (the remote-peer program)")
    if a.shots:
        os.makedirs(a.shots, exist_ok=True)

    helpers = []
    results = []
    out = open(a.out, "a") if a.out else None
    try:
        if a.load:
            helpers.append(subprocess.Popen([sys.executable, os.path.join(HERE, "varying-load.py")],
                                            stdin=subprocess.DEVNULL))
        while a.procs_total and process_count() < a.procs_total:
            helpers.append(subprocess.Popen(["sleep", "86400"], stdin=subprocess.DEVNULL))
        for run in range(1, a.runs + 1):
            for s in screens:
                try:
                    r = measure(s, a, run)
                except Exception as e:  # one failed measurement does not end the session
                    print(f"run {run} {s}: failed: {e}", flush=True)
                    continue
                results.append(r)
                if out:
                    out.write(json.dumps(r) + "\n")
                    out.flush()
                print(f"run {run} {s:13s} velnor {r['velnor']:.3f}  X {r['x']:.3f}  "
                      f"htop {r['htop']:.3f}  btop {r['btop']:.3f}  "
                      f"v/htop {r['velnor'] / max(r['htop'], 1e-9):.2f}  "
                      f"v/btop {r['velnor'] / max(r['btop'], 1e-9):.2f}  "
                      f"(load {r['load']}, {r['procs']} processes)", flush=True)
    finally:
        for p in helpers:
            p.kill()
            p.wait()
        if out:
            out.close()
    if results:
        summarize(results)
    return 0


if __name__ == "__main__":
    sys.exit(main())
