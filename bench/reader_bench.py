#!/usr/bin/env python3
"""Times the INTERLIS 1 reader (`vantrel check`) against `wc -w` on generated
models of growing size, and measures the reader's peak memory.

Each run starts a small measuring process that starts the program, waits for
it and reports the wall time and the peak resident set of its one child
(getrusage RUSAGE_CHILDREN). The measuring process is a fresh Python without
site packages, so the peak it reports for a child is never below its own
resident set (Linux carries the resident high-water mark of the forking
process over into the child); that floor is measured with /bin/true and
printed, and a peak at the floor means "at most the floor".

Exits with 1 when the reader prints anything but the expected summary line
(or anything at all on standard error), 2 on wrong usage.

With --baseline OLD a second binary (another revision, built the same way)
reads the same models: in every round wc -w, OLD and the tool run once each,
one after the other, so that both binaries see the same state of the machine.

    reader_bench.py [--vantrel PATH] [--baseline OLD] [--factors 1,2,5,10] [--runs 5] [--keep DIR]
"""

import argparse
import os
import platform
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import gen_ili  # noqa: E402

MIB = 1024 * 1024
AIM_RATIO = 2.5   # the reader within this factor of the time of wc -w

# The measuring process: argv = stdout-file stderr-file env-mode program args...
# Prints "seconds exit-code maxrss-KiB".
MEASURE = r"""
import os, resource, sys, time
out = os.open(sys.argv[1], os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
err = os.open(sys.argv[2], os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
nul = os.open(os.devnull, os.O_RDONLY)
env = dict(os.environ)
if sys.argv[3] == "C":
    env["LC_ALL"] = "C"
argv = sys.argv[4:]
actions = [(os.POSIX_SPAWN_DUP2, nul, 0), (os.POSIX_SPAWN_DUP2, out, 1),
           (os.POSIX_SPAWN_DUP2, err, 2)]
t0 = time.perf_counter()
pid = os.posix_spawnp(argv[0], argv, env, file_actions=actions)
_, status = os.waitpid(pid, 0)
t1 = time.perf_counter()
peak = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
print("%.6f %d %d" % (t1 - t0, os.waitstatus_to_exitcode(status), peak))
"""


class Run:
    def __init__(self, seconds, status, peak_kib, stdout, stderr):
        self.seconds = seconds
        self.status = status
        self.peak_kib = peak_kib
        self.stdout = stdout
        self.stderr = stderr


def measure(argv, workdir, env_mode="inherit"):
    out = os.path.join(workdir, "run.out")
    err = os.path.join(workdir, "run.err")
    result = subprocess.run([sys.executable, "-I", "-S", "-c", MEASURE, out, err, env_mode] + argv,
                            capture_output=True, check=True)
    seconds, status, peak = result.stdout.split()
    with open(out, "rb") as f:
        stdout = f.read()
    with open(err, "rb") as f:
        stderr = f.read()
    return Run(float(seconds), int(status), int(peak), stdout, stderr)


def best_of(commands, workdir, runs):
    """Runs each command of the list (argv, env mode, check) once to warm the
    caches, then `runs` rounds of all of them in turn; returns for each the
    best wall time and the largest peak seen."""
    best = [None] * len(commands)
    peak = [0] * len(commands)
    for i in range(runs + 1):
        for k, (argv, env_mode, check) in enumerate(commands):
            r = measure(argv, workdir, env_mode)
            if check:
                check(r)
            if i == 0:
                continue
            best[k] = r.seconds if best[k] is None else min(best[k], r.seconds)
            peak[k] = max(peak[k], r.peak_kib)
    return list(zip(best, peak))


def cpu_model():
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    return line.split(":", 1)[1].strip()
    except OSError:
        pass
    return platform.processor() or "unknown"


def parse_factors(text):
    try:
        factors = [float(x) for x in text.split(",") if x.strip()]
    except ValueError:
        factors = []
    if not factors or any(f <= 0 for f in factors):
        raise argparse.ArgumentTypeError("a comma-separated list of positive numbers expected")
    return factors


def factor_label(f):
    return ("%g" % f) + "x"


def main():
    default_vantrel = os.path.join(os.path.dirname(HERE), "build-bench", "app", "vantrel")
    parser = argparse.ArgumentParser(description="Benchmark of the INTERLIS 1 reader.")
    parser.add_argument("--vantrel", default=default_vantrel, help="the vantrel binary")
    parser.add_argument("--factors", type=parse_factors, default=[1.0, 2.0, 5.0, 10.0],
                        help="size factors, comma-separated (default 1,2,5,10)")
    parser.add_argument("--baseline", metavar="OLD",
                        help="a second binary that reads the same models, interleaved with the tool")
    parser.add_argument("--runs", type=int, default=5, help="timed runs per program and size")
    parser.add_argument("--wc-locale", choices=["C", "inherit"], default="C",
                        help="locale for wc -w: C (byte-wise, the default) or the inherited one")
    parser.add_argument("--keep", metavar="DIR", help="write the generated models to DIR and keep them")
    args = parser.parse_args()
    if args.runs < 1:
        parser.error("--runs must be at least 1")
    if not os.access(args.vantrel, os.X_OK):
        parser.error("no executable %s; build it first (see bench/README.md)" % args.vantrel)
    if args.baseline and not os.access(args.baseline, os.X_OK):
        parser.error("no executable %s" % args.baseline)
    wc = shutil.which("wc")
    if not wc:
        parser.error("wc not found")

    workdir = tempfile.mkdtemp(prefix="vantrel-bench-")
    modeldir = args.keep or workdir
    os.makedirs(modeldir, exist_ok=True)
    try:
        return bench(args, wc, workdir, modeldir)
    finally:
        shutil.rmtree(workdir, ignore_errors=True)


