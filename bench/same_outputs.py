#!/usr/bin/env python3
"""Runs two builds of the tool on the same inputs and compares everything they
write, byte for byte: standard output, standard error, the exit status and
every file a command leaves in its folder.

Inputs: every INTERLIS 1 file of the corpus (shared/corpus/ili1), the
examples (examples/*.ili), the models that gen_ili.py writes for the given
size factors, and every Rose model file of the corpus (shared/corpus/mdl,
its units through FRAMEWORK_PATH).

Commands, for each INTERLIS file:
  check, check --strict --json;
  import into a new JSON model file, generate, diagram (Linux, SVG);
  import into a new .mdl, generate;
for each Rose model file:
  convert to .mdl and to .json, generate, diagram (Linux, SVG).

Each command runs in a folder of the same path for both builds (messages hold
absolute paths), OLD first, then NEW; the folders are kept under --keep DIR
when given. Prints one line per difference and a summary; exits with 1 when
anything differs, 2 on wrong usage.

    same_outputs.py --baseline OLD [--vantrel NEW] [--factors 1] [--keep DIR]
"""

import argparse
import glob
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
CORPUS = os.path.join(os.path.dirname(ROOT), "shared", "corpus")


def run(binary, args, cwd, env):
    proc = subprocess.run([binary] + args, cwd=cwd, env=env, capture_output=True, timeout=600)
    return proc.returncode, proc.stdout, proc.stderr


def tree(folder):
    """Every file below folder, by its relative path, with its bytes."""
    files = {}
    for base, _dirs, names in os.walk(folder):
        for name in names:
            path = os.path.join(base, name)
            with open(path, "rb") as f:
                files[os.path.relpath(path, folder)] = f.read()
    return files


def steps_for_ili(path, diagrams):
    name = os.path.basename(path)
    steps = [
        ("check", [["check", name]]),
        ("strict", [["check", "--strict", "--json", name]]),
        ("json", [["import", name, "--model", "m.json"], ["generate", "--model", "m.json"]]
         + ([["diagram", "--model", "m.json", "--out", "pictures"]] if diagrams else [])),
        ("mdl", [["import", name, "--model", "m.mdl"], ["generate", "--model", "m.mdl"]]),
    ]
    return [(label, cmds, [path]) for label, cmds in steps]


def steps_for_mdl(path, diagrams):
    name = os.path.basename(path)
    steps = [
        ("convert", [["convert", name, "out.mdl"], ["convert", name, "out.json"]]),
        ("generate", [["generate", "--model", name]]),
    ]
    if diagrams:
        steps.append(("diagram", [["diagram", "--model", name, "--out", "pictures"]]))
    return [(label, cmds, [path]) for label, cmds in steps]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--baseline", required=True, help="the old binary")
    parser.add_argument("--vantrel", default=os.path.join(ROOT, "build", "app", "vantrel"), help="the new binary")
    parser.add_argument("--factors", default="1", help="gen_ili.py size factors, comma-separated ('' for none)")
    parser.add_argument("--keep", help="keep the folders of both runs here")
    args = parser.parse_args()
    binaries = {"old": os.path.abspath(args.baseline), "new": os.path.abspath(args.vantrel)}
    for b in binaries.values():
        if not os.access(b, os.X_OK):
            parser.error(f"not a program: {b}")
    diagrams = sys.platform.startswith("linux")

    scratch = tempfile.mkdtemp(prefix="same-outputs-")
    keep = os.path.abspath(args.keep) if args.keep else os.path.join(scratch, "kept")
    inputs = os.path.join(scratch, "inputs")
    os.makedirs(inputs)
    cases = []
    for path in sorted(glob.glob(os.path.join(CORPUS, "ili1", "*.ili"))) + sorted(
            glob.glob(os.path.join(ROOT, "examples", "*.ili"))):
        cases += steps_for_ili(path, diagrams)
    for factor in [f for f in args.factors.split(",") if f]:
        path = os.path.join(inputs, f"gen{factor}x.ili")
        subprocess.run([sys.executable, os.path.join(HERE, "gen_ili.py"), "--factor", factor, "-o", path],
                       check=True, capture_output=True)
        cases += steps_for_ili(path, diagrams)
    for path in sorted(glob.glob(os.path.join(CORPUS, "mdl", "*.mdl"))):
        cases += steps_for_mdl(path, diagrams)

    env = dict(os.environ, FRAMEWORK_PATH=os.path.join(CORPUS, "mdl", "javaframework"), LC_ALL="C.UTF-8")
    env.pop("VANTREL_STATS", None)
    work = os.path.join(scratch, "work")
    differences = 0
    for number, (label, commands, sources) in enumerate(cases):
        case = f"{number:03d}-{os.path.basename(sources[0])}-{label}"
        results = {}
        for which, binary in binaries.items():
            os.makedirs(work)
            for s in sources:
                shutil.copy(s, work)
            outputs = []
            for command in commands:
                outputs.append(run(binary, command, work, env))
            results[which] = (outputs, tree(work))
            shutil.move(work, os.path.join(keep, which, case))
        (old_out, old_files), (new_out, new_files) = results["old"], results["new"]
        for command, o, n in zip(commands, old_out, new_out):
            for part, a, b in zip(("exit status", "stdout", "stderr"), o, n):
                if a != b:
                    differences += 1
                    print(f"{case}: vantrel {' '.join(command)}: {part} differs")
        for rel in sorted(set(old_files) | set(new_files)):
            if old_files.get(rel) != new_files.get(rel):
                differences += 1
                what = "only in old" if rel not in new_files else "only in new" if rel not in old_files else "differs"
                print(f"{case}: {rel}: {what}")
    files = sum(len(tree(os.path.join(keep, "new", c))) for c in os.listdir(os.path.join(keep, "new")))
    print(f"{len(cases)} cases, {files} files written by the new build, {differences} differences")
    if not args.keep:
        shutil.rmtree(scratch)
    return 1 if differences else 0


if __name__ == "__main__":
    sys.exit(main())
