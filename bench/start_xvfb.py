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
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))
import xvfb_window  # noqa: E402  (the X server and the display helpers)

SCREEN_W, SCREEN_H = 800, 600
GOAL_MS = 80.0
DEADLINE_S = 20.0


class Screen:
    def __init__(self):
        self.x = xvfb_window.Display()

    def drawn(self):
        """Whether anything but black is on the screen."""
        x11, zpixmap, all_planes = self.x.x11, 2, 0xFFFFFFFF
        image = x11.XGetImage(self.x.d, x11.XDefaultRootWindow(self.x.d), 0, 0, SCREEN_W,
                              SCREEN_H, all_planes, zpixmap)
        if not image:
            return False
        img = image.contents
        pixels = ctypes.string_at(img.data, img.width * img.height * 4)
        # XDestroyImage is a macro: the pixels and the image are Xlib's mallocs.
        x11.XFree(img.data)
        x11.XFree(ctypes.cast(image, ctypes.c_void_p))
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
    server, display = xvfb_window.start_server(xvfb, SCREEN_W, SCREEN_H, ("-br",))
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
