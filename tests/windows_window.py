"""The window of velnox.exe under wine on Xvfb (windows_wine.py window).

The loading screen's text must stand in the 4:3 window where the headless
shot of the same screen puts it, F11 must give the fullscreen picture and
F11 again the window, F12 must save the headless shot's file; the keys
that answer the menus, then SHIFT and ALT held in play (all sent with
XTEST), must reach the game, which the record it writes shows item by item;
the console's Ctrl-C must end it with status 0 and its files complete (the
window's settings in %APPDATA%\velnox\settings among them), and
Ctrl-C in the window must end a second run with status 0. Every step waits
for what the screen or the record shows, with a generous deadline only as a
failsafe.
"""
import glob
import os
import shutil
import signal
import subprocess
import tempfile
import time

import xvfb_window

SCREEN_W, SCREEN_H = xvfb_window.SCREEN_W, xvfb_window.SCREEN_H
FAILSAFE = 180  # seconds for any one step: wine is slow to start on a loaded machine


class Failed(Exception):
    pass


def lit_box(x):
    """Bounding box (x, y, w, h) and count of the screen's non-black pixels."""
    import ctypes
    x.x11.XSync(x.d, 0)
    root = x.x11.XDefaultRootWindow(x.d)
    img = x.x11.XGetImage(x.d, root, 0, 0, SCREEN_W, SCREEN_H, 0xFFFFFFFF, 2).contents
    data = ctypes.string_at(img.data, img.bytes_per_line * img.height)
    x0, y0, x1, y1, count = SCREEN_W, SCREEN_H, -1, -1, 0
    black = b"\0\0\0"
    for y in range(img.height):
        row = data[y * img.bytes_per_line:y * img.bytes_per_line + SCREEN_W * 4]
        lead = len(row) - len(row.lstrip(b"\0"))
        if lead == len(row):
            continue
        end = len(row.rstrip(b"\0"))
        hits = [i // 4 for i in range(lead - lead % 4, end, 4) if row[i:i + 3] != black]
        if not hits:
            continue
        x0, x1 = min(x0, hits[0]), max(x1, hits[-1])
        y0, y1 = min(y0, y), max(y1, y)
        count += len(hits)
    return (x0, y0, x1 - x0 + 1, y1 - y0 + 1), count


def wait_for(what, test, game):
    end = time.monotonic() + FAILSAFE
    while time.monotonic() < end:
        got = test()
        if got:
            return got
        if game.poll() is not None:
            raise Failed("the game ended (status %d) while waiting for %s" % (game.returncode, what))
        time.sleep(0.1)
    raise Failed("%s: not seen within %d s" % (what, FAILSAFE))


def same_bytes(a, b):
    with open(a, "rb") as fa, open(b, "rb") as fb:
        return fa.read() == fb.read()


def text_box(shot_path):
    """The lit box of the text screen's shot (640 x 200) and its lit count."""
    import windows_wine
    ihdr, _, pixels = windows_wine.png_picture(shot_path)
    width = int.from_bytes(ihdr[0:4], "big")
    height = int.from_bytes(ihdr[4:8], "big")
    xs, ys, count = [], [], 0
    for y in range(height):
        for xx in range(width):
            if pixels[y * width + xx] != 0:
                xs.append(xx)
                ys.append(y)
                count += 1
    return width, height, (min(xs), min(ys), max(xs) + 1, max(ys) + 1), count


def expected(frame, text):
    """Where the text's box stands on the screen for a picture in `frame`
    (x, y, w, h) of the text screen."""
    width, height, (tx0, ty0, tx1, ty1), count = text
    fx, fy, fw, fh = frame
    sx, sy = fw / width, fh / height
    box = (fx + tx0 * sx, fy + ty0 * sy, (tx1 - tx0) * sx, (ty1 - ty0) * sy)
    return box, count * sx * sy


def near(got, want):
    (box, count), (wbox, wcount) = got, want
    return all(abs(a - b) <= 6 for a, b in zip(box, wbox)) and abs(count - wcount) <= 0.4 * wcount


def being_written(path):
    """The hidden file DIR/.NAME.XXXXXX a run writes `path` into until it
    ends, or `path` itself."""
    folder, name = os.path.split(path)
    head = "." + name + "."
    for f in os.listdir(folder or "."):
        if f.startswith(head) and len(f) == len(head) + 6:
            return os.path.join(folder, f)
    return path


def record_lines(path):
    """The items of a record (or lines of a trace) written so far."""
    try:
        with open(being_written(path)) as f:
            return [line.strip() for line in f if line.strip() and not line.startswith("#")]
    except OSError:
        return []


def run(zip_path, data, skip, wine_env, unpack, report):
    if not os.path.isfile(zip_path):
        return skip("%s is missing (./setup.sh windows)" % zip_path)
    wine, xvfb = shutil.which("wine"), shutil.which("Xvfb")
    if wine is None or xvfb is None:
        return skip("wine or Xvfb is not installed")
    failures = []
    prefix = os.path.join(data, "wine-window")
    server, display = xvfb_window.start_server(xvfb, extra=("-br",))
    game = None
    with tempfile.TemporaryDirectory(prefix="velnox-wine-window-%d-" % os.getpid()) as work:
        try:
            exe = unpack(zip_path, os.path.join(work, "zip"))
            os.environ["DISPLAY"] = display
            x = xvfb_window.Display()
            # The prefix's own processes, started by the first run, keep the
            # display they were given: every run here gets Xvfb's.
            env = wine_env(prefix, DISPLAY=display, SDL_AUDIODRIVER="dummy")
            # The loading screen as the headless program shows it: its first shot.
            subprocess.run([wine, exe, "--headless", "--skip-intro", "--shots", "shots"], cwd=work,
                           env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                           timeout=FAILSAFE)
            text = text_box(os.path.join(work, "shots", "001.png"))
            # The window's settings go to %APPDATA%\velnox\settings: made
            # afresh by this run's F11.
            kept = glob.glob(os.path.join(prefix, "drive_c", "users", "*", "AppData", "Roaming", "velnox"))
            for folder in kept:
                shutil.rmtree(folder)
            game = subprocess.Popen([wine, exe, "--skip-intro", "--record", "record.txt", "--trace",
                                     "trace.txt"], cwd=work, env=env, stdout=subprocess.DEVNULL,
                                    stderr=subprocess.DEVNULL)
            window = ((SCREEN_W - 1280) // 2, (SCREEN_H - 960) // 2, 1280, 960)
            full = ((SCREEN_W - 1440) // 2, 0, 1440, 1080)
            for what, frame, key in (("the loading screen in the window", window, None),
                                     ("the loading screen in fullscreen", full, "F11"),
                                     ("the loading screen in the window again", window, "F11")):
                if key:
                    x.tap(key)
                want = expected(frame, text)
                got = wait_for(what, lambda: (lambda g: g if near(g, want) else None)(lit_box(x)), game)
                print("%-40s text at %s, %d pixels" % (what, got[0], got[1]))
            # F12: the shown screen into the current folder, the headless shot's picture.
            x.tap("F12")
            shot = os.path.join(work, "velnox-001.png")
            import windows_wine
            wait_for("the F12 shot", lambda: os.path.isfile(shot) and
                     same_bytes(shot, os.path.join(work, "shots", "001.png")), game)
            print("%-40s the headless shot, byte for byte" % "F12")
            record = os.path.join(work, "record.txt")
            # The menus' keys, each once the game has taken the one before.
            for n, key in enumerate(["space", "space", "3", "space", "1", "space", "space"], 1):
                x.tap(key)
                wait_for("key %d (%s) taken" % (n, key),
                         lambda: len([r for r in record_lines(record) if r.startswith("key ")]) >= n, game)
            print("the menus' keys taken")
            code = lambda name: x.x11.XKeysymToKeycode(x.d, x.x11.XStringToKeysym(name.encode()))
            for key, item in (("Shift_R", "hold rshift"), ("Alt_L", "hold alt")):
                x.xtst.XTestFakeKeyEvent(x.d, code(key), 1, 0)
                x.x11.XFlush(x.d)
                wait_for(item + " in play", lambda: any(r.startswith(item + " ") for r in record_lines(record)),
                         game)
                x.xtst.XTestFakeKeyEvent(x.d, code(key), 0, 0)
                x.x11.XFlush(x.d)
                print("%-40s taken" % item)
            # Ctrl-C in the console: wine makes SIGINT the console's Ctrl-C
            # event, which must end the run as a stop request, status 0,
            # with its files complete: the trace, held in memory in blocks,
            # is written whole only by a run that ends by itself.
            game.send_signal(signal.SIGINT)
            status = game.wait(timeout=FAILSAFE)
            # The files have taken their names: nothing is left hidden.
            hidden = sorted(f for f in os.listdir(work) if f.startswith("."))
            frames = len(record_lines(os.path.join(work, "trace.txt"))) if not hidden else 0
            print("console Ctrl-C: status %d, %d frames traced" % (status, frames))
            if status != 0 or frames == 0:
                failures.append("the console's Ctrl-C ended the game with status %d and %d frames "
                                "traced, not 0 and some; left hidden: %s" % (status, frames, hidden))
            settings = glob.glob(os.path.join(prefix, "drive_c", "users", "*", "AppData", "Roaming",
                                              "velnox", "*"))
            names = [os.path.basename(f) for f in settings]
            lines = record_lines(settings[0]) if names == ["settings"] else []
            print("%-40s %s" % ("the settings in %APPDATA%\\velnox", lines))
            if "fullscreen = no" not in lines:
                failures.append("%%APPDATA%%\\velnox holds %s, with %s: not settings saying "
                                "fullscreen = no" % (names, lines))
            # Ctrl-C in the window at the first key wait.
            game = subprocess.Popen([wine, exe, "--skip-intro"], cwd=work, env=env,
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            want = expected(window, text)
            wait_for("the loading screen again", lambda: near(lit_box(x), want), game)
            for press in (1, 0):
                for key in ("Control_L", "c") if press else ("c", "Control_L"):
                    x.xtst.XTestFakeKeyEvent(x.d, code(key), press, 0)
                    x.x11.XFlush(x.d)
            status = game.wait(timeout=FAILSAFE)
            print("Ctrl-C in the window: status %d" % status)
            if status != 0:
                failures.append("Ctrl-C in the window ended the game with status %d, not 0" % status)
        except (Failed, subprocess.TimeoutExpired) as e:
            failures.append(str(e))
        finally:
            if game is not None and game.poll() is None:
                game.kill()
                game.wait()
            server.terminate()
            server.wait()
    return report(failures)
