// Fuzz target of Rose's petal files: the input is read as a petal file.
// Reading either fails with a ModelFileError or gives a tree; the tree must
// be written back as the very input bytes; made anew without its source text,
// it must be written in Rose's layout as a text that reads again as the same
// tree, and is written the same again. Loaded as a Rose model file, the input
// either fails with a ModelFileError or gives a model, which saved without a
// change gives the input's bytes, and loads again as the same model. A
// difference, a crash, a leak, a sanitizer report, any other exception or a
// hang is a finding.

#include "fuzz/support.h"

#include "rose/modelfile/petal/petalDocument.h"
#include "rose/modelfile/petal/petalReader.h"
#include "rose/modelfile/petal/petalWriter.h"
#include "rose/modelfile/modelFile.h"
#include "rose/standin/standin.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

using namespace standin::petal;

namespace {

[[noreturn]] void finding(const char* what, const std::string& detail)
{
    std::fprintf(stderr, "fuzz_petal: %s: %s\n", what, detail.c_str());
    std::abort();
}

// Where a and b differ, empty when they are the same tree.
std::string difference(const Node& a, const Node& b, const std::string& where)
{
    if (a.kind() != b.kind() || a.name() != b.name() || a.labels() != b.labels() || a.tag() != b.tag() ||
        a.text() != b.text())
        return where + ": " + a.text() + " | " + b.text();
    if (a.fields().size() != b.fields().size() || a.items().size() != b.items().size())
        return where + ": a different number of fields or items";
    for (std::size_t i = 0; i < a.fields().size(); ++i) {
        if (a.fields()[i].name != b.fields()[i].name)
            return where + ": field " + std::string(a.fields()[i].name.str()) + " | " + std::string(b.fields()[i].name.str());
        const std::string d =
            difference(a.fields()[i].value, b.fields()[i].value, where + "." + std::string(a.fields()[i].name.str()));
        if (!d.empty())
            return d;
    }
    for (std::size_t i = 0; i < a.items().size(); ++i) {
        const std::string d = difference(a.items()[i], b.items()[i], where + "[" + std::to_string(i) + "]");
        if (!d.empty())
            return d;
    }
    return {};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    Document doc;
    try {
        doc = readPetal(input, "input.mdl");
    } catch (const standin::ModelFileError&) {
        return 0;
    }
    if (writePetal(doc) != input)
        finding("a file read is not written back byte for byte", input);

    Document anew;
    anew.newline = doc.newline;
    for (const Node& object : doc.objects)
        anew.append(object.withoutSource());
    const std::string written = writePetal(anew);
    Document again;
    try {
        again = readPetal(written, "anew.mdl");
    } catch (const standin::ModelFileError& e) {
        finding("a file made anew does not read again", e.what() + ("\n" + written));
    }
    if (again.objects.size() != doc.objects.size())
        finding("a file made anew reads with another number of objects", written);
    for (std::size_t i = 0; i < doc.objects.size(); ++i) {
        const std::string d = difference(doc.objects[i], again.objects[i], "object " + std::to_string(i));
        if (!d.empty())
            finding("a file made anew reads as another tree", d + "\n" + written);
    }
    if (writePetal(again) != written)
        finding("a file made anew and read again is not written back byte for byte", written);

    // The model of the file, saved without a change.
    static const std::string file = (fuzzing::scratchDir("fuzz_petal") / "input.mdl").string();
    static const std::string saved = (fuzzing::scratchDir("fuzz_petal") / "saved.mdl").string();
    fuzzing::writeInput(file, data, size);
    std::unique_ptr<standin::Rose> first;
    try {
        first = standin::loadModel(file);
    } catch (const standin::ModelFileError&) {
        return 0;
    }
    std::unique_ptr<standin::Rose> second;
    try {
        standin::saveModel(*first, saved);
        std::ifstream in(saved, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        if (bytes.str() != input)
            finding("a model saved without a change is not its file's bytes", bytes.str());
        second = standin::loadModel(saved);
    } catch (const standin::ModelFileError& e) {
        finding("a loaded model does not save and load again", e.what());
    }
    std::string d;
    if (!standin::sameModel(*first, *second, &d))
        finding("the model saved and loaded again differs", d);
    return 0;
}
