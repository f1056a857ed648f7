# SPDX-License-Identifier: MIT
"""A process's CPU time and memory, read from /proc: CPU from every thread's schedstat (run
time in nanoseconds) or from stat (utime + stime, in clock ticks); memory as PSS and private
dirty from smaps_rollup, which counts a shared library once across its users; status fields.
A process that has ended reads as no CPU and no figures (None), never as an error."""
import glob
import os
import signal
import subprocess
import time

TICK = os.sysconf("SC_CLK_TCK")


def _task_sum(pid, read):
    total = 0
    for task in glob.glob(f"/proc/{pid}/task/*"):
        try:
            total += read(task)
        except (OSError, ValueError):
            pass  # a thread that ended meanwhile
    return total


def _run_ns(task):
    with open(f"{task}/schedstat") as f:
        return int(f.read().split()[0])


def _status_field(path, key):
    with open(path) as f:
        for line in f:
            if line.startswith(key + ":"):
                return int(line.split()[1])
    return 0


def cpu_ns(pid):
    """CPU time of every thread of `pid` so far, in nanoseconds."""
    return _task_sum(pid, _run_ns)


def wakes(pid):
    """Voluntary context switches of every thread of `pid` so far."""
    return _task_sum(pid, lambda task: _status_field(f"{task}/status", "voluntary_ctxt_switches"))


def status_value(pid, key):
    """A number of /proc/PID/status ("VmHWM" in KiB, "Threads"); None when `pid` has ended."""
    try:
        return _status_field(f"/proc/{pid}/status", key) or None
    except OSError:
        return None


def memory_kib(pid):
    """PSS and private dirty memory in KiB; None and None when `pid` has ended."""
    values = {}
    try:
        with open(f"/proc/{pid}/smaps_rollup") as f:
            for line in f:
                parts = line.split()
                if len(parts) >= 2 and parts[0] in ("Pss:", "Private_Dirty:"):
                    values[parts[0][:-1]] = int(parts[1])
    except OSError:
        pass
    return values.get("Pss"), values.get("Private_Dirty")


def cpu_seconds(pid):
    """User and system CPU time of `pid` (all its threads) so far, in seconds."""
    with open(f"/proc/{pid}/stat", encoding="ascii") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICK


def descendants(pid):
    """Every process below `pid`, by its parent links."""
    parents = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat", encoding="ascii") as f:
                    parents[int(entry)] = int(f.read().rsplit(")", 1)[1].split()[1])
            except OSError:
                pass
    found, todo = [], [pid]
    while todo:
        p = todo.pop()
        children = [c for c, parent in parents.items() if parent == p]
        found += children
        todo += children
    return found


def comm(pid):
    try:
        with open(f"/proc/{pid}/comm") as f:
            return f.read().strip()
    except OSError:
        return "?"


def processes_with(variable):
    """The processes whose environment holds `variable` ("NAME=value")."""
    wanted = variable.encode() + b"\0"
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/environ", "rb") as f:
                if wanted in f.read():
                    found.append(int(entry))
        except OSError:
            pass
    return found


def pin(pid, core):
    """Puts every thread of `pid` on `core`."""
    for task in glob.glob(f"/proc/{pid}/task/*"):
        try:
            os.sched_setaffinity(int(os.path.basename(task)), {core})
        except OSError:
            pass


def allocations(process, count_file):
    """Heap allocations so far of a program run with bench/AllocCount.cpp preloaded: all of
    them, and those of its own C++ code (operator new), which it writes on SIGUSR2; the last
    it wrote, or none, when it has ended."""
    if process.poll() is None:
        process.send_signal(signal.SIGUSR2)
        time.sleep(0.2)
    try:
        with open(count_file) as f:
            counts = f.read().split()
    except OSError:
        counts = []
    return (int(counts[0]), int(counts[1])) if len(counts) == 2 else (0, 0)


def ended_early(process):
    """The exit code of a program that ended before it was asked to (None while it runs)."""
    return process.poll()


def end(process, timeout=10):
    """Stops a program with SIGTERM (SIGKILL after `timeout` s): its exit code, None if killed.
    One that has ended already gives the code it ended with."""
    process.terminate()
    try:
        return process.wait(timeout)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()
        return None
