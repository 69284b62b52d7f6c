#!/usr/bin/env python3
"""The Windows program (velnox-windows.zip, tools/windows.sh) under wine.

    windows_wine.py headless ZIP LINUX_VELNOX RECORD_BOT DATA_DIR SOURCE_DIR
        Each case of a table runs the Linux program and velnox.exe headless,
        each in a fresh folder with the same files and arguments, and wants
        the same exit status, the same messages (line ends aside: Windows'
        console writes CR LF), and the same trace, WAV, sound log, record
        and shots byte for byte (both systems write PNG files with the
        program's own encoder).
    windows_wine.py window ZIP
        The window under wine on Xvfb: the loading screen's text is shown in
        the 4:3 window, F11 makes it fullscreen and back, F12 saves it, a key starts the
        game, SHIFT and ALT sent with XTEST reach it in play, the console's
        Ctrl-C ends it with status 0 and its files complete, and Ctrl-C in
        the window ends a second run with status 0.

The zip is unpacked as a player would; the wine prefix is kept in the build
folder (DATA_DIR, or beside the zip) for later runs. Ends with 77 (skipped)
when the zip or wine is missing, unless VELNOX_WINDOWS_REQUIRED=1.
"""
import os
import shutil
import subprocess
import sys
import struct
import tempfile
import time
import zipfile
import zlib

REQUIRED = os.environ.get("VELNOX_WINDOWS_REQUIRED") == "1"
DEADLINE = 600  # seconds: a failsafe for a run that hangs, not a timing


def skip(why):
    print("windows_wine: " + why + (": required" if REQUIRED else ": skipped"))
    return 1 if REQUIRED else 77


def wine_env(prefix, **extra):
    env = dict(os.environ, WINEPREFIX=prefix, WINEDEBUG="-all",
               WINEDLLOVERRIDES="mscoree,mshtml=")
    env.update(extra)
    return env


def prepare_prefix(wine, exe, prefix):
    """Makes the wine prefix on first use (about 12 s), so that its own
    remarks are not taken for the program's."""
    subprocess.run([wine, exe, "--version"], env=wine_env(prefix), stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=DEADLINE)


def unpack(zip_path, into):
    with zipfile.ZipFile(zip_path) as z:
        z.extractall(into)
    exe = os.path.join(into, "velnox", "velnox.exe")
    if not os.path.isfile(exe):
        sys.exit("windows_wine: the zip holds no velnox/velnox.exe")
    return exe


