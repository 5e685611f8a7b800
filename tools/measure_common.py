"""What the measuring tools share: a free X display and its server, a fresh home for a run, a
polite stop."""
import os, signal, subprocess, sys


def free_display():
    for n in range(90, 300):
        if not os.path.exists(f"/tmp/.X11-unix/X{n}") and not os.path.exists(f"/tmp/.X{n}-lock"):
            return f":{n}"
    sys.exit("no free X display number")


def start_xvfb(display):
    """An X server (1440 x 900) on `display`; the caller stops it."""
    return subprocess.Popen(["Xvfb", display, "-screen", "0", "1440x900x24", "-nolisten", "tcp"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def fresh_home(root, name, settings):
    """A new home folder under root with Velnor's settings file; returns the environment for it."""
    h = os.path.join(root, name)
    for d in (".config/velnor", ".local/share", ".cache", "run"):
        os.makedirs(os.path.join(h, d), exist_ok=True)
    os.chmod(os.path.join(h, "run"), 0o700)
    with open(os.path.join(h, ".config/velnor/velnor.ini"), "w") as f:
        f.write("[General]\n")
        for k, v in settings.items():
            f.write(f"{k}={v}\n")
    env = {k: v for k, v in os.environ.items()
           if k not in ("DISPLAY", "QT_QPA_PLATFORM", "DBUS_SESSION_BUS_ADDRESS", "TMUX")}
    env.update(HOME=h, XDG_CONFIG_HOME=h + "/.config", XDG_DATA_HOME=h + "/.local/share",
               XDG_CACHE_HOME=h + "/.cache", XDG_RUNTIME_DIR=h + "/run", TERM="xterm-256color",
               LC_ALL="C.UTF-8")
    return env


def stop(p):
    """SIGTERM, five seconds' grace, then SIGKILL."""
    if p.poll() is None:
        p.send_signal(signal.SIGTERM)
        try:
            p.wait(5)
        except subprocess.TimeoutExpired:
            p.kill()
            p.wait()
