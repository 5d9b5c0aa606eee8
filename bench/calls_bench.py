#!/usr/bin/env python3
"""Counts the Rose calls of the generation of two builds of the command-line
tool side by side, and checks that both generate the same.

Each case is imported once (with the --old tool), and the model file is
copied into one folder per tool; then `vantrel generate --model MODEL` runs
with each tool in its own folder. The two runs must agree in everything but
the call count: exit status, standard output (the folder's path replaced),
standard error apart from the call line, and the bytes of every file they
leave in their folder (the generated file, the bak folder, the model file).

Cases:
  corpus  every .ili file of the corpus folder (skipped, with a message,
          when the folder is absent); the figures are the sums over the
          files that import;
  Nx      the model that gen_ili.py writes for the size factor N.

Tables and attributes are counted in the model file as in model_bench.py.

Exits with 1 when the two tools differ, a command fails in an unexpected
way or prints no call count; 2 on wrong usage.

    calls_bench.py --old PATH --new PATH [--corpus DIR] [--factors 1,10] [--keep DIR]
"""

import argparse
import filecmp
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, HERE)
import gen_ili  # noqa: E402
from model_bench import factor_label, model_counts, parse_factors  # noqa: E402

STATS_LINE = re.compile(rb"vantrel: (\d+) Rose calls\n\Z")


class Failure(Exception):
    pass


def run(argv, cwd, stats):
    env = dict(os.environ)
    env.pop("VANTREL_STATS", None)
    if stats:
        env["VANTREL_STATS"] = "1"
    return subprocess.run(argv, cwd=cwd, env=env, stdin=subprocess.DEVNULL, capture_output=True)


def files_below(folder):
    found = []
    for base, _, names in os.walk(folder):
        for name in names:
            found.append(os.path.relpath(os.path.join(base, name), folder))
    return sorted(found)


def generate(vantrel, folder):
    """Generates the model file of folder; the call count and what the
    run shows (status, output with the folder as "DIR", other errors)."""
    result = run([vantrel, "generate", "--model", "model.json"], folder, stats=True)
    m = STATS_LINE.search(result.stderr)
    if not m:
        raise Failure("%s generate in %s: no call count (status %d)\n%s" % (
            vantrel, folder, result.returncode, result.stderr.decode("utf-8", "replace")))
    shown = (result.returncode, result.stdout.replace(folder.encode("utf-8"), b"DIR"),
             result.stderr[:m.start()])
    return int(m.group(1)), shown


def compare_case(args, ili, casedir):
    """One input: None when it does not import, else (tables, attributes,
    old calls, new calls, generated files)."""
    os.makedirs(casedir)
    model = os.path.join(casedir, "model.json")
    imported = run([args.old, "import", ili, "--model", model], casedir, stats=False)
    if imported.returncode != 0:
        return None
    tables, attributes, relations, _ = model_counts(model)
    folders = {}
    for tool in ("old", "new"):
        folders[tool] = os.path.join(casedir, tool)
        os.makedirs(folders[tool])
        shutil.copyfile(model, os.path.join(folders[tool], "model.json"))
    old_calls, old_shown = generate(args.old, folders["old"])
    new_calls, new_shown = generate(args.new, folders["new"])
    if old_shown != new_shown:
        raise Failure("%s: the two tools show different results:\nold %r\nnew %r" % (ili, old_shown, new_shown))
    old_files, new_files = files_below(folders["old"]), files_below(folders["new"])
    if old_files != new_files:
        raise Failure("%s: the two tools leave different files: %s and %s" % (ili, old_files, new_files))
    for name in old_files:
        if not filecmp.cmp(os.path.join(folders["old"], name), os.path.join(folders["new"], name), shallow=False):
            raise Failure("%s: %s differs between the two tools" % (ili, name))
    generated = sum(1 for name in old_files if name.lower().endswith(".ili") and os.sep not in name)
    if not args.keep:
        shutil.rmtree(casedir)
    return tables, attributes + relations, old_calls, new_calls, generated


