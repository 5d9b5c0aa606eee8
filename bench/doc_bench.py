#!/usr/bin/env python3
"""Times `vantrel doc` beside `vantrel diagram` of the same model: end to end
(load the model file, draw every class diagram, write the site or the
pictures), best of N runs after one warm-up run, and the size of the site.

Cases: the largest INTERLIS 1 file of a corpus folder (when there) and the
1x benchmark model of gen_ili.py, each imported into a fresh model file first
(not timed). The aims: the site of the corpus model in under twice the time
of its diagrams and under 5 MB, the site of the 1x model in under a minute.

    doc_bench.py --vantrel build/app/vantrel [--runs 3] [--corpus DIR]
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))


def run(cmd):
    result = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    if result.returncode != 0:
        sys.exit(f"unexpected: {' '.join(cmd)}: exit {result.returncode}\n{result.stderr}")
    return result.stdout


def folder_size(folder):
    return sum(os.path.getsize(os.path.join(d, f)) for d, _, files in os.walk(folder) for f in files)


def best(vantrel, command, model, out, runs):
    times = []
    for i in range(runs + 1):
        shutil.rmtree(out, ignore_errors=True)
        start = time.perf_counter()
        run([vantrel, command, "--model", model, "--out", out])
        if i:
            times.append(time.perf_counter() - start)
    return min(times)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--vantrel", required=True)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--corpus", default=os.path.join(HERE, "..", "..", "shared", "corpus", "ili1"))
    args = parser.parse_args()
    vantrel = os.path.abspath(args.vantrel)

    work = tempfile.mkdtemp(prefix="vantrel-doc-bench-")
    try:
        cases = []
        if os.path.isdir(args.corpus):
            files = [os.path.join(args.corpus, f) for f in os.listdir(args.corpus) if f.endswith(".ili")]
            if files:
                largest = max(files, key=os.path.getsize)
                cases.append((f"corpus {os.path.basename(largest)}", largest, "corpus"))
        bench1 = os.path.join(work, "bench1.ili")
        run([sys.executable, os.path.join(HERE, "gen_ili.py"), "--factor", "1", "-o", bench1])
        cases.append(("benchmark model 1x", bench1, "1x"))

        print(f"| {'case':40} | diagram s | doc s | doc / diagram | site MB |")
        print("|---|---|---|---|---|")
        aims = []
        for name, ili, kind in cases:
            model = os.path.join(work, "m.json")
            if os.path.exists(model):
                os.remove(model)
            run([vantrel, "import", ili, "--model", model])
            diagram = best(vantrel, "diagram", model, os.path.join(work, "pictures"), args.runs)
            doc = best(vantrel, "doc", model, os.path.join(work, "site"), args.runs)
            size = folder_size(os.path.join(work, "site")) / 1e6
            print(f"| {name:40} | {diagram:9.3f} | {doc:5.3f} | {doc / diagram:13.2f} | {size:7.2f} |")
            if kind == "corpus":
                aims.append(f"corpus: doc within 2x diagram: {'yes' if doc < 2 * diagram else 'NO'}")
                aims.append(f"corpus: site under 5 MB: {'yes' if size < 5 else 'NO'}")
            else:
                aims.append(f"1x: doc under a minute: {'yes' if doc < 60 else 'NO'}")
        for aim in aims:
            print(aim)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
