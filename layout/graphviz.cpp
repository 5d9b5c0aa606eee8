#include "layout/graphviz.h"

#include <graphviz/gvc.h>

#include <memory>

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
// the text layout that measures labels) once.
GVC_t* context()
{
    struct Context {
        GVC_t* gvc;
        Context() : gvc(gvContext()) { agseterrf(collect); }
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
    const double top = GD_bb(data->graph).UR.y;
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

}  // namespace layout
