#!/usr/bin/env python3
"""Times `vantrel import FILE --model MODEL` into a fresh model file, once as
JSON (.json) and once as a Rose model file (.mdl), for the models that
gen_ili.py writes, through two binaries side by side: OLD and the tool. In
every round each command runs once with OLD and once with the tool, one after
the other; the model file is removed before every run; the median wall time
counts. The .mdl files that the two binaries write must be the same bytes.

Prints a Markdown table: size, then for each format OLD's time, the tool's
and old/new; then the tool's .mdl time over its .json time at each size.
Exits with 1 when a command fails or the two .mdl files differ.

    save_bench.py --baseline OLD [--vantrel PATH] [--factors 1,2,5,10,20] [--runs 3]
"""

import argparse
import filecmp
import os
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import gen_ili  # noqa: E402


def timed(argv):
    start = time.perf_counter()
    done = subprocess.run(argv, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    seconds = time.perf_counter() - start
    if done.returncode != 0 or done.stderr:
        sys.exit("failed: %s\n%s" % (" ".join(argv), done.stderr.decode(errors="replace")))
    return seconds


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--vantrel", default="build-rel/app/vantrel")
    parser.add_argument("--baseline", required=True)
    parser.add_argument("--factors", default="1,2,5,10,20")
    parser.add_argument("--runs", type=int, default=3)
    args = parser.parse_args()
    binaries = {"old": os.path.abspath(args.baseline), "new": os.path.abspath(args.vantrel)}
    rows = []
    with tempfile.TemporaryDirectory() as work:
        for factor in [float(f) for f in args.factors.split(",")]:
            label = "%gx" % factor
            ili = os.path.join(work, label + ".ili")
            with open(ili, "wb") as out:
                out.write(gen_ili.generate(factor)[0])
            times = {}
            for _ in range(args.runs):
                for fmt in ("json", "mdl"):
                    for who, binary in binaries.items():
                        model = os.path.join(work, "%s-%s.%s" % (label, who, fmt))
                        if os.path.exists(model):
                            os.remove(model)
                        times.setdefault((fmt, who), []).append(timed([binary, "import", ili, "--model", model]))
            old_mdl = os.path.join(work, label + "-old.mdl")
            new_mdl = os.path.join(work, label + "-new.mdl")
            if not filecmp.cmp(old_mdl, new_mdl, shallow=False):
                sys.exit("the .mdl files of %s differ" % label)
            median = {key: statistics.median(value) for key, value in times.items()}
            rows.append((label, median))
            print("%s done" % label, file=sys.stderr)
    print("| size | .json old | .json new | old/new | .mdl old | .mdl new | old/new | new .mdl / new .json |")
    print("|---|---|---|---|---|---|---|---|")
    for label, m in rows:
        print("| %s | %.2f s | %.2f s | %.1f | %.2f s | %.2f s | %.1f | %.2f |" % (
            label, m[("json", "old")], m[("json", "new")], m[("json", "old")] / m[("json", "new")],
            m[("mdl", "old")], m[("mdl", "new")], m[("mdl", "old")] / m[("mdl", "new")],
            m[("mdl", "new")] / m[("json", "new")]))
    print("the .mdl files of both binaries are the same bytes at every size")


if __name__ == "__main__":
    main()