def png_picture(path):
    """(IHDR, PLTE, decoded image data) of a PNG, or the reason it is none:
    the window test reads the pictures' pixels."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        return "not a PNG"
    at, chunks, idat = 8, {}, b""
    while at + 8 <= len(data):
        (n,) = struct.unpack(">I", data[at:at + 4])
        kind, body = data[at + 4:at + 8], data[at + 8:at + 8 + n]
        at += 12 + n
        if kind == b"IDAT":
            idat += body
        else:
            chunks[kind] = body
    try:
        raw = zlib.decompress(idat)
    except zlib.error as e:
        return "broken image data: %s" % e
    width, height = struct.unpack(">II", chunks[b"IHDR"][:8])
    # Undo the row filters (the two encoders may choose differently).
    bpp, stride = 1, width
    rows, prev, k = [], bytearray(stride), 0
    for _ in range(height):
        kind, row = raw[k], bytearray(raw[k + 1:k + 1 + stride])
        k += 1 + stride
        for x in range(stride):
            a = row[x - bpp] if x >= bpp else 0
            b, c = prev[x], prev[x - bpp] if x >= bpp else 0
            if kind == 1:
                row[x] = (row[x] + a) & 255
            elif kind == 2:
                row[x] = (row[x] + b) & 255
            elif kind == 3:
                row[x] = (row[x] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                row[x] = (row[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(row))
        prev = row
    return chunks[b"IHDR"], chunks.get(b"PLTE"), b"".join(rows)


# The headless cases: name, arguments, files made first (name: text, or
# None for a folder), the status wanted, the outputs compared.
def cases(scripts):
    play = ["--headless", "--script", "game.script"]
    return [
        ("ScreenshotScript", play + ["--shots", "shots", "--trace", "trace.txt", "--wav", "sound.wav",
                                     "--sound-log", "sound.log", "--record", "record.txt"],
         {"game.script": scripts["screenshots"]}, 0,
         ["shots", "trace.txt", "sound.wav", "sound.log", "record.txt"]),
        ("ScoringGameSkippingTheIntro", ["--skip-intro"] + play + ["--shots", "shots", "--trace", "trace.txt",
                                                                   "--record", "record.txt"],
         {"game.script": scripts["bot"]}, 0, ["shots", "trace.txt", "record.txt"]),
        ("RecordBeatenAndNamed", ["--skip-intro"] + play + ["--shots", "shots", "--wav", "sound.wav"],
         {"game.script": scripts["bot_named"]}, 0, ["shots", "sound.wav"]),
        ("RecordReplacesItsScript", play + ["--record", "game.script"],
         {"game.script": scripts["screenshots"]}, 0, ["game.script"]),
        ("Help", ["--help"], {}, 0, []),
        ("Version", ["--version"], {}, 0, []),
        ("UnknownOption", ["--no-such-option"], {}, 2, []),
        ("ScriptMissing", ["--headless", "--script", "missing.script"], {}, 2, []),
        ("ScriptIsAFolder", play, {"game.script": None}, 2, []),
        ("TraceInAMissingFolder", play + ["--trace", "missing/trace.txt"],
         {"game.script": scripts["screenshots"]}, 2, []),
        ("TraceOntoAFolder", play + ["--trace", "folder"],
         {"game.script": scripts["screenshots"], "folder": None}, 2, []),
        ("WavOntoAFolder", play + ["--wav", "folder"],
         {"game.script": scripts["screenshots"], "folder": None}, 2, ["folder"]),
        ("ShotsOntoAFile", play + ["--shots", "taken.txt"],
         {"game.script": scripts["screenshots"], "taken.txt": "x\n"}, 2, ["taken.txt"]),
        ("TwoOutputsOnOneFile", play + ["--trace", "same.txt", "--sound-log", "same.txt"],
         {"game.script": scripts["screenshots"]}, 2, []),
        ("TraceOntoTheScript", play + ["--trace", "game.script"],
         {"game.script": scripts["screenshots"]}, 2, ["game.script"]),
        # A hidden file beside the trace that no live run holds (a killed
        # run's) is removed; the trace takes its name.
        ("StaleHiddenFileRemoved", play + ["--trace", "trace.txt"],
         {"game.script": scripts["screenshots"], ".trace.txt.k1LLed": "a killed run's\n"}, 0,
         ["trace.txt"]),
        # Standard output a pipe whose reader has gone: said, status 3, and
        # the run ends at its next wait with its files complete.
        ("StandardOutputClosed", play + ["--trace", "trace.txt"],
         {"game.script": scripts["screenshots"]}, 3, ["trace.txt"]),
    ]


def make_files(folder, files):
    """The files, last written a minute ago: old enough for a hidden one to
    be taken for a killed run's."""
    for name, text in files.items():
        path = os.path.join(folder, name)
        if text is None:
            os.mkdir(path)
        else:
            with open(path, "w") as f:
                f.write(text)
        old = time.time() - 60
        os.utime(path, (old, old))


def compare_output(name, a, b):
    if os.path.isdir(a) or os.path.isdir(b):
        if not (os.path.isdir(a) and os.path.isdir(b)):
            return ["%s: a folder on one system only" % name]
        la, lb = sorted(os.listdir(a)), sorted(os.listdir(b))
        if la != lb:
            return ["%s: Linux has %s, Windows %s" % (name, la, lb)]
        problems = []
        for f in la:
            problems += compare_output(name + "/" + f, os.path.join(a, f), os.path.join(b, f))
        return problems
    if os.path.exists(a) != os.path.exists(b):
        return ["%s: made on one system only" % name]
    if not os.path.exists(a):
        return []
    with open(a, "rb") as fa, open(b, "rb") as fb:
        da, db = fa.read(), fb.read()
    return [] if da == db else ["%s: differs (%d bytes on Linux, %d on Windows)" % (name, len(da), len(db))]


