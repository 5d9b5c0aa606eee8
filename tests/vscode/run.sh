#!/usr/bin/env bash
# Builds the VS Code extension (editors/vscode) and packages it with
# @vscode/vsce, from the versions in its package-lock.json, then checks the
# package: the language interlis1 for .ili files, the compiled extension,
# which starts `vantrel lsp`, and the language client it needs.
#
#   tests/vscode/run.sh
#
# Works in a copy below build-vscode/, so the source folder gets no
# node_modules. Prints one line (npm's and vsce's output only on failure);
# exit status 0 when the package was built and holds what it must, 1
# otherwise, 2 when something needed is missing.
#
# Needs (Debian 12): npm (with nodejs), and the npm registry.
set -uo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/../.." || exit 2
ROOT=$PWD
command -v npm >/dev/null || { echo "vscode: npm is not installed" >&2; exit 2; }
command -v python3 >/dev/null || { echo "vscode: python3 is not installed" >&2; exit 2; }

OUT=$ROOT/build-vscode
rm -rf "$OUT"
mkdir -p "$OUT"
cp -r "$ROOT/editors/vscode" "$OUT/extension"
rm -rf "$OUT/extension/node_modules" "$OUT/extension/out"
LOG=$OUT/build.log
fail() {
    echo "vscode: $1:"
    cat "$LOG"
    echo "vscode: 0 passed, 1 failed"
    exit 1
}
cd "$OUT/extension" || exit 2
npm ci --no-audit --no-fund --loglevel=error >"$LOG" 2>&1 || fail "npm ci failed"
npm run -s compile >>"$LOG" 2>&1 || fail "the TypeScript did not compile"
npm run -s package </dev/null >>"$LOG" 2>&1 || fail "vsce did not package the extension"
python3 - "$OUT/extension/vantrel-interlis1.vsix" >>"$LOG" 2>&1 <<'PY' || fail "the package lacks a part"
import json, sys, zipfile
package = zipfile.ZipFile(sys.argv[1])
names = set(package.namelist())
manifest = json.loads(package.read("extension/package.json"))
languages = manifest["contributes"]["languages"]
assert any(l["id"] == "interlis1" and ".ili" in l["extensions"] for l in languages), languages
assert "extension/out/extension.js" in names, "no compiled extension"
code = package.read("extension/out/extension.js").decode()
assert "'lsp'" in code or '"lsp"' in code, "the extension does not start vantrel lsp"
assert "extension/node_modules/vscode-languageclient/package.json" in names, "no vscode-languageclient"
assert not any(n.startswith("extension/src/") for n in names), "the TypeScript sources are packaged"
PY
echo "vscode: 1 passed, 0 failed"
