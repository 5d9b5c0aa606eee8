#!/usr/bin/env python3
"""Times the import and the generation end to end through the command-line
tool, on the stand-in Rose and its model file, and counts the Rose calls.

Cases:
  corpus  the largest file of the INTERLIS 1 corpus (skipped, with a message,
          when the corpus folder is absent);
  Nx      the model that gen_ili.py writes for the size factor N (hundreds to
          thousands of tables, thousands of attributes).

For each case:
  import    `vantrel import FILE --model MODEL` into a fresh model file (the
            model file is removed before every run); it must print exactly its
            summary line ("imported FILE: TRANSFER ..., tables m into MODEL");
  generate  `vantrel generate --model MODEL` on the imported model (the
            generated file and its "bak" directory are removed before every
            run, so that each run does the same work);
  check     `vantrel check` on the generated file: it must read back, with the
            same topics, tables and domains as the input.

Every run goes through a small measuring process (a fresh `python3 -I -S`)
that starts the command, waits for it and reads getrusage(RUSAGE_CHILDREN):
wall time and peak resident set. VANTREL_STATS=1 makes the tool print its
Rose calls ("vantrel: N Rose calls") on standard error. Tables, attributes
and domains are counted in the model file: a table is a class without the
stereotype "type", a local attribute an attribute of a table class, a
relation attribute a relation.

With --baseline OLD the same cases run through two binaries, OLD and the
tool, interleaved (in every round each command once with OLD, once with the
tool), each on its own model file: the import, the load of the model file
(`vantrel import MISSING.ili --model MODEL`: loads it, then stops since the
input does not exist), the load of OLD's model file by the tool, and the
generation. The files that the two generations write must be the same bytes.

Exits with 1 when a command fails or prints something unexpected, or the
generated file does not read back; 2 on wrong usage.

    model_bench.py [--vantrel PATH] [--baseline OLD] [--corpus DIR] [--factors 1,10] [--runs 3] [--keep DIR]
"""

import argparse
import json
import os
import platform
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, HERE)
import gen_ili  # noqa: E402

MIB = 1024 * 1024

