# SPDX-License-Identifier: MIT
"""Display servers of a measurement's own: Xvfb, headless weston, headless sway, and a Wine
prefix with its Xvfb (tests/wine-env.sh)."""
import glob
import os
import pwd
import shutil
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


def start_xvfb(screen="1024x768x24"):
    """An Xvfb on a free display, and that display (":N"), which the server names once ready."""
    read_end, write_end = os.pipe()
    server = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-screen", "0", screen, "-nolisten", "tcp"],
        pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(read_end, 16)
        if not chunk:
            raise RuntimeError("Xvfb did not start")
        number += chunk
    os.close(read_end)
    return server, ":" + number.decode().strip()


def start_weston(scale=1, idle=0):
    """A headless weston (pixman, no seat) in a runtime folder of its own, its output at `scale`:
    the server, the environment a client needs to reach it, and the folder, for stop_weston.
    With `idle` (seconds), weston blanks its output after that long, as no input comes: it then
    repaints nothing and asks its clients for no frame."""
    runtime = tempfile.mkdtemp(prefix="velmira-measure-weston-")
    os.chmod(runtime, 0o700)
    with open(os.path.join(runtime, "weston.ini"), "w") as f:
        f.write(WESTON_INI.replace("idle-time=0", f"idle-time={idle}"))
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    env["XDG_RUNTIME_DIR"] = runtime
    server = subprocess.Popen(
        ["weston", "--backend=headless-backend.so", "--use-pixman", "--socket=measure",
         "--config=" + os.path.join(runtime, "weston.ini"), "--width=1000", "--height=700",
         "--log=" + os.path.join(runtime, "weston.log")] + ([f"--scale={scale}"] if scale != 1 else []),
        env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    socket = os.path.join(runtime, "measure")
    for _ in range(2000):
        if os.path.exists(socket):
            return server, {"XDG_RUNTIME_DIR": runtime, "WAYLAND_DISPLAY": "measure"}, runtime
        if server.poll() is not None:
            break
        time.sleep(0.01)
    raise RuntimeError("weston did not start")


def _as_sway_user(command, env):
    """`command` in an environment of `env` alone; as the user nobody when run as root, since
    sway refuses root."""
    prefix = ["env", "-i"]
    if os.geteuid() == 0:
        prefix = ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups",
                  "--pdeathsig", "TERM", "env", "-i"]
    return prefix + [f"{k}={v}" for k, v in env.items()] + command


def start_sway():
    """A headless sway (pixman) in a runtime folder of its own, its one output 1024 x 768: the
    server, the environment a client needs, and the folder (for stop, sway_command and
    run_on_sway)."""
    runtime = tempfile.mkdtemp(prefix="velmira-measure-sway-")
    os.chmod(runtime, 0o700)
    if os.geteuid() == 0:
        nobody = pwd.getpwnam("nobody")
        os.chown(runtime, nobody.pw_uid, nobody.pw_gid)
    config = os.path.join(runtime, "sway.config")
    with open(config, "w") as f:
        f.write("output HEADLESS-1 resolution 1024x768\nxwayland disable\n")
    os.chmod(config, 0o644)
    env = {"XDG_RUNTIME_DIR": runtime, "HOME": runtime, "PATH": "/usr/bin:/bin",
           "WLR_BACKENDS": "headless", "WLR_RENDERER": "pixman", "WLR_LIBINPUT_NO_DEVICES": "1"}
    server = subprocess.Popen(_as_sway_user(["sway", "-c", config], env),
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    for _ in range(2000):
        sockets = glob.glob(os.path.join(runtime, "wayland-*"))
        if sockets and glob.glob(os.path.join(runtime, "sway-ipc.*")):
            env["WAYLAND_DISPLAY"] = os.path.basename(sorted(sockets)[0]).removesuffix(".lock")
            return server, env, runtime
        if server.poll() is not None:
            break
        time.sleep(0.01)
    raise RuntimeError("sway did not start")


def run_on_sway(runtime, env, command):
    """A client of the sway of start_sway, as sway's user, from a copy in its folder that user
    can reach: the process, not waited for."""
    program = os.path.join(runtime, os.path.basename(command[0]))
    shutil.copy(command[0], program)
    os.chmod(program, 0o755)
    return subprocess.Popen(_as_sway_user([program] + command[1:], env),
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def sway_command(runtime, env, command):
    """A sway command through swaymsg; whether sway took it."""
    ipc = glob.glob(os.path.join(runtime, "sway-ipc.*"))
    env = dict(env, SWAYSOCK=ipc[0] if ipc else "")
    return subprocess.run(_as_sway_user(["swaymsg", command], env), stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL).returncode == 0


def stop(server, runtime=None):
    """Ends a server started here, and removes its runtime folder if it has one."""
    server.terminate()
    server.wait()
    if runtime:
        shutil.rmtree(runtime, ignore_errors=True)


def start_wine(directory, screen):
    """A Wine prefix and its Xvfb in `directory`, with Wine's first start over: the display and
    the X server's process id."""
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


def stop_wine(directory):
    """Ends everything started in the prefix of start_wine, and removes it."""
    subprocess.run([WINE_ENV, "stop", directory])
    shutil.rmtree(directory, ignore_errors=True)
