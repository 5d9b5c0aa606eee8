#!/usr/bin/env bash
# The site of `vantrel doc` in Debian's Chromium (tests/browser/siteTest.mjs):
# the largest model of the corpus, two Rose models of the corpus, a model
# with inheritance and the example model, each written as a site, then driven through puppeteer-core with axe-core, both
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
# or a JSON model file is copied instead), writes its site, drives it.
site() {
    local dir=$work/$1 model
    rm -rf "$dir"
    mkdir -p "$dir"
    if [[ $2 == *.mdl || $2 == *.json ]]; then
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
# a Rose model with inheritance and the realization of an interface
if [ -f "$root/../shared/corpus/mdl/uni.mdl" ]; then
    site uni "$root/../shared/corpus/mdl/uni.mdl" Professor fess || status=1
fi
# the same in the repository: inheritance, realization, a package without diagram
site generalizations "$root/tests/data/modelFile-generalizations.json" Kreis rei || status=1
site example "$root/examples/Wanderwege.ili" Wegweiser EGWEIS || status=1

# The checks must reject spoiled copies of the example's site and of the
# site with inheritance: SITE|FILE|SED-SCRIPT each.
spoils=(
    'example|Wanderwege.Wanderwegnetz.Netz.html|s/<li id="r-1"/<li id="x-1"/'
    'example|Wanderwege.Wanderwegnetz.Netz.html|s|</main>|<img alt="" src="https://example.invalid/x.png"></main>|'
    'example|Wanderwege.Wanderwegnetz.Netz.html|s|</main>|<script>console.error("spoiled")</script></main>|'
    'example|Wanderwege.Wanderwegnetz.Netz.html|s|</main>|<button type="button"></button></main>|'
    'example|Wanderwege.Wanderwegnetz.Netz.html|s/href="#c-Wegweiser"/href="#c-Wegabschnitt"/g'
    'example|search.js|s/indexOf(query)/indexOf(query + "~")/'
    'generalizations|Formen.html|s/href="#c-Ring" xlink:href="#c-Ring"><title>Inheritance/href="#c-Form" xlink:href="#c-Form"><title>Inheritance/'
)
# the class and the query each spoiled site is driven with
declare -A driven=([example]="Wegweiser EGWEIS" [generalizations]="Kreis rei")
rejected=0
for spoil in "${spoils[@]}"; do
    name=${spoil%%|*}
    rest=${spoil#*|}
    spoiled=$work/spoiled
    rm -rf "$spoiled"
    cp -r "$work/$name/site" "$spoiled"
    sed -i "${rest#*|}" "$spoiled/${rest%%|*}"
    if (cd "$work" && node siteTest.mjs "$spoiled" ${driven[$name]} >"$work/spoiled.log" 2>&1); then
        echo "site browser test: passes a site spoiled by ${rest#*|} in $name's ${rest%%|*}"
        status=1
    else
        rejected=$((rejected + 1))
    fi
done
echo "site browser test: rejects $rejected of ${#spoils[@]} spoiled sites"
exit $status
