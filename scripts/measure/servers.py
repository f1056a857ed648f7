# SPDX-License-Identifier: MIT
"""Display servers of a measurement's own: Xvfb, headless weston, and a Wine prefix with its
Xvfb (tests/wine-env.sh); each one started is stopped when always_stopped() ends, however it
ends."""
import contextlib
import os
import shutil
import signal
import subprocess
import tempfile
import time

WINE_ENV = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests",
                        "wine-env.sh")
WESTON_INI = """[core]
idle-time=0
[shell]
panel-position=none
background-color=0xff204080
animation=none
startup-animation=none
"""

# What stops each server that runs, by a key of its own.
_running = {}


@contextlib.contextmanager
def always_stopped():
    """Stops every server started inside when it ends: normally, on an exception (a subject
    that failed, Ctrl-C) or on SIGTERM or SIGHUP, which end the measurement as Ctrl-C does."""
    def leave(signum, _frame):
        raise SystemExit(128 + signum)
    before = {s: signal.signal(s, leave) for s in (signal.SIGTERM, signal.SIGHUP)}
    try:
        yield
    finally:
        signal.signal(signal.SIGINT, signal.SIG_IGN)  # a second Ctrl-C cannot cut this short
        for key in reversed(list(_running)):
            _running.pop(key)()
        signal.signal(signal.SIGINT, signal.default_int_handler)
        for s, handler in before.items():
            signal.signal(s, handler)


def start_xvfb(screen="1024x768x24"):
    """An Xvfb on a free display, and that display (":N"), which the server names once ready."""
    read_end, write_end = os.pipe()
    server = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-screen", "0", screen, "-nolisten", "tcp"],
        pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    _running[("server", server.pid)] = lambda: _end(server)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(read_end, 16)
        if not chunk:
            raise RuntimeError("Xvfb did not start")
        number += chunk
    os.close(read_end)
    return server, ":" + number.decode().strip()


def start_weston(scale=1):
    """A headless weston (pixman, no seat) in a runtime folder of its own, its output at `scale`:
    the server, the environment a client needs to reach it, and the folder, for stop_weston."""
    runtime = tempfile.mkdtemp(prefix="velmira-measure-weston-")
    os.chmod(runtime, 0o700)
    with open(os.path.join(runtime, "weston.ini"), "w") as f:
        f.write(WESTON_INI)
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    env["XDG_RUNTIME_DIR"] = runtime
    server = subprocess.Popen(
        ["weston", "--backend=headless-backend.so", "--use-pixman", "--socket=measure",
         "--config=" + os.path.join(runtime, "weston.ini"), "--width=1000", "--height=700",
         "--log=" + os.path.join(runtime, "weston.log")] + ([f"--scale={scale}"] if scale != 1 else []),
        env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _running[("server", server.pid)] = lambda: _end(server, runtime)
    socket = os.path.join(runtime, "measure")
    for _ in range(2000):
        if os.path.exists(socket):
            return server, {"XDG_RUNTIME_DIR": runtime, "WAYLAND_DISPLAY": "measure"}, runtime
        if server.poll() is not None:
            break
        time.sleep(0.01)
    raise RuntimeError("weston did not start")


def as_user():
    """The command prefix that runs a program as an ordinary user: sway refuses root, so as
    root, the user nobody (through setpriv); else nothing."""
    if os.geteuid() != 0:
        return []
    return ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"]


def start_sway(outputs):
    """A headless sway (pixman, no input devices) in a runtime folder of its own, as as_user(),
    with one output per (width, height, scale) of `outputs`, and velmira's window floating at
    its own size on the last of them: the server, the environment a client needs, and the
    folder, for stop."""
    runtime = tempfile.mkdtemp(prefix="velmira-measure-sway-")
    os.chmod(runtime, 0o755)
    run = os.path.join(runtime, "run")
    os.mkdir(run, 0o700)
    if os.geteuid() == 0:
        import pwd
        nobody = pwd.getpwnam("nobody")
        os.chown(run, nobody.pw_uid, nobody.pw_gid)
    config = os.path.join(runtime, "sway.config")
    with open(config, "w") as f:
        width, height, scale = outputs[0]
        f.write(f"output HEADLESS-1 resolution {width}x{height} scale {scale}\n"
                "xwayland disable\n"
                "for_window [app_id=\"org.velmira.velmira\"] floating enable, "
                f"move container to output HEADLESS-{len(outputs)}\n")
    os.chmod(config, 0o644)
    env = {"XDG_RUNTIME_DIR": run, "HOME": run, "PATH": "/usr/bin:/bin",
           "WLR_BACKENDS": "headless", "WLR_RENDERER": "pixman", "WLR_LIBINPUT_NO_DEVICES": "1"}
    server = subprocess.Popen(as_user() + ["env", "-i"] + [f"{k}={v}" for k, v in env.items()] +
                              ["sway", "-c", config], stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
    _running[("server", server.pid)] = lambda: _end(server, runtime)
    for _ in range(2000):
        names = os.listdir(run)
        ipc = [n for n in names if n.startswith("sway-ipc.")]
        if "wayland-1" in names and ipc:
            client = {"XDG_RUNTIME_DIR": run, "WAYLAND_DISPLAY": "wayland-1",
                      "SWAYSOCK": os.path.join(run, ipc[0])}
            for i, (width, height, scale) in enumerate(outputs[1:], start=2):
                for command in ("create_output",
                                f"output HEADLESS-{i} resolution {width}x{height} scale {scale}"):
                    subprocess.run(as_user() + ["env", "-i"] +
                                   [f"{k}={v}" for k, v in client.items()] + ["swaymsg", command],
                                   check=True, stdout=subprocess.DEVNULL)
            return server, client, runtime
        if server.poll() is not None:
            break
        time.sleep(0.01)
    raise RuntimeError("sway did not start")


def _end(server, runtime=None):
    server.terminate()
    try:
        server.wait(10)
    except subprocess.TimeoutExpired:
        server.kill()
        server.wait()
    if runtime:
        shutil.rmtree(runtime, ignore_errors=True)


def stop(server, runtime=None):
    """Ends a server started here, and removes its runtime folder if it has one."""
    _running.pop(("server", server.pid), None)
    _end(server, runtime)


def start_wine(directory, screen):
    """A Wine prefix and its Xvfb in `directory`, with Wine's first start over: the display and
    the X server's process id."""
    _running[("wine", directory)] = lambda: _end_wine(directory)
    subprocess.run([WINE_ENV, "start", directory], check=True,
                   env=dict(os.environ, VELMIRA_WINE_SCREEN=screen))
    with open(os.path.join(directory, "display")) as f:
        display = ":" + f.readline().strip()
    with open(os.path.join(directory, "xvfb.pid")) as f:
        return display, int(f.read())


def run_in_wine(directory, command, **kwargs):
    """A Windows program started in the prefix of start_wine, not waited for."""
    return subprocess.Popen([WINE_ENV, "run", directory] + command, **kwargs)


def end_wine_session(directory):
    """Ends the session of the prefix's programs, as Windows does at log-off."""
    subprocess.run([WINE_ENV, "run", directory, "wineboot", "--end-session"],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def _end_wine(directory):
    subprocess.run([WINE_ENV, "stop", directory])
    shutil.rmtree(directory, ignore_errors=True)


def stop_wine(directory):
    """Ends everything started in the prefix of start_wine, and removes it."""
    _running.pop(("wine", directory), None)
    _end_wine(directory)
