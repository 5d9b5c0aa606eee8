#!/usr/bin/env python3
"""Times `vantrel diagram`: every diagram of a model, end to end (load the
model file, lay out and render each class diagram, write the pictures and
index.html), best of N runs after one warm-up run; with --baseline, a second
binary (the reference, another revision built the same way) draws the same
model files in the same rounds, one run each, one after the other.

Cases: the three largest INTERLIS 1 files of a corpus folder (when there),
the benchmark model of gen_ili.py at 1x and 10x, the benchmark model at 100x
as far as it can be imported (see below), and one topic of 30, 300, 1000 and
3000 tables in one diagram, each table referring to an earlier one (table i
to table i // 2, a tree), so that the growth with the classes of one diagram
shows. Every model is imported into a fresh model file first (not timed).

The 100x model (11,000 topics, 175,897 classes) is more than an import takes
(at most 32,767 classes in one Rose list): its case is the 10x model file with
the topics of the model package copied to 11,000 (each copy a package of its
own on the model's diagram, without its tables), the shape that makes the
model's diagram 11,016 boxes without relations.

Besides the best time of a whole run, the slowest single picture is shown:
the command prints the path of each file once it is written, and the time
between two such lines is the time of one picture.

    diagram_bench.py --vantrel build-bench/app/vantrel [--baseline OLD] [--runs 3]
        [--corpus DIR] [--format svg] [--cases corpus,1x,10x,100x,topics] [--limit 300]

A run that takes longer than --limit seconds is stopped (its build is not run
again for that case) and shown as more than the limit.
"""

import argparse
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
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


