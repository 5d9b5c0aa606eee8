/*
 * Turns a class diagram into a layout graph and renders that graph as a picture. diagramGraph
 * walks the diagram's items, gives each class or package a box with an HTML-like Graphviz label,
 * and joins relations and generalizations to the boxes afterwards through the identity of their
 * classes. Model texts are converted to UTF-8 before they are measured, broken, padded and
 * escaped. drawDiagram then lays out and renders the finished graph; it needs the same
 * keepPositions that diagramGraph was given, since boxes get their positions only under that
 * option.
 */
#include "diagram/diagramPicture.h"

#include "basics/codePage.h"
#include "basics/encoding.h"
#include "layout/diagramLayout.h"
#include "layout/graphviz.h"
#include "rose/iliRepresentation.h"

#include <algorithm>
#include <map>
#include <memory>

namespace {

// Texts longer than this are broken into lines (at a blank or after a comma).
constexpr std::size_t longestLine = 100;

// The gap between layers, in inches: room for two labels of two lines each
// and the line between them.
constexpr double layerGap = 1.1;

const char* const classColour = "#FFFBE8";
const char* const domainColour = "#EEF6EE";
const char* const packageColour = "#E8EFFA";

// The texts of the model are the bytes of its code page; the labels are
// made of their UTF-8 forms (Model::text).
class ModelTexts {
public:
    explicit ModelTexts(int codePage) : codePage(codePage) {}
    std::string operator()(const std::string& bytes) const { return shownInCodePage(codePage, bytes); }

private:
    int codePage;
};

std::string html(const std::string& utf8)
{
    return layout::htmlText(utf8);
}

// The byte offsets at which the characters of utf8 begin, and its end (a
// byte that is no UTF-8 counts as a character).
std::vector<std::size_t> characterStarts(const std::string& utf8)
{
    // For "aéb", with two bytes for the é, this gives 0, 1, 3, 4. With the end as last entry,
    // character i always spans starts[i] to starts[i + 1].
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < utf8.size();) {
        starts.push_back(i);
        const std::size_t length = utf8SequenceAt(utf8, i);
        // A length of 0 marks a byte that begins no valid sequence; stepping over it by one keeps
        // the loop moving through broken text.
        i += length == 0 ? 1 : length;
    }
    starts.push_back(utf8.size());
    return starts;
}

std::size_t characters(const std::string& utf8)
{
    // One less for the end offset, so an empty text, whose list is just {0}, counts 0.
    return characterStarts(utf8).size() - 1;
}

// Graphviz measures text with hinted font metrics, which at small sizes come
// out up to a tenth narrower than a browser draws the same text; a line gets
// no-break spaces for that tenth (on both sides when it is centred), so that
// no text runs over its box.
std::string padding(const std::string& utf8, int sides)
{
    std::string blanks;
    // 25 characters get 25 / 10 + 1 = 3 blanks on one side, or 25 / 20 + 1 = 2 on each of two
    // sides. Even an empty text gets one.
    for (std::size_t i = 0; i < characters(utf8) / (10 * sides) + 1; ++i)
        blanks += "&#160;";
    return blanks;
}

// The lines of a name typed with line breaks (LF or CR LF).
std::vector<std::string> nameLines(const std::string& utf8)
{
    std::vector<std::string> lines;
    std::size_t begin = 0;
    // The list returned has at least one line, which attributeLines relies on when it takes
    // name.back(): an empty text gives one empty line, and a text ending in LF gives an empty last
    // line.
    for (;;) {
        const std::size_t lf = utf8.find('\n', begin);
        std::size_t end = lf == std::string::npos ? utf8.size() : lf;
        if (end > begin && utf8[end - 1] == '\r')
            --end;
        lines.push_back(utf8.substr(begin, end - begin));
        if (lf == std::string::npos)
            return lines;
        begin = lf + 1;
    }
}

// A name (or stereotype) drawn as its lines.
std::string htmlLines(const std::string& utf8)
{
    std::string out;
    for (const std::string& line : nameLines(utf8))
        out += (out.empty() ? "" : "<BR/>") + html(line);
    return out;
}

std::string padded(const std::string& utf8)
{
    // The blanks go on the right alone, as these lines are left-aligned. They are added after
    // escaping, since html would turn the "&" of "&#160;" into text.
    return html(utf8) + padding(utf8, 1);
}

