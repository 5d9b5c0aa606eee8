/*
 * Holds the three static assets of the site as raw string literals, which are written out byte for
 * byte. They work together through class names and ids: the style sheet makes the box around a
 * diagram scroll, the diagram script moves that box and sets the size of the SVG in it, and the
 * search script fills a list that the style sheet limits in height. A name changed in one of them
 * has to change in the others and in the HTML that carries it. The text of a literal must not
 * contain its own closing delimiter.
 */
#include "doc/siteAssets.h"

namespace site {

// The .view box needs its overflow and its limited height, since diagram.js pans by the box's
// scroll position; the class "dragging", set by that script, changes the cursor. Documentation
// texts keep their line breaks through pre-wrap. The :target rule highlights the entry a link has
// jumped to, be it a class, list item, domain or table row. In print the box loses its scrolling
// and its height limit, and the SVG takes the width of the paper whatever zoom the script left,
// because a scrolled box would cut the picture off.
const char* const styleSheet = R"css(:root { color-scheme: light; }
body { font-family: "DejaVu Sans", Verdana, sans-serif; margin: 0; color: #1a1a1a; background: #fff; line-height: 1.4; }
header, main, footer { padding: 0 2rem; }
header { border-bottom: 1px solid #ccc; background: #f4f6f8; }
header p { margin: 0.5rem 0 0; }
header p.summary { margin: 0 0 0.6rem; color: #444; }
h1 { font-size: 1.6rem; margin: 0.3rem 0 0.7rem; }
h2 { font-size: 1.3rem; margin-top: 2rem; border-bottom: 1px solid #ddd; }
h3 { font-size: 1.1rem; margin: 0 0 0.4rem; }
a { color: #0645ad; }
a:visited { color: #4b2a8c; }
.stereotype { color: #555; font-weight: normal; font-size: 0.9em; }
.doc { white-space: pre-wrap; margin: 0.3rem 0 0.6rem; }
td .doc { display: block; margin: 0.1rem 0 0; color: #444; font-size: 0.9em; }
code { font-family: "DejaVu Sans Mono", monospace; font-size: 0.92em; overflow-wrap: anywhere; }
ul.tree, ul.tree ul { list-style: none; padding-left: 1.3rem; margin: 0.1rem 0; }
ul.tree { padding-left: 0; }
.search { margin: 1rem 0; }
.search input { font-size: 1rem; padding: 0.3rem 0.5rem; width: min(30rem, 90%); }
#hits { list-style: none; padding-left: 0; max-height: 24rem; overflow-y: auto; }
#hits li { padding: 0.1rem 0; }
.kind { display: inline-block; min-width: 5.5rem; color: #555; font-size: 0.85em; }
.where { color: #555; font-size: 0.85em; }
.diagram .tools { margin: 0.4rem 0; display: flex; gap: 0.4rem; align-items: center; flex-wrap: wrap; }
.diagram .tools button { font-size: 0.95rem; min-width: 2.2rem; padding: 0.15rem 0.5rem; }
.diagram .view { overflow: auto; border: 1px solid #bbb; max-height: 80vh; cursor: grab; background: #fff; }
.diagram .view.dragging { cursor: grabbing; }
.diagram .view svg { display: block; }
.diagram .view a:focus { outline: 2px solid #0645ad; }
article.class { border: 1px solid #ddd; border-radius: 4px; padding: 0.6rem 0.9rem; margin: 0.9rem 0; }
article.class:target, li:target, dt:target, tr:target { background: #fff3bf; }
table { border-collapse: collapse; margin: 0.3rem 0; }
th, td { border: 1px solid #ccc; padding: 0.15rem 0.5rem; text-align: left; vertical-align: top; }
th { background: #f4f6f8; }
dl.domains dt { font-weight: bold; margin-top: 0.5rem; }
dl.domains dd { margin-left: 1.5rem; }
@media print {
  header { background: none; }
  .search, .diagram .tools, .noprint { display: none; }
  .diagram .view { overflow: visible; max-height: none; border: none; }
  .diagram .view svg { width: 100% !important; height: auto !important; }
  article.class { break-inside: avoid; }
  a { color: inherit; text-decoration: none; }
  h2 { break-after: avoid; }
}
)css";

// Each entry of window.siteEntries is an array: name, kind letter, link and, if there is one, the
// place shown after "in". The entries must be set and the elements q, hits and hit-count must
// exist before this runs, as the names are lowered once at the start. Names beginning with the
// query come first: "str" lists "Strasse" before "Abstract", whatever their order in the entries.
// With 250 hits the status gives 250, but only 200 are listed. Names go in through textContent, so
// markup characters in them stay text. The final call handles a query already in the field.
const char* const searchScript = R"js(// Finds classes, attributes, domains and packages by part of their name as one
// types; Enter follows the first hit.
(function () {
  'use strict';
  var input = document.getElementById('q');
  var list = document.getElementById('hits');
  var status = document.getElementById('hit-count');
  var entries = window.siteEntries || [];
  var names = entries.map(function (e) { return e[0].toLowerCase(); });
  var kinds = { c: 'class', d: 'domain', a: 'attribute', p: 'package' };
  var most = 200;
  function show() {
    var query = input.value.trim().toLowerCase();
    list.textContent = '';
    if (!query) { status.textContent = ''; return; }
    var first = [], other = [];
    for (var i = 0; i < names.length; ++i) {
      var at = names[i].indexOf(query);
      if (at === 0) first.push(i); else if (at > 0) other.push(i);
    }
    var hits = first.concat(other);
    status.textContent = hits.length === 0 ? 'Nothing found.' :
      hits.length + (hits.length === 1 ? ' hit' : ' hits') + (hits.length > most ? ', the first ' + most + ' shown' : '');
    hits.slice(0, most).forEach(function (i) {
      var e = entries[i];
      var li = document.createElement('li');
      var kind = document.createElement('span');
      kind.className = 'kind';
      kind.textContent = kinds[e[1]] || e[1];
      var a = document.createElement('a');
      a.href = e[2];
      a.textContent = e[0];
      li.appendChild(kind);
      li.appendChild(a);
      if (e[3]) {
        var where = document.createElement('span');
        where.className = 'where';
        where.textContent = ' in ' + e[3];
        li.appendChild(where);
      }
      list.appendChild(li);
    });
  }
  input.addEventListener('input', show);
  // Enter follows the first hit.
  input.addEventListener('keydown', function (event) {
    var first = list.querySelector('a');
    if (event.key === 'Enter' && first) { event.preventDefault(); window.location.href = first.href; }
  });
  show();
})();
)js";

// apply keeps the point under the pointer, or else the middle of the box, in place: at scale 1
// with scroll 100 and pointer 50 the point is 150, so scale 2 scrolls to 300 - 50 = 250. A picture
// 2000 wide in a box of 802 fits at 0.4 but starts at 0.75. The wheel listener must not be
// passive, or preventDefault could not stop the browser's own zoom. A press becomes a drag after
// more than 4 pixels; the click that follows is caught in the capture phase, before the link sees
// it.
const char* const diagramScript = R"js(// Zoom and pan of the diagrams of a page: the buttons, Ctrl and the mouse
// wheel, dragging the picture; a drag does not follow the link it began on.
(function () {
  'use strict';
  document.querySelectorAll('.diagram').forEach(function (figure) {
    var view = figure.querySelector('.view');
    var svg = view && view.querySelector('svg');
    if (!svg) return;
    var box = svg.viewBox && svg.viewBox.baseVal;
    var width = box && box.width ? box.width : svg.getBBox().width;
    var height = box && box.height ? box.height : svg.getBBox().height;
    var shown = figure.querySelector('.zoom');
    var scale = 1;
    function fit() { return Math.min(1, Math.max(0.05, (view.clientWidth - 2) / width)); }
    // a wide diagram starts at three quarters of its size, where its text is still readable
    function start() { return Math.max(fit(), 0.75); }
    function apply(next, x, y) {
      next = Math.min(8, Math.max(0.05, next));
      var px = x === undefined ? view.clientWidth / 2 : x;
      var py = y === undefined ? view.clientHeight / 2 : y;
      var cx = (view.scrollLeft + px) / scale, cy = (view.scrollTop + py) / scale;
      scale = next;
      svg.setAttribute('width', String(width * scale));
      svg.setAttribute('height', String(height * scale));
      view.scrollLeft = cx * scale - px;
      view.scrollTop = cy * scale - py;
      if (shown) shown.textContent = Math.round(scale * 100) + ' %';
    }
    figure.querySelectorAll('button[data-zoom]').forEach(function (button) {
      button.addEventListener('click', function () {
        var how = button.getAttribute('data-zoom');
        apply(how === 'in' ? scale * 1.25 : how === 'out' ? scale / 1.25 : how === 'fit' ? fit() : 1);
      });
    });
    view.addEventListener('wheel', function (event) {
      if (!event.ctrlKey) return;
      event.preventDefault();
      var r = view.getBoundingClientRect();
      apply(scale * (event.deltaY < 0 ? 1.15 : 1 / 1.15), event.clientX - r.left, event.clientY - r.top);
    }, { passive: false });
    var drag = null, moved = false;
    view.addEventListener('pointerdown', function (event) {
      if (event.button !== 0) return;
      drag = { x: event.clientX, y: event.clientY, left: view.scrollLeft, top: view.scrollTop };
      moved = false;
    });
    window.addEventListener('pointermove', function (event) {
      if (!drag) return;
      var dx = event.clientX - drag.x, dy = event.clientY - drag.y;
      if (!moved && Math.abs(dx) + Math.abs(dy) > 4) { moved = true; view.classList.add('dragging'); }
      if (moved) { view.scrollLeft = drag.left - dx; view.scrollTop = drag.top - dy; }
    });
    window.addEventListener('pointerup', function () { drag = null; view.classList.remove('dragging'); });
    view.addEventListener('click', function (event) {
      if (moved) { event.preventDefault(); event.stopPropagation(); moved = false; }
    }, true);
    view.addEventListener('keydown', function (event) {
      if (event.key === '+' || event.key === '=') apply(scale * 1.25);
      else if (event.key === '-') apply(scale / 1.25);
      else if (event.key === '0') apply(fit());
    });
    apply(start());
  });
})();
)js";

}  // namespace site
