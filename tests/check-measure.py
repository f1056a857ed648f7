#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Runs scripts/measure-saver as a user would, on a build folder of this check's own whose
velmira ends at once in its window (a subject that ends early) and runs as ever as a hack:
the window's row is marked and has no figures, the rest are measured, and the run ends with
code 0; then a run ended by SIGTERM ends at once. Neither leaves one of its X servers running
(each is found by a mark in its environment).

usage: check-measure.py SOURCE_DIR BUILD_DIR SCRATCH"""
import os
import shutil
import signal
import subprocess
import sys
import time

SOURCE, BUILD, SCRATCH = (os.path.abspath(a) for a in sys.argv[1:4])
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL:", what, flush=True)


def servers_with(mark):
    """The X servers whose environment holds `mark`."""
    found = []
    for entry in os.listdir("/proc"):
        try:
            with open(f"/proc/{entry}/environ", "rb") as f:
                environment = f.read().split(b"\0")
            with open(f"/proc/{entry}/comm") as f:
                name = f.read().strip()
        except OSError:
            continue
        if name == "Xvfb" and mark.encode() in environment:
            found.append(int(entry))
    return found


def gone(mark, seconds=5):
    end = time.monotonic() + seconds
    while servers_with(mark) and time.monotonic() < end:
        time.sleep(0.05)
    return not servers_with(mark)


shutil.rmtree(SCRATCH, ignore_errors=True)
build = os.path.join(SCRATCH, "build")
os.makedirs(os.path.join(build, "app"))
os.symlink(os.path.join(BUILD, "bench"), os.path.join(build, "bench"))
velmira = os.path.join(build, "app", "velmira")
with open(velmira, "w") as f:
    f.write(f'#!/bin/sh\ncase "$*" in *--root*) exec "{BUILD}/app/velmira" "$@" ;; esac\nexit 3\n')
os.chmod(velmira, 0o755)
command = [sys.executable, os.path.join(SOURCE, "scripts", "measure-saver"), "--build", build,
           "--warmup", "1"]

mark = f"VELMIRA_MEASURE_CHECK={os.getpid()}-early"
run = subprocess.run(command + ["--seconds", "2"], capture_output=True, text=True, timeout=60,
                     env=dict(os.environ, VELMIRA_MEASURE_CHECK=mark.split("=")[1]))
print(run.stdout, run.stderr, sep="")
check(run.returncode == 0, f"measure-saver ended with {run.returncode}")
# The table's rows: a name, a screen and nine figures.
rows = {cells[0]: cells for cells in (line.split() for line in run.stdout.splitlines())
        if len(cells) == 11 and "x" in cells[1]}
check(rows.get("window!", [])[2:-1] == ["-"] * 8 and rows.get("window!", [""])[-1] == "3",
      "the window's row is not marked, without figures and with its code")
check("window! ended before the measurement did, with exit code 3" in run.stdout,
      "no line says the window ended early")
check(len(rows.get("hack-1080p", [])) == 11 and "-" not in rows.get("hack-1080p", []),
      "the hack that ran was not measured")
check(gone(mark), "an X server of the run is still running")

mark = f"VELMIRA_MEASURE_CHECK={os.getpid()}-term"
measurement = subprocess.Popen(command + ["--seconds", "60"], stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL,
                               env=dict(os.environ, VELMIRA_MEASURE_CHECK=mark.split("=")[1]))
end = time.monotonic() + 20
while len(servers_with(mark)) < 3 and time.monotonic() < end:
    time.sleep(0.05)
check(len(servers_with(mark)) == 3, "the run did not start its three X servers")
measurement.send_signal(signal.SIGTERM)
try:
    code = measurement.wait(15)
except subprocess.TimeoutExpired:
    measurement.kill()
    code = measurement.wait()
check(code == 128 + signal.SIGTERM, f"on SIGTERM measure-saver ended with {code}")
check(gone(mark), "an X server of the run ended by SIGTERM is still running")
for pid in servers_with(f"VELMIRA_MEASURE_CHECK={os.getpid()}"):
    os.kill(pid, signal.SIGKILL)

shutil.rmtree(SCRATCH, ignore_errors=True)
sys.exit(1 if failures else 0)
