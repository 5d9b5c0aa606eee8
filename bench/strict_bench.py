#!/usr/bin/env python3
"""Times what the strict checks and the kept positions cost: `vantrel check`,
`vantrel check --strict` and `vantrel import` of a new build, side by side
with `check` and `import` of a baseline build, on the generated model.

Every round runs each command once, in an order that rotates from round to
round, so that the load of the machine falls on all of them alike. Shown are
the best and the median wall time and CPU time of each command, and for each
comparison the ratio of the best times and the median of the ratios of the
rounds (the two commands of a ratio ran in the same round). Before timing,
the outputs are compared: the new build's `check` and `check --strict` print
the baseline's summary line (the generated model gives no finding), and its
`import` prints what the baseline's prints and writes the same model file.

With --callgrind, each command also runs once under valgrind's callgrind and
its count of executed instructions is shown: a figure that the load of the
machine does not change.

Exits with 1 when an output differs or a command fails, 2 on wrong usage.

    strict_bench.py --baseline OLD/vantrel [--vantrel NEW/vantrel] [--factor 10] [--runs 15]
                    [--import-runs N] [--callgrind]
"""

import argparse
import os
import re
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
    """Runs argv to its end; gives (wall seconds, CPU seconds, exit status,
    stdout, stderr). CPU time is the child's user and system time, which the
    load of a shared machine changes less than the wall time."""
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        start = time.perf_counter()
        child = subprocess.Popen(argv, cwd=cwd, stdin=subprocess.DEVNULL, stdout=out, stderr=err)
        _, status, usage = os.wait4(child.pid, 0)
        wall = time.perf_counter() - start
        child.returncode = os.waitstatus_to_exitcode(status)
        out.seek(0)
        err.seek(0)
        return wall, usage.ru_utime + usage.ru_stime, child.returncode, out.read(), err.read()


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
    parser.add_argument("--callgrind", action="store_true",
                        help="also count the instructions of each command once, under valgrind --tool=callgrind")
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
            wall, cpu, status, out, err = run(commands[name], work)
            if status != 0 or err:
                fail("%s: exit %d, stderr %r" % (name, status, err[:500]))
            return (wall, cpu), out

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
        print("Model: gen_ili.py --factor %g, %.2f MiB; %d rounds (%d with the imports); best and median of the"
              " wall time and of the CPU time (user + system)." % (args.factor, size, args.runs, import_runs))
        print()
        print("| command | best wall s | median wall s | best CPU s | median CPU s |")
        print("|---|---:|---:|---:|---:|")
        for name in names:
            wall = [t[0] for t in times[name]]
            cpu = [t[1] for t in times[name]]
            print("| %s | %.3f | %.3f | %.3f | %.3f |"
                  % (name, min(wall), statistics.median(wall), min(cpu), statistics.median(cpu)))
        print()

        def ratio(a, b, which):
            best = min(t[which] for t in times[a]) / min(t[which] for t in times[b])
            # Both commands ran in the same rounds; the ratio of each round
            # is the least disturbed by a load that changes from round to round.
            paired = statistics.median(x[which] / y[which] for x, y in zip(times[a], times[b]))
            return "%.3f | %.3f" % (best, paired)

        print("| comparison | best wall | median of the rounds' wall ratios | best CPU | median of the rounds' CPU ratios |")
        print("|---|---:|---:|---:|---:|")
        for a, b in (("check --strict", "check"), ("check", "check (baseline)"), ("import", "import (baseline)")):
            print("| %s / %s | %s | %s |" % (a, b, ratio(a, b, 0), ratio(a, b, 1)))

        if args.callgrind:
            counts = {}
            for name in names:
                for who in ("old", "new"):
                    if os.path.exists(model(who)):
                        os.remove(model(who))
                _, _, status, _, err = run(["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null"]
                                        + commands[name], work)
                found = re.search(rb"I\s+refs:\s+([\d,]+)", err)
                if status != 0 or not found:
                    fail("%s under callgrind: exit %d, %r" % (name, status, err[-500:]))
                counts[name] = int(found.group(1).replace(b",", b""))
            print()
            print("| command | instructions |")
            print("|---|---:|")
            for name in names:
                print("| %s | %s |" % (name, format(counts[name], ",")))
            print()
            print("| comparison | ratio of instructions |")
            print("|---|---:|")
            for a, b in (("check --strict", "check"), ("check", "check (baseline)"), ("import", "import (baseline)")):
                print("| %s / %s | %.4f |" % (a, b, counts[a] / counts[b]))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