std::string centred(const std::string& utf8, const char* tag = nullptr)
{
    // The tag encloses the lines but not the blanks around them. Without a tag the lines stand
    // bare.
    const std::string text = tag ? "<" + std::string(tag) + ">" + htmlLines(utf8) + "</" + tag + ">" : htmlLines(utf8);
    return padding(utf8, 2) + text + padding(utf8, 2);
}

// The text in lines of at most longestLine characters where it can be broken.
std::vector<std::string> brokenLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::string rest = text;
    // Counts characters, not bytes, so a cut never falls inside a UTF-8 sequence. The offsets are
    // worked out anew for each rest, because they refer to its beginning.
    for (std::vector<std::size_t> starts = characterStarts(rest); starts.size() - 1 > longestLine;
         starts = characterStarts(rest)) {
        std::size_t cut = 0;
        // Searches backwards from the 100th character for the last comma or blank that still fits.
        // The character found stays at the end of the line: with the last one at index 79, the
        // line has 80 characters.
        for (std::size_t i = longestLine; i-- > 0;)
            if (rest[starts[i]] == ',' || rest[starts[i]] == ' ') {
                cut = i;
                break;
            }
        // 0 means that no break was found, or just one at the very first character, which would
        // leave a line of one character. The line is then cut hard after 100 characters, so 250
        // without a blank become 100, 100 and 50.
        if (cut == 0)
            cut = longestLine - 1;
        lines.push_back(rest.substr(0, starts[cut + 1]));
        rest = rest.substr(starts[cut + 1]);
    }
    lines.push_back(rest);
    return lines;
}

// A compartment of left-aligned lines, continuation lines indented.
std::string compartment(const std::vector<std::string>& entries)
{
    std::string cell = "<TR><TD ALIGN=\"LEFT\" BALIGN=\"LEFT\">";
    bool first = true;
    for (const std::string& entry : entries) {
        // Set after the first line of an entry, so that the indent shows which lines continue it.
        // first, in contrast, spans all entries and keeps a break from opening the cell.
        bool continued = false;
        for (const std::string& line : brokenLines(entry)) {
            if (!first)
                cell += "<BR/>";
            first = false;
            cell += (continued ? "&#160;&#160;&#160;&#160;" : "") + padded(line);
            continued = true;
        }
    }
    // Without entries the cell holds a blank, so a class without attributes still shows its lower
    // compartment.
    return cell + (entries.empty() ? " " : "") + "</TD></TR>";
}

std::string heading(const RoseElement& element, bool optionalTable, const ModelTexts& text)
{
    std::string cell = "<TR><TD>";
    const std::string stereotype = text(element.stereotype());
    if (!stereotype.empty())
        cell += centred("\xC2\xAB" + stereotype + "\xC2\xBB") + "<BR/>";
    cell += centred(text(element.elementName()), "B");
    if (optionalTable)
        cell += "<BR/><I>{optional}</I>";
    return cell + "</TD></TR>";
}

std::string table(const std::string& colour, const std::string& rows)
{
    return "<TABLE BORDER=\"0\" CELLBORDER=\"1\" CELLSPACING=\"0\" CELLPADDING=\"4\" BGCOLOR=\"" + colour + "\">" +
           rows + "</TABLE>";
}

// "name : type" of each attribute in "TablePos" order, "[0..1]" for OPTIONAL.
std::vector<std::string> attributeLines(const RoseClass& cls, const ModelTexts& text)
{
    // Pairs a finished line with its sort key, so that the sorting needs no further calls to the
    // model.
    struct Entry {
        int32_t position;
        std::string line;
    };
    std::vector<Entry> entries;
    const RoseList<RoseAttribute> attributes = cls.attributeList();
    const int16_t count = attributes.itemCount();
    for (int16_t i = 1; i <= count; ++i) {
        const RoseAttribute a = attributes.itemAt(i);
        const std::string type = a.attributeType();
        std::string shownType = type;
        // Tested on the model's own bytes, before the conversion to UTF-8. For a base type the
        // value range says more than the keyword, which stays when no range is given.
        if (isBaseTypeKeyword(type)) {
            const std::string range = iliProperty(a, iliprop::Wertebereich);
            if (!range.empty())
                shownType = range;
        }
        // a name typed with line breaks stands on lines of its own
        std::vector<std::string> name = nameLines(text(a.elementName()));
        // The lines before the last go in as entries with the attribute's own position, and the
        // type follows the last line: "A", LF, "B" of type T gives "A" and then "B : T".
        for (std::size_t k = 0; k + 1 < name.size(); ++k)
            entries.push_back({iliNumber(iliProperty(a, iliprop::TablePos)), name[k]});
        std::string line = name.back() + " : " + text(shownType);
        if (iliFlag(iliProperty(a, iliprop::Optional)))
            line += " [0..1]";
        entries.push_back({iliNumber(iliProperty(a, iliprop::TablePos)), line});
    }
    // Has to be stable: the lines of one name share a position and must stay together in order,
    // and attributes with equal positions keep the order of the model's list.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& x, const Entry& y) { return x.position < y.position; });
    std::vector<std::string> lines;
    for (const Entry& e : entries)
        lines.push_back(e.line);
    return lines;
}

