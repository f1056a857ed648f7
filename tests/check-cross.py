#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# A build for another architecture, run here under its emulator and checked from outside:
# velmira-record's GIFs and PNG frames byte for byte equal to this machine's build's, from
# several start times (one across midnight); velmira's window on a private Xvfb with its rate
# title, its margin and its grey stars; with --wayland, the same program on a headless weston.
# Nothing is timed: under an emulator only what is exact is looked at.
# usage: check-cross.py EMULATOR BUILD NATIVE_BUILD SCRATCH [--wayland] [--no-x11]
#   EMULATOR: the command that runs the architecture's programs (qemu-aarch64-static, say)
import os
import re
import shlex
import shutil
import signal
import subprocess
import sys
import time

STARTS = ["23:59:30.000", "07:00:00.000", "13:37:42.123"]  # the first runs past midnight
FRAMES = 1000
MARGIN = (0xF0, 0xF0, 0xF0)
RATE = re.compile(r"^Velmira \([0-9]+\.[0-9] fps\) 3\.1415926536$")

emulator = shlex.split(sys.argv[1])
build, native, scratch = (os.path.abspath(path) for path in sys.argv[2:5])
wayland = "--wayland" in sys.argv[5:]
x11 = "--no-x11" not in sys.argv[5:]
failures = []


def fail(what):
    print(f"check-cross: {what}", file=sys.stderr)
    failures.append(what)


def recordings():
    # Every recording at once, as many at a time as there are processors to run them.
    runs = []
    for start in STARTS:
        for kind, name in (("gif", "out.gif"), ("png", "frames")):
            outputs = []
            for label, command in (("native", [f"{native}/app/velmira-record"]),
                                   ("emulated", emulator + [f"{build}/app/velmira-record"])):
                out = os.path.join(scratch, f"{label}-{start}-{name}")
                runs.append(command + ["--frames", str(FRAMES), "--start", start, out])
                outputs.append(out)
            runs_compared.append((kind, start, outputs))
    waiting = list(runs)
    running = []
    while waiting or running:
        while waiting and len(running) < len(os.sched_getaffinity(0)):
            running.append(subprocess.Popen(waiting.pop(0), stdout=subprocess.DEVNULL))
        finished = running.pop(0)
        if finished.wait(timeout=600) != 0:
            fail(f"{' '.join(finished.args)}: exit code {finished.returncode}")
    for kind, start, outputs in runs_compared:
        differing = different_files(*outputs)
        if differing:
            fail(f"{kind} from {start}: {len(differing)} files differ, first {differing[0]}")
        else:
            print(f"check-cross: {kind} from {start}, {FRAMES} frames: equal")


runs_compared = []


def different_files(a, b):
    if os.path.isfile(a):
        return [] if read(a) == read(b) else [os.path.basename(a)]
    names = sorted(os.listdir(a))
    if names != sorted(os.listdir(b)):
        return ["the list of frames"]
    return [n for n in names if read(os.path.join(a, n)) != read(os.path.join(b, n))]


def read(path):
    with open(path, "rb") as f:
        return f.read()


def pixels_of(png):
    """The picture's size and its pixels as (r, g, b)."""
    size = subprocess.run(["identify", "-format", "%w %h", png], check=True,
                          capture_output=True, text=True, timeout=30).stdout.split()
    raw = subprocess.run(["convert", png, "rgb:-"], check=True, capture_output=True,
                         timeout=30).stdout
    return int(size[0]), int(size[1]), [tuple(raw[i:i + 3]) for i in range(0, len(raw), 3)]


def check_picture(where, width, pixels, left, top):
    """The 529 x 401 client area at (left, top): the margin's colour around the 512 x 384
    field, whose pixels are all grey and some of them lit."""
    margin_wrong = 0
    not_grey = 0
    lit = 0
    for y in range(401):
        for x in range(529):
            r, g, b = pixels[(top + y) * width + left + x]
            if 8 <= x < 520 and 8 <= y < 392:
                not_grey += 0 if r == g == b else 1
                lit += 1 if r else 0
            else:
                margin_wrong += 0 if (r, g, b) == MARGIN else 1
    if margin_wrong or not_grey or lit < 10:
        fail(f"{where}: {margin_wrong} margin pixels wrong, {not_grey} field pixels not grey, "
             f"{lit} lit")
    else:
        print(f"check-cross: {where}: margin, field and {lit} lit pixels as drawn")


def wait_for(predicate, seconds, what):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(0.1)
    fail(f"no {what} within {seconds} s")
    return None


def end(program, where):
    program.send_signal(signal.SIGTERM)
    try:
        code = program.wait(timeout=30)
    except subprocess.TimeoutExpired:
        program.kill()
        code = program.wait()
    if code != 0:
        fail(f"{where}: velmira ended with {code} on SIGTERM")


