#!/usr/bin/env bash
# Checks that another tool reads the Rose model files we write: imports a few
# INTERLIS 1 models into .mdl files, opens each in Umbrello (its Rose importer)
# headless under Xvfb, exports its diagrams as PNG, and compares what Umbrello
# logged with what the file holds (tests/umbrello/check.py): every class with
# its package path and id, every attribute, every package, the boxes and
# lines of each diagram, one picture per diagram, attribute types that name a
# class of the file resolved to that class, and no error.
#
#   tests/umbrello/run.sh [--cli PATH]
#
# PATH is a Linux build's vantrel (also taken from $VANTREL_CLI; default
# build/app/vantrel). Files go to build-umbrello/. Prints one line per model
# (the details and the end of Umbrello's log only on failure) and a summary;
# exit status 0 when every check passed, 1 when one failed, 2 when something
# needed is missing.
#
# Needs (Debian 12): umbrello xvfb xauth dbus python3, with
# --no-install-recommends.
set -uo pipefail

. "$(dirname "${BASH_SOURCE[0]}")/../cliOption.sh" umbrello "$@"

cd "$(dirname "${BASH_SOURCE[0]}")/../.." || exit 2
ROOT=$PWD
HERE=$ROOT/tests/umbrello
CLI=${CLI:-$ROOT/build/app/vantrel}
OUT=$ROOT/build-umbrello
CORPUS=$ROOT/../shared/corpus/ili1
[ -d "$CORPUS" ] || CORPUS=/work/shared/corpus/ili1
# One topic with an association and a domain of the model; two topics with
# domains, associations and position tables; two topics with domains in the
# topics that tables use before they are declared.
MODELS=("$ROOT/examples/Wanderwege.ili")
if [ -d "$CORPUS" ]; then
    MODELS=("$CORPUS/Beispiel.ili" "$CORPUS/dm08bauliniensolv95.ili" "${MODELS[@]}")
else
    echo "run.sh: no corpus at $CORPUS: the example model alone"
fi

started=$(date +%s)
checks=0
failures=0
result() { # result ok|FAIL NAME [DETAIL]
    checks=$((checks + 1))
    if [ "$1" = ok ]; then
        echo "ok   $2"
    else
        failures=$((failures + 1))
        echo "FAIL $2"
        [ -z "${3:-}" ] || printf '%s\n' "$3"
    fi
}
die() { echo "run.sh: $*" >&2; exit 2; }

missing=()
for tool in umbrello5:umbrello xvfb-run:xvfb xauth:xauth dbus-run-session:dbus python3:python3; do
    command -v "${tool%%:*}" >/dev/null || missing+=("${tool#*:}")
