#!/usr/bin/env python3
"""Disc exports of a film of 1,500 cues made here (one and two lines, close
cues a millisecond or a frame apart, some overlapping) at 1920 by 1080 and
23.976 fps, with and without a shadow: the .sup's size beside the 13 to 30 MB
of published Blu-ray tracks of such films, its display sets and notes, the
milliseconds a cue on one core and the speed-up with more jobs, BDN's time,
and whether mkvmerge muxes the .sup and the VobSub. The writer refuses a
stream its decoder-model check fails, so a .sup written has no violation.
Prints figures; passes or fails nothing.

    bench/disc_bench.py build/bin/orvel-subtitle build/disc-bench [jobs]
"""
import os
import random
import shutil
import subprocess
import sys
import time

WORDS = ("the of and to in is you that it he was for on are as with his they at be this have from or one had by "
         "word but not what all were we when your can said there use an each which she do how their if will up "
         "other about out many then them these so some her would make like him into time has look two more write "
         "go see number no way could people my than first water been call who oil its now find long down day did "
         "get come made may part Where's John? I don't know. Yes! Maybe, tomorrow.").split()
CUES = 1500
PUBLISHED_MB = (13.0, 30.0)


def clock(ms):
    return "%02d:%02d:%02d,%03d" % (ms // 3600000, ms // 60000 % 60, ms // 1000 % 60, ms % 1000)


def line():
    words = []
    while len(" ".join(words)) < random.randint(18, 40):
        words.append(random.choice(WORDS))
    return " ".join(words).capitalize()


def write_film(path):
    random.seed(27)
    cues, t = [], 60000
    for number in range(1, CUES + 1):
        length = random.randint(1200, 5000)
        text = "\n".join(line() for _ in range(1 if random.random() < 0.4 else 2))
        if random.random() < 0.03:
            # Someone speaks over the cue, at the top of the screen.
            cues.append((t + length // 3, t + length, "{\\an8}" + line()))
        cues.append((t, t + length, text))
        roll = random.random()
        gap = 1 if roll < 0.05 else 42 if roll < 0.10 else 0 if roll < 0.15 else random.randint(200, 3000)
        t += length + gap
    cues = cues[:CUES]
    with open(path, "w", encoding="utf-8") as out:
        for number, (start, end, text) in enumerate(sorted(cues), 1):
            out.write("%d\n%s --> %s\n%s\n\n" % (number, clock(start), clock(end), text))


def run(arguments):
    began = time.monotonic()
    done = subprocess.run(arguments, capture_output=True, text=True)
    return time.monotonic() - began, done


def main():
    tool, folder = sys.argv[1], sys.argv[2]
    jobs = int(sys.argv[3]) if len(sys.argv) > 3 else min(8, os.cpu_count() or 1)
    os.makedirs(folder, exist_ok=True)
    film = os.path.join(folder, "film.srt")
    write_film(film)
    style = ["--height", "10", "--border-size", "1"]
    for shadow in ("off", "on"):
        document = os.path.join(folder, "film-shadow-%s.xml" % shadow)
        subprocess.run([tool, "import", film, "-o", document, *style, "--shadow", shadow], check=True,
                       capture_output=True)
        sup = os.path.join(folder, "film-shadow-%s.sup" % shadow)
        times = {}
        for n in (1, jobs):
            seconds, done = run([tool, "export", document, "-o", sup, "--jobs", str(n)])
            if done.returncode != 0:
                print("shadow %s: export failed (%d): %s" % (shadow, done.returncode, done.stderr[-2000:]))
                return
            times[n] = seconds
        notes = [l for l in done.stderr.splitlines() if ".sup: entr" in l]
        size = os.path.getsize(sup) / 1e6
        with open(sup, "rb") as stream:
            data = stream.read()
        sets, at = 0, 0
        while at + 13 <= len(data):
            sets += data[at + 10] == 0x16
            at += 13 + (data[at + 11] << 8 | data[at + 12])
        mkv = os.path.join(folder, "film.mkv")
        muxed, mux = run(["mkvmerge", "-o", mkv, "--language", "0:eng", sup])
        print("shadow %-3s .sup: %6.1f MB (%.2fx the published %g-%g MB, %.1f KB a display set), %d display sets, "
              "%d notes, no model violation; %.2f ms a cue on 1 job, %.1fx on %d jobs; mkvmerge exit %d"
              % (shadow, size, size / PUBLISHED_MB[1] if size > PUBLISHED_MB[1] else size / PUBLISHED_MB[0]
                 if size < PUBLISHED_MB[0] else 1.0, PUBLISHED_MB[0], PUBLISHED_MB[1], size * 1000 / max(sets, 1),
                 sets, len(notes), times[1] * 1000 / CUES, times[1] / times[jobs], jobs, mux.returncode))
    document = os.path.join(folder, "film-shadow-off.xml")
    bdn = os.path.join(folder, "bdn")
    shutil.rmtree(bdn, ignore_errors=True)
    one, done = run([tool, "export", document, "--format", "bdn", "-o", bdn, "--jobs", "1", "--language", "eng"])
    shutil.rmtree(bdn, ignore_errors=True)
    many, done = run([tool, "export", document, "--format", "bdn", "-o", bdn, "--jobs", str(jobs), "--language", "eng"])
    print("BDN: %.1f s on 1 job, %.1fx on %d jobs (exit %d)" % (one, one / many, jobs, done.returncode))
    idx = os.path.join(folder, "film.idx")
    seconds, done = run([tool, "export", document, "-o", idx, "--language", "en", "--jobs", str(jobs)])
    muxed, mux = run(["mkvmerge", "-o", os.path.join(folder, "film-dvd.mkv"), idx])
    probe = subprocess.run(["ffprobe", "-v", "error", "-show_entries", "packet=pts", "-of", "csv=p=0",
                            os.path.join(folder, "film-dvd.mkv")], capture_output=True, text=True)
    print("VobSub: %.1f s on %d jobs (exit %d); mkvmerge exit %d, %d subpictures in the MKV"
          % (seconds, jobs, done.returncode, mux.returncode, len(probe.stdout.split())))


if __name__ == "__main__":
    main()
