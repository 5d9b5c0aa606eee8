// The style sheet and the scripts that every page of the site shares, written
// beside index.html: site.css (screen and print), search.js (the search field
// of index.html) and diagram.js (zoom and pan of the diagrams). Plain CSS and
// JavaScript that need no network and no server.
#pragma once

namespace site {

extern const char* const styleSheet;
extern const char* const searchScript;
extern const char* const diagramScript;

}  // namespace site
