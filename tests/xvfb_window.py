#!/usr/bin/env python3
"""The window host on an X server with no window manager and no GPU (Xvfb).

    xvfb_window.py fullscreen path/to/velnox_window_check
        F11 must show the whole 4:3 picture centred on the screen, and F11
        again the window as before. Keys go through XTEST, the screen is read
        back from the server.
    xvfb_window.py memory path/to/velnox_window_check
        With the GPU emulated, the host loads no GL library: no GL or GPU
        driver mapped, peak memory under 40 MB, at most three threads
        (memory-gl-only: the libraries only, for a sanitizer build).

Starts its own Xvfb (1920 x 1080); ends with 77 (skipped) when Xvfb is not
installed. Runs in real time, as the server and the host's paced waits do:
each check asks for more waits until the screen shows what it looks for,
with a deadline only as a failsafe.
"""
import ctypes
import ctypes.util
import os
import shutil
import subprocess
import sys
import time

SCREEN_W, SCREEN_H = 1920, 1080
YELLOW = (0xFF, 0xFF, 0x55)  # the graphics screen's colour 3
FAILSAFE_S = 60  # only against a run that hangs: the checks wait on the screen


class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p),
                ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
                ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
                ("bits_per_pixel", ctypes.c_int)]


class Display:
    def __init__(self):
        self.x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
        self.xtst = ctypes.CDLL(ctypes.util.find_library("Xtst") or "libXtst.so.6")
        x11 = self.x11
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XDefaultRootWindow.restype = ctypes.c_ulong
        x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x11.XGetImage.restype = ctypes.POINTER(XImage)
        x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                  ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        x11.XDestroyImage = None
        x11.XFree.argtypes = [ctypes.c_void_p]
        x11.XStringToKeysym.restype = ctypes.c_ulong
        x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
        x11.XKeysymToKeycode.restype = ctypes.c_ubyte
        x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        x11.XFlush.argtypes = [ctypes.c_void_p]
        x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
                                                ctypes.c_ulong]
        self.d = x11.XOpenDisplay(None)
        if not self.d:
            sys.exit("xvfb_window: cannot open the display")

    def tap(self, name):
        code = self.x11.XKeysymToKeycode(self.d, self.x11.XStringToKeysym(name.encode()))
        for press in (1, 0):
            self.xtst.XTestFakeKeyEvent(self.d, code, press, 0)
        self.x11.XSync(self.d, 0)

    def yellow_box(self):
        """The bounding box (x, y, w, h) of the yellow pixels on the screen,
        and their count."""
        self.x11.XSync(self.d, 0)
        root = self.x11.XDefaultRootWindow(self.d)
        img = self.x11.XGetImage(self.d, root, 0, 0, SCREEN_W, SCREEN_H, 0xFFFFFFFF, 2).contents
        assert img.bits_per_pixel == 32, img.bits_per_pixel
        data = ctypes.string_at(img.data, img.bytes_per_line * img.height)
        pixel = bytes((YELLOW[2], YELLOW[1], YELLOW[0]))
        x0, y0, x1, y1, count = SCREEN_W, SCREEN_H, -1, -1, 0
        for y in range(img.height):
            row = data[y * img.bytes_per_line:y * img.bytes_per_line + SCREEN_W * 4]
            # Pixels are B, G, R, X: compare the first three bytes of each.
            hits = [x for x in range(0, SCREEN_W) if row[4 * x:4 * x + 3] == pixel] \
                if pixel in row else []
            if hits:
                x0, x1 = min(x0, hits[0]), max(x1, hits[-1])
                y0, y1 = min(y0, y), max(y1, y)
                count += len(hits)
        return (x0, y0, x1 - x0 + 1, y1 - y0 + 1), count


def memory_figures(pid):
    """Peak resident memory (kB), threads, and the GL libraries mapped."""
    figures = {}
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            key, _, value = line.partition(":")
            figures[key] = value.split()[0] if value.split() else ""
    gl = set()
    with open("/proc/%d/maps" % pid) as f:
        for line in f:
            name = os.path.basename(line.split()[-1]) if len(line.split()) > 5 else ""
            if name.startswith(("libGL", "libEGL", "libLLVM", "libgallium")) or "_dri" in name:
                gl.add(name)
    return int(figures["VmHWM"]), int(figures["Threads"]), sorted(gl)


