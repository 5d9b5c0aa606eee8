#!/usr/bin/env bash
# The site of `vantrel doc` in Debian's Chromium (tests/browser/siteTest.mjs):
# the largest model of the corpus, a Rose model of the corpus and the example
# model, each written as a site, then driven through puppeteer-core with axe-core, both
# from npm into build/browser (installed quietly once; no browser download).
#
#   tests/browser/run.sh [--cli path/to/vantrel] [--shots DIR]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
cli=$root/build/app/vantrel
shots=
while (($#)); do
    case "$1" in
        --cli) cli=$(realpath "$2"); shift 2 ;;
        --shots) shots=$(realpath -m "$2"); shift 2 ;;
        *) echo "usage: $0 [--cli VANTREL] [--shots DIR]" >&2; exit 2 ;;
    esac
done
work=$root/build/browser
mkdir -p "$work"
cp "$here/package.json" "$here/siteTest.mjs" "$work/"
if [ ! -d "$work/node_modules/puppeteer-core" ] || [ ! -d "$work/node_modules/axe-core" ] ||
   [ "$here/package.json" -nt "$work/node_modules" ]; then
    (cd "$work" && PUPPETEER_SKIP_DOWNLOAD=1 npm install --no-audit --no-fund --silent --no-save >npm.log 2>&1) ||
        { cat "$work/npm.log"; exit 1; }
    touch "$work/node_modules"
fi

# site NAME MODEL CLASS QUERY: imports MODEL (an .ili file; a Rose .mdl file
# is copied instead), writes its site, drives it.
site() {
    local dir=$work/$1 model
    rm -rf "$dir"
    mkdir -p "$dir"
    if [[ $2 == *.mdl ]]; then
        model=$dir/$(basename "$2")
        cp "$2" "$model"
    else
        model=$dir/model.json
        "$cli" import "$2" --model "$model" >"$dir/import.log" 2>&1 || { cat "$dir/import.log"; return 1; }
    fi
    "$cli" doc --model "$model" --out "$dir/site" >"$dir/doc.log" 2>&1 || { cat "$dir/doc.log"; return 1; }
    (cd "$work" && node siteTest.mjs "$dir/site" "$3" "$4" ${shots:+"$shots/$1"})
}

status=0
corpus=$root/../shared/corpus/ili1
if [ -d "$corpus" ]; then
    largest=$(ls -S "$corpus"/*.ili | head -n 1)
    site corpus "$largest" Grenzpunkt enzpun || status=1
fi
# a Rose model of another tool: names with blanks, no INTERLIS stereotypes
if [ -f "$root/../shared/corpus/mdl/Hospital98.mdl" ]; then
    site rose "$root/../shared/corpus/mdl/Hospital98.mdl" "Visit Record" "it rec" || status=1
fi
site example "$root/examples/Wanderwege.ili" Wegweiser EGWEIS || status=1

# The checks must reject spoiled copies of the example's site: FILE SED-SCRIPT each.
spoils=(
    'Wanderwege.Wanderwegnetz.Netz.html|s/<li id="r-1"/<li id="x-1"/'
    'Wanderwege.Wanderwegnetz.Netz.html|s|</main>|<img alt="" src="https://example.invalid/x.png"></main>|'
    'Wanderwege.Wanderwegnetz.Netz.html|s|</main>|<script>console.error("spoiled")</script></main>|'
    'Wanderwege.Wanderwegnetz.Netz.html|s|</main>|<button type="button"></button></main>|'
    'Wanderwege.Wanderwegnetz.Netz.html|s/href="#c-Wegweiser"/href="#c-Wegabschnitt"/g'
    'search.js|s/indexOf(query)/indexOf(query + "~")/'
)
rejected=0
for spoil in "${spoils[@]}"; do
    spoiled=$work/spoiled
    rm -rf "$spoiled"
    cp -r "$work/example/site" "$spoiled"
    sed -i "${spoil#*|}" "$spoiled/${spoil%%|*}"
    if (cd "$work" && node siteTest.mjs "$spoiled" Wegweiser EGWEIS >"$work/spoiled.log" 2>&1); then
        echo "site browser test: passes a site spoiled by ${spoil#*|} in ${spoil%%|*}"
        status=1
    else
        rejected=$((rejected + 1))
    fi
done
echo "site browser test: rejects $rejected of ${#spoils[@]} spoiled sites"
exit $status
