#!/usr/bin/env bash
# Cross-builds Graphviz's library for the Windows build, from Debian's own
# source packages (graphviz, and expat, which reads the HTML-like labels of
# the diagrams), with mingw-w64:
#
#   tests/wine/graphviz.sh DIR
#
# DIR (e.g. build-windows/third_party) gets src/ (the source packages, as
# apt-get source fetched and dpkg-source unpacked them), build/ and the prefix
# prefix/ with static libraries and headers: libexpat, libcdt, libcgraph,
# libpathplan, libxdot, libgvc, the plugins libgvplugin_dot_layout
# (dot), libgvplugin_neato_layout (nop2) and libgvplugin_core (svg), and
# libposixregex (regex.h, which mingw-w64 has not; tests/wine/graphviz/). The
# program registers the plugins itself (gvContextPlugins), so nothing is
# loaded at run time. No cairo, pango or fontconfig: no PNG, and Graphviz
# estimates the widths of texts.
#
# A second run with the same source versions and the same build recipe (this
# script, the regex files and noDllAttributes.h) skips the build. The output of each step goes to
# DIR/build.log, shown when a step fails. Exit status 0 when the prefix is
# complete.
#
# Needs (Debian 12): dpkg-dev, autoconf, automake, libtool, libltdl-dev and
# g++-mingw-w64-x86-64-win32; apt-get source needs deb-src entries, which the
# script adds for Debian's own archive (bookworm) when there are none, with
# the URIs and keyring of /etc/apt/sources.list.d/debian.sources.
set -uo pipefail

