#!/usr/bin/env bash
# Fuzzing: builds the libFuzzer targets of fuzz/ with clang under
# AddressSanitizer and UndefinedBehaviorSanitizer into build-fuzz/, prepares
# their seed corpora there and runs each target for SECONDS (default 60).
#
#   fuzz/run.sh [SECONDS] [TARGET...]     TARGET: fuzz_reader fuzz_import fuzz_modelfile fuzz_petal fuzz_lsp
#                                         (default all five, one after another;
#                                         FUZZ_PARALLEL=1 runs them at the same time)
#
# Prints one line per target (executions per second, coverage, corpus) and
# nothing else when all is well. Exits 1 on any crash, leak, sanitizer report
# or timeout, printing the kind, the input that shows it (build-fuzz/artifacts/)
# and the command that reproduces it; 2 when it cannot build.
#
# Needs no network. Debian packages: clang and libclang-rt-14-dev (clang 14,
# libFuzzer and the sanitizer run-times), plus those of the normal build:
# cmake ninja-build flex bison nlohmann-json3-dev libcli11-dev.
#
# The corpora grow in build-fuzz/corpus/TARGET and are kept between runs; the
# seeds (build-fuzz/seeds/TARGET) are made anew each time from examples/*.ili,
# tests/data/*.ili, ../shared/corpus/ili1/*.ili when present, tests/data/*.json,
# tests/data/fuzz/*, the Rose files of ../shared/corpus/mdl and model files (JSON
# and Rose's) made by importing a few of them; for fuzz_lsp, sessions of a
# client on the small .ili files (fuzz/lspSeeds.py, which needs python3).
set -uo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.." || exit 2
ROOT=$PWD
BUILD=$ROOT/build-fuzz

SECONDS_PER_TARGET=${1:-60}
if ! [[ $SECONDS_PER_TARGET =~ ^[1-9][0-9]*$ ]]; then
    echo "usage: fuzz/run.sh [SECONDS] [TARGET...]" >&2
    exit 2
