#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Makes the Windows packages with cpack from a MinGW build folder and checks them as a user
gets them: the ZIP's listing and its text files' line endings; then, in a Wine prefix and
Xvfb server of this check's own (wine-env.sh), each installer (the NSIS setup and the MSI) run
silently, the files where they belong, the Start-menu shortcut and the uninstall entry there,
the installed velmira.exe showing its window, and a silent uninstall leaving no file, shortcut
or registry entry behind. The uninstall entry's size and flags; the user's screen saver setting
removed with the package when it names the installed velmira.scr, and only then, and kept when a
setup replaces the package; and an MSI of the next version, made here, replacing this one,
though Windows Installer tells the two versions apart only by their fourth field.

usage: check-windows-installers.py CPACK_CONFIG WINE_ENV SCRATCH VERSION OBJDUMP"""
import os
import shutil
import subprocess
import sys
import time
import zipfile

CONFIG, WINE_ENV, SCRATCH, VERSION, OBJDUMP = sys.argv[1:6]
NAME = f"Velmira-{VERSION}-win64"
PUBLISHER = "The Velmira developers"
UNINSTALL = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall"
WINE = os.path.join(SCRATCH, "wine")
DRIVE_C = os.path.join(WINE, "prefix", "drive_c")
# Where each installed file belongs, below C:.
PLACES = {
    "velmira.exe": "Program Files/Velmira/velmira.exe",
    "velmira.scr": "windows/system32/velmira.scr",  # the real (64-bit) System32
    "LICENSE.txt": "Program Files/Velmira/LICENSE.txt",
    "README.txt": "Program Files/Velmira/README.txt",
}
# The Start menu for every user; Wine's msi puts an MSI's shortcuts into the user's own (its
# ProgramMenuFolder ignores ALLUSERS; in %APPDATA%, read from the prefix when it is made), where
# Windows puts them into every user's.
SHORTCUT = "Microsoft/Windows/Start Menu/Programs/Velmira/Velmira.lnk"
SHORTCUTS = {"NSIS": f"ProgramData/{SHORTCUT}", "MSI": None}
# The user's screen saver, as the Control Panel sets it.
DESKTOP = r"HKCU\Control Panel\Desktop"
OUR_SAVER = r"C:\WINDOWS\system32\VELMIRA.scr"  # the installed one, in another case
OTHER_SAVER = r"C:\Program Files\Velmira\velmira.scr"  # a velmira.scr, but not the installed one
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL:", what, flush=True)
    return ok


def run(*args, timeout=300, **kwargs):
    return subprocess.run(args, timeout=timeout, capture_output=True, text=True,
                          errors="replace", **kwargs)


def wine(*args, timeout=300):
    return run(WINE_ENV, "run", WINE, *args, timeout=timeout)


def settle():
    """Waits until every Windows process of the prefix has ended and the registry is on disk."""
    run("wineserver", "--wait", env=dict(os.environ, WINEPREFIX=os.path.join(WINE, "prefix")))


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def next_version(version):
    """1.0.0.1 -> 1.0.0.2: a version that Windows Installer's three fields do not tell apart."""
    fields = version.split(".")
    return ".".join(fields[:-1] + [str(int(fields[-1]) + 1)])


def user_folder(name):
    """A folder of the prefix's user (APPDATA, say) below C:, as Wine names it there."""
    out = wine("cmd", "/c", f"echo %{name}%").stdout.strip()
    return on_drive_c(out)[len(DRIVE_C) + 1:] if on_drive_c(out) else ""


def saver_setting():
    """HKCU\\Control Panel\\Desktop's SCRNSAVE.EXE, or None without one."""
    listing = wine("reg", "query", DESKTOP, "/v", "SCRNSAVE.EXE").stdout
    for line in listing.splitlines():
        if line.strip().startswith("SCRNSAVE.EXE"):
            return (line.strip().split("    ", 2) + ["", ""])[2].strip()
    return None


