// The generation's last check of a component's text: the written file is
// read with the system's own reader and must give the definition it was
// written from. What is compared: the transfer's and the model's names, the
// domains of each level, the topics, each topic's tables in order and each
// table's attributes in order, all by name.
//
//     const std::vector<std::string> problems = readBackProblems(temporary, *definition);
//     for (const std::string& p : problems) logError("Komponente <" + name + ">: " + p);
//
// Paths and texts are core texts (Windows-1252).
#pragma once

#include <string>
#include <vector>

class TransferDef;

// Nothing when the file at path reads as `written`; else one text per
// problem: each reader message with the generated line it names, quoted with
// its tabs taken out ("erzeugter Text nicht lesbar, Zeile 3: parse error:
// \"END X;\""), or the first place where what was read differs from what was
// written ("erzeugter Text wird anders gelesen: ...").
std::vector<std::string> readBackProblems(const std::string& path, const TransferDef& written);