def on_x11():
    read_end, write_end = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "800x600x24",
                               "-nolisten", "tcp"], pass_fds=[write_end],
                              stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as displayfd:
        display = ":" + displayfd.readline().strip()
    env = dict(os.environ, DISPLAY=display)
    env.pop("WAYLAND_DISPLAY", None)
    log = open(os.path.join(scratch, "velmira-x11.log"), "w")
    program = subprocess.Popen(emulator + [f"{build}/app/velmira"], env=env, stdout=log,
                               stderr=subprocess.STDOUT)

    def rate_window():
        tree = subprocess.run(["xwininfo", "-root", "-children"], env=env, capture_output=True,
                              text=True).stdout
        for line in tree.splitlines():
            found = re.match(r'\s*(0x[0-9a-f]+) "(.*)": .* 529x401\+', line)
            if found and RATE.match(found.group(2)):
                return found.group(1), found.group(2)
        return None

    try:
        window = wait_for(rate_window, 60, "X11 window with the rate title")
        if window:
            print(f"check-cross: X11 window {window[0]}, titled '{window[1]}'")
            shot = os.path.join(scratch, "x11.png")
            subprocess.run(["import", "-window", window[0], shot], env=env, check=True,
                           timeout=60)
            width, height, pixels = pixels_of(shot)
            if (width, height) != (529, 401):
                fail(f"the X11 window is {width} x {height}")
            else:
                check_picture("X11 window", width, pixels, 0, 0)
        end(program, "X11")
    finally:
        if program.poll() is None:
            program.kill()
        server.terminate()
        server.wait()


def on_wayland():
    runtime = os.path.join(scratch, "runtime")
    os.makedirs(runtime, mode=0o700, exist_ok=True)
    with open(os.path.join(runtime, "weston.ini"), "w") as ini:
        ini.write("[core]\nidle-time=0\n[shell]\npanel-position=none\nbackground-color=0xff204080\n"
                  "animation=none\nclose-animation=none\nstartup-animation=none\n")
    env = dict(os.environ, XDG_RUNTIME_DIR=runtime, WAYLAND_DISPLAY="velmira-cross")
    env.pop("DISPLAY", None)
    weston_log = open(os.path.join(scratch, "weston.log"), "w")
    weston = subprocess.Popen(["weston", "--backend=headless-backend.so", "--use-pixman",
                               "--socket=velmira-cross", "--config=" + runtime + "/weston.ini",
                               "--width=800", "--height=600", "--debug"], env=env,
                              stdout=weston_log, stderr=subprocess.STDOUT)
    program = None
    try:
        if not wait_for(lambda: os.path.exists(os.path.join(runtime, "velmira-cross")), 30,
                        "weston socket"):
            with open(os.path.join(scratch, "weston.log")) as log:
                print(log.read(), file=sys.stderr)
            return
        log = open(os.path.join(scratch, "velmira-wayland.log"), "w")
        program = subprocess.Popen(emulator + [f"{build}/app/velmira"], env=env, stdout=log,
                                   stderr=subprocess.STDOUT)

        def field_shown():
            shots = os.path.join(scratch, "shots")
            shutil.rmtree(shots, ignore_errors=True)
            os.makedirs(shots)
            if subprocess.run(["weston-screenshooter"], cwd=shots, env=env,
                              capture_output=True, timeout=30).returncode != 0:
                return None
            png = [f for f in os.listdir(shots) if f.endswith(".png")]
            if not png:
                return None
            width, height, pixels = pixels_of(os.path.join(shots, png[0]))
            # The client area's top-left corner: a margin pixel with the margin 528 pixels
            # right of it and 400 below it, and stars lit in the field it holds.
            for i, p in enumerate(pixels):
                x, y = i % width, i // width
                if p != MARGIN or x + 528 >= width or y + 400 >= height:
                    continue
                if pixels[i + 528] != MARGIN or pixels[i + 400 * width] != MARGIN:
                    continue
                lit = sum(1 for yy in range(8, 392) for xx in range(8, 520)
                          if pixels[i + yy * width + xx][0])
                return (width, pixels, x, y) if lit >= 10 else None
            return None

        shown = wait_for(field_shown, 60, "star field on weston")
        if shown:
            check_picture("Wayland window on weston", shown[0], shown[1], shown[2], shown[3])
        end(program, "Wayland")
    finally:
        if program is not None and program.poll() is None:
            program.kill()
        weston.terminate()
        weston.wait()


shutil.rmtree(scratch, ignore_errors=True)
os.makedirs(scratch)
recordings()
if x11:
    on_x11()
if wayland:
    on_wayland()
if failures:
    sys.exit(f"check-cross: {build}: {len(failures)} checks failed")
print(f"check-cross: {build} draws as this machine's build does")
