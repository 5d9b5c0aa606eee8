// The INTERLIS 1 writer: the text of a collected definition, exactly the
// bytes of the file generation writes (Windows-1252 as the core holds it,
// every line ended by CR LF, a line feed inside a line as well, indented by
// tabs; the documentation of each definition as "!!" comment lines directly
// before it, and a block's end part before its END):
//     const std::string text = iliText(*definition);
// The type texts of domains and of keyword-typed attributes are the
// "Wertebereich" properties of their Rose elements, copied as they are.
// Errors of the data-definition model (EXroot family) and of Rose pass
// through; the text is then of no use.
#pragma once

#include "generate/genClasses.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

// The whole text of transfer.
std::string iliText(const genTransferDef& transfer);

// The writer behind iliText, section by section; each write appends its
// lines to text().
class IliWriter {
public:
    void writeTransfer(const genTransferDef& transfer);
    void writeDomains(const WertebereichDefMap& domains);
    void writeModel(const genDatenModell& model);
    void writeTopic(const genThema& topic);
    void writeTable(const genTabelle& table);
    void writeAttribute(const genAttribut& attribute);
    void writeIdent(const IdentDef& ident);
    void writeFormat(const Format& format);
    void writeCode(const Kodierung& kodierung);
    // depth tab characters (at most 20).
    std::string indent() const;

    // A domain as it is written, with the domains of its section it names.
    struct DomainText {
        std::string name;
        std::string text;
        std::set<std::string> uses;
        const std::vector<std::string>* comments = nullptr;   // its documentation
    };
    static std::vector<DomainText> definitionOrder(const WertebereichDefMap& domains);

    // What was written so far.
    const std::string& text() const { return out; }
    std::string takeText() { return std::move(out); }

    // Nesting depth; back at 0 after every writeTransfer, also one that threw.
    int32_t depth = 0;

private:
    std::string out;

    // One line, without indentation of its own.
    void putLine(const std::string& line);
    // Each line as a comment line "!!line" at the current indentation.
    void putComments(const std::vector<std::string>& lines);
};