def set_saver(path):
    check(wine("reg", "add", DESKTOP, "/v", "SCRNSAVE.EXE", "/d", path, "/f").returncode == 0,
          f"cannot set the screen saver to {path}")


def velmira_traces():
    """Every file below C: and every registry line that names Velmira."""
    settle()
    files = {os.path.relpath(os.path.join(top, name), DRIVE_C)
             for top, dirs, names in os.walk(DRIVE_C) for name in dirs + names
             if "velmira" in name.lower()}
    lines = set()
    for hive in ("system.reg", "user.reg"):
        with open(os.path.join(WINE, "prefix", hive), encoding="utf-8", errors="replace") as f:
            lines |= {f"{hive}: {line.strip()}" for line in f if "velmira" in line.lower()}
    return files | lines


def uninstall_entries():
    """{key: {value name: data}} of the uninstall entries whose DisplayName is Velmira; each
    value's type under "TYPE name"."""
    listing = wine("reg", "query", UNINSTALL, "/s", "/reg:64").stdout
    entries, key = {}, None
    for line in listing.splitlines():
        if line.startswith("HKEY_"):
            key = line.strip()
            entries[key] = {}
        elif key and line.startswith("    "):
            # "    NAME    REG_SZ    DATA"
            name, kind, data = (line.strip().split("    ", 2) + ["", ""])[:3]
            entries[key][name] = data.strip()
            entries[key][f"TYPE {name}"] = kind.strip()
    return {k: v for k, v in entries.items() if v.get("DisplayName") == "Velmira"}


def shows_its_window(display):
    """Whether a top-level 529 x 401 window of velmira.exe appears within 60 s."""
    deadline = time.monotonic() + 60
    while time.monotonic() < deadline:
        tree = run("xwininfo", "-root", "-tree", "-display", display).stdout
        if any('("velmira.exe" "velmira.exe")' in line and " 529x401+" in line
               for line in tree.splitlines()):
            return True
        time.sleep(0.5)
    return False


def check_installed(kind, built, version=VERSION):
    for name, place in PLACES.items():
        path = os.path.join(DRIVE_C, place)
        if check(os.path.isfile(path), f"{kind}: {name} is not in C:/{place}"):
            with open(path, "rb") as f:
                check(f.read() == built[name], f"{kind}: C:/{place} is not the packaged {name}")
    for stray in ("windows/syswow64/velmira.scr", "Program Files (x86)/Velmira",
                  "Program Files/Velmira/velmira.scr"):
        check(not os.path.exists(os.path.join(DRIVE_C, stray)), f"{kind}: C:/{stray} exists")
    shortcut = os.path.join(DRIVE_C, SHORTCUTS[kind.split()[0]] or "(no user folder)")
    if check(os.path.isfile(shortcut), f"{kind}: no shortcut {shortcut}"):
        with open(shortcut, "rb") as f:
            target = f.read()
        check(b"velmira.exe" in target or "velmira.exe".encode("utf-16-le") in target,
              f"{kind}: the shortcut does not lead to velmira.exe")
    check_entry(kind, built, version)


def check_entry(kind, built, version):
    """One uninstall entry of `version`, its icon there, its flags numbers and, for the NSIS
    setup (Windows Installer sizes its own), its size that of the files installed."""
    entries = uninstall_entries()
    if not check(len(entries) == 1, f"{kind}: uninstall entries {entries}"):
        return
    ((key, entry),) = entries.items()
    check(entry.get("DisplayVersion") == version, f"{kind}: DisplayVersion {entry}")
    check(entry.get("Publisher") == PUBLISHER, f"{kind}: Publisher {entry}")
    check(os.path.isfile(on_drive_c(icon_of(key, entry))), f"{kind}: no icon for {entry}")
    for flag in ("NoModify", "NoRepair"):
        check(entry.get(f"TYPE {flag}") == "REG_DWORD" and entry.get(flag) == "0x1",
              f"{kind}: {flag} is not the number 1: {entry}")
    if kind.startswith("NSIS"):
        files = sum(len(data) for data in built.values()) // 1024
        size = entry.get("EstimatedSize", "")
        # The files, and the uninstaller beside them: a few hundred KiB at most.
        check(entry.get("TYPE EstimatedSize") == "REG_DWORD" and size.startswith("0x")
              and files <= int(size, 16) <= files + 512,
              f"{kind}: EstimatedSize {size} is not the {files} KiB of the files: {entry}")


