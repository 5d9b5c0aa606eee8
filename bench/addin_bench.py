#!/usr/bin/env python3
"""Times the add-in end to end under Wine, with the test host playing Rose,
beside the same commands of the Linux command-line tool.

The input is the largest INTERLIS 1 file of the corpus folder. Commands:
  add-in import     vantrel-wine-host.exe --bench import: the host registers
                    the add-in, asks COM for an instance (the local server
                    starts) and calls importIli with an empty stand-in model;
                    the file comes through VANTREL_IMPORT_FILE. The host
                    checks that the model is the one the Linux tool builds.
  add-in generate   vantrel-wine-host.exe --bench generate: the host loads the
                    Linux tool's model file into the stand-in (not timed),
                    then calls OnGenerateCode; the file it writes must hold
                    the bytes the Linux tool writes.
  Linux import      vantrel import FILE --model MODEL (VANTREL_STATS=1)
  Linux generate    vantrel generate --model MODEL (VANTREL_STATS=1)

The add-in's time is the host's own measurement of the one command call
(IDispatch::Invoke, QueryPerformanceCounter), and its calls are the calls
that reached the host's COM objects; the Linux tool's time is the wall time of
the process and its calls the count it prints. Every round runs the four
commands one after the other; one warm-up round, then N timed rounds, the
median counts. A fresh Wine prefix is made once, its wineserver kept running
for the whole benchmark (and ended at the end).

Exits with 1 when a command fails or prints something unexpected, 2 on wrong
usage or when something needed is missing.

    addin_bench.py [--vantrel PATH] [--windows-build DIR] [--no-build]
                   [--corpus DIR] [--runs 5] [--work DIR]
"""

import argparse
import os
import platform
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)

WINE = "/usr/lib/wine/wine64"
WINESERVER = "/usr/lib/wine/wineserver"
TARGETS = ["vantrel-addin", "vantrel-wine-host", "vantrel-addin-unregistered"]

BENCH_LINE = re.compile(
    r"^bench command=(\w+) calls=(\d+) objects=(\d+) ms=([\d.]+) serving_ms=([\d.]+) "
    r"host_cpu_ms=(-?[\d.]+) activation_ms=([\d.]+) load_ms=([\d.]+)$", re.M)
STATS_LINE = re.compile(r"\Avantrel: (\d+) Rose calls\n\Z")
CREATED_LINE = re.compile(r"\AINTERLIS: erstelle \*(.*)\*\n\Z", re.S)


class Failure(Exception):
    pass


