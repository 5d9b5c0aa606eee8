/*
 * Rewrites a Graphviz drawing in one pass over its text, without an XML parser. linkedSvg first
 * indexes the boxes by name and the lines by their pair of boxes, then drops everything before the
 * svg element and all complete comments. It then walks the groups in document order: the start
 * tags of outer groups are copied and entered, while a node or edge group is cut out whole,
 * identified by its title and wrapped in a link if it has one. Lines are used up as they are
 * matched, so the order of the edge groups matters. The id prefix goes in last, over the finished
 * text.
 */
#include "doc/svgLinks.h"

#include "layout/diagramGraph.h"

#include <deque>
#include <map>

namespace {

// The text of a <title> as Graphviz escapes it, unescaped for the few
// entities it uses in names.
std::string unescaped(const std::string& text)
{
    static const std::pair<const char*, const char*> entities[] = {
        {"&#45;", "-"}, {"&gt;", ">"}, {"&lt;", "<"}, {"&amp;", "&"}, {"&quot;", "\""}, {"&#39;", "'"}};
    std::string out;
    // A single pass, so text produced by one replacement is not examined again: "&amp;gt;" becomes
    // "&gt;" and not ">". An ampersand that starts none of the listed entities is copied as it is.
    for (std::size_t i = 0; i < text.size();) {
        bool replaced = false;
        if (text[i] == '&')
            for (const auto& [entity, plain] : entities)
                if (text.compare(i, std::char_traits<char>::length(entity), entity) == 0) {
                    out += plain;
                    i += std::char_traits<char>::length(entity);
                    replaced = true;
                    break;
                }
        if (!replaced)
            out += text[i++];
    }
    return out;
}

// The end of the element that starts at `at` (a "<g"), after its "</g>";
// nested groups counted.
std::size_t groupEnd(const std::string& svg, std::size_t at)
{
    // Traced on "<g><g></g></g>": the depth goes 1, 2, 1, 0 and the result is 14, just after the
    // second closing tag.
    int depth = 0;
    std::size_t i = at;
    while (i < svg.size()) {
        const std::size_t open = svg.find("<g", i);
        const std::size_t close = svg.find("</g>", i);
        // Without a closing tag ahead, the rest of the text counts as part of the group.
        if (close == std::string::npos)
            return svg.size();
        if (open != std::string::npos && open < close && (svg[open + 2] == ' ' || svg[open + 2] == '>')) {
            ++depth;
            i = open + 2;
        } else {
            --depth;
            i = close + 4;
            if (depth == 0)
                return i;
        }
    }
    return svg.size();
}

std::string titleOf(const std::string& group)
{
    // The first title in the group is taken, which is the group's own because Graphviz writes it
    // before the shapes.
    const std::size_t start = group.find("<title>");
    const std::size_t end = group.find("</title>");
    if (start == std::string::npos || end == std::string::npos || end < start)
        return {};
    return unescaped(group.substr(start + 7, end - start - 7));
}

std::string withTitle(const std::string& group, const std::string& title)
{
    const std::size_t start = group.find("<title>");
    const std::size_t end = group.find("</title>");
    if (start == std::string::npos || end == std::string::npos || end < start)
        return group;
    // The tail starts at the closing tag itself, so only the text between the tags changes. The
    // title is plain text and must be escaped here.
    return group.substr(0, start + 7) + layout::htmlText(title) + group.substr(end);
}

// The link's name is its title (the tooltip, too); a line also gets a wide
// transparent copy of its path, so that it is not only a hair to hit.
std::string wrapped(const std::string& group, const SvgLink& link, bool line)
{
    std::string inner = withTitle(group, link.label);
    if (line) {
        // The first path of an edge group is the line itself; a group without a path gets no copy.
        const std::size_t path = inner.find("<path ");
        const std::size_t pathEnd = path == std::string::npos ? path : inner.find("/>", path);
        if (pathEnd != std::string::npos) {
            std::string copy = inner.substr(path, pathEnd + 2 - path);
            if (const std::size_t stroke = copy.find(" stroke=\""); stroke != std::string::npos) {
                const std::size_t end = copy.find('"', stroke + 9);
                // The nine characters skipped in the search are the attribute's name, equals sign
                // and opening quote. For example, stroke="black" is replaced by a transparent
                // stroke of width 8, while the path's geometry stays the same.
                copy = copy.substr(0, stroke) + " stroke=\"transparent\" stroke-width=\"8\"" + copy.substr(end + 1);
                // Placed after the visible path, the copy is painted on top and receives the
                // pointer. A transparent stroke still counts as painted for hit testing, which a
                // stroke of "none" would not.
                inner.insert(pathEnd + 2, "\n" + copy);
            }
        }
    }
    // The href goes in unchanged, since escaping it again would damage it; the label is plain text
    // and is escaped.
    return "<a href=\"" + link.href + "\" xlink:href=\"" + link.href + "\"><title>" + layout::htmlText(link.label) +
           "</title>" + inner + "</a>";
}

std::string prefixedIds(const std::string& svg, const std::string& prefix)
{
    std::string out;
    out.reserve(svg.size() + svg.size() / 20);
    for (std::size_t i = 0; i < svg.size();) {
        // Ids and the url(#...) references to them get the same prefix, so the references still
        // resolve. With prefix "p1-", id="node1" becomes id="p1-node1". The leading space in the
        // pattern keeps attributes whose names merely end in "id" from matching.
        if (svg.compare(i, 5, " id=\"") == 0) {
            out += " id=\"" + prefix;
            i += 5;
        } else if (svg.compare(i, 5, "url(#") == 0) {
            out += "url(#" + prefix;
            i += 5;
        } else {
            out += svg[i++];
        }
    }
    return out;
}

}  // namespace

