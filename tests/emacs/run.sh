#!/usr/bin/env bash
# Tests `vantrel lsp` with a real client: Emacs, in batch mode, with Debian's
# eglot and the set-up the README shows for it (taken from README.md, so that
# the two cannot differ), opens an INTERLIS 1 file with an error, receives
# flymake's diagnostic at the line of the error, and sees it go away after an
# edit mends the line (tests/emacs/client.el).
#
#   tests/emacs/run.sh [--cli PATH]
#
# PATH is a Linux build's vantrel (also taken from $VANTREL_CLI; default
# build/app/vantrel). Prints one line, and Emacs's report only on failure;
# exit status 0 when the check passed, 1 when it failed, 2 when something
# needed is missing.
#
# Needs (Debian 12): emacs-nox elpa-eglot, with --no-install-recommends.
set -uo pipefail

. "$(dirname "${BASH_SOURCE[0]}")/../cliOption.sh" emacs "$@"

cd "$(dirname "${BASH_SOURCE[0]}")/../.." || exit 2
ROOT=$PWD
CLI=${CLI:-$ROOT/build/app/vantrel}
command -v emacs >/dev/null || { echo "emacs: emacs is not installed" >&2; exit 2; }
[ -d /usr/share/emacs/site-lisp/elpa/eglot-1.9 ] || ls -d /usr/share/emacs/site-lisp/elpa/eglot-* >/dev/null 2>&1 ||
    { echo "emacs: eglot (elpa-eglot) is not installed" >&2; exit 2; }
[ -x "$CLI" ] || { echo "emacs: no vantrel at $CLI" >&2; exit 2; }

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
# The README's set-up starts "vantrel" from the PATH.
mkdir "$WORK/bin"
ln -s "$(cd "$(dirname "$CLI")" && pwd)/$(basename "$CLI")" "$WORK/bin/vantrel"
awk '/^### Emacs \(eglot\)/ { section = 1; next }
     section && /^```elisp/ { inside = 1; next }
     inside && /^```/ { exit }
     inside { print }' README.md >"$WORK/setup.el"
[ -s "$WORK/setup.el" ] || { echo "emacs: README.md has no elisp block under \"### Emacs (eglot)\"" >&2; exit 2; }

# Line 5 has a number too many after its type (the editors' tests share the file).
cp "$ROOT/tests/data/editor-Wege.ili" "$WORK/Wege.ili"

LOG=$WORK/emacs.log
PATH=$WORK/bin:$PATH VANTREL_SETUP=$WORK/setup.el VANTREL_ILI=$WORK/Wege.ili VANTREL_ERROR_LINE=5 \
    VANTREL_MENDED='      Name: TEXT*20;' HOME=$WORK \
    timeout 60 emacs --batch -Q -l "$ROOT/tests/emacs/client.el" </dev/null >"$WORK/emacs.out" 2>"$LOG"
status=$?
if [ $status -eq 0 ]; then
    echo "emacs: 1 passed, 0 failed"
    exit 0
fi
echo "emacs: the check failed (exit status $status):"
cat "$LOG" "$WORK/emacs.out"
echo "emacs: 0 passed, 1 failed"
exit 1
