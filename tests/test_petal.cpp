// Rose's petal files as a lossless tree: read and written back byte for byte,
// bad input refused with the file and the line, values read as text, and
// edits written in Rose's own layout.

#include "rose/modelfile/petal/petalDocument.h"
#include "rose/modelfile/petal/petalReader.h"
#include "rose/modelfile/petal/petalWriter.h"
#include "rose/standin/standin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace standin::petal;

namespace {

// VANTREL_CORPUS is a macro that has to name the corpus directory when the tests are compiled. The
// directory may be absent at run time, so a test that reads it checks for it first and skips
// itself. The tests on the sample text need no corpus.
const fs::path corpus = fs::path(VANTREL_CORPUS) / "mdl";

// The file is copied through its stream buffer in one step. A file that cannot be opened gives an
// empty string, not an exception, so a wrong path shows up only in the checks that follow.
std::string bytesOf(const fs::path& file)
{
    // Binary mode keeps CR LF as two bytes on every platform. In text mode Windows would turn it
    // into LF, and the byte for byte comparisons would mean nothing.
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The petal files of the corpus: the models and the units beside them.
std::vector<fs::path> corpusFiles()
{
    std::vector<fs::path> files;
    // The iterator throws when the directory is missing, so callers check for the corpus before
    // they call this. The extensions are compared with their case: "X.MDL" would not be collected.
    for (const auto& entry : fs::recursive_directory_iterator(corpus)) {
        const auto ext = entry.path().extension();
        if (ext == ".mdl" || ext == ".cat" || ext == ".sub")
            files.push_back(entry.path());
    }
    // Directory iteration has no fixed order. Sorting makes runs visit the files in the same
    // order, so failures can be compared between runs.
    std::sort(files.begin(), files.end());
    return files;
}

// The objects of doc made anew, without their source text, written with
// the line break newline.
Document madeAnew(const Document& doc, const std::string& newline)
{
    // withoutSource gives nodes that no longer hold the text they were read from, so the writer
    // has to lay them out itself. The line break belongs to the document and not to the nodes,
    // which is why it is set apart from them. doc itself is left as it was.
    Document anew;
    anew.newline = newline;
    for (const Node& object : doc.objects)
        anew.append(object.withoutSource());
    return anew;
}

// Splits at LF only, so a CR stays at the end of its line: "a\r\nb\n" gives "a\r" and "b". A last
// line break adds no empty line, so texts that differ only in that break give the same lines.
std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The lines of a and b that differ, as "N: a | b".
std::vector<std::string> differentLines(const std::string& a, const std::string& b)
{
    // Lines are compared by position, without looking for moved ones. One inserted line therefore
    // shifts all that follow, and most of them are reported too; callers that expect a single
    // difference check first that the line counts are equal.
    const auto la = linesOf(a), lb = linesOf(b);
    std::vector<std::string> out;
    for (std::size_t i = 0; i < std::max(la.size(), lb.size()); ++i) {
        const std::string x = i < la.size() ? la[i] : "<none>";
        const std::string y = i < lb.size() ? lb[i] : "<none>";
        if (x != y)
            out.push_back(std::to_string(i + 1) + ": " + x + " | " + y);
    }
    return out;
}

// The first object of class className, depth first, in the objects' fields and lists.
Node* findObject(Node& n, const std::string& className, const std::string& label = {})
{
    // The node itself is tested before its children, so a top object can be found as well. The
    // label is compared with the first label only, and an empty label accepts an object whatever
    // its labels are. The result points into the tree of n, so an edit made through it changes the
    // document.
    if (n.isObject() && n.name() == className &&
        (label.empty() || (!n.labels().empty() && n.labels().front() == label)))
        return &n;
    // Fields are searched before list items, and each child is searched to the bottom before the
    // next one. This order decides which object is returned when several match.
    for (Field& f : n.fields())
        if (Node* found = findObject(f.value, className, label))
            return found;
    for (Node& item : n.items())
        if (Node* found = findObject(item, className, label))
            return found;
    return nullptr;
}

// A small file in Rose's layout, with every kind of value.
const std::string sample =
    "\n"
    "(object Petal\n"
    "    version    \t42\n"
    "    _written   \t\"Rose 4.5.8163.3\"\n"
    "    charSet    \t0)\n"
    "\n"
    "(object Design \"Logical View\"\n"
    "    is_unit    \tTRUE\n"
    "    is_loaded  \tFALSE\n"
    "    root_category \t(object Class_Category \"Logical View\" @1\n"
    "\tquid       \t\"3A9E0F6B0132\"\n"
    "\tdocumentation \t\n"
    "|first line\n"
    "|\n"
    "|third \"line\"\n"
    "\t\n"
    "\tlogical_models \t(list unit_reference_list\n"
    "\t    (object Class \"K\\\\lasse \\\"eins\\\"\"\n"
    "\t\tquid       \t\"3A9E0F6B0133\"\n"
    "\t\tattributes \t(list Attribute_Set\n"
    "\t\t    (object Attribute\n"
    "\t\t\ttool       \t\"Java\"\n"
    "\t\t\tname       \t\"Final\"\n"
    "\t\t\tvalue      \t(\"VisibilitySet\" 45))))\n"
    "\t    (object ClassView \"Class\" \"Logical View::K\" @2\n"
    "\t\tParent_View \t@1\n"
    "\t\tlocation   \t(1072, -224)\n"
    "\t\tcardinality \t(value cardinality \"0..n\")\n"
    "\t\twidth      \t0.250000\n"
    "\t\tvertices   \t(list Points\n"
    "\t\t    (949, 671)\n"
    "\t\t    (949, 606)))))\n"
    "    logical_presentations \t(list unit_reference_list))\n";

// Each call reads the sample again, so a test can edit its document without touching that of
// another test or table row.
Document sampleDocument()
{
    return readPetal(sample, "sample.mdl");
}

// ---- round trip -------------------------------------------------------------

TEST(PetalRoundTrip, EveryCorpusFileIsWrittenBackByteForByte)
{
    if (!fs::exists(corpus))
        GTEST_SKIP() << "no corpus at " << corpus << " (../shared/corpus is not part of this checkout)";
    const auto files = corpusFiles();
    ASSERT_FALSE(files.empty()) << "no petal file in " << corpus;
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.string());
        const std::string bytes = bytesOf(file);
        const Document doc = readPetalFile(file.string());
        // Besides the leading Petal object, which holds the version, a file has at least one
        // object with the content. Other tests rely on this when they take objects[1].
        EXPECT_GE(doc.objects.size(), 2u);
        EXPECT_EQ(doc.objects.front().name(), "Petal");
        // A single CR LF anywhere in the file is enough for the document's line break to be CR LF.
        EXPECT_EQ(doc.newline, bytes.find("\r\n") != std::string::npos ? "\r\n" : "\n");
        const std::string written = writePetal(doc);
        // Comparing inside EXPECT_TRUE keeps two whole files out of the failure message; the first
        // differing line is shown instead. When the lines agree although the bytes do not, the
        // difference is a line break at the end of the text, which linesOf does not see. The
        // message is built only when the check fails.
        EXPECT_TRUE(written == bytes) << "first difference: "
                                      << (differentLines(bytes, written).empty() ? std::string("in the line breaks")
                                                                                 : differentLines(bytes, written).front());
    }
}

