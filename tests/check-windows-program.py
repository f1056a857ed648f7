#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Checks a built velmira.exe or velmira.scr from outside: its version record field by field, the
sizes of its main icon, its string table (none for the program; for the screen saver, string 1
is the name the Control Panel lists), and that it needs no DLL but the system's. Reads the
resources with wrestool and icotool (icoutils) and the imports with MinGW's objdump.

usage: check-windows-program.py EXE VERSION OBJDUMP"""
import os
import struct
import subprocess
import sys
import tempfile

EXE, VERSION, OBJDUMP = sys.argv[1:4]
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)


def resource(type_id, name=None):
    return subprocess.run(["wrestool", "-x", f"--type={type_id}", "--raw", EXE] +
                          ([f"--name={name}"] if name is not None else []),
                          check=True, capture_output=True).stdout


def string_table():
    """The string table as {id: text}: block N holds ids 16 (N - 1) to 16 N - 1, each a count of
    UTF-16 units and the units."""
    table = {}
    for line in subprocess.run(["wrestool", "-l", "--type=6", EXE], check=True,
                               capture_output=True, text=True).stdout.splitlines():
        block = int(line.split("--name=")[1].split()[0])
        data, pos = resource(6, block), 0
        for i in range(16):
            (length,) = struct.unpack_from("<H", data, pos)
            pos += 2
            if length:
                table[(block - 1) * 16 + i] = data[pos:pos + 2 * length].decode("utf-16-le")
            pos += 2 * length
    return table


def parse(data, offset=0):
    """One node of a version record: (key, value, children), each node 32-bit aligned."""
    length, value_length, kind = struct.unpack_from("<HHH", data, offset)
    end = offset + length
    pos = offset + 6
    key_end = pos
    while data[key_end:key_end + 2] != b"\0\0":
        key_end += 2
    key = data[pos:key_end].decode("utf-16-le")
    pos = (key_end + 2 + 3) & ~3
    size = value_length * 2 if kind == 1 else value_length
    value = data[pos:pos + size]
    if kind == 1:
        value = value.decode("utf-16-le").rstrip("\0")
    pos = (pos + size + 3) & ~3
    children = []
    while pos < end:
        child, pos = parse(data, pos)
        children.append(child)
        pos = (pos + 3) & ~3
    return (key, value, children), end


(root_key, fixed, blocks), _ = parse(resource(16))
check(root_key == "VS_VERSION_INFO", f"version record's key is {root_key!r}")
signature, _, file_ms, file_ls, product_ms, product_ls = struct.unpack_from("<6I", fixed)
check(signature == 0xFEEF04BD, "fixed file information missing")
numbers = tuple(int(n) for n in VERSION.split("."))
as_words = lambda ms, ls: (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)
check(as_words(file_ms, file_ls) == numbers, f"FILEVERSION {as_words(file_ms, file_ls)}")
check(as_words(product_ms, product_ls) == numbers,
      f"PRODUCTVERSION {as_words(product_ms, product_ls)}")

blocks = {key: children for key, _, children in blocks}
check(set(blocks) == {"StringFileInfo", "VarFileInfo"}, f"blocks {sorted(blocks)}")
tables = blocks.get("StringFileInfo", [])
check([t[0] for t in tables] == ["040904E4"], f"string tables {[t[0] for t in tables]}")
expected = {name: "" for name in ("CompanyName", "FileDescription", "InternalName",
                                  "LegalCopyright", "LegalTrademarks", "OriginalFilename",
                                  "ProductName", "ProductVersion", "Comments")}
expected["FileVersion"] = VERSION
strings = {key: value for key, value, _ in tables[0][2]} if tables else {}
check(strings == expected, f"strings {strings}")
translations = [value for key, value, _ in blocks.get("VarFileInfo", []) if key == "Translation"]
check(translations == [struct.pack("<HH", 0x0409, 1252)], f"Translation {translations}")

saver = EXE.lower().endswith(".scr")
table = string_table()
check(table == ({1: "Velmira"} if saver else {}), f"string table {table}")

with tempfile.TemporaryDirectory() as scratch:
    icon = os.path.join(scratch, "main.ico")
    subprocess.run(["wrestool", "-x", "--type=14", "--output", icon, EXE], check=True)
    listing = subprocess.run(["icotool", "--list", icon], check=True, capture_output=True,
                             text=True).stdout
sizes = sorted(int(field.split("=")[1]) for line in listing.splitlines()
               for field in line.split() if field.startswith("--width="))
check(sizes == [16, 32, 48, 256], f"icon sizes {sizes}")
check(listing.count("--bit-depth=32") == 4, f"icon depths:\n{listing}")

headers = subprocess.run([OBJDUMP, "-p", EXE], check=True, capture_output=True, text=True).stdout
dlls = sorted(line.split(":", 1)[1].strip().lower() for line in headers.splitlines()
              if line.strip().startswith("DLL Name:"))
system = {"kernel32.dll", "user32.dll", "gdi32.dll", "msvcrt.dll"}
check(set(dlls) <= system, f"imports DLLs beyond the system's: {dlls}")

for failure in failures:
    print("FAIL:", failure)
print(f"{os.path.basename(EXE)}: {os.path.getsize(EXE)} bytes; imports {', '.join(dlls)}; "
      f"icon {sizes}; version {VERSION}; strings {table}")
sys.exit(1 if failures else 0)
