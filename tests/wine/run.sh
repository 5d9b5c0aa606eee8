#!/usr/bin/env bash
# Cross-builds the Windows add-in and the Windows command-line tool with
# mingw-w64 and tests them under Wine against the Linux command-line tool.
#
#   tests/wine/run.sh [--cli PATH]
#
# PATH is a Linux build's vantrel (also taken from $VANTREL_CLI); without one
# the script builds it in build-wine-linux/. The cross build goes to
# build-windows/, the test files and a fresh Wine prefix inside it. Prints one
# line per check and a summary; exit status 0 when every check passed, 1 when
# one failed, 2 when something needed is missing.
#
# Needs (Debian 12): g++-mingw-w64-x86-64-win32 wine64 (with
# --no-install-recommends), and for Graphviz's cross build
# (tests/wine/graphviz.sh) dpkg-dev autoconf automake libtool libltdl-dev,
# besides the packages of the Linux build.
set -uo pipefail

. "$(dirname "${BASH_SOURCE[0]}")/../cliOption.sh" wine "$@"

cd "$(dirname "${BASH_SOURCE[0]}")/../.."
ROOT=$PWD

WINE=/usr/lib/wine/wine64
WINESERVER=/usr/lib/wine/wineserver
BUILD=$ROOT/build-windows
DATA=$BUILD/wine-test
CORPUS=MOpublic95_ili1_v1.3
CORPUS_FILE=$ROOT/../shared/corpus/ili1/$CORPUS.ili
[ -f "$CORPUS_FILE" ] || CORPUS_FILE=/work/shared/corpus/ili1/$CORPUS.ili

started=$(date +%s)
checks=0
failures=0
result() { # result OK|FAIL NAME [DETAIL]
    checks=$((checks + 1))
    if [ "$1" = ok ]; then
        echo "ok   $2"
    else
        failures=$((failures + 1))
        echo "FAIL $2${3:+: $3}"
    fi
}
die() { echo "run.sh: $*" >&2; exit 2; }

# ---- what is needed -------------------------------------------------------------
missing=()
command -v x86_64-w64-mingw32-g++-win32 >/dev/null || missing+=(g++-mingw-w64-x86-64-win32)
command -v x86_64-w64-mingw32-windres >/dev/null || missing+=(binutils-mingw-w64-x86-64)
[ -x "$WINE" ] && [ -x "$WINESERVER" ] || missing+=(wine64)
for tool in cmake ninja flex bison; do
    command -v $tool >/dev/null || missing+=("$tool")