def timed_diagram(vantrel, model, out, fmt, limit):
    """One run: (total seconds, slowest picture seconds, pictures, stderr);
    total None when the run was stopped after limit seconds."""
    shutil.rmtree(out, ignore_errors=True)
    start = time.perf_counter()
    proc = subprocess.Popen([vantrel, "diagram", "--model", model, "--out", out, "--format", fmt],
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    stopped = []
    watchdog = threading.Timer(limit, lambda: (stopped.append(True), proc.kill()))
    watchdog.start()
    last = start
    slowest = 0.0
    pictures = 0
    for line in proc.stdout:
        now = time.perf_counter()
        if not line.rstrip("\n").endswith("index.html"):
            slowest = max(slowest, now - last)
            pictures += 1
        last = now
    err = proc.stderr.read()
    proc.wait()
    watchdog.cancel()
    if stopped:
        return None, None, pictures, err
    if proc.returncode != 0:
        sys.exit(f"unexpected: {vantrel} diagram --model {model}: exit {proc.returncode}\n{err}")
    return time.perf_counter() - start, slowest, pictures, err


def hundredfold(model10, path):
    """The 10x model file with the model package's topics copied to 11,000
    packages without tables, each on the model's diagram."""
    with open(model10, encoding="utf-8") as f:
        model = json.load(f)
    bench_model = model["logicalView"]["packages"][0]["packages"][0]
    topics = bench_model["packages"]
    diagram = bench_model["classDiagrams"][0]
    items = {item["element"]: item for item in diagram["items"]}
    copies = []
    serial = 0
    for k in range(10):
        for t in topics:
            if k == 0:
                t["classes"], t["relations"], t["classDiagrams"] = [], [], []
                copies.append(t)
                continue
            serial += 1
            quid = "3F%010X" % serial
            copy = {"name": f"{t['name']}_{k}", "quid": quid, "stereotype": t["stereotype"],
                    "properties": t.get("properties", {})}
            copies.append(copy)
            if t["quid"] in items:
                item = dict(items[t["quid"]])
                item["element"] = quid
                diagram["items"].append(item)
    bench_model["packages"] = copies
    # the components list only the classes that are left
    left = set()

    def walk(node):
        if isinstance(node, dict):
            if "quid" in node:
                left.add(node["quid"])
            for v in node.values():
                walk(v)
        elif isinstance(node, list):
            for v in node:
                walk(v)

    walk(model["logicalView"])

    def prune(node):
        if isinstance(node, dict):
            for key, v in node.items():
                if key == "classes" and isinstance(v, list) and all(isinstance(c, str) for c in v):
                    node[key] = [c for c in v if c in left]
                else:
                    prune(v)
        elif isinstance(node, list):
            for v in node:
                prune(v)

    prune(model["componentView"])
    with open(path, "w", encoding="utf-8") as f:
        json.dump(model, f)
    return len(copies)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--vantrel", default=os.path.join(HERE, "..", "build-bench", "app", "vantrel"))
    parser.add_argument("--baseline", help="the reference binary, drawing the same models in the same rounds")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--corpus", default=os.path.join(HERE, "..", "..", "shared", "corpus", "ili1"))
    parser.add_argument("--format", default="svg", choices=["svg", "png"])
    parser.add_argument("--cases", default="corpus,1x,10x,100x,topics")
    parser.add_argument("--limit", type=float, default=300,
                        help="seconds after which a run is stopped and shown as more than that (default 300)")
    args = parser.parse_args()
    tools = [("new", os.path.abspath(args.vantrel))]
    if args.baseline:
        tools.insert(0, ("old", os.path.abspath(args.baseline)))
    wanted = set(args.cases.split(","))

    work = tempfile.mkdtemp(prefix="vantrel-diagram-bench-")
    try:
        cases = []   # (name, model file)

        def imported(name, ili):
            model = os.path.join(work, f"m{len(cases)}.json")
            run([tools[-1][1], "import", ili, "--model", model])
            cases.append((name, model))
            return model

        if "corpus" in wanted and os.path.isdir(args.corpus):
            files = [os.path.join(args.corpus, f) for f in os.listdir(args.corpus) if f.endswith(".ili")]
            for ili in sorted(files, key=os.path.getsize, reverse=True)[:3]:
                imported(f"corpus {os.path.basename(ili)}", ili)
        for factor in ("1", "10"):
            if f"{factor}x" in wanted or (factor == "10" and "100x" in wanted):
                ili = os.path.join(work, f"bench{factor}.ili")
                run([sys.executable, os.path.join(HERE, "gen_ili.py"), "--factor", factor, "-o", ili])
                model = imported(f"benchmark model {factor}x", ili)
                if factor == "10" and "10x" not in wanted:
                    cases.pop()
                if factor == "10" and "100x" in wanted:
                    path = os.path.join(work, "m100.json")
                    n = hundredfold(model, path)
                    cases.append((f"benchmark model 100x ({n} topics, no tables)", path))
        if "topics" in wanted:
            for n in (30, 300, 1000, 3000):
                path = os.path.join(work, f"topic{n}.ili")
                with open(path, "w", newline="") as f:
                    f.write(one_topic(n))
                imported(f"one diagram of {n} tables", path)

        head = f"| case | pictures |"
        rule = "|---|---|"
        for label, _ in tools:
            head += f" best s ({label}) | slowest picture s ({label}) |"
            rule += "---|---|"
        if len(tools) == 2:
            head += " old/new |"
            rule += "---|"
        print(head)
        print(rule)
        for name, model in cases:
            best = {label: None for label, _ in tools}
            slow = {label: None for label, _ in tools}
            pictures = {}
            notes = set()
            over = set()   # tools whose run was stopped: not run again for this case
            for i in range(args.runs + 1):
                for label, vantrel in tools:
                    if label in over:
                        continue
                    total, slowest, count, err = timed_diagram(vantrel, model, os.path.join(work, "out-" + label),
                                                               args.format, args.limit)
                    pictures[label] = count
                    for line in err.splitlines():
                        notes.add(f"{label}: {line}")
                    if total is None:
                        over.add(label)
                    elif i or args.runs == 0:
                        best[label] = total if best[label] is None else min(best[label], total)
                        slow[label] = slowest if slow[label] is None else min(slow[label], slowest)
            row = f"| {name} | {pictures[tools[-1][0]]} |"
            for label, _ in tools:
                if label in over:
                    row += f" > {args.limit:.0f} (stopped) | |"
                else:
                    row += f" {best[label]:.3f} | {slow[label]:.3f} |"
            if len(tools) == 2:
                row += (f" > {args.limit / best['new']:.0f} |" if "old" in over else
                        f" {best['old'] / best['new']:.1f} |")
            print(row, flush=True)
            for note in sorted(notes):
                print(f"  {note}", file=sys.stderr)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
