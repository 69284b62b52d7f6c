#!/usr/bin/env python3
"""The window host's pause on an X server with no window manager (Xvfb).

    xvfb_pause.py path/to/velnox_window_check

The Pause key (through XTEST) pauses: the picture is dimmed under "PAUSA";
the next key goes on and the picture comes back. A second window taking
the focus pauses too; with the focus back, a key goes on. Every step waits
on what the screen shows (read back from the server), with a generous
deadline as a failsafe only. Ends with 77 (skipped) when Xvfb is not
installed.
"""
import ctypes
import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import xvfb_window  # noqa: E402  (the display helpers)

DEADLINE_S = 30.0
WHITE = bytes((0xFF, 0xFF, 0xFF))


def lit(x):
    """The picture's colour-3 pixels, and the label's white ones."""
    _, count = x.yellow_box()
    root = x.x11.XDefaultRootWindow(x.d)
    img = x.x11.XGetImage(x.d, root, 0, 0, xvfb_window.SCREEN_W, xvfb_window.SCREEN_H,
                          0xFFFFFFFF, 2).contents
    data = ctypes.string_at(img.data, img.bytes_per_line * img.height)
    white = sum(1 for at in range(0, len(data), 4) if data[at:at + 3] == WHITE)
    return count, white


def wait_for(what, x, test):
    """Polls the screen until test(lit) holds; False past the deadline."""
    end = time.monotonic() + DEADLINE_S
    while time.monotonic() < end:
        state = lit(x)
        if test(state):
            print("%-34s yellow %7d, white %6d" % (what, state[0], state[1]))
            return True
        time.sleep(0.05)
    print("%-34s not seen within %d s (yellow %d, white %d)" % ((what, DEADLINE_S) + state))
    return False


def main():
    check = sys.argv[1]
    xvfb = shutil.which("Xvfb")
    if xvfb is None:
        print("xvfb_pause: Xvfb is not installed (package xvfb): skipped")
        return 77
    server, display = xvfb_window.start_server(xvfb)
    env = xvfb_window.check_env(display)
    failures = []
    game = None
    try:
        os.environ["DISPLAY"] = display
        x = xvfb_window.Display()
        x11 = x.x11
        x11.XGetInputFocus.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_ulong),
                                       ctypes.POINTER(ctypes.c_int)]
        x11.XSetInputFocus.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int,
                                       ctypes.c_ulong]
        x11.XCreateSimpleWindow.restype = ctypes.c_ulong
        x11.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + \
            [ctypes.c_int] * 2 + [ctypes.c_uint] * 3 + [ctypes.c_ulong] * 2
        x11.XMapWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        game = subprocess.Popen([check, "4"], env=env, stdin=subprocess.PIPE,
                                stdout=subprocess.PIPE, text=True)

        def ask():
            """Keeps the host's waits going for a second (the answer comes
            once the game goes on)."""
            game.stdin.write("w\n")
            game.stdin.flush()

        def answered():
            if game.stdout.readline().strip() != "shown":
                sys.exit("xvfb_pause: the window check ended early")

        whole = 1280 * 960
        ask()
        answered()
        if not wait_for("the picture", x, lambda s: s[0] == whole):
            failures.append("the picture was never shown whole")
            return xvfb_window.report(failures)
        focus = ctypes.c_ulong(0)
        revert = ctypes.c_int(0)
        x11.XGetInputFocus(x.d, ctypes.byref(focus), ctypes.byref(revert))
        game_window = focus.value

        # The Pause key.
        x.tap("Pause")
        ask()
        if not wait_for("Pause: dimmed under PAUSA", x, lambda s: s[0] == 0 and s[1] > 1000):
            failures.append("the Pause key did not pause")
        x.tap("x")
        if not wait_for("a key: the picture again", x, lambda s: s[0] == whole and s[1] == 0):
            failures.append("a key did not end the pause")
        answered()

        # Another window takes the focus.
        root = x11.XDefaultRootWindow(x.d)
        other = x11.XCreateSimpleWindow(x.d, root, 0, 0, 100, 100, 0, 0, 0)
        x11.XMapWindow(x.d, other)
        x11.XSync(x.d, 0)  # no window manager: mapped once the server has it
        x11.XSetInputFocus(x.d, other, 1, 0)  # RevertToPointerRoot, CurrentTime
        x11.XSync(x.d, 0)
        ask()
        if not wait_for("focus lost: dimmed", x, lambda s: s[0] == 0 and s[1] > 1000):
            failures.append("losing the focus did not pause")
        x11.XSetInputFocus(x.d, game_window if game_window > 1 else 1, 1, 0)
        x11.XSync(x.d, 0)
        time.sleep(0.2)
        if lit(x)[0] != 0:
            failures.append("the focus coming back ended the pause on its own")
        x.tap("x")
        if not wait_for("focus back and a key: picture", x, lambda s: s[0] == whole):
            failures.append("a key with the focus back did not end the pause")
        answered()
        xvfb_window.end_check(game, failures, DEADLINE_S)
    finally:
        xvfb_window.stop(game, server)
    return xvfb_window.report(failures)


if __name__ == "__main__":
    sys.exit(main())