done
# Graphviz's cross build
command -v dpkg-source >/dev/null || missing+=(dpkg-dev)
command -v autoreconf >/dev/null || missing+=(autoconf)
command -v automake >/dev/null || missing+=(automake)
command -v libtoolize >/dev/null || missing+=(libtool)
[ -f /usr/share/aclocal/ltdl.m4 ] || missing+=(libltdl-dev)
if ((${#missing[@]})); then
    echo "run.sh: missing: ${missing[*]}" >&2
    echo "run.sh: install with: apt-get install --no-install-recommends g++-mingw-w64-x86-64-win32 wine64" \
        "dpkg-dev autoconf automake libtool libltdl-dev" >&2
    exit 2
fi
[ -f "$CORPUS_FILE" ] || die "corpus file $CORPUS.ili not found"

# ---- builds ------------------------------------------------------------------------
if [ -z "$CLI" ]; then
    echo "== Linux command-line tool (build-wine-linux/)"
    cmake -G Ninja -S . -B build-wine-linux -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTREL_TESTS=OFF \
        >build-wine-linux.cmake.log 2>&1 || { cat build-wine-linux.cmake.log; die "Linux configure failed"; }
    ninja -C build-wine-linux --quiet vantrel || die "Linux build failed"
    CLI=$ROOT/build-wine-linux/app/vantrel
fi
[ -x "$CLI" ] || die "no Linux vantrel at $CLI"

echo "== Graphviz for Windows (build-windows/third_party/)"
mkdir -p "$BUILD"
graphviz_started=$(date +%s)
tests/wine/graphviz.sh "$BUILD/third_party" || die "the cross build of Graphviz failed"
echo "Graphviz for Windows: $(($(date +%s) - graphviz_started)) s"

echo "== cross build (build-windows/)"
cmake -G Ninja -S . -B "$BUILD" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DCMAKE_BUILD_TYPE=Release \
    -DVANTREL_GRAPHVIZ_PREFIX="$BUILD/third_party/prefix" \
    >"$BUILD.cmake.log" 2>&1 || { cat "$BUILD.cmake.log"; die "cross configure failed"; }
ninja -C "$BUILD" --quiet vantrel-addin vantrel vantrel-wine-host vantrel-addin-unregistered vantrel-wine-regex ||
    die "cross build failed"

# ---- Linux reference outputs ----------------------------------------------------------
echo "== reference outputs of the Linux tool"
rm -rf "$DATA"
mkdir -p "$DATA/ili" "$DATA/linux" "$DATA/linux-gen" "$DATA/cli" "$DATA/linux-cli"
cp examples/Wanderwege.ili "$DATA/ili/"
cp "$CORPUS_FILE" "$DATA/ili/"
for name in Wanderwege "$CORPUS"; do
    "$CLI" import "$DATA/ili/$name.ili" --model "$DATA/linux/$name.json" >/dev/null ||
        die "Linux import of $name.ili failed"
done
cp "$DATA/linux/Wanderwege.json" "$DATA/linux-gen/"
(cd "$DATA/linux-gen" && "$CLI" generate --model Wanderwege.json >/dev/null) || die "Linux generation failed"

# ---- Wine ------------------------------------------------------------------------------
export WINEPREFIX=$BUILD/wineprefix
export WINEDEBUG=-all WINEARCH=win64 WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
# No windows: a dialog or message box would wait for ever.
unset DISPLAY WAYLAND_DISPLAY VANTREL_IMPORT_FILE
stop_wine() { timeout 30 "$WINESERVER" -k >/dev/null 2>&1 || true; }
trap stop_wine EXIT

winpath() { local p=$1; echo "Z:${p//\//\\}"; }
wine() { timeout "$1" "$WINE" "${@:2}" 2>/dev/null | tr -d '\r'; }

echo "== fresh Wine prefix"
rm -rf "$WINEPREFIX"
timeout 180 "$WINE" wineboot --init >/dev/null 2>&1 || die "wineboot --init failed"
# The first COM activation can hang until the prefix's set-up has ended.
timeout 180 "$WINESERVER" -w || die "wineserver -w did not return"

echo "== the Windows command-line tool"
# A file name with an umlaut: arguments and output are UTF-8 on both.
cp "$DATA/ili/Wanderwege.ili" "$DATA/cli/Wanderwege_ä.ili"
expected=$(cd "$DATA/cli" && "$CLI" check Wanderwege_ä.ili)
got=$(cd "$DATA/cli" && wine 60 "$BUILD/app/vantrel.exe" check Wanderwege_ä.ili)
[ -n "$expected" ] && [ "$got" = "$expected" ] &&
    result ok "vantrel.exe check prints what the Linux tool prints (a file name with an umlaut)" ||
    result FAIL "vantrel.exe check prints what the Linux tool prints (a file name with an umlaut)" "$got"
(cd "$DATA/cli" && wine 60 "$BUILD/app/vantrel.exe" import ..\\ili\\Wanderwege.ili --model Wanderwege.json >/dev/null)
if [ -f "$DATA/cli/Wanderwege.json" ]; then
    result ok "vantrel.exe import writes the model file"
    got=$(cd "$DATA/cli" && wine 60 "$BUILD/app/vantrel.exe" generate --model Wanderwege.json)
    want="INTERLIS: erstelle *$(winpath "$DATA/cli/Wanderwege.ili")*
generate: 1 file written, 0 unchanged, 0 refused"
    [ "$got" = "$want" ] && result ok "vantrel.exe generate logs the file it writes" ||
        result FAIL "vantrel.exe generate logs the file it writes" "$got"
    cmp -s "$DATA/cli/Wanderwege.ili" "$DATA/linux-gen/Wanderwege.ili" &&
        result ok "vantrel.exe import and generate write the bytes the Linux tool writes" ||
        result FAIL "vantrel.exe import and generate write the bytes the Linux tool writes"
else
    result FAIL "vantrel.exe import writes the model file"
fi

# Two generations into one folder at once: the second waits for the first,
# each writes its own file, and neither its temporary files nor the lock
# file stay; a "qvgen.tmp" left there is not theirs and stays as it was. A
# write-protected target is refused.
if [ -f "$DATA/cli/Wanderwege.json" ]; then
    two=$DATA/cli/two
    mkdir -p "$two" "$DATA/linux-two"
    cp "$DATA/cli/Wanderwege.json" "$DATA/linux/$CORPUS.json" "$two/"
    cp "$DATA/linux/$CORPUS.json" "$DATA/linux-two/"
    (cd "$DATA/linux-two" && "$CLI" generate --model "$CORPUS.json" >/dev/null)
    printf 'von einem anderen Programm\r\n' >"$two/qvgen.tmp"
    (cd "$two" && wine 120 "$BUILD/app/vantrel.exe" generate --model "$CORPUS.json" >"$DATA/two-a.out"; echo $? >"$DATA/two-a.rc") &
    (cd "$two" && wine 120 "$BUILD/app/vantrel.exe" generate --model Wanderwege.json >"$DATA/two-b.out"; echo $? >"$DATA/two-b.rc") &
    wait
    corpusIli=$CORPUS.ili   # generated under the name it was imported from, dots and all
    left=$(cd "$two" && ls -A . bak | tr '\n' ' ')
    [ "$(cat "$DATA/two-a.rc")" = 0 ] && [ "$(cat "$DATA/two-b.rc")" = 0 ] &&
        cmp -s "$two/Wanderwege.ili" "$DATA/linux-gen/Wanderwege.ili" &&
        cmp -s "$two/$corpusIli" "$DATA/linux-two/$corpusIli" &&
        [ "$(cat "$two/qvgen.tmp")" = "$(printf 'von einem anderen Programm\r\n')" ] &&
        [ "$left" = ".: $corpusIli $CORPUS.json Wanderwege.ili Wanderwege.json bak qvgen.tmp  bak: " ] &&
        result ok "two vantrel.exe generate at once in one folder write their own files and leave no temporary file" ||
        result FAIL "two vantrel.exe generate at once in one folder write their own files and leave no temporary file" \
            "$left; $(cat "$DATA/two-a.rc" "$DATA/two-a.out" "$DATA/two-b.rc" "$DATA/two-b.out" | tr '\n' ' ')"
    chmod 444 "$two/Wanderwege.ili"
    cp "$two/Wanderwege.ili" "$DATA/two-protected.ili"
    got=$(cd "$two" && wine 60 "$BUILD/app/vantrel.exe" generate --model Wanderwege.json; echo "rc $?")
    want="INTERLIS: ??? *** Datei ist schreibgeschützt: $(winpath "$two/Wanderwege.ili")
generate: 0 files written, 0 unchanged, 1 refused
rc 1"
    [ "$got" = "$want" ] && cmp -s "$two/Wanderwege.ili" "$DATA/two-protected.ili" &&
        result ok "vantrel.exe generate refuses a write-protected target" ||
        result FAIL "vantrel.exe generate refuses a write-protected target" "$got"
fi

# Rose's own files on Windows: an import into a new .mdl generates the bytes
# of the Linux tool, and a Rose file with units found through a path-map
# variable (a Windows path) is saved back unchanged.
mkdir -p "$DATA/cli/mdl"
(cd "$DATA/cli/mdl" && wine 60 "$BUILD/app/vantrel.exe" import ..\\..\\ili\\Wanderwege.ili --model Wanderwege.mdl >/dev/null)
(cd "$DATA/cli/mdl" && wine 60 "$BUILD/app/vantrel.exe" generate --model Wanderwege.mdl >/dev/null)
cmp -s "$DATA/cli/mdl/Wanderwege.ili" "$DATA/linux-gen/Wanderwege.ili" &&
    result ok "vantrel.exe import into a Rose model file and generate write the bytes the Linux tool writes" ||
    result FAIL "vantrel.exe import into a Rose model file and generate write the bytes the Linux tool writes"
ROSE_CORPUS=$ROOT/../shared/corpus/mdl
if [ -f "$ROSE_CORPUS/JDK-12_01.mdl" ]; then
    cp "$ROSE_CORPUS/JDK-12_01.mdl" "$DATA/cli/mdl/"
    got=$(cd "$DATA/cli/mdl" && FRAMEWORK_PATH=$(winpath "$ROSE_CORPUS/javaframework") \
          timeout 60 "$WINE" "$BUILD/app/vantrel.exe" convert JDK-12_01.mdl copy.mdl 2>&1 >/dev/null | tr -d '\r')
    # Only the component units (.sub), which the sample lacks, are missing.
    cmp -s "$DATA/cli/mdl/copy.mdl" "$ROSE_CORPUS/JDK-12_01.mdl" && [ "$(grep -c 'warning: unit' <<<"$got")" = 3 ] &&
        [ "$(grep -c '\.sub") is not loaded' <<<"$got")" = 3 ] &&
        result ok "vantrel.exe loads the units of a Rose file through a path-map variable and saves it unchanged" ||
        result FAIL "vantrel.exe loads the units of a Rose file through a path-map variable and saves it unchanged" "$got"
fi

# Rose files in other code pages (the header's charSet): vantrel.exe converts
# them to the JSON model file and back with the bytes of the Linux tool
# (MultiByteToWideChar there, iconv here).
mkdir -p "$DATA/cli/codepage"
codepages_ok=1
# (1258 with its combining marks, as the code page writes them)
for case in "936|中文表格" "932|日本語の表" "1251|Таблица" $'1258|Tha\xCC\x80nh ph\xC3\xB4\xCC\x81' "1255|טבלה"; do
    page=${case%%|*} name=${case#*|}
    dir=$DATA/cli/codepage/$page
    mkdir -p "$dir"
    printf '{"format": "vantrel-model", "version": 1, "codePage": %s, "logicalView": {"name": "Logical View", "quid": "3C0000000001", "packages": [{"name": "%s", "quid": "3C0000000002", "classes": [{"name": "%s", "quid": "3C0000000003"}]}]}, "componentView": {"name": "Component View", "quid": "3C0000000004"}}' \
        "$page" "$name" "$name" >"$dir/m.json"
    (cd "$dir" && "$CLI" convert m.json m.mdl >/dev/null 2>&1 && "$CLI" convert m.mdl linux.json >/dev/null 2>&1) ||
        codepages_ok=0
    (cd "$dir" && wine 60 "$BUILD/app/vantrel.exe" convert m.mdl win.json >/dev/null 2>&1 &&
        wine 60 "$BUILD/app/vantrel.exe" convert win.json win.mdl >/dev/null 2>&1) || codepages_ok=0
    { cmp -s "$dir/win.json" "$dir/linux.json" && cmp -s "$dir/win.mdl" "$dir/m.mdl" &&
        grep -q "\"name\": \"$name\"" "$dir/win.json"; } || codepages_ok=0
done
[ "$codepages_ok" = 1 ] &&
    result ok "vantrel.exe converts Rose files of other code pages to JSON and back with the Linux tool's bytes" ||
    result FAIL "vantrel.exe converts Rose files of other code pages to JSON and back with the Linux tool's bytes"

# What the Linux tool prints, and its exit status, as "STATUS|OUTPUT".
linux_says() { local out; out=$(cd "$1" && "$CLI" "${@:2}" 2>/dev/null); echo "$?|$out"; }
# A start of Wine that fails (seen once on a loaded machine: exit status 1
# and no output at all) is tried once more; a tool that prints nothing and
# fails does so twice.
windows_says() {
    local out status attempt
    for attempt in 1 2; do
        out=$(cd "$1" && wine 60 "$BUILD/app/vantrel.exe" "${@:2}")
        status=$?
        { [ -n "$out" ] || [ "$status" -eq 0 ]; } && break
    done
    echo "$status|$out"
}
same_as_linux() { # same_as_linux NAME DIR ARGS...
    local expected got
    expected=$(linux_says "${@:2}")
    got=$(windows_says "${@:2}")
    [ "$got" = "$expected" ] && result ok "$1" || result FAIL "$1" "got '$got', expected '$expected'"
}
same_as_linux "vantrel.exe --version prints what the Linux tool prints" "$DATA/cli" --version
same_as_linux "vantrel.exe help import prints what the Linux tool prints" "$DATA/cli" help import
printf 'TRANSFER T;\r\nMODEL M\r\nTOPIC A =\r\nEND A.\r\n' >"$DATA/cli/kaputt.ili"
same_as_linux "vantrel.exe check closes a file that does not read with its own line, exit 1" "$DATA/cli" \
    check kaputt.ili Wanderwege_ä.ili
cp "$DATA/ili/Wanderwege.ili" "$DATA/cli/Modell_名.ili"
same_as_linux "vantrel.exe check refuses a file name without a Windows-1252 form, exit 1" "$DATA/cli" \
    check Modell_名.ili Wanderwege_ä.ili

# The import's summary line names the paths as given.
mkdir -p "$DATA/cli/neu" "$DATA/linux-cli/neu"
expected=$(cd "$DATA/linux-cli/neu" && "$CLI" import ../../ili/Wanderwege.ili --model m.json)
expected=${expected//..\/..\/ili\//..\\..\\ili\\}
got=$(cd "$DATA/cli/neu" && wine 60 "$BUILD/app/vantrel.exe" import ..\\..\\ili\\Wanderwege.ili --model m.json)
[ -n "$got" ] && [ "$got" = "$expected" ] && result ok "vantrel.exe import prints the summary line the Linux tool prints" ||
    result FAIL "vantrel.exe import prints the summary line the Linux tool prints" "got '$got', expected '$expected'"

# A model file whose full path has no Windows-1252 form is refused before anything is written.
mkdir -p "$DATA/cli/Łódź"
got=$(cd "$DATA/cli" && wine 60 "$BUILD/app/vantrel.exe" import ..\\ili\\Wanderwege.ili --model Łódź\\m.json)
status=$?
[ "$status" -eq 1 ] && [ -z "$got" ] && [ -z "$(ls -A "$DATA/cli/Łódź")" ] &&
    result ok "vantrel.exe import refuses a model path without a Windows-1252 form, exit 1" ||
    result FAIL "vantrel.exe import refuses a model path without a Windows-1252 form, exit 1" "exit $status: $got"
got=$(cd "$DATA/cli/Łódź" && wine 60 "$BUILD/app/vantrel.exe" import ..\\..\\ili\\Wanderwege.ili)
status=$?
[ "$status" -eq 1 ] && [ -z "$got" ] && [ -z "$(ls -A "$DATA/cli/Łódź")" ] &&
    result ok "vantrel.exe import refuses the default model file in a current directory without a Windows-1252 name" ||
    result FAIL "vantrel.exe import refuses the default model file in a current directory without a Windows-1252 name" \
        "exit $status: $got"

# The diagrams and the site of `vantrel doc`, drawn by the cross-built
# Graphviz: vantrel.exe prints the files the Linux tool prints and writes the
# same bytes (its text measure is Pango's on Linux), for the example, the
# corpus file, and the files of a model whose names have no Windows-1252
# form (the pages and pictures then have such names too).
echo "== vantrel.exe diagram and doc"
mkdir -p "$DATA/draw/linux" "$DATA/draw/win"
for name in Wanderwege "$CORPUS"; do
    cp "$DATA/linux/$name.json" "$DATA/draw/linux/"
    cp "$DATA/linux/$name.json" "$DATA/draw/win/"
done
# the Chinese code-page model, with a class diagram
printf '{"format": "vantrel-model", "version": 1, "codePage": 936, "logicalView": {"name": "Logical View", "quid": "3C0000000001", "packages": [{"name": "中文表格", "quid": "3C0000000002", "classes": [{"name": "中文表格", "quid": "3C0000000003"}], "classDiagrams": [{"name": "Main", "quid": "3C0000000005", "items": [{"element": "3C0000000003", "x": 40, "y": 40, "width": 100, "height": 50}]}]}]}, "componentView": {"name": "Component View", "quid": "3C0000000004"}}' \
    | tee "$DATA/draw/linux/cjk.json" >"$DATA/draw/win/cjk.json"
# same_drawing NAME ARGS...: the command's output, exit status and files
# (below its --out folder, OUT) are the Linux tool's.
same_drawing() {
    local name=$1 out=${*: -1} expected got
    shift
    expected=$(linux_says "$DATA/draw/linux" "$@")
    got=$(windows_says "$DATA/draw/win" "$@")
    if [ "$got" = "$expected" ] && [ "${got%%|*}" = 0 ] && [ -d "$DATA/draw/win/$out" ] &&
        diff -r "$DATA/draw/linux/$out" "$DATA/draw/win/$out" >/dev/null; then
        result ok "$name"
    else
        result FAIL "$name" "got '$got', expected '$expected'; $(diff -rq "$DATA/draw/linux/$out" "$DATA/draw/win/$out" 2>&1 | head -n 3 | tr '\n' ' ')"
    fi
}
same_drawing "vantrel.exe diagram writes the pictures and index.html of the Linux tool" \
    diagram --model Wanderwege.json --out pictures
[ -f "$DATA/draw/win/pictures/index.html" ] && [ -f "$DATA/draw/win/pictures/Wanderwege/Wanderwegnetz/Netz/Main.svg" ] &&
    result ok "vantrel.exe diagram writes index.html and a picture per diagram" ||
    result FAIL "vantrel.exe diagram writes index.html and a picture per diagram" "$(cd "$DATA/draw/win" && find pictures | tr '\n' ' ')"
same_drawing "vantrel.exe diagram --layout keep (Graphviz's nop2) draws what the Linux tool draws" \
    diagram --model "$CORPUS.json" --layout keep --out kept
same_drawing "vantrel.exe doc writes the site of the Linux tool (the example)" doc --model Wanderwege.json --out site
site=$DATA/draw/win/site
[ -f "$site/index.html" ] && [ -f "$site/Wanderwege.Wanderwegnetz.Netz.html" ] &&
    [ -f "$site/diagrams/Wanderwege/Wanderwegnetz/Netz/Main.svg" ] &&
    grep -q '<svg' "$site/Wanderwege.Wanderwegnetz.Netz.html" &&
    result ok "vantrel.exe doc writes index.html, a page per package with its diagram inline, and the full-size picture" ||
    result FAIL "vantrel.exe doc writes index.html, a page per package with its diagram inline, and the full-size picture" \
        "$(cd "$DATA/draw/win" && find site | tr '\n' ' ')"
same_drawing "vantrel.exe doc writes the site of the Linux tool (the corpus file)" doc --model "$CORPUS.json" --out corpus-site
# Characters DejaVu Sans has no glyph for are measured differently (Pango
# measures the fallback font it finds, or the hex box it draws without one;
# vantrel.exe an em): the same files, index.html byte for byte.
expected=$(linux_says "$DATA/draw/linux" doc --model cjk.json --out cjk-site)
got=$(windows_says "$DATA/draw/win" doc --model cjk.json --out cjk-site)
[ "$got" = "$expected" ] && [ "${got%%|*}" = 0 ] &&
    [ "$(cd "$DATA/draw/linux/cjk-site" && find . | sort)" = "$(cd "$DATA/draw/win/cjk-site" && find . | sort)" ] &&
    cmp -s "$DATA/draw/linux/cjk-site/index.html" "$DATA/draw/win/cjk-site/index.html" &&
    result ok "vantrel.exe doc writes the files of the Linux tool (names without a Windows-1252 form)" ||
    result FAIL "vantrel.exe doc writes the files of the Linux tool (names without a Windows-1252 form)" \
        "got '$got', expected '$expected'"
[ -f "$DATA/draw/win/cjk-site/中文表格.html" ] &&
    result ok "vantrel.exe doc names a page in the model's own characters" ||
    result FAIL "vantrel.exe doc names a page in the model's own characters" "$(ls "$DATA/draw/win/cjk-site" | tr '\n' ' ')"
# The regular expressions that mingw-w64 lacks, as Graphviz uses them.
regex_out=$(wine 60 "$BUILD/tests/wine/vantrel-wine-regex.exe")
regex_status=$?
while IFS= read -r line; do
    case "$line" in
        "ok   "*) result ok "${line#ok   }" ;;
        "FAIL "*) result FAIL "${line#FAIL }" ;;
    esac
done <<<"$regex_out"
[ "$regex_status" -eq 0 ] && [ -n "$regex_out" ] || result FAIL "vantrel-wine-regex.exe ends with exit status 0" "$regex_status"
# PNG needs cairo, which this Graphviz has not: refused as an option error, nothing written.
got=$(cd "$DATA/draw/win" && timeout 60 "$WINE" "$BUILD/app/vantrel.exe" diagram --model Wanderwege.json --format png --out png 2>&1 | tr -d '\r'; echo "rc ${PIPESTATUS[0]}")
want="--format: png needs Graphviz's cairo renderer, which the Windows build has not; use svg
Run with --help for more information.
rc 2"
[ "$got" = "$want" ] && [ ! -e "$DATA/draw/win/png" ] &&
    result ok "vantrel.exe diagram --format png is refused with the reason, exit 2, nothing written" ||
    result FAIL "vantrel.exe diagram --format png is refused with the reason, exit 2, nothing written" "$got"

echo "== the add-in, with Rose played by the test host"
host_log=$DATA/host.log
wine 300 "$BUILD/tests/wine/vantrel-wine-host.exe" --addin "$(winpath "$BUILD/app/vantrel-addin.exe")" \
    --unregistered "$(winpath "$BUILD/tests/wine/vantrel-addin-unregistered.exe")" \
    --data "$(winpath "$DATA")" --corpus "$CORPUS" | tee "$host_log"
host_status=${PIPESTATUS[0]}
host_checks=$(grep -c -E '^(ok  |FAIL) ' "$host_log")
host_failures=$(grep -c -E '^FAIL ' "$host_log")
checks=$((checks + host_checks))
failures=$((failures + host_failures))
if [ "$host_status" -ne 0 ] && [ "$host_failures" -eq 0 ]; then
    result FAIL "the test host ends normally" "exit status $host_status (124: timed out)"
fi
if ! grep -q -E '^[0-9]+ checks, [0-9]+ failed' "$host_log"; then
    result FAIL "the test host ran to its end"
fi

stop_wine
echo "wine tests: $checks checks, $failures failed, $(($(date +%s) - started)) s"
[ "$failures" -eq 0 ]
