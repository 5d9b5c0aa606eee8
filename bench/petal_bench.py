#!/usr/bin/env python3
"""Times the load and the save of Rose model files (.mdl, petal text) side by
side with the JSON model file of the same model, and `wc -l` on both files,
in one run.

Cases:
  corpus  the largest .mdl file of the Rose corpus folder and its JSON model
          file (made with `vantrel convert`; it holds only what the model
          holds, so it is much smaller than the .mdl); skipped, with a
          message, when the folder is absent;
  Nx      the model that gen_ili.py writes for the size factor N, imported
          once into M.mdl and once into M.json (the same model in both
          formats; 0.625x gives a .mdl of about 10 MB).

Commands, for each case and format X (mdl, json):
  wc -l      `wc -l M.X` (LC_ALL=C), the reference for reading the file;
  load       `vantrel import MISSING.ili --model M.X`: loads the model file,
             then the import stops at once because the INTERLIS file does
             not exist (exit status 1, one log line, nothing is written);
             the CLI has no command that only loads;
  X->mdl, X->json
             `vantrel convert M.X OUT` (load and save; OUT is removed before
             every run).
The save is estimated as the median of a convert less the median of the
load of its input.

Every round runs every command of a case once, one after the other, so that
both formats see the same state of the machine; the first round is a
warm-up, the figures are the medians of the others (wall time) and the
largest peak resident set seen. The peak comes from /usr/bin/time (its %M)
when it is installed, else from getrusage(RUSAGE_CHILDREN) of a fresh
measuring process (see bench/README.md, "Peak memory").

Exits with 1 when a command fails or prints something unexpected, 2 on
wrong usage.

    petal_bench.py [--vantrel PATH] [--corpus DIR] [--factors 0.16,0.625,1.25] [--runs 5] [--keep DIR]
"""

import argparse
import os
import platform
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, HERE)
import gen_ili  # noqa: E402
from model_bench import Failure, cpu_model, factor_label, load_average, parse_factors, show  # noqa: E402

MB = 1000 * 1000
MIB = 1024 * 1024
FORMATS = ("mdl", "json")
TIME = "/usr/bin/time"

# The measuring process: argv = stdout-file stderr-file program args...
# Prints "seconds exit-code maxrss-KiB cpu-seconds" (cpu: user and system
# time of the child). The environment is the caller's.
MEASURE = r"""
import os, resource, sys, time
out = os.open(sys.argv[1], os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
err = os.open(sys.argv[2], os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
nul = os.open(os.devnull, os.O_RDONLY)
argv = sys.argv[3:]
actions = [(os.POSIX_SPAWN_DUP2, nul, 0), (os.POSIX_SPAWN_DUP2, out, 1),
           (os.POSIX_SPAWN_DUP2, err, 2)]
t0 = time.perf_counter()
pid = os.posix_spawnp(argv[0], argv, os.environ, file_actions=actions)
_, status = os.waitpid(pid, 0)
t1 = time.perf_counter()
usage = resource.getrusage(resource.RUSAGE_CHILDREN)
print("%.6f %d %d %.6f" % (t1 - t0, os.waitstatus_to_exitcode(status), usage.ru_maxrss,
                           usage.ru_utime + usage.ru_stime))
"""


class Run:
    def __init__(self, seconds, status, peak_kib, cpu, stdout, stderr):
        self.seconds = seconds
        self.cpu = cpu
        self.status = status
        self.peak_kib = peak_kib
        self.stdout = stdout
        self.stderr = stderr


