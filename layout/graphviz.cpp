#include "layout/graphviz.h"

#ifdef VANTREL_GRAPHVIZ_STATIC
// Graphviz's headers declare everything dllimport on Windows, for its DLLs;
// this build links its static library (tests/wine/graphviz.sh), so they are
// read as on other systems. The C headers they include come first, as usual.
#include <assert.h>
#include <inttypes.h>
#include <limits.h>
#include <math.h>
#include <signal.h>
#include <stddef.h>
#include <stdio.h>
#include <string.h>
#include <strings.h>
#pragma push_macro("_WIN32")
#undef _WIN32
#include <graphviz/gvc.h>
#include <graphviz/gvplugin.h>
#include <graphviz/gvplugin_textlayout.h>
#pragma pop_macro("_WIN32")

#include "layout/textMeasure.h"
#else
#include <graphviz/gvc.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

#ifdef VANTREL_GRAPHVIZ_STATIC
extern "C" {

// The text layout of this build, which has no Pango: texts in DejaVu Sans are
// measured as the Pango plugin measures them on Linux (layout/textMeasure.h),
// with its line height and offsets; for any other font, and for an empty text
// (which Pango does not measure either), Graphviz makes its own estimate.
static boolean measureText(textspan_t* span, char** fontpath)
{
    if (fontpath)
        *fontpath = nullptr;
    const textfont_t* font = span->font;
    if (!font || !font->name || strcasecmp(font->name, "DejaVu Sans") != 0 || !span->str)
        return FALSE;
    const double width =
        layout::dejaVuSansWidth(span->str, font->size, (font->flags & HTML_BF) != 0, (font->flags & HTML_IF) != 0);
    if (width <= 0)
        return FALSE;
    span->size.x = static_cast<int>(width + 1);
    span->size.y = static_cast<int>(font->size * 1.1 + .5);
    span->yoffset_layout = layout::dejaVuSansBaseline(font->size);
    span->yoffset_centerline = 0.2 * font->size;
    span->layout = nullptr;
    span->free_layout = nullptr;
    return TRUE;
}

static gvtextlayout_engine_t textEngine = {measureText};
static gvplugin_installed_t textLayouts[] = {{0, const_cast<char*>("textlayout"), 10, &textEngine, nullptr},
                                             {0, nullptr, 0, nullptr, nullptr}};
static gvplugin_api_t textApis[] = {{API_textlayout, textLayouts}, {api_t{}, nullptr}};
static gvplugin_library_t gvplugin_vantrel_text_LTX_library = {const_cast<char*>("vantrel_text"), textApis};

// The plugins linked in: dot's layout, neato's (for "nop2"), the core
// renderers (SVG) and the text layout above, registered without a plugin
// configuration file.
extern gvplugin_library_t gvplugin_dot_layout_LTX_library;
extern gvplugin_library_t gvplugin_neato_layout_LTX_library;
extern gvplugin_library_t gvplugin_core_LTX_library;
lt_symlist_t lt_preloaded_symbols[] = {
    {"gvplugin_dot_layout_LTX_library", &gvplugin_dot_layout_LTX_library},
    {"gvplugin_neato_layout_LTX_library", &gvplugin_neato_layout_LTX_library},
    {"gvplugin_core_LTX_library", &gvplugin_core_LTX_library},
    {"gvplugin_vantrel_text_LTX_library", &gvplugin_vantrel_text_LTX_library},
    {nullptr, nullptr},
};
}
#endif

// Graphviz's own set-up of a node for a layout (its shape, its label
// measured, its extent), which its library exports without a header.
extern "C" {
void common_init_node(Agnode_t* n);
void gv_nodesize(Agnode_t* n, boolean flip);
}

namespace layout {

namespace {

// What Graphviz reported while the current call ran.
std::string& reported()
{
    static std::string text;
    return text;
}

int collect(char* message)
{
    reported() += message;
    return 0;
}

// One context for the process: it loads the plugins (layouts, renderers,
// the text layout that measures labels) once; the static build has them
// linked in.
GVC_t* context()
{
    struct Context {
        GVC_t* gvc;
#ifdef VANTREL_GRAPHVIZ_STATIC
        Context() : gvc(gvContextPlugins(lt_preloaded_symbols, 0)) { agseterrf(collect); }
#else
        Context() : gvc(gvContext()) { agseterrf(collect); }
#endif
        ~Context() { gvFreeContext(gvc); }
    };
    static Context holder;
    return holder.gvc;
}

std::string failure(const std::string& what)
{
    std::string text = what;
    std::string detail = reported();
    while (!detail.empty() && (detail.back() == '\n' || detail.back() == ' '))
        detail.pop_back();
    if (!detail.empty())
        text += ": " + detail;
    return text;
}

}  // namespace

struct GraphvizGraph::Data {
    Agraph_t* graph = nullptr;
    bool laidOut = false;
    // The top of the drawing as laid out: y downwards is top - y upwards,
    // also after the drawing grew.
    double top = 0;
    std::vector<Agnode_t*> nodes;
    std::vector<Agedge_t*> edges;