# The measuring process: argv = stdout-file stderr-file program args...
# Prints "seconds exit-code maxrss-KiB". The environment is the caller's.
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
peak = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
print("%.6f %d %d" % (t1 - t0, os.waitstatus_to_exitcode(status), peak))
"""

STATS_LINE = re.compile(rb"\Avantrel: (\d+) Rose calls\n\Z")
# The line of the file written, and the summary line that newer builds add.
CREATED_LINE = re.compile(rb"\AINTERLIS: erstelle \*(.*?)\*\n(?:generate: [^\n]*\n)?\Z", re.S)
SUMMARY = re.compile(r": TRANSFER (\S+), MODEL (\S+), topics (\d+), tables (\d+), domains (\d+)$")


class Failure(Exception):
    pass


class Run:
    def __init__(self, seconds, status, peak_kib, stdout, stderr):
        self.seconds = seconds
        self.status = status
        self.peak_kib = peak_kib
        self.stdout = stdout
        self.stderr = stderr


def measure(argv, workdir, env):
    out = os.path.join(workdir, "run.out")
    err = os.path.join(workdir, "run.err")
    result = subprocess.run([sys.executable, "-I", "-S", "-c", MEASURE, out, err] + argv,
                            capture_output=True, check=True, env=env)
    seconds, status, peak = result.stdout.split()
    with open(out, "rb") as f:
        stdout = f.read()
    with open(err, "rb") as f:
        stderr = f.read()
    return Run(float(seconds), int(status), int(peak), stdout, stderr)


def show(data):
    return data.decode("utf-8", "replace").rstrip("\n")


def fail(what, run):
    raise Failure("%s: exit status %d\nstdout: %s\nstderr: %s" % (what, run.status, show(run.stdout),
                                                                 show(run.stderr)))


def rose_calls(what, run):
    m = STATS_LINE.match(run.stderr)
    if not m:
        fail(what + " (no Rose call count on standard error)", run)
    return int(m.group(1))


class Measured:
    """Best time, largest peak and the Rose calls (the same in every run) of
    one command."""

    def __init__(self):
        self.best = None
        self.peak_kib = 0
        self.calls = None

    def add(self, run, calls, timed):
        if self.calls is not None and calls is not None and calls != self.calls:
            raise Failure("the Rose calls differ between runs: %d and %d" % (self.calls, calls))
        self.calls = calls
        if timed:
            self.best = run.seconds if self.best is None else min(self.best, run.seconds)
            self.peak_kib = max(self.peak_kib, run.peak_kib)


def check_summary(vantrel, path, workdir, env):
    """The counts that `vantrel check` prints for path: (transfer, model,
    topics, tables, domains), and the wall time of the read."""
    run = measure([vantrel, "check", path], workdir, env)
    text = run.stdout.decode("utf-8", "replace").rstrip("\n")
    m = SUMMARY.search(text)
    if run.status != 0 or run.stderr or not m or "\n" in text:
        fail("vantrel check %s" % path, run)
    return (m.group(1), m.group(2), int(m.group(3)), int(m.group(4)), int(m.group(5))), run.seconds


def model_counts(model_path):
    """Tables, local attributes, relation attributes and domain classes in
    the model file."""
    with open(model_path, "rb") as f:
        model = json.load(f)
    tables = attributes = relations = domains = 0
    pending = [model.get("logicalView", {})]
    while pending:
        package = pending.pop()
        pending.extend(package.get("packages", []))
        relations += len(package.get("relations", []))
        for cls in package.get("classes", []):
            if cls.get("stereotype") == "type":
                domains += 1
            else:
                tables += 1
                attributes += len(cls.get("attributes", []))
    return tables, attributes, relations, domains


def remove(path):
    if os.path.isdir(path):
        shutil.rmtree(path)
    elif os.path.lexists(path):
        os.remove(path)


def bench_case(args, label, ili, workdir, casedir):
    """Measures one input file; returns a dict of figures."""
    env = dict(os.environ)
    env["VANTREL_STATS"] = "1"
    plain_env = dict(os.environ)
    plain_env.pop("VANTREL_STATS", None)
    vantrel = args.vantrel
    model = os.path.join(casedir, "model.json")
    os.makedirs(casedir, exist_ok=True)

    expected, _ = check_summary(vantrel, ili, workdir, plain_env)
    read_best = min(check_summary(vantrel, ili, workdir, plain_env)[1] for _ in range(args.runs))

    # What a good import prints: the file written, then the summary line (a
    # build before the file was named printed the summary line alone).
    imported_line = ("imported %s: TRANSFER %s, MODEL %s, topics %d, tables %d into %s\n" % (
        ili, expected[0], expected[1], expected[2], expected[3], model)).encode("utf-8")
    imported_lines = (imported_line, ("wrote %s\n" % model).encode("utf-8") + imported_line)
    imported = Measured()
    for i in range(args.runs + 1):
        remove(model)
        run = measure([vantrel, "import", ili, "--model", model], workdir, env)
        if run.status != 0 or run.stdout not in imported_lines:
            fail("vantrel import %s" % ili, run)
        imported.add(run, rose_calls("vantrel import", run), timed=i > 0)
    model_size = os.path.getsize(model)

    generated = Measured()
    target = None
    for i in range(args.runs + 1):
        if target:
            remove(target)
        remove(os.path.join(casedir, "bak"))
        run = measure([vantrel, "generate", "--model", model], workdir, env)
        m = CREATED_LINE.match(run.stdout)
        if run.status != 0 or not m:
            fail("vantrel generate --model %s" % model, run)
        target = m.group(1).decode("utf-8")
        generated.add(run, rose_calls("vantrel generate", run), timed=i > 0)

    back, _ = check_summary(vantrel, target, workdir, plain_env)
    if back != expected:
        raise Failure("%s reads back as %s, the input as %s" % (target, back, expected))
    tables, attributes, relations, domains = model_counts(model)
    if tables != expected[3] or domains != expected[4]:
        raise Failure("the model file holds %d tables and %d domains, the input %d and %d" % (
            tables, domains, expected[3], expected[4]))

    figures = {
        "label": label, "ili": ili, "ili_size": os.path.getsize(ili), "topics": expected[2],
        "tables": tables, "attributes": attributes, "relations": relations, "domains": domains,
        "read": read_best, "import": imported, "model_size": model_size, "generate": generated,
        "generated_size": os.path.getsize(target),
    }
    if not args.keep:
        remove(casedir)
    return figures


def leading_blank_share(path):
    """The share of the file's bytes that are blanks at the start of a line."""
    with open(path, "rb") as f:
        data = f.read()
    blanks = sum(len(line) - len(line.lstrip(b" ")) for line in data.split(b"\n"))
    return blanks / len(data) if data else 0.0