fi
shift $(($# > 0 ? 1 : 0))
ALL_TARGETS=(fuzz_reader fuzz_import fuzz_modelfile fuzz_petal fuzz_lsp)
TARGETS=("$@")
((${#TARGETS[@]})) || TARGETS=("${ALL_TARGETS[@]}")
for t in "${TARGETS[@]}"; do
    [[ " ${ALL_TARGETS[*]} " == *" $t "* ]] || { echo "fuzz/run.sh: unknown target $t" >&2; exit 2; }
done

die() {
    echo "fuzz/run.sh: $*" >&2
    exit 2
}

# ---- tools -------------------------------------------------------------------
for tool in clang clang++ cmake ninja flex bison; do
    command -v "$tool" >/dev/null || die "$tool is missing (apt-get install clang libclang-rt-14-dev cmake ninja-build flex bison nlohmann-json3-dev libcli11-dev)"
done
mkdir -p "$BUILD"
probe=$BUILD/probe
printf 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }\n' >"$probe.cpp"
clang++ -fsanitize=fuzzer,address,undefined "$probe.cpp" -o "$probe" >"$probe.log" 2>&1 ||
    die "clang++ cannot link a libFuzzer target (apt-get install libclang-rt-14-dev): $(head -3 "$probe.log")"
rm -f "$probe" "$probe.cpp" "$probe.log"

# ---- build -------------------------------------------------------------------
# RelWithDebInfo without -DNDEBUG: optimised, with line numbers, assertions kept.
CC=clang CXX=clang++ cmake -G Ninja -S . -B "$BUILD" -DVANTREL_FUZZ=ON -DVANTREL_TESTS=OFF \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g" >"$BUILD/cmake.log" 2>&1 ||
    { cat "$BUILD/cmake.log" >&2; die "configuring build-fuzz failed"; }
ninja -C "$BUILD" "${ALL_TARGETS[@]}" vantrel >"$BUILD/build.log" 2>&1 ||
    { tail -50 "$BUILD/build.log" >&2; die "building the fuzz targets failed"; }

# ---- seed corpora ------------------------------------------------------------
SEEDS=$BUILD/seeds
rm -rf "$SEEDS"
mkdir -p "$SEEDS"/fuzz_reader "$SEEDS"/fuzz_import "$SEEDS"/fuzz_modelfile "$SEEDS"/fuzz_petal "$SEEDS"/fuzz_lsp "$BUILD/artifacts"
shopt -s nullglob
for f in examples/*.ili tests/data/*.ili ../shared/corpus/ili1/*.ili tests/data/fuzz/*.ili; do
    cp "$f" "$SEEDS/fuzz_reader/"
    cp "$f" "$SEEDS/fuzz_import/"
done
python3 fuzz/lspSeeds.py "$SEEDS/fuzz_lsp" examples/*.ili tests/data/*.ili tests/data/fuzz/*.ili ||
    die "making the seeds of fuzz_lsp failed"
for f in tests/data/*.json tests/data/fuzz/*.json; do
    cp "$f" "$SEEDS/fuzz_modelfile/"
done
for f in ../shared/corpus/mdl/*.mdl ../shared/corpus/mdl/javaframework/*/*.cat tests/data/fuzz/*.mdl; do
    cp "$f" "$SEEDS/fuzz_petal/"
done
# Model files as the import makes them, from small models (the seeds must fit -max_len).
models=$BUILD/seed-models
rm -rf "$models"
mkdir -p "$models"
for f in examples/*.ili tests/data/demo.ili ../shared/corpus/ili1/{Beispiel,Test1,datatypes_GenerateIli1Datatypes}.ili; do
    [ -f "$f" ] || continue
    name=$(basename "$f" .ili)
    (cd "$models" && ASAN_OPTIONS=detect_leaks=0 "$BUILD/app/vantrel" import "$ROOT/$f" --model "$name.json") \
        >"$models/$name.log" 2>&1 && cp "$models/$name.json" "$SEEDS/fuzz_modelfile/imported-$name.json"
    (cd "$models" && ASAN_OPTIONS=detect_leaks=0 "$BUILD/app/vantrel" import "$ROOT/$f" --model "$name.mdl") \
        >>"$models/$name.log" 2>&1 && cp "$models/$name.mdl" "$SEEDS/fuzz_petal/imported-$name.mdl"
done
shopt -u nullglob

# ---- fuzzing -----------------------------------------------------------------
# Per target: longest input, and the options that differ. The reader's scanner
# writes a line to stderr for every character it skips: the reader targets run
# with the process's stderr closed (libFuzzer and the sanitizers keep their own).
declare -A MAXLEN=([fuzz_reader]=65536 [fuzz_import]=32768 [fuzz_modelfile]=65536 [fuzz_petal]=262144 [fuzz_lsp]=65536)
declare -A EXTRA=([fuzz_reader]="-dict=fuzz/interlis.dict -close_fd_mask=2"
                  [fuzz_import]="-dict=fuzz/interlis.dict -close_fd_mask=2"
                  [fuzz_modelfile]=""
                  [fuzz_petal]="-dict=fuzz/petal.dict"
                  [fuzz_lsp]="-dict=fuzz/lsp.dict")

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
# What Graphviz's libraries keep allocated to the exit (the import lays its
# diagrams out with them) is no finding; tests/lsan.supp names them.
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$ROOT/tests/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

# run_target TARGET: fuzzes it and writes build-fuzz/logs/TARGET.log and .rc.
run_target() {
    local t=$1
    mkdir -p "$BUILD/corpus/$t" "$BUILD/logs"
    # shellcheck disable=SC2086
    "$BUILD/fuzz/$t" -max_total_time="$SECONDS_PER_TARGET" -timeout=10 -rss_limit_mb=2048 \
        -max_len="${MAXLEN[$t]}" ${EXTRA[$t]} -print_final_stats=1 \
        -artifact_prefix="$BUILD/artifacts/$t-" "$BUILD/corpus/$t" "$SEEDS/$t" \
        >"$BUILD/logs/$t.log" 2>&1
    echo $? >"$BUILD/logs/$t.rc"
}

# report TARGET: prints the target's line; returns 1 when it found something.
report() {
    local t=$1
    local log=$BUILD/logs/$t.log rc
    rc=$(cat "$BUILD/logs/$t.rc")
    if [ "$rc" != 0 ] || grep -qE '^==[0-9]+==ERROR|runtime error:|^SUMMARY: ' "$log"; then
        local kind artifact
        kind=$(grep -m1 -E 'ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|runtime error:|^fuzz_[a-z]+: ' "$log" |
            sed -E 's/^.*ERROR: //; s/ on (unknown )?address.*//; s/^.*(runtime error:)/\1/')
        artifact=$(grep -m1 -oE 'Test unit written to .*' "$log" | sed 's/^Test unit written to //')
        echo "$t: FAILED (exit $rc): ${kind:-see the log}"
        if [ -n "$artifact" ]; then
            echo "  input:     $artifact"
            echo "  reproduce: build-fuzz/fuzz/$t ${artifact#"$ROOT"/}"
            echo "  minimise:  build-fuzz/fuzz/$t -minimize_crash=1 -runs=10000 -artifact_prefix=build-fuzz/artifacts/$t-min- ${artifact#"$ROOT"/}"
        fi
        echo "  log:       ${log#"$ROOT"/}"
        return 1
    fi
    local execs cov ft corp
    execs=$(grep -m1 -oE 'stat::average_exec_per_sec: *[0-9]+' "$log" | grep -oE '[0-9]+$')
    local last
    last=$(grep -E ' cov: [0-9]+' "$log" | tail -1)
    cov=$(grep -oE 'cov: [0-9]+' <<<"$last" | grep -oE '[0-9]+')
    ft=$(grep -oE 'ft: [0-9]+' <<<"$last" | grep -oE '[0-9]+')
    corp=$(grep -oE 'corp: [0-9]+/[0-9]+[a-zA-Z]*' <<<"$last" | sed 's/corp: //')
    echo "$t: ${SECONDS_PER_TARGET} s, ${execs:-?} exec/s, cov ${cov:-?}, ft ${ft:-?}, corpus ${corp:-?}"
}

if [ "${FUZZ_PARALLEL:-0}" = 1 ]; then
    for t in "${TARGETS[@]}"; do run_target "$t" & done
    wait
else
    for t in "${TARGETS[@]}"; do run_target "$t"; done
fi
status=0
for t in "${TARGETS[@]}"; do report "$t" || status=1; done
exit $status