def start_server(xvfb, width=SCREEN_W, height=SCREEN_H, extra=()):
    """Starts Xvfb on a display it picks itself (free, so that tests side by
    side never share one) and returns the server and its display name, once
    it takes clients."""
    ready, told = os.pipe()
    server = subprocess.Popen([xvfb, "-displayfd", str(told), "-screen", "0",
                               "%dx%dx24" % (width, height), "-nolisten", "tcp"] + list(extra),
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                              pass_fds=(told,))
    os.close(told)
    with os.fdopen(ready) as f:
        number = f.readline().strip()
    if not number:
        server.wait()
        sys.exit("Xvfb did not start")
    return server, ":" + number


def check_env(display):
    """The window check's environment: the X server given, no other video
    driver, silent sound."""
    env = dict(os.environ, DISPLAY=display, SDL_AUDIODRIVER="dummy")
    env.pop("SDL_VIDEODRIVER", None)
    env.pop("WAYLAND_DISPLAY", None)
    return env


def end_check(game, failures, timeout):
    """Closes the window check's input, which ends it, and adds a failure
    when it ends with an error."""
    game.stdin.close()
    if game.wait(timeout=timeout) != 0:
        failures.append("the window check ended with status %d" % game.returncode)


def stop(game, server):
    """Stops what is still running: the check (if any) and the server."""
    if game is not None and game.poll() is None:
        game.kill()
    server.terminate()
    server.wait()


def main():
    mode, check = sys.argv[1], sys.argv[2]
    xvfb = shutil.which("Xvfb")
    if xvfb is None:
        print("xvfb_window: Xvfb is not installed (package xvfb): skipped")
        return 77
    server, display = start_server(xvfb)
    env = check_env(display)
    failures = []
    game = None
    try:
        os.environ["DISPLAY"] = display
        x = Display()
        game = subprocess.Popen([check, "4"], env=env, stdin=subprocess.PIPE,
                                stdout=subprocess.PIPE, text=True)

        def shown():
            game.stdin.write("w\n")
            game.stdin.flush()
            if game.stdout.readline().strip() != "shown":
                sys.exit("xvfb_window: the window check ended early")
            return x.yellow_box()

        def shown_as(want):
            """The picture once the screen shows it as wanted, or as it is at
            the failsafe (the window and a change of mode take a loaded
            machine some rounds of waits)."""
            give_up = time.monotonic() + FAILSAFE_S
            while True:
                got = shown()
                box, count = got
                if (box == want and count == want[2] * want[3]) or time.monotonic() > give_up:
                    return got

        def expect(what, want):
            box, count = shown_as(want)
            print("%-22s picture at %s, %d pixels" % (what, box, count))
            if box != want or count != want[2] * want[3]:
                failures.append("%s: the picture is at %s (%d pixels), not at %s" %
                                (what, box, count, want))

        # The window: 1280 x 960 centred on the screen, filled by the frame.
        window = ((SCREEN_W - 1280) // 2, (SCREEN_H - 960) // 2, 1280, 960)
        expect("window", window)
        if mode.startswith("memory"):
            peak, threads, gl = memory_figures(game.pid)
            print("peak memory %.1f MB, %d threads, GL libraries: %s" %
                  (peak / 1024, threads, ", ".join(gl) or "none"))
            if gl:
                failures.append("GL libraries loaded: " + ", ".join(gl))
            if mode == "memory" and peak >= 40 * 1024:
                failures.append("peak memory %.1f MB, not under 40 MB" % (peak / 1024))
            if mode == "memory" and threads > 3:
                failures.append("%d threads, not at most 3" % threads)
            game.stdin.close()
            game.wait(timeout=FAILSAFE_S)
            return report(failures)
        x.tap("F11")
        # Fullscreen: 1440 x 1080 (4:3) centred between black borders.
        expect("fullscreen", ((SCREEN_W - 1440) // 2, 0, 1440, 1080))
        x.tap("F11")
        expect("window again", window)
        end_check(game, failures, FAILSAFE_S)
    finally:
        stop(game, server)
    return report(failures)


def report(failures):
    for f in failures:
        print("FAILED: " + f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