class Meter:
    """Starts one command and measures its wall time and peak RSS."""

    def __init__(self, workdir, use_time):
        self.workdir = workdir
        self.use_time = use_time
        self.out = os.path.join(workdir, "run.out")
        self.err = os.path.join(workdir, "run.err")
        self.peak = os.path.join(workdir, "run.peak")

    def measure(self, argv, env=None):
        env = dict(os.environ if env is None else env)
        if self.use_time:
            # /usr/bin/time is small and forks the command itself, so the
            # peak it reports is the command's own (its floor about 2 MiB).
            # The wall time is taken around it here, with the clock's full
            # resolution; its own start adds under a millisecond.
            argv = [TIME, "-q", "-f", "%M", "-o", self.peak, "--"] + argv
        result = subprocess.run([sys.executable, "-I", "-S", "-c", MEASURE, self.out, self.err] + argv,
                                capture_output=True, check=True, env=env)
        seconds, status, peak, cpu = result.stdout.split()
        with open(self.out, "rb") as f:
            stdout = f.read()
        with open(self.err, "rb") as f:
            stderr = f.read()
        peak_kib = int(peak)
        if self.use_time:
            with open(self.peak) as f:
                peak_kib = int(f.read().split()[-1])
        # The CPU time of /usr/bin/time itself is well under a millisecond.
        return Run(float(seconds), int(status), peak_kib, float(cpu), stdout, stderr)


def fail(what, run):
    raise Failure("%s: exit status %d\nstdout: %s\nstderr: %s" % (what, run.status, show(run.stdout),
                                                                 show(run.stderr)))


def remove(path):
    if os.path.isdir(path):
        shutil.rmtree(path)
    elif os.path.lexists(path):
        os.remove(path)


class Command:
    """One command of a case: how to run it, how to check a run, and the
    runs measured."""

    def __init__(self, name, argv, check, before=None, env=None):
        self.name = name
        self.argv = argv
        self.check = check
        self.before = before
        self.env = env
        self.times = []
        self.cpus = []
        self.peak_kib = 0

    def run(self, meter, timed):
        if self.before:
            self.before()
        run = meter.measure(self.argv, self.env)
        self.check(self, run)
        if timed:
            self.times.append(run.seconds)
            self.cpus.append(run.cpu)
            self.peak_kib = max(self.peak_kib, run.peak_kib)

    def median(self):
        return statistics.median(self.times)

    def cpu(self):
        return statistics.median(self.cpus)


def check_wc(path):
    expected_tail = (" %s\n" % path).encode()

    def check(cmd, run):
        if run.status != 0 or not run.stdout.endswith(expected_tail) or run.stderr:
            fail(" ".join(cmd.argv), run)
        cmd.lines = int(run.stdout.split()[0])
    return check


def check_load(missing):
    expected = ("INTERLIS: Kann INTERLIS-Datenmodell Datei <%s> nicht zum lesen öffnen\n"
                % missing).encode("utf-8")

    def check(cmd, run):
        if run.status != 1 or run.stdout != expected or run.stderr:
            fail(" ".join(cmd.argv) + " (expected exit status 1 and the one log line)", run)
    return check


def check_convert(src, dst):
    expected = ("converted %s to %s\n" % (src, dst)).encode("utf-8")
    # A .json file leaves out the Rose content that the model does not hold;
    # convert lists it on standard error ("vantrel: note: ..." and
    # "vantrel:   ..." lines). Nothing else may appear there.
    notes_allowed = dst.endswith(".json")

    def check(cmd, run):
        lines = run.stderr.decode("utf-8", "replace").splitlines()
        notes_ok = not lines or (notes_allowed and lines[0].startswith("vantrel: note: ")
                                 and all(line.startswith("vantrel:   ") for line in lines[1:]))
        if run.status != 0 or run.stdout != expected or not notes_ok:
            fail(" ".join(cmd.argv), run)
        if not os.path.getsize(dst):
            raise Failure("%s: %s is empty" % (" ".join(cmd.argv), dst))
        cmd.out_size = os.path.getsize(dst)
    return check