// The whole file made anew, with no source text, is Rose's own layout: what
// Rose wrote comes out again.
TEST(PetalRoundTrip, CorpusFilesWrittenAnewInRosesLayoutAreTheSame)
{
    if (!fs::exists(corpus))
        GTEST_SKIP() << "no corpus at " << corpus << " (../shared/corpus is not part of this checkout)";
    for (const fs::path& file : corpusFiles()) {
        SCOPED_TRACE(file.string());
        const std::string bytes = bytesOf(file);
        Document doc = readPetalFile(file.string());
        const Document anew = madeAnew(doc, doc.newline);
        // Rose begins a model with a blank line and a unit without; made
        // anew, a file begins with one.
        const std::string expected = bytes.rfind("(object", 0) == 0 ? doc.newline + bytes : bytes;
        // This comparison goes by lines, so it would not notice a missing line break at the very
        // end of the file. The byte for byte test above covers that for text that was read and
        // kept.
        const auto diff = differentLines(expected, writePetal(anew));
        EXPECT_TRUE(diff.empty()) << diff.size() << " lines differ, the first: " << diff.front();
    }
}

TEST(PetalRoundTrip, SampleIsWrittenBackAndAnew)
{
    // The two writes take different paths. The first gives back the text the nodes were read from;
    // the second has no such text and builds the layout from the values. Both must give the
    // sample, so a change to the sample has to stay within Rose's layout.
    const Document doc = sampleDocument();
    EXPECT_EQ(writePetal(doc), sample);
    const Document anew = madeAnew(doc, "\n");
    EXPECT_EQ(writePetal(anew), sample);
}

