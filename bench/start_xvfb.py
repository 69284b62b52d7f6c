#!/usr/bin/env python3
"""Time from start to the first picture of the windowed game in a real X
server (Xvfb, no window manager, no GPU), with the dummy sound driver.

    bench/start_xvfb.py [path/to/velnox] [runs]   (default: build/velnox, 15)

Each run starts the program and reads the screen back from the server until
the window shows the game's first picture (pixels of the loading screen's
colours, not the black of a window not yet drawn); prints the runs' median,
fastest and slowest, and the goal (80 ms). Needs Xvfb (package xvfb).
"""
import ctypes
import ctypes.util
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

SCREEN_W, SCREEN_H = 800, 600
GOAL_MS = 80.0
DEADLINE_S = 20.0


class Screen:
    def __init__(self):
        self.x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
        x = self.x11
        x.XOpenDisplay.restype = ctypes.c_void_p
        x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x.XDefaultRootWindow.restype = ctypes.c_ulong
        x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x.XGetImage.restype = ctypes.c_void_p
        x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        self.d = None
        for _ in range(100):
            self.d = x.XOpenDisplay(None)
            if self.d:
                break
            time.sleep(0.05)
        if not self.d:
            sys.exit("start_xvfb: cannot open the display")
        self.root = x.XDefaultRootWindow(self.d)

    def drawn(self):
        """Whether anything but black is on the screen."""
        zpixmap, all_planes = 2, 0xFFFFFFFF
        image = self.x11.XGetImage(self.d, self.root, 0, 0, SCREEN_W, SCREEN_H, all_planes,
                                   zpixmap)
        if not image:
            return False
        # XImage: width, height, xoffset, format, data (a pointer) ...
        fields = ctypes.cast(image, ctypes.POINTER(ctypes.c_int * 4))[0]
        data = ctypes.cast(image + ctypes.sizeof(ctypes.c_int) * 4,
                           ctypes.POINTER(ctypes.c_void_p))[0]
        pixels = ctypes.string_at(data, fields[0] * fields[1] * 4)
        # XDestroyImage is a macro: the pixels and the image are Xlib's mallocs.
        libc = ctypes.CDLL(ctypes.util.find_library("c"))
        libc.free.argtypes = [ctypes.c_void_p]
        libc.free(data)
        libc.free(ctypes.c_void_p(image))
        return pixels.count(0) != len(pixels)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    prog = os.path.realpath(sys.argv[1] if len(sys.argv) > 1 else
                            os.path.join(here, "..", "build", "velnox"))
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 15
    if not os.access(prog, os.X_OK):
        sys.exit("start_xvfb: no program at " + prog)
    xvfb = shutil.which("Xvfb")
    if xvfb is None:
        sys.exit("start_xvfb: Xvfb is not installed (package xvfb)")
    display = ":%d" % random.randint(500, 900)
    server = subprocess.Popen([xvfb, display, "-screen", "0", "%dx%dx24" % (SCREEN_W, SCREEN_H),
                               "-br", "-nolisten", "tcp"],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    work = tempfile.mkdtemp()
    times = []
    try:
        os.environ["DISPLAY"] = display
        screen = Screen()
        bmp = os.path.join(os.path.dirname(prog), "VELNOX.BMP")
        if os.path.exists(bmp):
            shutil.copy(bmp, work)
        env = dict(os.environ, SDL_AUDIODRIVER="dummy")
        for _ in range(runs):
            start = time.monotonic()
            game = subprocess.Popen([prog], cwd=work, env=env, stdout=subprocess.DEVNULL,
                                    stderr=subprocess.DEVNULL)
            shown = None
            while time.monotonic() - start < DEADLINE_S and game.poll() is None:
                if screen.drawn():
                    shown = time.monotonic()
                    break
            game.kill()
            game.wait()
            if shown is None:
                sys.exit("start_xvfb: no picture within %.0f s" % DEADLINE_S)
            times.append(1000 * (shown - start))
            # The window gone from the screen before the next run.
            while screen.drawn():
                time.sleep(0.01)
    finally:
        server.terminate()
        server.wait()
        shutil.rmtree(work, ignore_errors=True)
    median = statistics.median(times)
    print("start to first picture          median %.0f ms (fastest %.0f, slowest %.0f, %d runs);"
          " goal %.0f ms: %s" % (median, min(times), max(times), len(times), GOAL_MS,
                                 "met" if median <= GOAL_MS else "NOT met"))


if __name__ == "__main__":
    main()
