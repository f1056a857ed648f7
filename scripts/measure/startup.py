# SPDX-License-Identifier: MIT
"""How long a program takes from exec to its first frame on screen: the first moment its star
field (the 512 x 384 area at (202, 125), inside a 529 x 401 window at (194, 117), where velmira
and the lean program both put it) shows stars: nearly all of it black, and some pixel lit (the
root window's pattern before, and a window's grey background before its first picture, are
not). Watched through XDamage on the root window, reading the field's pixels back after each
damage, with Xlib through ctypes. Xvfb's screen is 24-bit: 32-bit pixels."""
import ctypes
import ctypes.util
import os
import select
import subprocess
import time

FIELD = (202, 125, 512, 384)
_X11 = ctypes.CDLL(ctypes.util.find_library("X11"))
_DAMAGE = ctypes.CDLL(ctypes.util.find_library("Xdamage"))
_X11.XOpenDisplay.restype = ctypes.c_void_p
_X11.XOpenDisplay.argtypes = [ctypes.c_char_p]
_X11.XDefaultRootWindow.restype = ctypes.c_ulong
_X11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
_X11.XConnectionNumber.argtypes = [ctypes.c_void_p]
_X11.XPending.argtypes = [ctypes.c_void_p]
_X11.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
_X11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
_X11.XCloseDisplay.argtypes = [ctypes.c_void_p]
_X11.XGetImage.restype = ctypes.c_void_p
_X11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                           ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
_X11.XDestroyImage.argtypes = [ctypes.c_void_p]
_DAMAGE.XDamageCreate.restype = ctypes.c_ulong
_DAMAGE.XDamageCreate.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int]
_DAMAGE.XDamageQueryExtension.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int),
                                          ctypes.POINTER(ctypes.c_int)]
_Z_PIXMAP = 2
_ALL_PLANES = 0xFFFFFFFF
_RAW_RECTANGLES = 0


class _Image(ctypes.Structure):
    """The head of Xlib's XImage, as far as its pixels."""
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int),
                ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int),
                ("bytes_per_line", ctypes.c_int)]


def _shows_stars(display, root):
    x, y, width, height = FIELD
    pointer = _X11.XGetImage(display, root, x, y, width, height, _ALL_PLANES, _Z_PIXMAP)
    if not pointer:
        return False
    image = _Image.from_address(pointer)
    pixels = memoryview(ctypes.string_at(image.data, image.bytes_per_line * image.height))
    _X11.XDestroyImage(pointer)
    values = [v & 0xFFFFFF for v in pixels.cast("I")]
    black = values.count(0)
    return black >= len(values) * 9 // 10 and black < len(values)


def first_frame_ms(command, display, env, timeout=5.0):
    """Milliseconds from starting `command` on `display` to its first frame of stars; None if
    none came within `timeout` s or the program ended first. The program is ended after."""
    handle = _X11.XOpenDisplay(display.encode())
    if not handle:
        raise RuntimeError("cannot open " + display)
    try:
        event_base, error_base = ctypes.c_int(), ctypes.c_int()
        if not _DAMAGE.XDamageQueryExtension(handle, ctypes.byref(event_base),
                                             ctypes.byref(error_base)):
            raise RuntimeError("no DAMAGE extension on " + display)
        root = _X11.XDefaultRootWindow(handle)
        _DAMAGE.XDamageCreate(handle, root, _RAW_RECTANGLES)
        _X11.XSync(handle, 0)
        event = ctypes.create_string_buffer(192)  # an XEvent
        fd = _X11.XConnectionNumber(handle)
        started = time.monotonic()
        program = subprocess.Popen(command, env=dict(env, DISPLAY=display),
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            while time.monotonic() - started < timeout and program.poll() is None:
                if _X11.XPending(handle) == 0:
                    select.select([fd], [], [], 0.05)
                    continue
                damaged = False
                while _X11.XPending(handle) != 0:
                    _X11.XNextEvent(handle, event)
                    damaged = True
                if damaged and _shows_stars(handle, root):
                    return (time.monotonic() - started) * 1000
            return None
        finally:
            program.terminate()
            try:
                program.wait(5)
            except subprocess.TimeoutExpired:
                program.kill()
                program.wait()
    finally:
        _X11.XCloseDisplay(handle)
