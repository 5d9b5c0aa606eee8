// The command vantrel.diagram of the language server: the class diagrams of
// one INTERLIS 1 text, as `vantrel diagram` draws them after `vantrel import`
// of the text into a new model file, written into a folder (diagram/
// diagramFolder.h). The model is a scratch one in a temporary folder, which
// is removed afterwards. Only where the build draws with Graphviz.
#pragma once

#ifdef VANTREL_GRAPHVIZ

#include <string>
#include <vector>

// text: the reader's text (Windows-1252); fileName: the name of the file it
// stands for (for the component's name); folder: where the pictures go
// (Windows-1252). Returns the paths of the pictures written (UTF-8); false
// with the problem (UTF-8) when the text could not be imported or drawn.
bool drawDiagrams(const std::string& text, const std::string& fileName, const std::string& folder,
                  std::vector<std::string>& pictures, std::string& problem);

#endif