def on_drive_c(path):
    return os.path.join(DRIVE_C, path[3:].replace("\\", "/")) if path[:3] == "C:\\" else ""


def icon_of(key, entry):
    """The uninstall entry's icon: its DisplayIcon, or for an MSI, the product's icon, which Wine
    keeps under the product code packed as Windows Installer packs it."""
    if entry.get("DisplayIcon") or not key.endswith("}"):
        return entry.get("DisplayIcon", "")
    code = key.rsplit("\\", 1)[1].strip("{}").replace("-", "")
    packed = code[7::-1] + code[11:7:-1] + code[15:11:-1] + "".join(
        code[i + 1] + code[i] for i in range(16, 32, 2))
    listing = wine("reg", "query", rf"HKLM\Software\Classes\Installer\Products\{packed}", "/v",
                   "ProductIcon", "/reg:64").stdout
    return next((line.split("REG_SZ", 1)[1].strip() for line in listing.splitlines()
                 if "ProductIcon" in line and "REG_SZ" in line), "")


def check_runs(kind, display):
    program = subprocess.Popen([WINE_ENV, "run", WINE, r"C:\Program Files\Velmira\velmira.exe"],
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        check(shows_its_window(display), f"{kind}: the installed velmira.exe shows no window")
        wine("taskkill", "/im", "velmira.exe")  # asks it to close, as the close button does
        check(program.wait(timeout=60) == 0, f"{kind}: velmira.exe ended with {program.returncode}")
    finally:
        if program.poll() is None:
            program.kill()
            program.wait()


def check_zip(path):
    built = {}
    with zipfile.ZipFile(path) as archive:
        names = sorted(n for n in archive.namelist() if not n.endswith("/"))
        want = sorted(f"{NAME}/{name}" for name in PLACES)
        check(names == want, f"the ZIP holds {names}, not {want}")
        for name in PLACES:
            if f"{NAME}/{name}" in names:
                built[name] = archive.read(f"{NAME}/{name}")
    for text in ("README.txt", "LICENSE.txt"):
        data = built.get(text, b"")
        check(data.endswith(b"\r\n") and data.count(b"\n") == data.count(b"\r\n"),
              f"{text} is not in Windows line endings")
    check(f"Velmira {VERSION}".encode() in built.get("README.txt", b""),
          "README.txt does not name the version")
    # Address-space randomisation (64-bit) and no execution of data, on both programs.
    for program in ("velmira.exe", "velmira.scr"):
        copy = os.path.join(SCRATCH, program)
        with open(copy, "wb") as f:
            f.write(built.get(program, b""))
        headers = run(OBJDUMP, "-p", copy).stdout
        line = next((l for l in headers.splitlines() if l.startswith("DllCharacteristics")), "")
        flags = headers.split(line, 1)[1].split("SizeOfStackReserve")[0].split() if line else []
        for flag in ("HIGH_ENTROPY_VA", "DYNAMIC_BASE", "NX_COMPAT"):
            check(flag in flags, f"{program} lacks {flag}: {flags}")
    return built


def main():
    shutil.rmtree(SCRATCH, ignore_errors=True)
    os.makedirs(SCRATCH)
    packages = os.path.join(SCRATCH, "packages")
    made = run("cpack", "-G", "ZIP;NSIS;External", "--config", CONFIG, "-B", packages)
    if made.returncode != 0:
        print(made.stdout, made.stderr)
        print("FAIL: cpack failed")
        return 1
    built = check_zip(os.path.join(packages, f"{NAME}.zip"))
    # The next version's MSI, from the same files.
    following = next_version(VERSION)
    next_packages = os.path.join(SCRATCH, "next-packages")
    made = run("cpack", "-G", "External", "--config", CONFIG, "-B", next_packages, "-R", following,
               "-D", f"CPACK_PACKAGE_FILE_NAME=Velmira-{following}-win64")
    if made.returncode != 0:
        print(made.stdout, made.stderr)
        print(f"FAIL: cpack made no MSI of {following}")
        return 1

    started = run(WINE_ENV, "start", WINE, "--server-ends")
    if started.returncode != 0:
        print(started.stdout, started.stderr)
        print("FAIL: no Wine environment")
        return 1
    try:
        with open(os.path.join(WINE, "display")) as f:
            display = ":" + f.readline().strip()
        SHORTCUTS["MSI"] = os.path.join(user_folder("APPDATA"), SHORTCUT)
        msi = windows_path(os.path.join(packages, f"{NAME}.msi"))
        next_msi = windows_path(os.path.join(next_packages, f"Velmira-{following}-win64.msi"))
        setup = os.path.join(packages, f"{NAME}.exe")
        installers = {
            # How it is installed; installed again or replaced, and then its version; removed.
            "NSIS": ([setup, "/S"], [setup, "/S"], VERSION,
                     [r"C:\Program Files\Velmira\Uninstall.exe", "/S"]),
            "MSI": (["msiexec", "/i", msi, "/qn"], ["msiexec", "/i", next_msi, "/qn"], following,
                    ["msiexec", "/x", next_msi, "/qn"]),
        }
        for kind, (install, replace, replaced_version, uninstall) in installers.items():
            # The user chose our screen saver: it stays while the package is replaced, and goes
            # with it.
            before = velmira_traces()
            set_saver(OUR_SAVER)
            result = wine(*install)
            check(result.returncode == 0, f"{kind}: the install ended with {result.returncode}")
            settle()
            check_installed(kind, built)
            check_runs(kind, display)
            result = wine(*replace)
            check(result.returncode == 0, f"{kind}: installing again ended with {result.returncode}")
            settle()
            check_installed(f"{kind} replaced", built, replaced_version)
            check(saver_setting() == OUR_SAVER,
                  f"{kind}: replaced, the screen saver is {saver_setting()}, not {OUR_SAVER}")
            result = wine(*uninstall)
            check(result.returncode == 0, f"{kind}: the uninstall ended with {result.returncode}")
            left = velmira_traces() - before
            check(not left, f"{kind}: the uninstall left {sorted(left)}")
            check(not uninstall_entries(), f"{kind}: the uninstall entry is still there")
            check(saver_setting() is None, f"{kind}: the uninstall left the screen saver setting")
            # Any other screen saver stays, one named velmira.scr elsewhere too.
            set_saver(OTHER_SAVER)
            result = wine(*install)
            check(result.returncode == 0, f"{kind}: the install ended with {result.returncode}")
            result = wine(*(uninstall if kind == "NSIS" else ["msiexec", "/x", msi, "/qn"]))
            check(result.returncode == 0, f"{kind}: the uninstall ended with {result.returncode}")
            settle()
            check(saver_setting() == OTHER_SAVER,
                  f"{kind}: the uninstall changed the screen saver {OTHER_SAVER} to {saver_setting()}")
            check(not uninstall_entries(), f"{kind}: the uninstall entry is still there")
            wine("reg", "delete", DESKTOP, "/v", "SCRNSAVE.EXE", "/f")
    finally:
        run(WINE_ENV, "stop", WINE)
    print(f"{NAME}: ZIP, NSIS setup and MSI checked" + (" with failures" if failures else ""))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
