#!/usr/bin/env python3
"""Times what the strict checks and the kept positions cost: `vantrel check`,
`vantrel check --strict` and `vantrel import` of a new build, side by side
with `check` and `import` of a baseline build, on the generated model.

Every round runs each command once, in an order that rotates from round to
round, so that the load of the machine falls on all of them alike; the best
time of each command counts (the median is shown beside it). Before timing,
the outputs are compared: the new build's `check` and `check --strict` print
the baseline's summary line (the generated model gives no finding), and its
`import` prints what the baseline's prints and writes the same model file.

Exits with 1 when an output differs or a command fails, 2 on wrong usage.

    strict_bench.py --baseline OLD/vantrel [--vantrel NEW/vantrel] [--factor 10] [--runs 15]
"""

import argparse
import os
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


def run(argv, cwd):
    """Runs argv to its end; gives (seconds, exit status, stdout, stderr)."""
    start = time.perf_counter()
    result = subprocess.run(argv, cwd=cwd, stdin=subprocess.DEVNULL, capture_output=True)
    return time.perf_counter() - start, result.returncode, result.stdout, result.stderr


def fail(text):
    print("strict_bench: " + text, file=sys.stderr)
    sys.exit(1)


def main():
    parser = argparse.ArgumentParser(description="Cost of check --strict and of the kept positions.")
    parser.add_argument("--baseline", required=True, help="the vantrel binary to compare with")
    parser.add_argument("--vantrel", default=os.path.join(ROOT, "build-bench", "app", "vantrel"),
                        help="the new vantrel binary (default build-bench/app/vantrel)")
    parser.add_argument("--factor", type=float, default=10.0, help="size factor of gen_ili.py (default 10)")
    parser.add_argument("--runs", type=int, default=15, help="timed rounds, after one warm-up round")
    parser.add_argument("--import-runs", type=int, default=None,
                        help="rounds that include the imports (default: all; they take most of the time)")
    args = parser.parse_args()
    if args.runs < 1:
        parser.error("--runs must be at least 1")
    import_runs = args.runs if args.import_runs is None else args.import_runs

    work = tempfile.mkdtemp(prefix="strict-bench-")
    try:
        ili = os.path.join(work, "model.ili")
        with open(ili, "wb") as f:
            f.write(gen_ili.generate(args.factor)[0])
        old, new = os.path.abspath(args.baseline), os.path.abspath(args.vantrel)
        model = lambda who: os.path.join(work, who + ".json")  # noqa: E731
        commands = {
            "check (baseline)": [old, "check", ili],
            "check": [new, "check", ili],
            "check --strict": [new, "check", "--strict", ili],
            "import (baseline)": [old, "import", ili, "--model", model("old")],
            "import": [new, "import", ili, "--model", model("new")],
        }

        def once(name):
            for who in ("old", "new"):
                if os.path.exists(model(who)):
                    os.remove(model(who))
            seconds, status, out, err = run(commands[name], work)
            if status != 0 or err:
                fail("%s: exit %d, stderr %r" % (name, status, err[:500]))
            return seconds, out

        # Warm-up round, and the outputs compared.
        outputs = {name: once(name)[1] for name in commands}
        if outputs["check"] != outputs["check (baseline)"] or outputs["check --strict"] != outputs["check"]:
            fail("check outputs differ: %r" % {k: v[:300] for k, v in outputs.items() if k.startswith("check")})
        once("import (baseline)")
        with open(model("old"), "rb") as f:
            old_model = f.read()
        once("import")
        with open(model("new"), "rb") as f:
            new_model = f.read()
        if outputs["import"].replace(b"new.json", b"old.json") != outputs["import (baseline)"]:
            fail("import outputs differ")
        if new_model.replace(model("new").encode(), model("old").encode()) != old_model:
            fail("the model files of the imports differ")

        times = {name: [] for name in commands}
        names = list(commands)
        for round_ in range(args.runs):
            shift = round_ % len(names)
            for name in names[shift:] + names[:shift]:
                if name.startswith("import") and round_ >= import_runs:
                    continue
                times[name].append(once(name)[0])

        size = os.path.getsize(ili) / (1024 * 1024)
        print("Model: gen_ili.py --factor %g, %.2f MiB; %d rounds (%d with the imports), best and median wall time."
              % (args.factor, size, args.runs, import_runs))
        print()
        print("| command | best s | median s |")
        print("|---|---:|---:|")
        for name in names:
            print("| %s | %.3f | %.3f |" % (name, min(times[name]), statistics.median(times[name])))
        print()

        def ratio(a, b):
            return "%.3f (median %.3f)" % (min(times[a]) / min(times[b]),
                                           statistics.median(times[a]) / statistics.median(times[b]))

        print("| comparison | ratio of best times |")
        print("|---|---:|")
        print("| check --strict / check | %s |" % ratio("check --strict", "check"))
        print("| check / check (baseline) | %s |" % ratio("check", "check (baseline)"))
        print("| import / import (baseline) | %s |" % ratio("import", "import (baseline)"))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