done
((${#missing[@]})) && die "missing: ${missing[*]} (apt-get install --no-install-recommends ${missing[*]})"
[ -x "$CLI" ] || die "no command-line tool at $CLI (build first, or give --cli PATH)"
for model in "${MODELS[@]}"; do
    [ -f "$model" ] || die "no model file $model"
done

rm -rf "$OUT"
mkdir -p "$OUT"

# umbrello MDL PICTURES LOG: opens MDL in a fresh home and session, exports
# every diagram into PICTURES; Umbrello's output goes to LOG. Prints its exit
# status (124: timed out).
umbrello() {
    local home run status
    home=$(mktemp -d "$OUT/home.XXXXXX")
    run=$(mktemp -d "$OUT/run.XXXXXX")
    chmod 700 "$run"
    mkdir -p "$2"
    env -i PATH="$PATH" HOME="$home" XDG_RUNTIME_DIR="$run" XDG_CONFIG_HOME="$home/.config" \
        XDG_DATA_HOME="$home/.local/share" XDG_CACHE_HOME="$home/.cache" LANG=C.UTF-8 \
        timeout -k 10 120 xvfb-run -a dbus-run-session -- \
        umbrello5 --export png --use-folders --directory "$2" "$1" >"$3" 2>&1 </dev/null
    status=$?
    rm -rf "$home" "$run"
    echo "$status"
}

# pictures_ok LOG: every picture the log names is a PNG file.
pictures_ok() {
    local file bad=
    while IFS= read -r file; do
        [ "$(head -c 8 "$file" 2>/dev/null | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] ||
            bad+="  picture $file: missing or not a PNG"$'\n'
    done < <(sed -n 's/.*exportViewToPixmap saving to file \(.*\), imageType=.*successful=1.*/\1/p' "$1" | sort -u)
    printf '%s' "$bad"
}

first=
for model in "${MODELS[@]}"; do
    name=$(basename "$model" .ili)
    dir=$OUT/$name
    mkdir -p "$dir"
    if ! "$CLI" import "$model" --model "$dir/$name.mdl" >"$dir/import.log" 2>&1; then
        result FAIL "$name: vantrel import" "$(sed 's/^/  /' "$dir/import.log")"
        continue
    fi
    t0=$(date +%s)
    status=$(umbrello "$dir/$name.mdl" "$dir/png" "$dir/umbrello.log")
    seconds=$(($(date +%s) - t0))
    if [ "$status" != 0 ]; then
        result FAIL "$name: Umbrello ends normally" \
            "  exit status $status (124: timed out); the end of its log:"$'\n'"$(tail -n 20 "$dir/umbrello.log" | sed 's/^/    /')"
        continue
    fi
    summary=$(python3 "$HERE/check.py" "$dir/$name.mdl" "$dir/umbrello.log" 2>&1)
    check_status=$?
    bad_pictures=$(pictures_ok "$dir/umbrello.log")
    if [ "$check_status" = 0 ] && [ -z "$bad_pictures" ]; then
        result ok "$name: Umbrello read $summary (${seconds} s)"
        first=${first:-$dir/$name}
    else
        result FAIL "$name: Umbrello reads all of it" \
            "$summary${bad_pictures:+$'\n'$bad_pictures}"$'\n'"  (model file $dir/$name.mdl, Umbrello's log $dir/umbrello.log)"
    fi
done

# The checks themselves: each spoils a copy of a log that passed in one way,
# and check.py has to fail on it.
if [ -n "$first" ]; then
    log=$(dirname "$first")/umbrello.log
    spoiled=$OUT/spoiled.log
    caught=() missed=()
    spoil() { # spoil WHAT SED-SCRIPT
        sed "$2" "$log" >"$spoiled"
        if cmp -s "$log" "$spoiled"; then
            missed+=("$1 (the log did not change)")
        elif python3 "$HERE/check.py" "$first.mdl" "$spoiled" >/dev/null 2>&1; then
            missed+=("$1")
        else
            caught+=("$1")
        fi
    }
    spoil "an attribute not added" '0,/Adding attribute /{/Adding attribute /d}'
    spoil "a class missing from the loaded model" '0,/slotObjectCreated .*type=813/{/slotObjectCreated .*type=813/d}'
    spoil "a class in another package" '0,/"Create UML object : .*::/{s/"Create UML object : \([^"]*\)::/"Create UML object : \1x::/}'
    spoil "an attribute with another id" '0,/slotObjectCreated .*type=814/{s/\(slotObjectCreated .*type=814, id=\)/\1x/}'
    spoil "a box not placed" '0,/addWidgetCmd(/{/addWidgetCmd(/d}'
    spoil "a line not drawn" '/setStartAndEndPoint(own=/d'
    spoil "a diagram not exported" '0,/exportViewToPixmap saving/{/exportViewToPixmap saving/d}'
    spoil "an error" '$a umbrello: "[E] Import_Rose::umbrellify: something"'
    # a class of the file that an attribute has as its type
    typed=$(tr -d '\r' <"$first.mdl" | sed -n 's/^[[:space:]]*type[[:space:]]*"\([^"]*\)")*$/\1/p' |
        grep -Fxf <(tr -d '\r' <"$first.mdl" | sed -n 's/^[[:space:]]*(object Class "\([^"]*\)"$/\1/p') | head -n 1)
    spoil "an attribute type as a datatype of its own" '$a umbrello: "Create UML object : '"$typed"'"  [ 99 ]'
    if ((${#missed[@]})); then
        result FAIL "the checks fail on a spoiled log" "$(printf '  not caught: %s\n' "${missed[@]}")"
    else
        result ok "the checks fail on a spoiled log (${#caught[@]} ways)"
    fi
fi

echo "umbrello tests: $checks checks, $failures failed, $(($(date +%s) - started)) s"
((failures == 0))