def main():
    parser = argparse.ArgumentParser(description="Rose calls of the generation, two builds side by side.")
    parser.add_argument("--old", required=True, help="the vantrel binary of the revision to compare with")
    parser.add_argument("--new", required=True, help="the vantrel binary to measure")
    parser.add_argument("--corpus", default=os.path.join(os.path.dirname(ROOT), "shared", "corpus", "ili1"),
                        help="folder of real INTERLIS 1 files; all its .ili files make the case corpus")
    parser.add_argument("--factors", type=parse_factors, default=[1.0, 10.0],
                        help="size factors of gen_ili.py, comma-separated (default 1,10; empty for none)")
    parser.add_argument("--keep", metavar="DIR", help="leave the inputs, model files and outputs in DIR")
    args = parser.parse_args()
    for tool in ("old", "new"):
        path = getattr(args, tool)
        if not os.access(path, os.X_OK):
            parser.error("no executable %s" % path)
        setattr(args, tool, os.path.abspath(path))

    datadir = os.path.abspath(args.keep) if args.keep else tempfile.mkdtemp(prefix="vantrel-calls-bench-")
    os.makedirs(datadir, exist_ok=True)
    try:
        return bench(args, datadir)
    except Failure as e:
        sys.stdout.flush()
        sys.stderr.write("calls_bench: %s\n" % e)
        return 1
    finally:
        if not args.keep:
            shutil.rmtree(datadir, ignore_errors=True)


def bench(args, datadir):
    print("old: %s" % args.old)
    print("new: %s" % args.new)
    cases = []
    if os.path.isdir(args.corpus):
        files = sorted(os.path.join(args.corpus, n) for n in os.listdir(args.corpus) if n.lower().endswith(".ili"))
        cases.append(("corpus", files))
    else:
        print("corpus: skipped, no folder %s" % args.corpus)
    for factor in args.factors:
        data, _ = gen_ili.generate(factor)
        path = os.path.join(datadir, "bench_%s.ili" % factor_label(factor))
        with open(path, "wb") as f:
            f.write(data)
        del data
        cases.append((factor_label(factor), [path]))

    header = ("case", "files generated", "tables", "attributes", "old calls", "per table", "per attribute",
              "new calls", "per table", "per attribute", "fewer", "same results")
    rows = []
    for label, files in cases:
        sys.stderr.write("calls_bench: %s ...\n" % label)
        totals = [0, 0, 0, 0, 0]
        skipped = []
        least = None   # (share of fewer calls, file) of the file with the smallest share
        for i, ili in enumerate(files):
            figures = compare_case(args, ili, os.path.join(datadir, "case_%s_%d" % (label, i)))
            if figures is None:
                skipped.append(os.path.basename(ili))
                continue
            totals = [a + b for a, b in zip(totals, figures)]
            share = 100.0 * (figures[2] - figures[3]) / figures[2]
            if least is None or share < least[0]:
                least = (share, os.path.basename(ili))
        tables, attributes, old_calls, new_calls, generated = totals
        if tables == 0 or attributes == 0:
            raise Failure("case %s: no tables or no attributes" % label)
        shown_files = "%d of %d" % (generated, len(files)) if label == "corpus" else "%d" % generated
        if skipped:
            print("%s: %d of %d files do not import and are left out: %s" % (
                label, len(skipped), len(files), ", ".join(skipped)))
        if len(files) > 1:
            print("%s: the file with the smallest share of fewer calls: %s, %.1f %%" % (label, least[1], least[0]))
        rows.append("| %s | %s | %d | %d | %d | %.1f | %.2f | %d | %.1f | %.2f | %.1f %% | yes |" % (
            label, shown_files, tables, attributes, old_calls, old_calls / tables, old_calls / attributes,
            new_calls, new_calls / tables, new_calls / attributes, 100.0 * (old_calls - new_calls) / old_calls))
    print()
    print("| " + " | ".join(header) + " |")
    print("|---|" + "|".join("---:" for _ in header[1:-1]) + "|---|")
    for row in rows:
        print(row)
    print()
    print("per table, per attribute: all Rose calls of the generation divided by the number of tables, and by")
    print("the number of attributes (local and relation attributes together); fewer: the share of the old")
    print("calls that the new tool does not make; same results: the same status, log lines, other messages and")
    print("bytes of every file left behind")
    return 0


if __name__ == "__main__":
    sys.exit(main())
