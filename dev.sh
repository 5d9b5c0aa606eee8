#!/usr/bin/env bash
# Set-up and everyday commands on Debian 12. Each command first installs the
# Debian packages that are missing (non-interactive apt-get; sudo when not
# root), then builds.
#
#   ./dev.sh run     build and run the main job: import the example model into
#                    the default model file and generate it back (in build/demo)
#   ./dev.sh test    build and run every test, then again under ASan + UBSan,
#                    then the Windows build with its COM tests under Wine,
#                    then Umbrello opening the Rose files we write,
#                    then Neovim's LSP client talking to `vantrel lsp`,
#                    then the VS Code extension built and packaged,
#                    then the pages of `vantrel doc` in Chromium,
#                    then a bounded fuzzing run
#   ./dev.sh build   build only (into build/)
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"

# libgraphviz-dev: Graphviz's library (libgvc), with which `vantrel diagram`
# draws and the stand-in lays out diagrams; libexpat1-dev: the tests read the
# pictures as XML.
PACKAGES=(cmake ninja-build g++ flex bison libgtest-dev libgmock-dev
          nlohmann-json3-dev libcli11-dev libgraphviz-dev libexpat1-dev)
# Only for the tests: the Windows cross build and Wine (with the tools that
# cross-build Graphviz from Debian's source packages), clang's libFuzzer,
# Umbrello run headless (X server, session bus) to read the Rose files we
# write, Neovim and Emacs with eglot, whose LSP clients test the language
# server, and Chromium, which shows the pages of `vantrel doc` (driven from
# Node.js; npm below).
TEST_PACKAGES=(g++-mingw-w64-x86-64-win32 wine64 dpkg-dev autoconf automake libtool libltdl-dev
               clang libclang-rt-14-dev
               umbrello xvfb xauth dbus python3 neovim emacs-nox elpa-eglot chromium)

install_missing() {
    local missing=() p
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    ((${#missing[@]})) || return 0
    local sudo=
    [ "$(id -u)" -eq 0 ] || sudo=sudo
    echo "dev.sh: installing ${missing[*]}"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# build DIR [cmake options...]
build() {
    local dir=$1
    shift
    cmake -G Ninja -S . -B "$dir" -DVANTREL_WERROR=ON "$@" >"$dir.cmake.log" 2>&1 ||
        { cat "$dir.cmake.log"; return 1; }
    ninja -C "$dir" --quiet
}

# run_tests DIR: runs the test suite of a build; prints the summary, and the
# output of every failing test.
run_tests() {
    local dir=$1 log=$1/ctest.log
    if ctest --test-dir "$dir" -j"$(nproc)" --output-on-failure --timeout 300 >"$log" 2>&1; then
        grep -E "tests passed|tests failed" "$log"
    else
        grep -vE "^ *[0-9]+/[0-9]+ Test +#[0-9]+: .* Passed" "$log"
        return 1
    fi
}

cmd=${1:-}
case "$cmd" in
    build)
        install_missing "${PACKAGES[@]}"
        build build -DCMAKE_BUILD_TYPE=RelWithDebInfo
        ;;
    run)
        install_missing "${PACKAGES[@]}"
        build build -DCMAKE_BUILD_TYPE=RelWithDebInfo
        # A fresh default model file each time: importing twice adds a second tree.
        rm -rf build/demo
        mkdir -p build/demo
        cd build/demo
        ../app/vantrel import ../../examples/Wanderwege.ili
        ../app/vantrel generate
        ../app/vantrel check Wanderwege.ili
        ;;
    test)
        install_missing "${PACKAGES[@]}" "${TEST_PACKAGES[@]}"
        # npm builds the VS Code extension. A Node.js that brings its own npm
        # (as NodeSource's does, which conflicts with Debian's npm) is kept.
        command -v npm >/dev/null || install_missing npm
        echo "== build and test"
        build build -DCMAKE_BUILD_TYPE=RelWithDebInfo
        run_tests build
        echo "== build and test under AddressSanitizer and UndefinedBehaviorSanitizer"
        build build-sanitize -DCMAKE_BUILD_TYPE=Debug -DVANTREL_SANITIZE=ON
        ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
            LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp:print_suppressions=0 \
            run_tests build-sanitize
        echo "== Windows build and the COM tests under Wine"
        tests/wine/run.sh --cli build/app/vantrel
        echo "== Umbrello reads the Rose files we write"
        tests/umbrello/run.sh --cli build/app/vantrel
        echo "== Neovim's LSP client against vantrel lsp"
        tests/neovim/run.sh --cli build/app/vantrel
        echo "== Emacs's eglot against vantrel lsp"
        tests/emacs/run.sh --cli build/app/vantrel
        echo "== the VS Code extension, packaged with vsce"
        tests/vscode/run.sh
        echo "== the site of vantrel doc in Chromium"
        tests/browser/run.sh --cli build/app/vantrel
        echo "== fuzzing (60 s per target)"
        fuzz/run.sh 60
        ;;
    *)
        echo "usage: ./dev.sh run|test|build" >&2
        exit 2
        ;;
esac