def bench_case(args, meter, wc, label, files, casedir):
    """files: format -> model file of the case. Returns a dict of figures."""
    vantrel = args.vantrel
    wc_env = dict(os.environ)
    wc_env["LC_ALL"] = "C"
    missing = os.path.join(casedir, "missing.ili")
    commands = {}
    for fmt in FORMATS:
        path = files[fmt]
        commands["wc " + fmt] = Command("wc -l", [wc, "-l", path], check_wc(path), env=wc_env)
        commands["load " + fmt] = Command("load", [vantrel, "import", missing, "--model", path],
                                          check_load(missing))
        for to in FORMATS:
            out = os.path.join(casedir, "out_%s.%s" % (fmt, to))
            commands["%s->%s" % (fmt, to)] = Command(
                "convert", [vantrel, "convert", path, out], check_convert(path, out),
                before=lambda out=out: remove(out))
    for i in range(args.runs + 1):
        for cmd in commands.values():
            cmd.run(meter, timed=i > 0)
    sizes = {fmt: os.path.getsize(files[fmt]) for fmt in FORMATS}
    return {"label": label, "sizes": sizes, "commands": commands}


def parse_args():
    parser = argparse.ArgumentParser(description="Benchmark of loading and saving Rose model files "
                                                 "against JSON model files, through the CLI.")
    parser.add_argument("--vantrel", default=os.path.join(ROOT, "build-bench", "app", "vantrel"),
                        help="the vantrel binary (default build-bench/app/vantrel)")
    parser.add_argument("--corpus", default=os.path.join(os.path.dirname(ROOT), "shared", "corpus", "mdl"),
                        help="folder of real Rose .mdl files; its largest file is a case")
    parser.add_argument("--factors", type=parse_factors, default=[0.16, 0.625, 1.25],
                        help="size factors of gen_ili.py, comma-separated (default 0.16,0.625,1.25: "
                             ".mdl files of about 2.6, 10.4 and 20.3 MB; empty for none)")
    parser.add_argument("--runs", type=int, default=5, help="timed rounds, after one warm-up round")
    parser.add_argument("--no-time", action="store_true",
                        help="measure the peak with getrusage even when /usr/bin/time is installed")
    parser.add_argument("--keep", metavar="DIR", help="write the model files and the outputs to DIR")
    args = parser.parse_args()
    if args.runs < 1:
        parser.error("--runs must be at least 1")
    if not os.access(args.vantrel, os.X_OK):
        parser.error("no executable %s; build it first (see bench/README.md)" % args.vantrel)
    args.vantrel = os.path.abspath(args.vantrel)
    return args


def largest_mdl(folder):
    files = [os.path.join(folder, n) for n in os.listdir(folder) if n.lower().endswith(".mdl")]
    files = [f for f in files if os.path.isfile(f)]
    return max(files, key=lambda f: (os.path.getsize(f), f)) if files else None


def make_cases(args, meter, datadir):
    """Yields (label, {format: path}, casedir), making the files of each case
    just before it is measured."""
    vantrel = args.vantrel
    if os.path.isdir(args.corpus) and largest_mdl(args.corpus):
        largest = largest_mdl(args.corpus)
        casedir = os.path.join(datadir, "case_corpus")
        os.makedirs(casedir, exist_ok=True)
        name = os.path.splitext(os.path.basename(largest))[0]
        mdl = os.path.join(casedir, name + ".mdl")
        shutil.copyfile(largest, mdl)
        json_file = os.path.join(casedir, name + ".json")
        run = meter.measure([vantrel, "convert", mdl, json_file])
        if run.status != 0:
            fail("vantrel convert %s %s" % (mdl, json_file), run)
        print("corpus:  %s (%d bytes), the largest .mdl of %s; its JSON model file %d bytes" % (
            os.path.basename(largest), os.path.getsize(largest), args.corpus, os.path.getsize(json_file)))
        yield "corpus", {"mdl": mdl, "json": json_file}, casedir
    else:
        print("corpus:  skipped, no .mdl file in %s" % args.corpus)
    for factor in args.factors:
        label = factor_label(factor)
        casedir = os.path.join(datadir, "case_" + label)
        os.makedirs(casedir, exist_ok=True)
        data, _ = gen_ili.generate(factor)
        ili = os.path.join(casedir, "bench_%s.ili" % label)
        with open(ili, "wb") as f:
            f.write(data)
        del data
        files = {}
        for fmt in FORMATS:
            files[fmt] = os.path.join(casedir, "bench_%s.%s" % (label, fmt))
            remove(files[fmt])
            run = meter.measure([vantrel, "import", ili, "--model", files[fmt]])
            if run.status != 0 or run.stderr:
                fail("vantrel import %s --model %s" % (ili, files[fmt]), run)
        yield label, files, casedir