std::string linkedSvg(const std::string& svg, const SvgLinks& links)
{
    std::map<std::string, std::size_t> boxOfName;
    for (std::size_t i = 0; i < links.boxes.size(); ++i)
        boxOfName[layout::boxName(i)] = i;
    std::map<std::pair<std::size_t, std::size_t>, std::deque<std::size_t>> linesBetween;
    for (std::size_t k = 0; k < links.lines.size(); ++k)
        linesBetween[{links.lines[k].from, links.lines[k].to}].push_back(k);

    // from <svg> on, without Graphviz's comments (they name the boxes as the DOT text does)
    const std::size_t start = svg.find("<svg");
    std::string drawing;
    drawing.reserve(svg.size());
    for (std::size_t at = start == std::string::npos ? 0 : start; at < svg.size();) {
        const std::size_t comment = svg.find("<!--", at);
        const std::size_t commentEnd = comment == std::string::npos ? comment : svg.find("-->", comment);
        // With no further comment, or one that is never closed, the remaining text is kept whole.
        if (commentEnd == std::string::npos) {
            drawing.append(svg, at, std::string::npos);
            break;
        }
        drawing.append(svg, at, comment - at);
        at = commentEnd + 3;
        // The line break after a comment goes with it, so that no blank line stays behind.
        if (at < svg.size() && svg[at] == '\n')
            ++at;
    }
    std::string out;
    out.reserve(drawing.size() + drawing.size() / 8);
    std::size_t i = 0;
    bool graphTitled = false;
    while (i < drawing.size()) {
        const std::size_t g = drawing.find("<g id=\"", i);
        if (g == std::string::npos)
            break;
        const std::size_t tagEnd = drawing.find('>', g);
        const std::string tag = drawing.substr(g, tagEnd - g + 1);
        const bool node = tag.find("class=\"node\"") != std::string::npos;
        const bool edge = tag.find("class=\"edge\"") != std::string::npos;
        // Only the start tag is copied, and the scan goes on inside the group. Skipping to the
        // group's end would miss the boxes and lines nested in it.
        if (!node && !edge) {
            // the graph's own group: its title is the drawing's
            out += drawing.substr(i, tagEnd + 1 - i);
            i = tagEnd + 1;
            if (!graphTitled && tag.find("class=\"graph\"") != std::string::npos && !links.title.empty()) {
                const std::size_t end = groupEnd(drawing, g);
                const std::size_t titleEnd = drawing.find("</title>", i);
                // The title is replaced only if it directly follows the start tag; otherwise the
                // search could hit the title of a nested box.
                if (titleEnd != std::string::npos && titleEnd < end && drawing.compare(i, 8, "\n<title>") == 0) {
                    out += "\n<title>" + layout::htmlText(links.title);
                    // Continues at the closing tag, which is copied with the next piece of the
                    // drawing.
                    i = titleEnd;
                }
                graphTitled = true;
            }
            continue;
        }
        out += drawing.substr(i, g - i);
        const std::size_t end = groupEnd(drawing, g);
        const std::string group = drawing.substr(g, end - g);
        const std::string title = titleOf(group);
        const SvgLink* link = nullptr;
        if (node) {
            if (const auto found = boxOfName.find(title); found != boxOfName.end() && links.boxes[found->second])
                link = &*links.boxes[found->second];
        } else {
            // Titles of directed graphs join the two names with "->", those of undirected graphs
            // with "--"; both are two characters long, hence the + 2 below.
            std::size_t arrow = title.find("->");
            if (arrow == std::string::npos)
                arrow = title.find("--");
            const auto from = boxOfName.find(title.substr(0, arrow == std::string::npos ? 0 : arrow));
            const auto to = boxOfName.find(arrow == std::string::npos ? std::string() : title.substr(arrow + 2));
            if (from != boxOfName.end() && to != boxOfName.end()) {
                // The direction in the title is tried first, then the reverse, so a line given
                // from 2 to 1 can still match a group titled from 1 to 2 once no forward line is
                // left.
                for (const auto& key : {std::pair{from->second, to->second}, std::pair{to->second, from->second}}) {
                    const auto queue = linesBetween.find(key);
                    if (queue == linesBetween.end() || queue->second.empty())
                        continue;
                    const std::size_t k = queue->second.front();
                    // Taken off the queue even if the line has no link; otherwise the next
                    // parallel line would be matched to the wrong entry.
                    queue->second.pop_front();
                    if (links.lines[k].link)
                        link = &*links.lines[k].link;
                    break;
                }
            }
        }
        out += link ? wrapped(group, *link, edge) : group;
        i = end;
    }
    // Whatever follows the last group found, including the closing tags of the outer groups.
    out += drawing.substr(i);
    return links.idPrefix.empty() ? out : prefixedIds(out, links.idPrefix);
}