def bench(args, wc, workdir, modeldir):
    floor = max(measure(["/bin/true"], workdir).peak_kib for _ in range(3))
    print("machine: %d CPUs (nproc), %s; %s" % (os.cpu_count() or 0, cpu_model(), platform.platform()))
    print("reader:  %s check FILE; wc: %s -w FILE (locale %s)" % (
        args.vantrel, wc, "C" if args.wc_locale == "C" else os.environ.get("LC_ALL") or
        os.environ.get("LANG") or "C"))
    print("best of %d runs after one warm-up run; peak RSS floor of the measuring process %.1f MiB"
          % (args.runs, floor / 1024))
    if args.baseline:
        print("baseline: %s check FILE, interleaved with the reader" % args.baseline)
    print()

    rows = []
    for factor in args.factors:
        data, counts = gen_ili.generate(factor)
        path = os.path.join(modeldir, "bench_%s.ili" % factor_label(factor))
        with open(path, "wb") as f:
            f.write(data)
        size = len(data)
        del data
        expected = (gen_ili.expected_summary(path, counts) + "\n").encode()

        def check_reader(r, path=path, expected=expected):
            if r.status != 0 or r.stdout != expected or r.stderr:
                sys.stdout.flush()
                sys.stderr.write("reader failed on %s (exit status %d)\n" % (path, r.status))
                sys.stderr.write("expected: %s" % expected.decode())
                sys.stderr.write("stdout:   %s\n" % r.stdout.decode("utf-8", "replace"))
                sys.stderr.write("stderr:   %s\n" % r.stderr.decode("utf-8", "replace"))
                sys.exit(1)

        def check_wc(r, path=path):
            if r.status != 0:
                sys.exit("wc -w failed on %s: %s" % (path, r.stderr.decode("utf-8", "replace")))

        commands = [([wc, "-w", path], args.wc_locale, check_wc),
                    ([args.vantrel, "check", path], "inherit", check_reader)]
        if args.baseline:
            commands.append(([args.baseline, "check", path], "inherit", check_reader))
        results = best_of(commands, workdir, args.runs)
        wc_time = results[0][0]
        reader_time, peak = results[1]
        old = results[2] if args.baseline else None
        rows.append((factor, size, wc_time, reader_time, peak, old))
        if not args.keep:
            os.remove(path)

    def mem(peak, size):
        bound = "<= " if peak <= floor else ""
        return "%s%.1f | %s%.2f" % (bound, peak / 1024, bound, peak * 1024 / size)

    if args.baseline:
        header = ("size", "file MiB", "wc -w s", "old s", "old/wc", "new s", "new/wc", "old/new",
                  "old peak MiB", "old RSS/file", "new peak MiB", "new RSS/file")
    else:
        header = ("size", "file MiB", "wc -w s", "reader s", "reader/wc", "MiB/s", "peak RSS MiB",
                  "RSS/file")
    print("| " + " | ".join(header) + " |")
    print("|" + "|".join("---:" for _ in header) + "|")
    for factor, size, wc_time, reader_time, peak, old in rows:
        if args.baseline:
            print("| %s | %.2f | %.3f | %.3f | %.2f | %.3f | %.2f | %.2f | %s | %s |" % (
                factor_label(factor), size / MIB, wc_time, old[0], old[0] / wc_time, reader_time,
                reader_time / wc_time, old[0] / reader_time, mem(old[1], size), mem(peak, size)))
        else:
            print("| %s | %.2f | %.3f | %.3f | %.2f | %.1f | %s |" % (
                factor_label(factor), size / MIB, wc_time, reader_time, reader_time / wc_time,
                size / MIB / reader_time, mem(peak, size)))
    print()

    worst_ratio = max(r[3] / r[2] for r in rows)
    largest = max(rows, key=lambda r: r[1])
    measured = [r for r in rows if r[4] > floor]
    worst_mem = max((r[4] * 1024 / r[1] for r in measured), default=None)
    largest_ratio = largest[3] / largest[2]
    print("aim: reader within %gx of wc -w at the largest size (%s): %s (%.2f; worst of all sizes %.2f)" % (
        AIM_RATIO, factor_label(largest[0]), "met" if largest_ratio <= AIM_RATIO else "missed",
        largest_ratio, worst_ratio))
    if worst_mem is None:
        print("aim: peak RSS at most 8x the file size: not measurable, every peak is at the floor")
    else:
        print("aim: peak RSS at most 8x the file size: %s (worst %.2f, sizes above the floor)" % (
            "met" if worst_mem <= 8.0 else "missed", worst_mem))
    if len(rows) > 1:
        small, large = rows[0], rows[-1]
        per_mib_small = small[3] / (small[1] / MIB)
        per_mib_large = large[3] / (large[1] / MIB)
        print("growth: reader time per MiB %.1f ms at %s, %.1f ms at %s (ratio %.2f; 1.00 is linear)" % (
            per_mib_small * 1000, factor_label(small[0]), per_mib_large * 1000,
            factor_label(large[0]), per_mib_large / per_mib_small))
    return 0


if __name__ == "__main__":
    sys.exit(main())