def compare_case(args, label, ili, workdir, casedir):
    """The case through the baseline and the tool, interleaved; a dict of
    figures per binary ("old", "new") and the tool's load of the old file."""
    env = dict(os.environ)
    env.pop("VANTREL_STATS", None)
    os.makedirs(casedir, exist_ok=True)
    tools = {"old": args.baseline, "new": args.vantrel}
    expected, _ = check_summary(args.vantrel, ili, workdir, env)
    missing = os.path.join(casedir, "missing.ili")
    load_line = ("INTERLIS: Kann INTERLIS-Datenmodell Datei <%s> nicht zum lesen \u00f6ffnen\n"
                 % missing).encode("utf-8")
    dirs = {}
    for name in tools:
        dirs[name] = os.path.join(casedir, name)
        os.makedirs(dirs[name], exist_ok=True)
    models = {name: os.path.join(dirs[name], "model.json") for name in tools}
    figures = {name: {"import": Measured(), "load": Measured(), "generate": Measured()} for name in tools}
    figures["new"]["load old file"] = Measured()
    targets = {}

    def timed(measured, i, run):
        measured.add(run, None, timed=i > 0)

    for i in range(args.runs + 1):
        for name, vantrel in tools.items():
            remove(models[name])
            run = measure([vantrel, "import", ili, "--model", models[name]], workdir, env)
            last = run.stdout.splitlines()[-1:]
            if run.status != 0 or run.stderr or not last or not last[0].startswith(b"imported "):
                fail("%s import %s" % (vantrel, ili), run)
            timed(figures[name]["import"], i, run)
    for i in range(args.runs + 1):
        for name, vantrel in tools.items():
            loads = [("load", models[name])]
            if name == "new":
                loads.append(("load old file", models["old"]))
            for what, model in loads:
                run = measure([vantrel, "import", missing, "--model", model], workdir, env)
                if run.status != 1 or run.stdout != load_line or run.stderr:
                    fail("%s import %s --model %s" % (vantrel, missing, model), run)
                timed(figures[name][what], i, run)
    for i in range(args.runs + 1):
        for name, vantrel in tools.items():
            if name in targets:
                remove(targets[name])
            remove(os.path.join(dirs[name], "bak"))
            run = measure([vantrel, "generate", "--model", models[name]], workdir, env)
            m = CREATED_LINE.match(run.stdout)
            if run.status != 0 or not m or run.stderr:
                fail("%s generate --model %s" % (vantrel, models[name]), run)
            targets[name] = m.group(1).decode("utf-8")
            timed(figures[name]["generate"], i, run)

    with open(targets["old"], "rb") as f:
        old_bytes = f.read()
    with open(targets["new"], "rb") as f:
        new_bytes = f.read()
    if old_bytes != new_bytes:
        raise Failure("%s: the generated files differ: %s and %s" % (label, targets["old"], targets["new"]))
    back, _ = check_summary(args.vantrel, targets["new"], workdir, env)
    if back != expected:
        raise Failure("%s reads back as %s, the input as %s" % (targets["new"], back, expected))
    for name in tools:
        figures[name]["model_size"] = os.path.getsize(models[name])
        figures[name]["blanks"] = leading_blank_share(models[name])
        with open(models[name], "rb") as f:
            figures[name]["lines"] = f.read().count(b"\n")
    figures["label"] = label
    figures["generated_size"] = len(new_bytes)
    if not args.keep:
        remove(casedir)
    return figures


