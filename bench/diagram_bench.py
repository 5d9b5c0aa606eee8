#!/usr/bin/env python3
"""Times `vantrel diagram`: every diagram of a model, end to end (load the
model file, lay out and render each class diagram, write the pictures and
index.html), best of N runs after one warm-up run.

Cases: the largest INTERLIS 1 file of a corpus folder (when there), the 1x
benchmark model of gen_ili.py, and one topic of 30, 300 and 1000 tables in
one diagram, each table referring to an earlier one (table i to table i // 2,
a tree), so that the growth with the classes of one diagram shows. Every
model is imported into a fresh model file first (not timed).

    diagram_bench.py --vantrel build/app/vantrel [--runs 3] [--corpus DIR] [--format svg]
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))


def one_topic(tables):
    lines = ["TRANSFER Gross;", "MODEL Gross", "  TOPIC Viele ="]
    for i in range(tables):
        lines.append(f"    TABLE T{i} =")
        lines.append("      Name: TEXT*20;")
        lines.append("      Wert: [1 .. 99];")
        if i:
            lines.append(f"      Oben: -> T{i // 2};")
        lines.append("    NO IDENT")
        lines.append(f"    END T{i};")
    lines += ["  END Viele.", "END Gross.", "FORMAT FREE;", "CODE",
              "  BLANK = DEFAULT, UNDEFINED = DEFAULT, CONTINUE = DEFAULT;", "  TID = ANY;", "END."]
    return "\r\n".join(lines) + "\r\n"


def run(cmd):
    result = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    if result.returncode != 0:
        sys.exit(f"unexpected: {' '.join(cmd)}: exit {result.returncode}\n{result.stderr}")
    return result.stdout


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--vantrel", required=True)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--corpus", default=os.path.join(HERE, "..", "..", "shared", "corpus", "ili1"))
    parser.add_argument("--format", default="svg", choices=["svg", "png"])
    args = parser.parse_args()
    vantrel = os.path.abspath(args.vantrel)

    work = tempfile.mkdtemp(prefix="vantrel-diagram-bench-")
    try:
        cases = []
        if os.path.isdir(args.corpus):
            files = [os.path.join(args.corpus, f) for f in os.listdir(args.corpus) if f.endswith(".ili")]
            if files:
                largest = max(files, key=os.path.getsize)
                cases.append((f"corpus {os.path.basename(largest)}", largest))
        bench1 = os.path.join(work, "bench1.ili")
        run([sys.executable, os.path.join(HERE, "gen_ili.py"), "--factor", "1", "-o", bench1])
        cases.append(("benchmark model 1x", bench1))
        for n in (30, 300, 1000):
            path = os.path.join(work, f"topic{n}.ili")
            with open(path, "w", newline="") as f:
                f.write(one_topic(n))
            cases.append((f"one diagram of {n} tables", path))

        print(f"{'case':44} {'diagrams':>8} {'best s':>8}")
        for name, ili in cases:
            model = os.path.join(work, "m.json")
            if os.path.exists(model):
                os.remove(model)
            run([vantrel, "import", ili, "--model", model])
            times = []
            written = 0
            for i in range(args.runs + 1):
                out = os.path.join(work, "out")
                shutil.rmtree(out, ignore_errors=True)
                start = time.perf_counter()
                printed = run([vantrel, "diagram", "--model", model, "--out", out, "--format", args.format])
                elapsed = time.perf_counter() - start
                written = len(printed.splitlines()) - 1   # without index.html
                if i:
                    times.append(elapsed)
            print(f"{name:44} {written:8d} {min(times):8.3f}")
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