def ratio(a, b):
    return a / b if b > 0 else float("inf")


def print_tables(rows, floor):
    def mib(kib):
        if kib <= floor:
            return "<= %.1f" % (floor / 1024)
        return "%.1f" % (kib / 1024)

    print("Load (`vantrel import MISSING.ili --model M`), median wall time; `wc -l` on the same file:")
    print()
    header = ("case", ".mdl MB", ".mdl lines", ".json MB", ".json lines", "wc -l mdl s", "wc -l json s",
              "load mdl s", "load json s", "mdl/json", "load mdl cpu s", "load json cpu s", "cpu mdl/json",
              "load mdl peak MiB", "peak/.mdl",
              "load json peak MiB", "peak/.json")
    print("| " + " | ".join(header) + " |")
    print("|---|" + "|".join("---:" for _ in header[1:]) + "|")
    for r in rows:
        c, s = r["commands"], r["sizes"]
        lm, lj = c["load mdl"], c["load json"]
        print("| %s | %.2f | %d | %.2f | %d | %.4f | %.4f | %.3f | %.3f | %.2f | %.2f | %.2f | %.2f | %s | %.1f | %s | %.1f |" % (
            r["label"], s["mdl"] / MB, c["wc mdl"].lines, s["json"] / MB, c["wc json"].lines,
            c["wc mdl"].median(), c["wc json"].median(), lm.median(), lj.median(),
            ratio(lm.median(), lj.median()), lm.cpu(), lj.cpu(), ratio(lm.cpu(), lj.cpu()), mib(lm.peak_kib), lm.peak_kib * 1024 / s["mdl"],
            mib(lj.peak_kib), lj.peak_kib * 1024 / s["json"]))
    print()
    print("Load and save (`vantrel convert M.X OUT`), median wall time and peak; save = convert less the "
          "load of its input:")
    print()
    header = ("case", "mdl->mdl s", "json->json s", "mdl->json s", "json->mdl s", "save mdl s",
              "save mdl (unchanged) s", "save json s", "mdl->mdl peak MiB", "json->json peak MiB",
              "mdl->json peak MiB", "json->mdl peak MiB")
    print("| " + " | ".join(header) + " |")
    print("|---|" + "|".join("---:" for _ in header[1:]) + "|")
    for r in rows:
        c = r["commands"]
        lm, lj = c["load mdl"].median(), c["load json"].median()
        print("| %s | %.3f | %.3f | %.3f | %.3f | %.3f | %.3f | %.3f | %s | %s | %s | %s |" % (
            r["label"], c["mdl->mdl"].median(), c["json->json"].median(), c["mdl->json"].median(),
            c["json->mdl"].median(), c["json->mdl"].median() - lj, c["mdl->mdl"].median() - lm,
            c["json->json"].median() - lj, mib(c["mdl->mdl"].peak_kib), mib(c["json->json"].peak_kib),
            mib(c["mdl->json"].peak_kib), mib(c["json->mdl"].peak_kib)))
    print()