def print_comparison(rows, floor):
    def mib(kib):
        if kib <= floor:
            return "<= %.1f" % (floor / 1024)
        return "%.1f" % (kib / 1024)

    def ratio(old, new):
        return "%.2f" % (old / new) if new else "-"

    print("Model file (old: the baseline's, new: the tool's, of the same import):")
    print()
    header = ("case", "old MiB", "new MiB", "old lines", "new lines", "old leading blanks", "new leading blanks")
    print("| " + " | ".join(header) + " |")
    print("|---|" + "|".join("---:" for _ in header[1:]) + "|")
    for r in rows:
        o, n = r["old"], r["new"]
        print("| %s | %.1f | %.1f | %d | %d | %.0f %% | %.0f %% |" % (
            r["label"], o["model_size"] / MIB, n["model_size"] / MIB, o["lines"], n["lines"],
            100 * o["blanks"], 100 * n["blanks"]))
    print()
    print("Best times and peak RSS; old/new is the baseline's figure divided by the tool's:")
    print()
    header = ("case", "command", "old s", "new s", "old/new s", "old peak MiB", "new peak MiB", "old/new peak")
    print("| " + " | ".join(header) + " |")
    print("|---|---|" + "|".join("---:" for _ in header[2:]) + "|")
    for r in rows:
        o, n = r["old"], r["new"]
        for command in ("import", "load", "generate"):
            a, b = o[command], n[command]
            print("| %s | %s | %.3f | %.3f | %s | %s | %s | %s |" % (
                r["label"], command, a.best, b.best, ratio(a.best, b.best), mib(a.peak_kib), mib(b.peak_kib),
                ratio(a.peak_kib, b.peak_kib)))
        c = n["load old file"]
        print("| %s | load of the old file | | %.3f | | | %s | |" % (r["label"], c.best, mib(c.peak_kib)))
    print()
    print("generated files: the same bytes from both binaries in every case")


def cpu_model():
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    return line.split(":", 1)[1].strip()
    except OSError:
        pass
    return platform.processor() or "unknown"


def load_average():
    try:
        return "%.1f %.1f %.1f" % os.getloadavg()
    except OSError:
        return "unknown"


def parse_factors(text):
    try:
        factors = [float(x) for x in text.split(",") if x.strip()]
    except ValueError:
        factors = None
    if factors is None or any(f <= 0 for f in factors):
        raise argparse.ArgumentTypeError("a comma-separated list of positive numbers expected")
    return factors


def factor_label(f):
    return ("%g" % f) + "x"


def largest_file(folder):
    files = [os.path.join(folder, n) for n in os.listdir(folder) if n.lower().endswith(".ili")]
    files = [f for f in files if os.path.isfile(f)]
    return max(files, key=lambda f: (os.path.getsize(f), f)) if files else None


def print_tables(rows, floor):
    def mib(kib):
        if kib <= floor:
            return "<= %.1f" % (floor / 1024)
        return "%.1f" % (kib / 1024)

    header = ("case", ".ili MiB", "topics", "tables", "attributes (local+rel)", "domains", "read s",
              "import s", "import peak MiB", "model MiB", "generate s", "generate peak MiB", "read back")
    print("| " + " | ".join(header) + " |")
    print("|---|" + "|".join("---:" for _ in header[1:-1]) + "|---|")
    for r in rows:
        print("| %s | %.2f | %d | %d | %d (%d+%d) | %d | %.3f | %.3f | %s | %.1f | %.3f | %s | ok |" % (
            r["label"], r["ili_size"] / MIB, r["topics"], r["tables"], r["attributes"] + r["relations"],
            r["attributes"], r["relations"], r["domains"], r["read"], r["import"].best,
            mib(r["import"].peak_kib), r["model_size"] / MIB, r["generate"].best,
            mib(r["generate"].peak_kib)))
    print()
    header = ("case", "import calls", "per table", "per attribute", "generate calls", "per table",
              "per attribute")
    print("| " + " | ".join(header) + " |")
    print("|---|" + "|".join("---:" for _ in header[1:]) + "|")
    for r in rows:
        attrs = r["attributes"] + r["relations"]
        imp, gen = r["import"], r["generate"]
        print("| %s | %d | %.1f | %.2f | %d | %.1f | %.2f |" % (
            r["label"], imp.calls, imp.calls / r["tables"], imp.calls / attrs, gen.calls,
            gen.calls / r["tables"], gen.calls / attrs))
    print()
    print("per table, per attribute: all Rose calls of the command divided by the number of tables, and by")
    print("the number of attributes (local and relation attributes together)")


