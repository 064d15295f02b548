#!/usr/bin/env python3
"""The command-line tool on big inputs: a 200,000-cue SRT (about 45 MB)
imported, described and exported, single cues of a megabyte and of 10,000
lines imported and drawn, and a film of 1,500 entries drawn at 1920 by 1080 on
one core and on all of them (the fastest of three turns each). Prints the
wall time, peak memory and processor time of each run beside the input's
size, and the film's speed-up on all cores beside its target (and, beside
it, that of a first render into a new directory); then the rows
with targets of their own: a picture rendered to PNG and a cue exported to
.sup at 1920 by 1080 on one core, the start of
`--version`, and runs confined to two processors, where the default number
of workers must do no worse than two asked for. Passes or fails nothing.

    bench/tool_bench.py build/bin/orvel-subtitle build/tool-bench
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
         "get come made may part").split()


def clock(ms):
    return "%02d:%02d:%02d,%03d" % (ms // 3600000, ms // 60000 % 60, ms // 1000 % 60, ms % 1000)


def write_inputs(folder):
    random.seed(1)
    big = os.path.join(folder, "200000-cues.srt")
    if not os.path.exists(big):
        cues, t = [], 0
        for number in range(1, 200001):
            t += random.randint(500, 3000)
            length = random.randint(800, 4000)
            lines = [" ".join(random.choice(WORDS) for _ in range(random.randint(16, 24))).capitalize() + " café"
                     for _ in range(2)]
            cues.append("%d\n%s --> %s\n%s\n" % (number, clock(t), clock(t + length), "\n".join(lines)))
            t += length
        with open(big, "w", encoding="utf-8") as out:
            out.write("\n".join(cues))
    film = os.path.join(folder, "1500-cues.srt")
    if not os.path.exists(film):
        with open(film, "w", encoding="utf-8") as out:
            out.write("\n".join("%d\n%s --> %s\n%s\n" % (n + 1, clock(n * 3000), clock(n * 3000 + 2500), "\n".join(
                " ".join(random.choice(WORDS) for _ in range(6)).capitalize() for _ in range(2))) for n in range(1500)))
    words = " ".join(random.choice(WORDS) for _ in range(250000))[:1000000]
    with open(os.path.join(folder, "megabyte-cue.srt"), "w") as out:
        out.write("1\n00:00:01,000 --> 00:00:02,000\n" + words + "\n")
    with open(os.path.join(folder, "10000-line-cue.srt"), "w") as out:
        out.write("1\n00:00:01,000 --> 00:00:02,000\n" + "\n".join("line %d" % i for i in range(10000)) + "\n")
    return big


def run(tool, arguments, environment, processors=None):
    start = time.monotonic()
    confine = (lambda: os.sched_setaffinity(0, processors)) if processors else None
    process = subprocess.Popen([tool] + arguments, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env=environment,
                               preexec_fn=confine)
    _, status, usage = os.wait4(process.pid, 0)
    seconds = time.monotonic() - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit("%s %s failed: %s" % (tool, " ".join(arguments), process.stderr.read().decode()))
    run.cpu = usage.ru_utime + usage.ru_stime
    return seconds, usage.ru_maxrss / 1024.0


def main():
    if sys.argv[1] == "--write":
        write_inputs(sys.argv[2])
        return
    tool, folder = sys.argv[1], sys.argv[2]
    os.makedirs(folder, exist_ok=True)
    # Written by a process of its own: a child's peak memory counts its parent's at the fork.
    subprocess.run([sys.executable, __file__, "--write", folder], check=True)
    big = os.path.join(folder, "200000-cues.srt")
    environment = dict(os.environ)
    engine = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(tool))), "engines", "reference")
    environment["LD_LIBRARY_PATH"] = engine
    document = os.path.join(folder, "200000-cues.xml")
    runs = [
        ("import 200,000 cues", big, ["import", big, "-o", document]),
        ("info 200,000 entries", document, ["info", document]),
        ("export 200,000 entries", document, ["export", document, "-o", os.path.join(folder, "back.srt")]),
    ]
    for name in ("megabyte-cue", "10000-line-cue"):
        source, xml = os.path.join(folder, name + ".srt"), os.path.join(folder, name + ".xml")
        runs.append(("import " + name, source, ["import", source, "-o", xml]))
        runs.append(("render " + name + " 720x576", xml, ["render", xml, "-o", os.path.join(folder, name)]))
    # The processor time of all threads beside the wall time: what more jobs cost in work, apart from waits.
    print("%-32s %10s %10s %12s %10s" % ("run", "seconds", "peak MB", "input MB", "cpu s"))
    for name, source, arguments in runs:
        seconds, peak = run(tool, arguments, environment)
        print("%-32s %10.2f %10.1f %12.1f %10.2f" % (name, seconds, peak, os.path.getsize(source) / 1e6, run.cpu))
    film, film_xml = os.path.join(folder, "1500-cues.srt"), os.path.join(folder, "1500-cues.xml")
    run(tool, ["import", film, "-o", film_xml], environment)
    cores = os.cpu_count()
    # One job and all of them take turns, three rounds, the fastest of each kept: both meet the
    # machine's other work alike. Each run replaces the set of the run before, as a user's render does.
    film = {}
    film_into = lambda name, jobs: run(tool, ["render", film_xml, "-o", os.path.join(folder, name), "--canvas",
                                              "1920x1080", "--jobs", str(jobs)], environment)
    film_run = lambda jobs: film_into("film-%d" % jobs, jobs)
    for jobs in (1, cores):
        if not os.path.isdir(os.path.join(folder, "film-%d" % jobs)):
            film_run(jobs)  # untimed: the first timed turn replaces a set too
    for _ in range(3):
        for jobs in (1, cores):
            seconds, peak = film_run(jobs)
            if jobs not in film or seconds < film[jobs][0]:
                film[jobs] = (seconds, peak, run.cpu)
    for jobs in (1, cores):
        print("%-32s %10.2f %10.1f %12.1f %10.2f" % ("render 1,500 at 1920x1080, %d job%s" % (jobs, "s" * (jobs > 1)),
                                                     film[jobs][0], film[jobs][1], os.path.getsize(film_xml) / 1e6,
                                                     film[jobs][2]))
    seconds = {jobs: film[jobs][0] for jobs in film}
    speed_up = seconds[1] / seconds[cores]
    print("%-32s %10.2f %10s %12s   target 8.00, %s" % ("film speed-up on %d cores (x)" % cores, speed_up, "-", "-",
                                                       "ok" if speed_up >= 8 else "NO"))
    # Beside it, not held to the target: the film drawn into a directory that
    # does not exist yet, so no earlier set is removed at the end (on a file
    # system that discards freed blocks at once, each unlink waits on the disk).
    # The earlier turn's set is removed and the file system flushed untimed.
    first = {}
    for _ in range(3):
        for jobs in (1, cores):
            shutil.rmtree(os.path.join(folder, "film-new-%d" % jobs), ignore_errors=True)
            subprocess.run(["sync", "-f", folder], check=True)
            first[jobs] = min(first.get(jobs, 1e9), film_into("film-new-%d" % jobs, jobs)[0])
    for jobs in (1, cores):
        shutil.rmtree(os.path.join(folder, "film-new-%d" % jobs), ignore_errors=True)
    print("%-32s %10.2f %10s %12s   no target (1 job %.2f s, %d jobs %.2f s)" % (
        "first render's speed-up (x)", first[1] / first[cores], "-", "-", first[1], cores, first[cores]))
    targets(tool, folder, film_xml, seconds[1], environment)


def verdict(value, target):
    return "ok" if value <= target else "NO"


def targets(tool, folder, film_xml, film_seconds, environment):
    """Rows held to targets: figures, the target and the verdict."""
    print()
    print("%-44s %10s %10s %8s" % ("row", "figure", "target", "verdict"))
    picture_ms = film_seconds * 1000 / 1500
    print("%-44s %10.2f %10.2f %8s" % ("render to PNG, 1920x1080, one core (ms)", picture_ms, 10, verdict(picture_ms, 10)))
    sup = os.path.join(folder, "film.sup")
    sup_seconds = min(run(tool, ["export", film_xml, "-o", sup, "--canvas", "1920x1080", "--jobs", "1"],
                          environment)[0] for _ in range(2))
    cue_ms = sup_seconds * 1000 / 1500
    print("%-44s %10.2f %10.2f %8s" % (".sup, 1920x1080, one core (ms a cue)", cue_ms, 5, verdict(cue_ms, 5)))
    # Each start alone: the fastest of many, beside nothing else of the tool's.
    starts = []
    for _ in range(40):
        begin = time.perf_counter()
        subprocess.run([tool, "--version"], stdout=subprocess.DEVNULL, env=environment, check=True)
        starts.append((time.perf_counter() - begin) * 1000)
    print("%-44s %10.2f %10.2f %8s" % ("start of --version (ms)", min(starts), 10, verdict(min(starts), 10)))
    # Two processors of those this process may use: the default workers
    # beside two asked for, taking turns, the fastest of each kept. Which side
    # goes first changes every round, so neither always meets the other's
    # leftovers (page cache, a busy neighbour); the short info run takes more rounds.
    two = set(sorted(os.sched_getaffinity(0))[:2])
    if len(two) < 2:
        return
    document = os.path.join(folder, "200000-cues.xml")
    two_threads = dict(environment, ORVEL_THREADS="2")
    pairs = [
        (".sup on two processors, default jobs", ["export", film_xml, "-o", sup, "--canvas", "1920x1080"],
         ["export", film_xml, "-o", sup, "--canvas", "1920x1080", "--jobs", "2"], environment, 9),
        ("info 200,000 on two processors, default", ["info", document], ["info", document], two_threads, 15),
    ]
    for name, default, asked, asked_environment, rounds in pairs:
        best = {"default": (1e9, 0), "asked": (1e9, 0)}
        sides = [("default", default, environment), ("asked", asked, asked_environment)]
        for round_number in range(rounds):
            for side, arguments, env in sides[::-1] if round_number % 2 else sides:
                seconds, peak = run(tool, arguments, env, two)
                if seconds < best[side][0]:
                    best[side] = (seconds, peak)
        ratio = best["default"][0] / best["asked"][0]
        print("%-44s %10.2f %10.2f %8s   (%.2f s, %.0f MB; two asked for: %.2f s, %.0f MB)" % (
            name + " (x)", ratio, 1.10, verdict(ratio, 1.10), best["default"][0], best["default"][1],
            best["asked"][0], best["asked"][1]))


if __name__ == "__main__":
    main()