def text(data):
    return data.replace(b"\r\n", b"\n").decode("utf-8", "replace")


def headless(zip_path, linux, bot, data, source):
    if not os.path.isfile(zip_path):
        return skip("%s is missing (./setup.sh windows)" % zip_path)
    wine = shutil.which("wine")
    if wine is None:
        return skip("wine is not installed")
    prefix = os.path.join(data, "wine-headless")
    failures = []
    with tempfile.TemporaryDirectory(prefix="velnox-wine-%d-" % os.getpid()) as work:
        exe = unpack(zip_path, os.path.join(work, "zip"))
        prepare_prefix(wine, exe, prefix)
        scripts = {}
        with open(os.path.join(source, "docs", "screenshots.script")) as f:
            scripts["screenshots"] = f.read()
        for key, args in (("bot", []), ("bot_named", ["ABC"])):
            out = os.path.join(work, key + ".script")
            subprocess.run([bot, "--skip-intro", out] + args, cwd=data, stdout=subprocess.DEVNULL,
                           timeout=DEADLINE)
            with open(out) as f:
                scripts[key] = f.read()
        for name, args, files, status, outputs in cases(scripts):
            runs = {}
            for system in ("linux", "windows"):
                folder = os.path.join(work, name, system)
                os.makedirs(folder)
                make_files(folder, files)
                if system == "linux":
                    shutil.copy(os.path.join(data, "VELNOX.BMP"), folder)
                    command, env = [linux] + args, dict(os.environ, SDL_VIDEODRIVER="dummy")
                else:
                    command, env = [wine, exe] + args, wine_env(prefix)
                if name == "StandardOutputClosed":
                    reader, writer = os.pipe()
                    os.close(reader)
                    done = subprocess.run(command, cwd=folder, env=env, stdout=writer,
                                          stderr=subprocess.PIPE, timeout=DEADLINE)
                    os.close(writer)
                    done.stdout = b""
                else:
                    done = subprocess.run(command, cwd=folder, env=env, stdout=subprocess.PIPE,
                                          stderr=subprocess.PIPE, timeout=DEADLINE)
                runs[system] = (folder, done)
            (lf, l), (wf, w) = runs["linux"], runs["windows"]
            problems = []
            if l.returncode != status:
                problems.append("Linux ended with %d, not %d" % (l.returncode, status))
            if w.returncode != l.returncode:
                problems.append("Windows ended with %d, Linux with %d" % (w.returncode, l.returncode))
            for what, a, b in (("standard output", l.stdout, w.stdout), ("messages", l.stderr, w.stderr)):
                if text(a) != text(b):
                    problems.append("%s differ:\nLinux:\n%s\nWindows:\n%s" % (what, text(a), text(b)))
            for out in outputs:
                problems += compare_output(out, os.path.join(lf, out), os.path.join(wf, out))
            leftovers = sorted(f for f in os.listdir(wf) if f.startswith("."))
            if leftovers:
                problems.append("hidden files left on Windows: %s" % leftovers)
            print("%-28s %s" % (name, "ok" if not problems else "FAILED"))
            failures += ["%s: %s" % (name, p) for p in problems]
    return report(failures)


def report(failures):
    for f in failures:
        print("FAILED: " + f)
    return 1 if failures else 0


def main():
    mode = sys.argv[1] if len(sys.argv) > 1 else ""
    if mode == "headless" and len(sys.argv) == 7:
        return headless(*sys.argv[2:])
    if mode == "window" and len(sys.argv) == 4:
        import windows_window
        return windows_window.run(sys.argv[2], sys.argv[3], skip, wine_env, unpack, report)
    sys.exit(__doc__)


if __name__ == "__main__":
    sys.exit(main())
