#!/usr/bin/env bash
# Tests `vantrel lsp` with a real client: Neovim, headless, with its built-in
# LSP client (tests/neovim/client.lua), opens an INTERLIS 1 file with an
# error, receives the diagnostic at the line of the error, and sees it go
# away after an edit mends the line.
#
#   tests/neovim/run.sh [--cli PATH]
#
# PATH is a Linux build's vantrel (also taken from $VANTREL_CLI; default
# build/app/vantrel). Prints one line, and Neovim's report only on failure;
# exit status 0 when the check passed, 1 when it failed, 2 when something
# needed is missing.
#
# Needs (Debian 12): neovim, with --no-install-recommends.
set -uo pipefail

. "$(dirname "${BASH_SOURCE[0]}")/../cliOption.sh" neovim "$@"

cd "$(dirname "${BASH_SOURCE[0]}")/../.." || exit 2
ROOT=$PWD
CLI=${CLI:-$ROOT/build/app/vantrel}
command -v nvim >/dev/null || { echo "neovim: nvim is not installed" >&2; exit 2; }
[ -x "$CLI" ] || { echo "neovim: no vantrel at $CLI" >&2; exit 2; }

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
# Line 5 has a number too many after its type (the editors' tests share the file).
cp "$ROOT/tests/data/editor-Wege.ili" "$WORK/Wege.ili"

LOG=$WORK/neovim.log
VANTREL_CLI=$CLI VANTREL_ILI=$WORK/Wege.ili VANTREL_ERROR_LINE=5 VANTREL_MENDED='      Name: TEXT*20;' \
    HOME=$WORK XDG_CONFIG_HOME=$WORK XDG_DATA_HOME=$WORK XDG_STATE_HOME=$WORK \
    timeout 60 nvim --headless --clean -n -c "luafile $ROOT/tests/neovim/client.lua" </dev/null >"$WORK/neovim.out" 2>"$LOG"
status=$?
if [ $status -eq 0 ]; then
    echo "neovim: 1 passed, 0 failed"
    exit 0
fi
echo "neovim: the check failed (exit status $status):"
cat "$LOG" "$WORK/neovim.out"
echo "neovim: 0 passed, 1 failed"
exit 1