// A guess at the extent Graphviz will give a label of these lines (it
// measures them itself); it only sets how boxes without lines are stacked.
void estimateExtent(layout::Box& box, const std::vector<std::string>& lines, double fontSize)
{
    std::size_t longest = 0;
    // Capped at longestLine, because the compartment breaks longer texts there. With 3 lines, the
    // longest of 20 characters, and font size 10, the width is 20 * 10 * 0.6 + 16 = 136 and the
    // height 3 * 10 * 1.3 + 16 = 55.
    for (const std::string& line : lines)
        longest = std::max(longest, std::min(characters(line), longestLine));
    box.width = static_cast<double>(longest) * fontSize * 0.6 + 16;
    box.height = static_cast<double>(lines.size()) * fontSize * 1.3 + 16;
}

layout::Box classBox(const RoseClass& cls, double fontSize, const ModelTexts& text)
{
    // A domain is told by its stereotype, compared as raw model bytes. It shows its value range as
    // the single line of the compartment instead of attributes, and is never marked optional.
    const bool domain = cls.stereotype() == ilistereo::Domain;
    const bool optional = !domain && iliFlag(iliProperty(cls, iliprop::Optional));
    const std::vector<std::string> lines =
        domain ? std::vector<std::string>{text(iliProperty(cls, iliprop::Wertebereich))} : attributeLines(cls, text);
    layout::Box box;
    box.label = table(domain ? domainColour : classColour, heading(cls, optional, text) + compartment(lines));
    // A copy for the estimate alone: name and stereotype already stand in the label's heading and
    // must not appear among the attributes. An empty stereotype still counts as a line.
    std::vector<std::string> shown = lines;
    shown.push_back(text(cls.elementName()));
    shown.push_back(text(cls.stereotype()));
    estimateExtent(box, shown, fontSize);
    return box;
}

layout::Box packageBox(const RosePackage& package, double fontSize, const ModelTexts& text)
{
    layout::Box box;
    box.shape = "tab";
    std::string label = "<TABLE BORDER=\"0\" CELLPADDING=\"2\">";
    const std::string stereotype = text(package.stereotype());
    const std::string name = text(package.elementName());
    if (!stereotype.empty())
        label += "<TR><TD>" + centred("\xC2\xAB" + stereotype + "\xC2\xBB") + "</TD></TR>";
    label += "<TR><TD>" + centred(name, "B") + "</TD></TR></TABLE>";
    box.label = label;
    estimateExtent(box, {stereotype, name}, fontSize);
    box.width += 20;
    return box;
}

// Role name over multiplicity.
std::string endLabel(const RoseRelationEnd& end, const ModelTexts& text)
{
    // Either part may be missing: "owner" and "1..*" give "owner<BR/>1..*", one alone stands
    // without a break, and neither gives an empty label.
    std::string label = htmlLines(text(end.elementName()));
    const std::string multiplicity = text(end.endMultiplicity());
    if (!multiplicity.empty())
        label += (label.empty() ? "" : "<BR/>") + html(multiplicity);
    return label;
}

// The generalizations shown on the diagram whose two classes have boxes on it.
void addGeneralizations(layout::DiagramGraph& graph, const std::vector<RoseGeneralization>& shown,
                        const std::map<const void*, std::size_t>& boxOfClass)
{
    for (const RoseGeneralization& g : shown) {
        const RoseClass general = g.supplierClass();
        const RoseClass specific = g.contextClass();
        // Tested before dispatch() is used to look up the classes. A generalization with an end
        // missing is dropped without a warning.
        if (general.empty() || specific.empty())
            continue;
        const auto from = boxOfClass.find(general.dispatch()->identity());
        const auto to = boxOfClass.find(specific.dispatch()->identity());
        if (from == boxOfClass.end() || to == boxOfClass.end())
            continue;
        // The general class comes first and the specific one second, so swapping them would turn
        // the relationship round. The flag tells a realization from an ordinary inheritance.
        graph.generalizations.push_back(
            {from->second, to->second, g.identifyClass() == roseid::elementClass::realization});
    }
}

}  // namespace