def print_aims(rows, floor):
    # The aims are judged on the generated cases, which hold the same model in
    # both formats; the corpus case's JSON file holds only a part of its .mdl,
    # and its peak is mostly the fixed cost of the process.
    generated = [r for r in rows if r["label"] != "corpus"]
    judged = generated or rows

    def load_ratio(r):
        return ratio(r["commands"]["load mdl"].median(), r["commands"]["load json"].median())

    def cpu_ratio(r):
        return ratio(r["commands"]["load mdl"].cpu(), r["commands"]["load json"].cpu())

    def mem_ratio(r, key="load mdl"):
        return r["commands"][key].peak_kib * 1024 / r["sizes"]["mdl"]

    worst = max(judged, key=load_ratio)
    print("aim: .mdl load within 1.5x of the JSON load of the same model: %s (wall time: worst %.2f, %s; "
          "CPU time: worst %.2f)" % ("met" if load_ratio(worst) <= 1.5 else "missed", load_ratio(worst),
                                     worst["label"], max(cpu_ratio(r) for r in judged)))
    measured = [r for r in judged if r["commands"]["load mdl"].peak_kib > floor]
    if measured:
        mem = max(measured, key=mem_ratio)
        print("aim: .mdl load peak at most 4x the .mdl file size: %s (worst %.1f, %s)" % (
            "met" if mem_ratio(mem) <= 4.0 else "missed", mem_ratio(mem), mem["label"]))
        conv = max((mem_ratio(r, k), k, r["label"]) for r in measured for k in ("mdl->mdl", "mdl->json", "json->mdl"))
        print("     largest peak of a convert with a .mdl, per .mdl byte: %.1f (%s, %s)" % conv)
    for r in rows:
        if r["label"] == "corpus" and generated:
            print("     corpus (not judged): load %.2fx the JSON load of its smaller JSON file, peak %.1fx the .mdl" % (
                load_ratio(r), mem_ratio(r)))
    if len(generated) > 1:
        small, large = generated[0], generated[-1]

        def per_mb(r, fmt, convert=None, load=None):
            c = r["commands"]
            t = c[convert].median() - c[load].median() if convert else c["load " + fmt].median()
            return t / (r["sizes"][fmt] / MB)
        for what, fmt, convert, load in (("load mdl", "mdl", None, None), ("load json", "json", None, None),
                                         ("save mdl", "mdl", "json->mdl", "load json"),
                                         ("save json", "json", "mdl->json", "load mdl")):
            a, b = per_mb(small, fmt, convert, load), per_mb(large, fmt, convert, load)
            print("growth: %s time per MB of .%s %.1f ms at %s, %.1f ms at %s (ratio %.2f; 1.00 is linear)" % (
                what, fmt, a * 1000, small["label"], b * 1000, large["label"], ratio(b, a)))
        ps = small["commands"]["load mdl"].peak_kib / 1024
        pl = large["commands"]["load mdl"].peak_kib / 1024
        ss, sl = small["sizes"]["mdl"] / MB, large["sizes"]["mdl"] / MB
        slope = (pl - ps) / (sl - ss)
        print("growth: load mdl peak %.1f MiB per MB of .mdl plus %.1f MiB (from %s and %s)" % (
            slope, ps - slope * ss, small["label"], large["label"]))


def main():
    args = parse_args()
    wc = shutil.which("wc")
    if not wc:
        sys.exit("petal_bench: wc not found")
    use_time = os.access(TIME, os.X_OK) and not args.no_time
    workdir = tempfile.mkdtemp(prefix="vantrel-petal-bench-")
    datadir = os.path.abspath(args.keep) if args.keep else workdir
    os.makedirs(datadir, exist_ok=True)
    meter = Meter(workdir, use_time)
    try:
        floor = max(meter.measure(["/bin/true"]).peak_kib for _ in range(3))
        print("machine: %d CPUs (nproc), %s; %s" % (os.cpu_count() or 0, cpu_model(), platform.platform()))
        print("tool:    %s" % args.vantrel)
        print("median of %d rounds after one warm-up round, every command once per round; peak RSS from %s, "
              "floor %.1f MiB" % (args.runs, "/usr/bin/time %M" if use_time else "getrusage(RUSAGE_CHILDREN)",
                                  floor / 1024))
        print("load average at the start: %s" % load_average())
        started = time.time()
        rows = []
        for label, files, casedir in make_cases(args, meter, datadir):
            sys.stderr.write("petal_bench: %s ...\n" % label)
            rows.append(bench_case(args, meter, wc, label, files, casedir))
            if not args.keep:
                remove(casedir)
        print()
        if not rows:
            print("nothing to measure")
            return 0
        print_tables(rows, floor)
        print_aims(rows, floor)
        print("load average at the end: %s; %.0f s" % (load_average(), time.time() - started))
        return 0
    except Failure as e:
        sys.stdout.flush()
        sys.stderr.write("petal_bench: %s\n" % e)
        return 1
    finally:
        shutil.rmtree(workdir, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