[ $# -eq 1 ] || { echo "usage: tests/wine/graphviz.sh DIR" >&2; exit 2; }
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
mkdir -p "$1" || exit 2
DIR=$(cd "$1" && pwd)
SRC=$DIR/src
PREFIX=$DIR/prefix
LOG=$DIR/build.log
JOBS=${JOBS:-6}
HOST=x86_64-w64-mingw32
CC=$HOST-gcc-win32
CXX=$HOST-g++-win32

started=$(date +%s)
die() { echo "graphviz.sh: $*" >&2; exit 1; }
# step TEXT COMMAND...: runs COMMAND with its output in the log, and then
# how long it took; on failure shows the log's end and stops.
step() {
    local text=$1 begun
    shift
    begun=$(date +%s)
    echo "-- $text" >>"$LOG"
    if ! "$@" >>"$LOG" 2>&1; then
        tail -n 60 "$LOG" >&2
        die "$text failed (log: $LOG)"
    fi
    echo "-- $text: $(($(date +%s) - begun)) s" >>"$LOG"
}
sudo=
[ "$(id -u)" -eq 0 ] || sudo=sudo

for tool in dpkg-source autoreconf libtoolize "$CC" "$CXX" make; do
    command -v "$tool" >/dev/null || die "missing $tool (apt-get install dpkg-dev autoconf automake libtool libltdl-dev g++-mingw-w64-x86-64-win32)"
done
[ -f /usr/share/aclocal/ltdl.m4 ] || die "missing libltdl-dev (Graphviz's configure.ac uses its ltdl.m4)"

# ---- the source packages --------------------------------------------------------
# debian.sources lists the binary archive; its source twin has the same URIs,
# suites and keyring.
add_deb_src() {
    local list=/etc/apt/sources.list.d/debian.sources
    local target=/etc/apt/sources.list.d/vantrel-deb-src.sources
    [ -f "$list" ] || die "no deb-src entry for graphviz and no $list to make one from"
    sed -e 's/^Types:.*/Types: deb-src/' "$list" | $sudo tee "$target" >/dev/null || die "cannot write $target"
    echo "graphviz.sh: added $target (deb-src of debian.sources)"
    step "apt-get update" $sudo apt-get update -qq
}

# fetch PACKAGE: the package's .dsc in SRC (apt-get source checks it against
# the signed index) and its unpacked tree; prints the .dsc's name. A security
# update's source that the mirror lacks falls back to the release's.
fetch() {
    local package=$1 dsc
    dsc=$(ls "$SRC"/"$package"_*.dsc 2>/dev/null | head -n 1)
    if [ -z "$dsc" ]; then
        (cd "$SRC" && apt-get source --download-only "$package" >>"$LOG" 2>&1) ||
            (cd "$SRC" && apt-get source --download-only "$package/bookworm" >>"$LOG" 2>&1) ||
            { tail -n 20 "$LOG" >&2; die "apt-get source $package failed (log: $LOG)"; }
        dsc=$(ls "$SRC"/"$package"_*.dsc | head -n 1)
    fi
    basename "$dsc"
}

mkdir -p "$SRC"
: >>"$LOG"
if ! apt-cache showsrc graphviz 2>/dev/null | grep -q '^Package: graphviz'; then
    add_deb_src
fi
graphviz_dsc=$(fetch graphviz) || exit 1
expat_dsc=$(fetch expat) || exit 1
recipe=$(cat "${BASH_SOURCE[0]}" "$HERE"/graphviz/regex.* "$HERE"/graphviz/noDllAttributes.h | sha256sum | cut -c1-16)
stamp="$graphviz_dsc $expat_dsc $recipe"
if [ "$(cat "$PREFIX/.built" 2>/dev/null)" = "$stamp" ]; then
    echo "graphviz.sh: $graphviz_dsc and $expat_dsc already built in $PREFIX"
    exit 0
fi
echo "graphviz.sh: building $graphviz_dsc and $expat_dsc into $PREFIX (log: $LOG)"
: >"$LOG"
rm -rf "$DIR/build" "$PREFIX" "$SRC"/graphviz-*/ "$SRC"/expat-*/
mkdir -p "$DIR/build" "$PREFIX/include" "$PREFIX/lib"
step "dpkg-source -x $graphviz_dsc" sh -c "cd '$SRC' && dpkg-source -x '$graphviz_dsc'"
step "dpkg-source -x $expat_dsc" sh -c "cd '$SRC' && dpkg-source -x '$expat_dsc'"
gvsrc=$(ls -d "$SRC"/graphviz-*/ | head -n 1)
exsrc=$(ls -d "$SRC"/expat-*/ | head -n 1)

# ---- expat -----------------------------------------------------------------------
# Static, without its tools and tests. Without DTD support: Graphviz parses
# labels, no document types, and Debian's backported fixes test "XML_DTD == 1",
# which only the autotools build defines so (CMake defines it empty).
step "expat: configure" cmake -G Ninja -S "$exsrc/expat" -B "$DIR/build/expat" \
    -DCMAKE_TOOLCHAIN_FILE="$HERE/../../cmake/mingw-w64-x86_64.cmake" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$PREFIX" -DEXPAT_SHARED_LIBS=OFF -DEXPAT_DTD=OFF -DEXPAT_BUILD_TOOLS=OFF \
    -DEXPAT_BUILD_EXAMPLES=OFF -DEXPAT_BUILD_TESTS=OFF -DEXPAT_BUILD_DOCS=OFF
step "expat: build" ninja -C "$DIR/build/expat" -j "$JOBS" install

# ---- regex.h ---------------------------------------------------------------------------
step "posixregex" sh -c "$CXX -std=c++20 -O2 -Wall -Wextra -c '$HERE/graphviz/regex.cpp' -o '$DIR/build/regex.o' &&
    $HOST-ar rcs '$PREFIX/lib/libposixregex.a' '$DIR/build/regex.o' && cp '$HERE/graphviz/regex.h' '$PREFIX/include/'"

# ---- Graphviz ------------------------------------------------------------------------
# Debian's build: autogen.sh NOCONFIG (version.m4, autoreconf), then
# configure. Outside a Git clone, as Debian builds it, the version is Debian's
# "2.43.0 (0)", which the pictures name (DIR may lie in our own clone).
step "graphviz: autogen.sh" sh -c "cd '$gvsrc' && GIT_DIR=/nonexistent ./autogen.sh NOCONFIG"
# Static libraries only, no plugin loading (ltdl), every optional library
# off. Graphviz's headers declare its functions and data dllimport on
# Windows, for its DLLs, which a static library cannot satisfy: every source
# file reads tests/wine/graphviz/noDllAttributes.h first, which drops the
# attribute. The data objects the headers declare are then tentative
# definitions in every file that reads them, which -fcommon merges with the
# one real definition; since a common symbol does not make the linker take
# the archive member that defines it, the libraries are joined into one
# object below (libgraphviz.a), which the program links whole.
gvbuild=$DIR/build/graphviz
mkdir -p "$gvbuild"
cppflags="-I$PREFIX/include -DXML_STATIC -include $HERE/graphviz/noDllAttributes.h"
step "graphviz: configure" sh -c "cd '$gvbuild' && PKG_CONFIG_LIBDIR='$PREFIX/lib/pkgconfig' PKG_CONFIG_PATH= \
    '$gvsrc/configure' --host=$HOST --build=\$('$gvsrc/config/config.guess') --prefix='$PREFIX' \
    CC=$CC CXX=$CXX CPPFLAGS='$cppflags' CFLAGS='-O2 -fcommon -w' CXXFLAGS='-O2 -fcommon -w' \
    --enable-static --disable-shared --disable-ltdl --without-x --disable-swig \
    --disable-sharp --disable-go --disable-guile --disable-java --disable-lua --disable-ocaml --disable-perl \
    --disable-php --disable-python --disable-python2 --disable-python3 --disable-r --disable-ruby --disable-tcl \
    --with-expat --with-expatincludedir='$PREFIX/include' --with-expatlibdir='$PREFIX/lib' \
    --without-devil --without-webp --without-poppler --without-rsvg --without-ghostscript --without-visio \
    --without-pangocairo --without-lasi --without-freetype2 --without-fontconfig --without-gdk \
    --without-gdk-pixbuf --without-gtk --without-gtkgl --without-gtkglext --without-gts --without-ann \
    --without-glade --without-qt --without-libgd --without-glut --without-sfdp --without-smyrna \
    --without-ortho --without-digcola --without-ipsepcola"
# Only the folders the three plugins need, in the order they depend on each
# other. The neato plugin's Windows link asks for a .def file that the
# source does not ship; a static library needs none.
for dir in lib/cdt lib/cgraph lib/pathplan lib/xdot lib/label lib/pack lib/common lib/gvc lib/dotgen \
    lib/neatogen lib/twopigen lib/patchwork lib/osage lib/fdpgen lib/sparse lib/rbtree lib/circogen \
    plugin/core plugin/dot_layout plugin/neato_layout; do
    step "graphviz: make $dir" make -C "$gvbuild/$dir" -j "$JOBS" libgvplugin_neato_layout_la_LDFLAGS=
done
for dir in lib/cdt lib/cgraph lib/pathplan lib/xdot lib/common lib/gvc plugin/core plugin/dot_layout plugin/neato_layout; do
    step "graphviz: install $dir" make -C "$gvbuild/$dir" install libgvplugin_neato_layout_la_LDFLAGS=
done
for lib in expat cdt cgraph pathplan xdot gvc gvplugin_core gvplugin_dot_layout gvplugin_neato_layout posixregex; do
    [ -f "$PREFIX/lib/lib$lib.a" ] || die "lib$lib.a missing in $PREFIX/lib (log: $LOG)"
done
# One relocatable object of all of them (see above), in libgraphviz.a.
step "graphviz: join into libgraphviz.a" sh -c "cd '$PREFIX/lib' && $HOST-ld -r -o '$DIR/build/graphviz.o' \
    --whole-archive libgvplugin_core.a libgvplugin_dot_layout.a libgvplugin_neato_layout.a libgvc.a \
    libpathplan.a libcgraph.a libcdt.a --no-whole-archive && rm -f libgraphviz.a && $HOST-ar rcs libgraphviz.a '$DIR/build/graphviz.o'"
echo "$stamp" >"$PREFIX/.built"
echo "graphviz.sh: built in $(($(date +%s) - started)) s"