layout::DiagramGraph diagramGraph(const RoseClassDiagram& diagram, const std::string& title,
                                  const DiagramPictureOptions& options, std::vector<std::string>& warnings)
{
    const ModelTexts text(options.codePage);
    layout::DiagramGraph graph;
    graph.title = "<B>" + htmlLines(title) + "</B>";
    graph.layerGap = layerGap;
    const RoseList<RoseDiagramItem> items = diagram.diagramItems();
    const int16_t count = items.itemCount();
    std::map<const void*, std::size_t> boxOfClass;
    std::vector<RoseRelation> relations;
    std::vector<RoseGeneralization> generalizations;
    // Items count from 1. Which items become boxes, and in what order, must stay in step with
    // diagramElements, which repeats this walk so that box i and line k mean the same in both.
    for (int16_t i = 1; i <= count; ++i) {
        const RoseDiagramItem item = items.itemAt(i);
        const RoseElement element = item.itemElement();
        // An item without an element gets an empty kind, matches none of the cases and ends in the
        // warning below.
        const std::string kind = element.empty() ? std::string() : element.identifyClass();
        if (kind == roseid::elementClass::relation) {
            relations.push_back(RoseRelation(element));
            continue;
        }
        if (kind == roseid::elementClass::inheritance || kind == roseid::elementClass::realization) {
            generalizations.push_back(RoseGeneralization(element));
            continue;
        }
        layout::Box box;
        if (kind == roseid::elementClass::rclass) {
            // The index is the one the push_back at the end of this pass will fill, as nothing on
            // the class path leaves the loop before it. If a class is shown twice, the later box
            // takes the lines.
            boxOfClass[element.dispatch()->identity()] = graph.boxes.size();
            box = classBox(RoseClass(element), graph.fontSize, text);
        } else if (kind == roseid::elementClass::package) {
            box = packageBox(RosePackage(element), graph.fontSize, text);
        } else {
            warnings.push_back("diagram \"" + title + "\": item " + std::to_string(i) +
                               " shows no class, package or relation; left out");
            continue;
        }
        if (options.keepPositions) {
            const int32_t x = item.xPosition();
            const int32_t y = item.yPosition();
            // Moves the point by half the extents: x 100 with extent 41 gives 120.5. Dividing by
            // 2.0 keeps the half that integer division would lose.
            box.at = {x + item.extentA() / 2.0, y + item.extentB() / 2.0};
        }
        graph.boxes.push_back(box);
    }
    // Done after the walk, when all boxes have their index, as a relation may come before its
    // classes. One with an end outside the diagram is left out silently; one from a class to
    // itself finds the same box twice.
    for (const RoseRelation& relation : relations) {
        const RoseRelationEnd ends[2] = {relation.firstEnd(), relation.secondEnd()};
        std::size_t at[2];
        bool shown = true;
        for (int e = 0; e < 2; ++e) {
            const RoseClass cls = ends[e].endClass();
            const auto found = cls.empty() ? boxOfClass.end() : boxOfClass.find(cls.dispatch()->identity());
            // Once false it stays false, so found is read on the next line only when it points to
            // an entry. An empty class handle counts as not found.
            shown = shown && found != boxOfClass.end();
            at[e] = shown ? found->second : 0;
        }
        if (!shown)
            continue;
        graph.lines.push_back(
            {at[0], at[1], endLabel(ends[0], text), endLabel(ends[1], text), ends[0].endNavigable(), ends[1].endNavigable()});
    }
    addGeneralizations(graph, generalizations, boxOfClass);
    // Also reached by a diagram that holds nothing but relations or items left out, since lines
    // need boxes. The note gets a position outright, so it has one under keepPositions as well.
    if (graph.boxes.empty()) {
        layout::Box note;
        note.shape = "plaintext";
        note.label = "<I>This diagram shows nothing.</I>";
        note.at = std::pair<double, double>{0, 0};
        graph.boxes.push_back(note);
    }
    return graph;
}

std::string drawDiagram(const layout::DiagramGraph& graph, const std::string& format, const DiagramPictureOptions& options,
                        std::string* note)
{
    // Collects what the layout has to report. It is copied out only if the caller passed a note,
    // and an empty text then overwrites what was there.
    std::string said;
    const std::unique_ptr<layout::GraphvizGraph> laidOut = layout::layOutDiagram(graph, options.keepPositions, said);
    if (note)
        *note = said;
    return laidOut->render(format);
}
