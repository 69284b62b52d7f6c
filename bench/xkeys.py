#!/usr/bin/env python3
"""Types keys into the X display in $DISPLAY through the XTEST extension.

Each argument is a key name as X knows it (Return, space, a, F12, Shift_R...),
optionally prefixed: "down:Alt_L" presses and holds, "up:Alt_L" lets go,
"sleep:0.5" pauses, "stamp" prints when the last key event was sent
(milliseconds since 1970).
A bare name is pressed and let go.
"""
import ctypes
import ctypes.util
import sys
import time


def main(args):
    x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    xtst = ctypes.CDLL(ctypes.util.find_library("Xtst") or "libXtst.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XStringToKeysym.restype = ctypes.c_ulong
    x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
    x11.XKeysymToKeycode.restype = ctypes.c_ubyte
    x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]

    display = x11.XOpenDisplay(None)
    if not display:
        sys.exit("xkeys: cannot open the display")

    sent = [time.time()]

    def send(name, press):
        keysym = x11.XStringToKeysym(name.encode())
        code = x11.XKeysymToKeycode(display, keysym) if keysym else 0
        if not code:
            sys.exit("xkeys: unknown key " + name)
        xtst.XTestFakeKeyEvent(display, code, 1 if press else 0, 0)
        x11.XFlush(display)
        sent[0] = time.time()

    for arg in args:
        kind, _, name = arg.rpartition(":")
        if name == "stamp" and not kind:
            print(int(sent[0] * 1000), flush=True)
            continue
        if kind == "sleep":
            time.sleep(float(name))
        elif kind == "down":
            send(name, True)
        elif kind == "up":
            send(name, False)
        else:
            send(name, True)
            time.sleep(0.03)
            send(name, False)
        time.sleep(0.03)
    x11.XCloseDisplay(display)


if __name__ == "__main__":
    main(sys.argv[1:])