    std::pair<double, double> down(pointf p) const { return {p.x, top - p.y}; }

    void grow(double x, double y, double width, double height)
    {
        boxf& bb = GD_bb(graph);
        bb.LL.x = std::min(bb.LL.x, x - width / 2);
        bb.UR.x = std::max(bb.UR.x, x + width / 2);
        bb.LL.y = std::min(bb.LL.y, y - height / 2);
        bb.UR.y = std::max(bb.UR.y, y + height / 2);
    }
};

GraphvizGraph::GraphvizGraph(const std::string& dot, Engine engine) : data(new Data)
{
    GVC_t* gvc = context();
    reported().clear();
    data->graph = agmemread(dot.c_str());
    if (!data->graph) {
        delete data;
        throw GraphvizError(failure("Graphviz cannot read the graph"));
    }
    if (gvLayout(gvc, data->graph, engine == Engine::dot ? "dot" : "nop2") != 0) {
        agclose(data->graph);
        delete data;
        throw GraphvizError(failure("Graphviz cannot lay out the graph"));
    }
    data->laidOut = true;
    data->top = GD_bb(data->graph).UR.y;
    for (Agnode_t* n = agfstnode(data->graph); n; n = agnxtnode(data->graph, n))
        data->nodes.push_back(n);
    for (Agnode_t* n : data->nodes)
        for (Agedge_t* e = agfstout(data->graph, n); e; e = agnxtout(data->graph, e))
            if (ED_spl(e) && ED_spl(e)->size > 0 && ED_spl(e)->list[0].size > 0)
                data->edges.push_back(e);
}

GraphvizGraph::~GraphvizGraph()
{
    if (data->laidOut)
        gvFreeLayout(context(), data->graph);
    agclose(data->graph);
    delete data;
}

std::string GraphvizGraph::render(const std::string& format) const
{
    reported().clear();
    char* bytes = nullptr;
    unsigned int length = 0;
    if (gvRenderData(context(), data->graph, format.c_str(), &bytes, &length) != 0 || !bytes) {
        if (bytes)
            gvFreeRenderData(bytes);
        throw GraphvizError(failure("Graphviz cannot render the graph as " + format));
    }
    std::string result(bytes, length);
    gvFreeRenderData(bytes);
    return result;
}

std::vector<NodeBox> GraphvizGraph::nodes() const
{
    std::vector<NodeBox> boxes;
    const double top = data->top;
    for (Agnode_t* n = agfstnode(data->graph); n; n = agnxtnode(data->graph, n)) {
        NodeBox box;
        box.name = agnameof(n);
        box.x = ND_coord(n).x;
        box.y = top - ND_coord(n).y;
        box.width = ND_width(n) * 72.0;
        box.height = ND_height(n) * 72.0;
        boxes.push_back(box);
    }
    return boxes;
}

std::vector<EdgeCourse> GraphvizGraph::edges() const
{
    std::vector<EdgeCourse> courses;
    courses.reserve(data->edges.size());
    for (Agedge_t* e : data->edges) {
        EdgeCourse course;
        course.tail = agnameof(agtail(e));
        course.head = agnameof(aghead(e));
        const char* line = agget(e, const_cast<char*>("line"));
        course.line = line && *line ? std::atoi(line) : -1;
        const splines* spl = ED_spl(e);
        for (int b = 0; b < spl->size; ++b) {
            const bezier& bz = spl->list[b];
            for (int i = (b == 0 || course.points.empty()) ? 0 : 1; i < bz.size; ++i)
                course.points.push_back(data->down(bz.list[i]));
            if (b == 0 && bz.sflag)
                course.tailTip = data->down(bz.sp);
            if (b == spl->size - 1 && bz.eflag)
                course.headTip = data->down(bz.ep);
        }
        if (const textlabel_t* l = ED_tail_label(e))
            course.tailLabel = {l->dimen.x, l->dimen.y};
        if (const textlabel_t* l = ED_head_label(e))
            course.headLabel = {l->dimen.x, l->dimen.y};
        courses.push_back(std::move(course));
    }
    return courses;
}

std::optional<Area> GraphvizGraph::titleArea() const
{
    const textlabel_t* l = GD_label(data->graph);
    if (!l || !l->set)
        return std::nullopt;
    const auto [x, y] = data->down(l->pos);
    return Area{x - l->dimen.x / 2, y - l->dimen.y / 2, x + l->dimen.x / 2, y + l->dimen.y / 2};
}

void GraphvizGraph::moveEndLabel(std::size_t edge, bool head, double x, double y)
{
    Agedge_t* e = data->edges.at(edge);
    textlabel_t* l = head ? ED_head_label(e) : ED_tail_label(e);
    if (!l)
        return;
    l->pos = {x, data->top - y};
    l->set = TRUE;
    data->grow(l->pos.x, l->pos.y, l->dimen.x, l->dimen.y);
}

void GraphvizGraph::moveLineEnd(std::size_t edge, bool head, double dx, double dy)
{
    splines* spl = ED_spl(data->edges.at(edge));
    bezier& bz = spl->list[head ? spl->size - 1 : 0];
    const auto move = [dx, dy](pointf& p) {
        p.x += dx;
        p.y -= dy;
    };
    if (bz.size < 2)
        return;
    move(bz.list[head ? bz.size - 1 : 0]);
    move(bz.list[head ? bz.size - 2 : 1]);
    if (head && bz.eflag)
        move(bz.ep);
    if (!head && bz.sflag)
        move(bz.sp);
}

void GraphvizGraph::setLineEnd(std::size_t edge, bool head, double x, double y, double nx, double ny, double reach)
{
    splines* spl = ED_spl(data->edges.at(edge));
    bezier& bz = spl->list[head ? spl->size - 1 : 0];
    if (bz.size < 2)
        return;
    pointf& end = bz.list[head ? bz.size - 1 : 0];
    pointf& next = bz.list[head ? bz.size - 2 : 1];
    const pointf meet{x, data->top - y};
    const pointf normal{nx, -ny};
    double arrow = 0;
    if (head && bz.eflag) {
        arrow = std::hypot(end.x - bz.ep.x, end.y - bz.ep.y);
        bz.ep = meet;
    } else if (!head && bz.sflag) {
        arrow = std::hypot(end.x - bz.sp.x, end.y - bz.sp.y);
        bz.sp = meet;
    }
    end = {meet.x + normal.x * arrow, meet.y + normal.y * arrow};
    next = {end.x + normal.x * reach, end.y + normal.y * reach};
}

void GraphvizGraph::nameEdgesWithoutPorts()
{
    // the port names are the edge's attribute texts, owned by the graph
    for (Agnode_t* n : data->nodes)
        for (Agedge_t* e = agfstout(data->graph, n); e; e = agnxtout(data->graph, e)) {
            ED_tail_port(e).name = nullptr;
            ED_head_port(e).name = nullptr;
        }
}

void GraphvizGraph::alignTitleLeft()
{
    textlabel_t* l = GD_label(data->graph);
    boxf& bb = GD_bb(data->graph);
    // the room that dot gives the title: its extent and a gap of 8 points on
    // either side
    const double wide = l ? l->dimen.x + 16 : 0;
    if (!l || !l->set || wide < bb.UR.x - bb.LL.x - 0.5)
        return;   // not wider than the drawing: dot has not centred it
    double left = bb.UR.x;
    double right = bb.LL.x;
    for (Agnode_t* n : data->nodes) {
        left = std::min(left, ND_coord(n).x - ND_lw(n));
        right = std::max(right, ND_coord(n).x + ND_rw(n));
    }
    for (Agedge_t* e : data->edges) {
        const splines* spl = ED_spl(e);
        for (int b = 0; b < spl->size; ++b)
            for (int i = 0; i < spl->list[b].size; ++i) {
                left = std::min(left, spl->list[b].list[i].x);
                right = std::max(right, spl->list[b].list[i].x);
            }
    }
    left = std::max(left, bb.LL.x);
    if (left >= right)
        return;
    l->pos.x = left + wide / 2;
    bb.LL.x = left;
    bb.UR.x = std::max(std::min(right, bb.UR.x), left + wide);
}

std::size_t GraphvizGraph::addNode(const std::string& name, const std::string& shape, const std::string& label)
{
    Agraph_t* g = data->graph;
    Agsym_t* shapeAttribute = agattr(g, AGNODE, const_cast<char*>("shape"), nullptr);
    Agsym_t* labelAttribute = agattr(g, AGNODE, const_cast<char*>("label"), nullptr);
    if (!shapeAttribute || !labelAttribute)
        throw GraphvizError("Graphviz cannot add the node " + name + ": the graph has no node shapes and labels");
    reported().clear();
    Agnode_t* n = agnode(g, const_cast<char*>(name.c_str()), 1);
    agbindrec(n, const_cast<char*>("Agnodeinfo_t"), sizeof(Agnodeinfo_t), TRUE);
    agxset(n, shapeAttribute, const_cast<char*>(shape.c_str()));
    // the label as an HTML-like one: the graph's string of it marked so
    char* html = agstrdup_html(g, const_cast<char*>(label.c_str()));
    agxset(n, labelAttribute, html);
    agstrfree(g, html);
    if (!aghtmlstr(agxget(n, labelAttribute)))
        throw GraphvizError("Graphviz cannot add the node " + name + ": its label is not taken as HTML-like");
    common_init_node(n);
    gv_nodesize(n, GD_flip(g));
    data->nodes.push_back(n);
    return data->nodes.size() - 1;
}

void GraphvizGraph::moveNode(std::size_t node, double x, double y)
{
    Agnode_t* n = data->nodes.at(node);
    const pointf at{x, data->top - y};
    ND_coord(n) = at;
    if (ND_label(n))
        ND_label(n)->pos = at;
    data->grow(at.x, at.y, ND_width(n) * 72.0, ND_height(n) * 72.0);
}

}  // namespace layout