def main():
    parser = argparse.ArgumentParser(description="Benchmark of import and generation through the CLI.")
    parser.add_argument("--vantrel", default=os.path.join(ROOT, "build-bench", "app", "vantrel"),
                        help="the vantrel binary (default build-bench/app/vantrel)")
    parser.add_argument("--baseline", metavar="OLD",
                        help="a second vantrel binary, measured interleaved with the tool (see above)")
    parser.add_argument("--corpus", default=os.path.join(os.path.dirname(ROOT), "shared", "corpus", "ili1"),
                        help="folder of real INTERLIS 1 files; its largest file is a case")
    parser.add_argument("--factors", type=parse_factors, default=[1.0, 10.0],
                        help="size factors of gen_ili.py, comma-separated (default 1,10; empty for none)")
    parser.add_argument("--runs", type=int, default=3, help="timed runs per command, after one warm-up run")
    parser.add_argument("--keep", metavar="DIR", help="write the inputs, model files and generated files to DIR")
    args = parser.parse_args()
    if args.runs < 1:
        parser.error("--runs must be at least 1")
    if not os.access(args.vantrel, os.X_OK):
        parser.error("no executable %s; build it first (see bench/README.md)" % args.vantrel)
    args.vantrel = os.path.abspath(args.vantrel)
    if args.baseline:
        if not os.access(args.baseline, os.X_OK):
            parser.error("no executable %s" % args.baseline)
        args.baseline = os.path.abspath(args.baseline)

    workdir = tempfile.mkdtemp(prefix="vantrel-model-bench-")
    datadir = os.path.abspath(args.keep) if args.keep else workdir
    os.makedirs(datadir, exist_ok=True)
    try:
        return bench(args, workdir, datadir)
    except Failure as e:
        sys.stdout.flush()
        sys.stderr.write("model_bench: %s\n" % e)
        return 1
    finally:
        shutil.rmtree(workdir, ignore_errors=True)


def bench(args, workdir, datadir):
    floor = max(measure(["/bin/true"], workdir, dict(os.environ)).peak_kib for _ in range(3))
    print("machine: %d CPUs (nproc), %s; %s" % (os.cpu_count() or 0, cpu_model(), platform.platform()))
    print("tool:    %s" % args.vantrel)
    if args.baseline:
        print("baseline: %s" % args.baseline)
    print("best of %d runs after one warm-up run; peak RSS floor of the measuring process %.1f MiB"
          % (args.runs, floor / 1024))
    print("load average at the start: %s" % load_average())

    cases = []
    if os.path.isdir(args.corpus):
        largest = largest_file(args.corpus)
        if largest:
            cases.append(("corpus", largest))
            print("corpus:  %s (%d bytes), the largest of %s" % (
                os.path.basename(largest), os.path.getsize(largest), args.corpus))
        else:
            print("corpus:  skipped, no .ili file in %s" % args.corpus)
    else:
        print("corpus:  skipped, no folder %s" % args.corpus)
    for factor in args.factors:
        data, _ = gen_ili.generate(factor)
        path = os.path.join(datadir, "bench_%s.ili" % factor_label(factor))
        with open(path, "wb") as f:
            f.write(data)
        del data
        cases.append((factor_label(factor), path))
    print()

    rows = []
    for label, path in cases:
        sys.stderr.write("model_bench: %s ...\n" % label)
        run_case = compare_case if args.baseline else bench_case
        rows.append(run_case(args, label, path, workdir, os.path.join(datadir, "case_" + label)))
        if not args.keep and label != "corpus":
            os.remove(path)
    if not rows:
        print("nothing to measure")
        return 0
    if args.baseline:
        print_comparison(rows, floor)
    else:
        print_tables(rows, floor)
    print("load average at the end: %s" % load_average())
    return 0


if __name__ == "__main__":
    sys.exit(main())