TEST(PetalRoundTrip, CrLfSampleKeepsItsLineBreaks)
{
    std::string crlf;
    // Puts a CR before each LF of the sample, so the content is the same and only the line breaks
    // differ.
    for (const char c : sample)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    Document doc = readPetal(crlf, "crlf.mdl");
    EXPECT_EQ(doc.newline, "\r\n");
    EXPECT_EQ(writePetal(doc), crlf);
    // The lines of a text value are joined with a plain LF, whatever the file's line break is, and
    // the empty "|" line stays as an empty line between the two others.
    EXPECT_EQ(findObject(doc.objects[1], "Class_Category")->fieldText("documentation"),
              "first line\n\nthird \"line\"");
    // A string that contains a line break is written in the form with "|" lines. The new lines
    // must take the document's CR LF even though the value was given with LF.
    doc.objects[1].find("root_category")->setString("documentation", "one\ntwo");
    const std::string written = writePetal(doc);
    EXPECT_NE(written.find("\tdocumentation \t\r\n|one\r\n|two\r\n\t\r\n\tlogical_models"), std::string::npos) << written;
    // The first LF in the text must be the second half of the first CR LF. With the equal counts
    // on the next line this catches a changed field that was written with bare LFs into a CR LF
    // file.
    EXPECT_EQ(written.find('\n'), written.find("\r\n") + 1);
    EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), std::count(written.begin(), written.end(), '\r'));
}

// Found by fuzzing: a text line that ends with CR before its line break. The
// CR is not part of the line's text, so the text reads the same when it is
// written anew with either line break.
TEST(PetalRoundTrip, CarriageReturnsAtTheEndOfTextLinesAreNotText)
{
    for (const std::string newline : {"\n", "\r\n"}) {
        SCOPED_TRACE(newline == "\n" ? "LF" : "CR LF");
        // The first text line ends with two CRs before the line break and the second with one, so
        // both a single extra CR and a run of them are covered, with LF as well as with CR LF.
        const std::string bytes = "(object Petal\n    documentation \n|eins\r\r" + newline + "|zwei\r" + newline +
                                  "    version 42)\n";
        const Document doc = readPetal(bytes, "cr.mdl");
        // The stray CRs come back here because the source text is kept, while the value read in
        // the next check does not have them. Only the document made anew loses them.
        EXPECT_EQ(writePetal(doc), bytes);
        EXPECT_EQ(doc.objects[0].fieldText("documentation"), "eins\nzwei");
        const Document anew = madeAnew(doc, newline);
        EXPECT_EQ(readPetal(writePetal(anew), "anew.mdl").objects[0].fieldText("documentation"), "eins\nzwei");
    }
}

// ---- values as text ---------------------------------------------------------