def winpath(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def run(argv, cwd=None, env=None, timeout=900):
    """Runs argv; returns (wall seconds, exit status, stdout, stderr). The
    output goes through files, not pipes: Wine's service processes, which live
    on with the kept wineserver, inherit them and would hold a pipe open."""
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        start = time.perf_counter()
        p = subprocess.run(argv, cwd=cwd, env=env, stdin=subprocess.DEVNULL, stdout=out, stderr=err,
                           timeout=timeout)
        took = time.perf_counter() - start
        texts = []
        for f in (out, err):
            f.seek(0)
            texts.append(f.read().decode("utf-8", "replace").replace("\r", ""))
    return took, p.returncode, texts[0], texts[1]


class Bench:
    def __init__(self, args):
        self.args = args
        self.build = os.path.abspath(args.windows_build)
        self.work = os.path.abspath(args.work or os.path.join(self.build, "addin-bench"))
        self.cli = os.path.abspath(args.vantrel)
        corpus = args.corpus
        files = [os.path.join(corpus, n) for n in os.listdir(corpus) if n.endswith(".ili")]
        if not files:
            raise Failure("no .ili file in " + corpus)
        self.source = max(files, key=lambda p: (os.path.getsize(p), p))
        self.name = os.path.splitext(os.path.basename(self.source))[0]
        self.env = dict(os.environ)
        for name in ("DISPLAY", "WAYLAND_DISPLAY", "VANTREL_IMPORT_FILE", "VANTREL_STATS"):
            self.env.pop(name, None)
        self.env.update(WINEPREFIX=os.path.join(self.work, "prefix"), WINEDEBUG="-all", WINEARCH="win64",
                        WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d")
        self.stats_env = dict(self.env, VANTREL_STATS="1")

    # ---- preparation ----------------------------------------------------------
    def build_windows(self):
        if self.args.no_build:
            print("== reusing the Windows build in %s" % self.build)
        else:
            print("== Windows build (%s)" % self.build)
            if not os.path.exists(os.path.join(self.build, "build.ninja")):
                subprocess.run(["cmake", "-G", "Ninja", "-S", ROOT, "-B", self.build,
                                "-DCMAKE_TOOLCHAIN_FILE=" + os.path.join(ROOT, "cmake/mingw-w64-x86_64.cmake"),
                                "-DCMAKE_BUILD_TYPE=Release"], check=True, stdout=subprocess.DEVNULL)
            subprocess.run(["ninja", "-C", self.build, "--quiet"] + TARGETS, check=True)
        self.host = os.path.join(self.build, "tests/wine/vantrel-wine-host.exe")
        self.addin = os.path.join(self.build, "app/vantrel-addin.exe")
        for path in (self.host, self.addin):
            if not os.path.exists(path):
                raise Failure("missing " + path)

    def references(self):
        print("== reference outputs of the Linux tool (%s)" % self.work)
        shutil.rmtree(self.work, ignore_errors=True)
        os.makedirs(os.path.join(self.work, "gen"))
        self.ili = os.path.join(self.work, self.name + ".ili")
        shutil.copyfile(self.source, self.ili)
        self.reference = os.path.join(self.work, "reference.json")
        _, status, _, err = run([self.cli, "import", self.ili, "--model", self.reference], env=self.env)
        if status != 0:
            raise Failure("Linux import failed: " + err)
        shutil.copyfile(self.reference, os.path.join(self.work, "gen", "m.json"))
        _, status, _, err = run([self.cli, "generate", "--model", "m.json"], cwd=os.path.join(self.work, "gen"),
                                env=self.env)
        if status != 0:
            raise Failure("Linux generation failed: " + err)
        with open(os.path.join(self.work, "gen", self.name + ".ili"), "rb") as f:
            self.generated = f.read()

    def prefix(self):
        print("== fresh Wine prefix")
        t, status, _, _ = run([WINE, "wineboot", "--init"], env=self.env, timeout=180)
        if status != 0:
            raise Failure("wineboot --init failed")
        run([WINESERVER, "-w"], env=self.env, timeout=180)
        # One wineserver for the whole benchmark.
        subprocess.run([WINESERVER, "-p"], env=self.env, check=True, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        print("   (%.1f s)" % t)

    def stop_wine(self):
        subprocess.run([WINESERVER, "-k"], env=self.env, timeout=30, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)

    # ---- the commands ------------------------------------------------------------
    def host_run(self, mode, file, extra=()):
        argv = [WINE, self.host, "--addin", winpath(self.addin), "--bench", mode, "--file", winpath(file)]
        argv += list(extra)
        wall, status, out, err = run(argv, env=self.env)
        m = BENCH_LINE.search(out)
        if status != 0 or not m or "FAIL" in out:
            raise Failure("host --bench %s: exit %d\n%s%s" % (mode, status, out, err))
        g = m.groups()
        return {
            "seconds": float(g[3]) / 1000, "calls": int(g[1]), "objects": int(g[2]),
            "serving": float(g[4]) / 1000, "host_cpu": float(g[5]) / 1000 if float(g[5]) >= 0 else None,
            "activation": float(g[6]) / 1000, "process": wall,
        }

    def addin_import(self):
        return self.host_run("import", self.ili, ["--reference", winpath(self.reference)])

    def addin_generate(self):
        folder = os.path.join(self.work, "addin-gen")
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
        model = os.path.join(folder, "m.json")
        shutil.copyfile(self.reference, model)
        result = self.host_run("generate", model)
        with open(os.path.join(folder, self.name + ".ili"), "rb") as f:
            if f.read() != self.generated:
                raise Failure("the add-in's generated file differs from the Linux tool's")
        return result

    def linux(self, argv, cwd):
        wall, status, out, err = run(argv, cwd=cwd, env=self.stats_env)
        m = STATS_LINE.match(err)
        if status != 0 or not m:
            raise Failure("%s: exit %d\n%s%s" % (" ".join(argv), status, out, err))
        return wall, int(m.group(1)), out

    def linux_import(self):
        folder = os.path.join(self.work, "linux-import")
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
        wall, calls, out = self.linux([self.cli, "import", self.ili, "--model", "m.json"], folder)
        # The files written ("wrote m.json"; a build before that line printed none), then the summary line.
        lines = out.splitlines()
        if not lines or not lines[-1].startswith("imported ") or not all(l.startswith("wrote ") for l in lines[:-1]):
            raise Failure("unexpected output of the Linux import: " + out)
        return {"seconds": wall, "calls": calls}

    def linux_generate(self):
        folder = os.path.join(self.work, "linux-gen")
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
        shutil.copyfile(self.reference, os.path.join(folder, "m.json"))
        wall, calls, out = self.linux([self.cli, "generate", "--model", "m.json"], folder)
        if not CREATED_LINE.match(out):
            raise Failure("unexpected output of the Linux generation: " + out)
        with open(os.path.join(folder, self.name + ".ili"), "rb") as f:
            if f.read() != self.generated:
                raise Failure("the Linux tool's generated file changed between runs")
        return {"seconds": wall, "calls": calls}

    # ---- rounds and report ------------------------------------------------------------
    def rounds(self):
        commands = [("add-in import", self.addin_import), ("add-in generate", self.addin_generate),
                    ("Linux import", self.linux_import), ("Linux generate", self.linux_generate)]
        results = {name: [] for name, _ in commands}
        for round_ in range(self.args.runs + 1):
            label = "warm-up" if round_ == 0 else "round %d" % round_
            shown = []
            for name, command in commands:
                r = command()
                if round_ > 0:
                    results[name].append(r)
                shown.append("%s %.3f s" % (name, r["seconds"]))
            print("   %s (load %.1f): %s" % (label, os.getloadavg()[0], ", ".join(shown)), flush=True)
        return results

    def report(self, results):
        def med(rs, key):
            values = [r[key] for r in rs if r.get(key) is not None]
            return statistics.median(values) if values else None

        def fmt(v, digits=3):
            return "n/a" if v is None else "%.*f" % (digits, v)

        size = os.path.getsize(self.source)
        print()
        print("Input: %s (%s bytes), %d timed rounds after one warm-up round, medians; %s, %s" % (
            os.path.basename(self.source), format(size, ","), self.args.runs, platform.platform(),
            "load average %.1f" % os.getloadavg()[0]))
        print()
        print("| command | time s | min s | max s | calls | ms per call |")
        print("|---|---:|---:|---:|---:|---:|")
        for name, rs in results.items():
            calls = {r["calls"] for r in rs}
            if len(calls) != 1:
                raise Failure("%s: the calls differ between rounds: %s" % (name, sorted(calls)))
            n = calls.pop()
            t = med(rs, "seconds")
            print("| %s | %s | %s | %s | %s | %.3f |" % (
                name, fmt(t), fmt(min(r["seconds"] for r in rs)), fmt(max(r["seconds"] for r in rs)),
                format(n, ","), 1000 * t / n))
        print()
        print("Add-in, where the time goes (medians, seconds):")
        print()
        print("| command | command | of it in the stand-in | host CPU | objects handed out | activation"
              " | host process |")
        print("|---|---:|---:|---:|---:|---:|---:|")
        for name in ("add-in import", "add-in generate"):
            rs = results[name]
            print("| %s | %s | %s | %s | %s | %s | %s |" % (
                name, fmt(med(rs, "seconds")), fmt(med(rs, "serving")), fmt(med(rs, "host_cpu"), 2),
                format(int(med(rs, "objects")), ","), fmt(med(rs, "activation")), fmt(med(rs, "process"))))
        print()
        print("command: the Invoke of the command; of it in the stand-in: the host answering the calls;")
        print("host CPU: the host process's user and kernel time during the command; activation: the")
        print("CoCreateInstance that starts the server; host process: the wall time of the whole host run.")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--vantrel", default=os.path.join(ROOT, "build/app/vantrel"),
                        help="the Linux tool (default build/app/vantrel)")
    parser.add_argument("--windows-build", default=os.path.join(ROOT, "build-windows"),
                        help="the cross build (default build-windows)")
    parser.add_argument("--no-build", action="store_true", help="use the cross build as it is")
    default_corpus = os.path.join(ROOT, "..", "shared", "corpus", "ili1")
    if not os.path.isdir(default_corpus):
        default_corpus = "/work/shared/corpus/ili1"
    parser.add_argument("--corpus", default=default_corpus, help="folder of INTERLIS 1 files; its largest is used")
    parser.add_argument("--runs", type=int, default=5, help="timed rounds after one warm-up round (default 5)")
    parser.add_argument("--work", help="work folder (default WINDOWS_BUILD/addin-bench; emptied first)")
    args = parser.parse_args()
    if args.runs < 1:
        parser.error("--runs must be at least 1")
    missing = [p for p in (WINE, WINESERVER) if not os.access(p, os.X_OK)]
    if not os.access(args.vantrel, os.X_OK):
        missing.append(args.vantrel)
    if not os.path.isdir(args.corpus):
        missing.append(args.corpus)
    if missing:
        print("addin_bench.py: missing: " + ", ".join(missing), file=sys.stderr)
        return 2

    sys.stdout.reconfigure(line_buffering=True)
    bench = Bench(args)
    try:
        bench.build_windows()
        bench.references()
        bench.prefix()
        print("== %d rounds on %s" % (args.runs, os.path.basename(bench.source)))
        results = bench.rounds()
        bench.report(results)
    except (Failure, subprocess.CalledProcessError, subprocess.TimeoutExpired) as e:
        print("addin_bench.py: %s" % e, file=sys.stderr)
        return 1
    finally:
        bench.stop_wine()
    return 0


if __name__ == "__main__":
    sys.exit(main())
