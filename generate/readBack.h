// The generation's last check of a component's text: the written file is
// read with the system's own reader and must give the definition it was
// written from, and hold nothing that an INTERLIS 1 compiler refuses. What is
// compared: the transfer's and the model's names, the domains of each level,
// the topics, each topic's tables in order and each table's attributes in
// order, all by name; and of each attribute whether it is optional and the
// kind of its type (its own, a domain's by name, a relation's by table). The
// text must then pass the strict checks of `check --strict`
// (interlis/strictCheck.h).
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
// written ("erzeugter Text wird anders gelesen: ..."), or, for a text that
// reads as written, each finding of the strict checks with the line it names
// ("erzeugter Text unzul\xE4ssig, Zeile 5: Attribut <t>: TEXT*0, die L\xE4nge
// muss mindestens 1 sein: \"t : TEXT*0;\"").
std::vector<std::string> readBackProblems(const std::string& path, const TransferDef& written);