TEST(PetalValues, ReadAsText)
{
    Document doc = sampleDocument();
    // objects[0] is the Petal header and objects[1] the Design. The references below point into
    // doc, so doc must outlive them and must not be restructured while they are in use.
    Node& design = doc.objects[1];
    Node& category = *design.find("root_category");
    Node& klass = *findObject(design, "Class");
    Node& view = *findObject(design, "ClassView");
    Node& attribute = *findObject(design, "Attribute");
    struct Case {
        const Node* object;
        const char* field;
        Kind kind;
        const char* text;
    };
    // text() gives a plain form of each kind. A list gives its name, a tuple or point its parts
    // with one space between them, so (1072, -224) becomes "1072 -224", and a typed value its
    // string without the type name. A reference keeps its @, and a float keeps the digits of the
    // file, "0.250000" and not "0.25".
    const Case cases[] = {
        {&doc.objects[0], "version", Kind::Integer, "42"},
        {&doc.objects[0], "_written", Kind::String, "Rose 4.5.8163.3"},
        {&design, "is_unit", Kind::Boolean, "TRUE"},
        {&design, "is_loaded", Kind::Boolean, "FALSE"},
        {&category, "documentation", Kind::Text, "first line\n\nthird \"line\""},
        {&category, "logical_models", Kind::List, "unit_reference_list"},
        {&klass, "quid", Kind::String, "3A9E0F6B0133"},
        {&attribute, "value", Kind::Tuple, "VisibilitySet 45"},
        {&view, "Parent_View", Kind::Reference, "@1"},
        {&view, "location", Kind::Point, "1072 -224"},
        {&view, "cardinality", Kind::Typed, "0..n"},
        {&view, "width", Kind::Float, "0.250000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        const Node* value = c.object->find(c.field);
        // ASSERT leaves the test here, since the next lines use the pointer.
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(value->kind(), c.kind);
        EXPECT_EQ(value->text(), c.text);
        EXPECT_EQ(c.object->fieldText(c.field), c.text);
    }
    // A missing field is a null pointer from find but an empty string from fieldText, so code that
    // must know whether a field exists has to use find.
    EXPECT_EQ(design.find("no_such_field"), nullptr);
    EXPECT_EQ(design.fieldText("no_such_field"), "");
    // Labels are read with their escapes resolved: the file has K\\lasse \"eins\" between the
    // quotes, and the label holds one backslash and bare quotes. A tag, checked below, is its
    // number without the @, and empty when the object has none.
    EXPECT_EQ(klass.labels(), std::vector<std::string>{"K\\lasse \"eins\""});
    EXPECT_EQ(view.labels(), (std::vector<std::string>{"Class", "Logical View::K"}));
    EXPECT_EQ(view.tag(), "2");
    EXPECT_EQ(klass.tag(), "");
    EXPECT_EQ(view.find("vertices")->items().size(), 2u);
    EXPECT_EQ(view.find("vertices")->items()[1].text(), "949 606");
}

// ---- bad input --------------------------------------------------------------

TEST(PetalReader, BadInputNamesTheFileAndTheLine)
{
    // line is where the error must be reported and reason a part of the message, so the wording
    // around it may change without breaking the row.
    struct Case {
        const char* what;
        std::string bytes;
        int line;
        const char* reason;
    };
    const Case cases[] = {
        {"extra parenthesis", "(object Petal\n    version 42))\n", 2, "unbalanced parenthesis"},
        {"object not closed", "\n(object Petal\n    version 42\n", 2,
         "unbalanced parenthesis: the object Petal begun here is not closed at the end of the file"},
        {"truncated in a list", "(object Design\n  items (list Points\n (1, 2)", 2,
         "the list Points begun here is not closed"},
        {"truncated in a point", "(object Design\n  at (1, ", 2, "not closed at the end of the file"},
        {"truncated after a field name", "(object Design\n  name", 1, "not closed at the end of the file"},
        {"NUL byte", std::string("(object Petal\n  version 4\0", 26), 2, "binary data (a NUL byte)"},
        {"NUL in a string", std::string("(object Petal\n  name \"a\0b\")", 27), 2, "binary data (a NUL byte) in a string"},
        {"control byte", "(object Petal\n  version \x01)", 2, "the byte 0x01"},
        {"high byte outside a string", "(object Petal\n  version \xE4)", 2, "the byte 0xE4"},
        {"unterminated string", "(object Petal\n  name \"abc\n  x 1)", 2, "unterminated string"},
        {"string at the end", "(object Petal\n\n  name \"abc", 3, "unterminated string"},
        {"unknown word", "(object Petal\n  kind Public)", 2, "unknown value \"Public\""},
        {"unknown construct", "(object Petal\n  x (frob 1 2))", 2, "unknown construct \"(frob\""},
        {"cut in a construct", "(object Petal\n  x (obj", 2, "a value is cut off at the end of the file: \"(obj\""},
        {"cut in a word", "(object Petal\n  x TRU", 2, "a value is cut off at the end of the file: \"TRU\""},
        {"field without value", "(object Petal\n  version)", 2, "the field version has no value"},
        {"value without field", "(object Petal\n  \"abc\")", 2, "expected a field name of the object Petal"},
        {"not an object at the top", "\n\n(list Points)", 3, "expected \"(object\" at the top level"},
        {"text at the top", "(object Petal\n  version 1)\n|text\n", 2, "expected \"(object\""},
        {"object without class", "(object )", 1, "expected the class of the object"},
        {"tag without number", "(object Class @ x 1)", 1, "tag"},
        {"malformed number", "(object Petal\n  version 4x2)", 2, "malformed number"},
        {"lone minus", "(object Petal\n  version -)", 2, "malformed number"},
        {"cut in a number", "(object Petal\n  width 0.", 2, "a value is cut off at the end of the file: 0."},
        {"point of three", "(object Petal\n  at (1, 2, 3))", 2, "unexpected \",\""},
        {"point of a string", "(object Petal\n  at (\"a\", 2))", 2, "a point has two integers"},
        {"empty parentheses", "(object Petal\n  at ())", 2, "empty parentheses"},
        {"object nested too deep",
         [] {
             // Each turn opens an object and ends one line, so object n begins on line n and the
             // first one too deep is on line maxDepth + 1. None of them is closed, yet the nesting
             // must be the error reported: the reader has to stop at the limit and not descend
             // 100000 levels first.
             std::string s;
             for (int i = 0; i < 100000; ++i)
                 s += "(object A\n f ";
             return s;
         }(),
         maxDepth + 1, "nest deeper than 200 levels"},
        {"list nested too deep",
         [] {
             std::string s = "(object A\n f ";
             for (int i = 0; i < 5000; ++i)
                 s += "(list L\n";
             return s + std::string(5000, ')') + ")";
         }(),
         maxDepth + 1, "nest deeper than 200 levels"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            readPetal(c.bytes, "x.mdl");
            // Does not end the test, so the remaining rows still run.
            ADD_FAILURE() << "read without an error";
        } catch (const standin::ModelFileError& e) {
            const std::string message = e.what();
            const std::string start = "Rose model file \"x.mdl\", line " + std::to_string(c.line) + ": ";
            // Comparing the start of the message as a string, and not just testing for it, shows
            // the wrong file name or line in the failure.
            EXPECT_EQ(message.substr(0, start.size()), start) << message;
            EXPECT_NE(message.find(c.reason), std::string::npos) << message;
        }
    }
}

// A corpus file cut inside its objects is refused as cut off; cut between
// two objects it reads as the objects before the cut. Small files are cut
// everywhere, the others at a few places.
TEST(PetalReader, TruncatedCorpusFilesAreErrors)
{
    if (!fs::exists(corpus))
        GTEST_SKIP() << "no corpus at " << corpus << " (../shared/corpus is not part of this checkout)";
    for (const fs::path& file : corpusFiles()) {
        const std::string bytes = bytesOf(file);
        // A cut at this position leaves out the last closing parenthesis, and the other cuts are
        // meant to lie before it, so no part is the complete file.
        const std::size_t last = bytes.rfind(')');
        ASSERT_NE(last, std::string::npos);
        std::vector<std::size_t> cuts;
        if (bytes.size() < 1000)
            for (std::size_t cut = 1; cut < last; ++cut)
                cuts.push_back(cut);
        else
            cuts = {20, bytes.size() / 3, bytes.size() / 2, last};
        // The first closing parenthesis at the end of a line is taken as the end of the Petal
        // object. A part that reads without an error must reach past it and have nothing but white
        // space after it; a cut further on lies inside the second object and must be refused.
        const std::size_t betweenObjects = bytes.find(")" + std::string(bytes.find("\r\n") != std::string::npos ? "\r\n" : "\n"));
        for (const std::size_t cut : cuts) {
            SCOPED_TRACE(file.string() + " cut at " + std::to_string(cut));
            const std::string_view part = std::string_view(bytes).substr(0, cut);
            try {
                const Document doc = readPetal(part, "cut.mdl");
                EXPECT_EQ(doc.objects.size(), 1u);
                EXPECT_GT(cut, betweenObjects);
                EXPECT_EQ(part.find_first_not_of(" \t\r\n", betweenObjects + 1), std::string_view::npos);
                EXPECT_EQ(writePetal(doc), part);
            } catch (const standin::ModelFileError& e) {
                const std::string message = e.what();
                EXPECT_EQ(message.rfind("Rose model file \"cut.mdl\", line ", 0), 0u) << message;
                // Two reasons are right for a cut: inside quotes the string is reported as
                // unterminated, elsewhere the message speaks of the end of the file.
                EXPECT_TRUE(message.find("at the end of the file") != std::string::npos ||
                            message.find("unterminated string") != std::string::npos)
                    << message;
            }
        }
    }
}

TEST(PetalReader, EmptyFileHasNoObjects)
{
    // The line break belongs to no object and is still written back, so the document has to keep
    // text outside its objects too.
    const Document doc = readPetal("\r\n", "empty.mdl");
    EXPECT_TRUE(doc.objects.empty());
    EXPECT_EQ(writePetal(doc), "\r\n");
}

TEST(PetalReader, MissingFileIsAModelFileError)
{
    EXPECT_THROW(readPetalFile("/nonexistent/dir/x.mdl"), standin::ModelFileError);
}

// Many values in a row and deep nesting up to the limit read and write back.
TEST(PetalReader, NestingUpToTheLimitReads)
{
    // One outer object and maxDepth - 1 inside it make exactly maxDepth levels, closed by as many
    // parentheses. Together with the rows above that fail at maxDepth + 1, this fixes the limit
    // from both sides.
    std::string s = "(object A";
    for (int i = 1; i < maxDepth; ++i)
        s += "\n f (object A";
    s += std::string(maxDepth, ')');
    EXPECT_EQ(writePetal(readPetal(s, "deep.mdl")), s);
}

// ---- edits ------------------------------------------------------------------

TEST(PetalEdit, OneChangedFieldChangesOnlyItsLine)
{
    if (!fs::exists(corpus))
        GTEST_SKIP() << "no corpus at " << corpus << " (../shared/corpus is not part of this checkout)";
    struct Case {
        const char* file;
        const char* className;
        const char* label;
        const char* field;
        const char* newText;
        const char* newLine;
    };
    // newLine is compared with lines from linesOf, so the row for uni.mdl, a file with CR LF, ends
    // in "\r" and the others do not. The first row also shows the escaping: each quote and
    // backslash of the new text gets a backslash before it.
    const Case cases[] = {
        {"AF2006_AC001.mdl", "Class", "Class1", "documentation", "changed \"doc\" C:\\x",
         "\t\tdocumentation \t\"changed \\\"doc\\\" C:\\\\x\""},
        {"uni.mdl", "Petal", "", "_written", "Vantrel", "    _written   \t\"Vantrel\"\r"},
        {"Hospital98.mdl", "Class_Category", "Logical View", "exportControl", "Private",
         "\texportControl \t\"Private\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const fs::path file = corpus / c.file;
        const std::string bytes = bytesOf(file);
        Document doc = readPetalFile(file.string());
        Node* object = nullptr;
        for (Node& top : doc.objects)
            if (!object)
                object = findObject(top, c.className, c.label);
        ASSERT_NE(object, nullptr);
        // The field must be there already. setString adds a field that is missing, which would add
        // a line and not change one.
        ASSERT_NE(object->find(c.field), nullptr);
        object->setString(c.field, c.newText);
        const std::string written = writePetal(doc);
        const auto before = linesOf(bytes), after = linesOf(written);
        // Equal line counts are needed before the comparison by position below can show that one
        // line changed.
        ASSERT_EQ(before.size(), after.size());
        const auto diff = differentLines(bytes, written);
        ASSERT_EQ(diff.size(), 1u) << ::testing::PrintToString(diff);
        EXPECT_NE(std::find(after.begin(), after.end(), c.newLine), after.end()) << diff.front();
        const Document again = readPetal(written, c.file);
        EXPECT_EQ(writePetal(again), written);
        const Node* reread = nullptr;
        for (const Node& top : again.objects)
            if (!reread)
                reread = findObject(const_cast<Node&>(top), c.className, c.label);
        ASSERT_NE(reread, nullptr);
        EXPECT_EQ(reread->fieldText(c.field), c.newText);
    }
}

// A field, an object in a list and a list made anew are written as Rose
// writes them.
TEST(PetalEdit, AddedFieldsAndObjectsLookLikeRoses)
{
    // The edits are lambdas without captures, so they convert to plain function pointers. The text
    // of added must follow that of before directly.
    struct Case {
        const char* what;
        void (*edit)(Document&);
        const char* before;  // text in the sample that the edit's text follows
        const char* added;
    };
    // The expected texts follow Rose's layout. Each level indents four columns more, and eight
    // columns are written as one tab: four spaces, a tab, a tab and four spaces, two tabs. A field
    // name is filled up to ten characters, then come a space and a tab, so is_new is followed by
    // five spaces, while the longer documentation gets just one.
    const Case cases[] = {
        {"field on a top object",
         [](Document& d) { d.objects[1].add("is_new", Node::boolean(true)); },
         "    logical_presentations \t(list unit_reference_list)", "\n    is_new     \tTRUE"},
        {"field at the end of a nested object",
         [](Document& d) { d.objects[1].find("root_category")->set("quidu", Node::string("ABC")); },
         "\t\t    (949, 606))))", "\n\tquidu      \t\"ABC\""},
        {"object in a list",
         [](Document& d) {
             Node attribute = Node::object("Attribute");
             attribute.setString("tool", "Java");
             attribute.setString("name", "Static");
             attribute.set("value", Node::boolean(false));
             findObject(d.objects[1], "Class")->find("attributes")->append(std::move(attribute));
         },
         "\t\t\tvalue      \t(\"VisibilitySet\" 45))",
         "\n\t\t    (object Attribute\n\t\t\ttool       \t\"Java\"\n\t\t\tname       \t\"Static\"\n"
         "\t\t\tvalue      \tFALSE)"},
        {"object with a list in an empty list",
         [](Document& d) {
             Node diagram = Node::object("ClassDiagram", {"Main"});
             diagram.set("zoom", Node::integer(100));
             diagram.set("items", Node::list("diagram_item_list"));
             // A value with a line break is written as "|" lines followed by a line break and the
             // indentation, so the parenthesis that closes the diagram stands on a line of its
             // own.
             diagram.set("documentation", Node::string("a\nb"));
             d.objects[1].find("logical_presentations")->append(std::move(diagram));
         },
         "    logical_presentations \t(list unit_reference_list",
         "\n\t(object ClassDiagram \"Main\"\n\t    zoom       \t100\n\t    items      \t(list diagram_item_list)"
         "\n\t    documentation \t\n|a\n|b\n\t    )"},
        {"object read elsewhere, at another level",
         [](Document& d) {
             // The Attribute is copied out of the tree before it is appended elsewhere in the same
             // tree. It was read three tabs deep and now belongs at a tab and four spaces, so its
             // old source text cannot simply be repeated and the lines must be indented anew.
             const Node attribute = *findObject(d.objects[1], "Attribute");
             d.objects[1].find("logical_presentations")->append(attribute);
         },
         "    logical_presentations \t(list unit_reference_list",
         "\n\t(object Attribute\n\t    tool       \t\"Java\"\n\t    name       \t\"Final\"\n"
         "\t    value      \t(\"VisibilitySet\" 45))"},
        {"tagged object and reference",
         [](Document& d) {
             Node view = Node::object("ClassView", {"Class", "Logical View::L"}, 3);
             view.set("Parent_View", Node::reference(1));
             view.set("cardinality", Node::typed("cardinality", "1..n"));
             findObject(d.objects[1], "Class_Category")->find("logical_models")->append(std::move(view));
         },
         "\t\t    (949, 606)))",
         "\n\t    (object ClassView \"Class\" \"Logical View::L\" @3\n\t\tParent_View \t@1"
         "\n\t\tcardinality \t(value cardinality \"1..n\"))"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Document doc = sampleDocument();
        c.edit(doc);
        const std::string written = writePetal(doc);
        const std::string expected = std::string(c.before) + c.added;
        EXPECT_NE(written.find(expected), std::string::npos) << written;
        // Only the addition is new: without it the text is the sample again.
        std::string without = written;
        // Only the added part is cut out and the text before it stays. If the expected text was
        // not found, nothing is removed and the comparison with the sample fails as well.
        const auto at = without.find(expected);
        if (at != std::string::npos)
            without.erase(at + std::string(c.before).size(), std::string(c.added).size());
        EXPECT_EQ(without, sample);
        // It reads back as the changed tree.
        const Document again = readPetal(written, "edited.mdl");
        EXPECT_EQ(writePetal(again), written);
        // written mixes kept source text with newly laid out parts. Writing the whole tree anew
        // must give the same bytes, which shows that the new parts follow the same layout as the
        // rest.
        const Document anew = madeAnew(again, "\n");
        EXPECT_EQ(writePetal(anew), written);
    }
}

// An Attribute made anew is written as Rose wrote its neighbour in the corpus.
TEST(PetalEdit, NewObjectInCorpusFileLooksLikeItsNeighbour)
{
    if (!fs::exists(corpus))
        GTEST_SKIP() << "no corpus at " << corpus << " (../shared/corpus is not part of this checkout)";
    Document doc = readPetalFile((corpus / "AF2006_AC001.mdl").string());
    Node* klass = findObject(doc.objects[1], "Class", "Class1");
    ASSERT_NE(klass, nullptr);
    Node& attributes = *klass->find("attributes");
    ASSERT_EQ(attributes.items().size(), 2u);
    // The neighbour is written before the list is changed. 5 is its level: five steps of four
    // columns are the two tabs and four spaces put before it below. The returned text begins at
    // the parenthesis, without that indentation.
    const std::string neighbour = writePetalValue(attributes.items()[1], 5, doc.newline);
    Node made = Node::object("Attribute");
    made.setString("tool", "BITPlan");
    made.setString("name", "XMIId");
    made.set("value", Node::typed("Text", "Class1"));
    attributes.append(std::move(made));
    const std::string written = writePetal(doc);
    // The new Attribute has to come out exactly like the old one directly above it, and the last
    // parenthesis closes the list, so this also shows that it was added at the end.
    const std::string twice = "\t\t    " + neighbour + "\n\t\t    " + neighbour + ")";
    EXPECT_NE(written.find(twice), std::string::npos) << written.substr(0, 2000);
    EXPECT_EQ(readPetal(written, "AF2006_AC001.mdl").objects.size(), doc.objects.size());
}

}  // namespace
