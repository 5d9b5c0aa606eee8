/*
 * Reads a Rose model through its handles into plain vectors that refer to each other by index,
 * with none for a missing partner. The package tree is read first, because a class is kept only if
 * its owning package is already known; then come the classes of components and diagrams, then the
 * relations, which can bring in further classes. Elements are recognised by the identity pointer
 * of their handle, so one reached by several ways is entered once. At the end the identity maps
 * become sorted vectors, which the model's lookups search by bisection.
 */
#include "doc/siteModel.h"

#include "basics/codePage.h"
#include "rose/iliRepresentation.h"

#include <algorithm>
#include <map>

namespace site {

namespace {

// The key for telling elements apart: names can repeat within a model, and each access may give a
// new handle object.
const void* identityOf(const RoseHandle& h)
{
    return h.dispatch()->identity();
}

// Needs index in ascending order of identity, as Reader::finish leaves it. The 0 in the searched
// pair is a filler, since the comparison looks at the pointer alone.
std::size_t lookup(const std::vector<std::pair<const void*, std::size_t>>& index, const void* identity)
{
    const auto found = std::lower_bound(index.begin(), index.end(), std::pair<const void*, std::size_t>{identity, 0},
                                        [](const auto& a, const auto& b) { return a.first < b.first; });
    return found != index.end() && found->first == identity ? found->second : none;
}

// Collects the model in the order walk, gatherClasses, readRelations, finish. classHandles and
// topicPos run parallel to model.classes, so an index into one is valid in all three.
class Reader {
public:
    explicit Reader(int codePage) : codePage(codePage) {}

    Model model;

    // Enters the package and then, depth first, those below it, so a parent has a lower index than
    // its children. path holds the names from below the top package down to this one and is empty
    // for the top package itself.
    void walk(const RosePackage& package, std::size_t parent, const std::vector<std::string>& path)
    {
        const std::size_t at = model.packages.size();
        model.packages.emplace_back();
        packageHandles.push_back(package);
        {
            // The reference ends with this block: the recursion below appends to model.packages,
            // which may move its elements, so later steps go through the index.
            Package& p = model.packages[at];
            p.name = text(package.elementName());
            p.stereotype = text(package.stereotype());
            p.documentation = text(documentationOf(package));
            p.path = path;
            p.parent = parent;
        }
        packageIds[identityOf(package)] = at;
        const RoseList<RoseClassDiagram> diagrams = package.classDiagramList();
        // Rose collections count from 1, hence the loops from 1 up to and including the count.
        const int16_t diagramCount = diagrams.itemCount();
        for (int16_t i = 1; i <= diagramCount; ++i) {
            const RoseClassDiagram d = diagrams.itemAt(i);
            model.packages[at].diagrams.push_back({text(d.elementName()), d});
        }
        for (const RosePackage& child : orderedSubPackages(package)) {
            std::vector<std::string> below = path;
            below.push_back(text(child.elementName()));
            // walk appends the child as its first step, so the present size is the index the child
            // will get.
            const std::size_t childAt = model.packages.size();
            model.packages[at].packages.push_back(childAt);
            walk(child, at, below);
        }
    }

    // Classes: of the components, then of the diagrams, each once.
    void gatherClasses(const RoseModel& roseModel)
    {
        const RoseList<RoseComponent> components = roseModel.allComponents();
        const int16_t count = components.itemCount();
        for (int16_t i = 1; i <= count; ++i) {
            const RoseList<RoseClass> classes = components.itemAt(i).componentClasses();
            const int16_t classCount = classes.itemCount();
            for (int16_t k = 1; k <= classCount; ++k)
                addClass(classes.itemAt(k));
        }
        for (std::size_t p = 0; p < model.packages.size(); ++p)
            for (const Diagram& d : model.packages[p].diagrams) {
                const RoseList<RoseDiagramItem> items = d.diagram.diagramItems();
                const int16_t itemCount = items.itemCount();
                for (int16_t k = 1; k <= itemCount; ++k) {
                    const RoseElement element = items.itemAt(k).itemElement();
                    if (!element.empty() && element.identifyClass() == roseid::elementClass::rclass)
                        addClass(RoseClass(element));
                    else if (!element.empty() && element.identifyClass() == roseid::elementClass::relation)
                        diagramRelations.push_back(RoseRelation(element));
                }
            }
    }

    // The relations of every class, and the classes they reach that neither
    // a component nor a diagram gives (their relations in turn).
    void readRelations()
    {
        for (const RoseRelation& relation : diagramRelations)
            addRelation(relation);
        // Runs by index and asks for the size each round, since addRelation can append to
        // classHandles; a class added that way gets its own relations read later in the same loop.
        for (std::size_t c = 0; c < classHandles.size(); ++c) {
            const RoseList<RoseRelationEnd> ends = classHandles[c].relationEndList();
            const int16_t count = ends.itemCount();
            for (int16_t i = 1; i <= count; ++i) {
                const RoseRelation relation = ends.itemAt(i).endRelation();
                if (relation.empty())
                    continue;
                // Called before model.classes[c] is touched, as it may append classes and move the
                // vector.
                const std::size_t r = addRelation(relation);
                if (r != none)
                    model.classes[c].relations.push_back(r);
            }
        }
    }

    void finish()
    {
        // A std::map is walked in the order of its keys, so the vectors come out sorted as lookup
        // needs them.
        for (auto& [identity, at] : classIds)
            model.classIndex.emplace_back(identity, at);
        for (auto& [identity, at] : packageIds)
            model.packageIndex.emplace_back(identity, at);
        for (auto& [identity, at] : relationIds)
            model.relationIndex.emplace_back(identity, at);
        // Tables by "TopicPos", then domains, each in the order met.
        for (Package& p : model.packages)
            std::stable_sort(p.classes.begin(), p.classes.end(), [this](std::size_t a, std::size_t b) {
                const Class& x = model.classes[a];
                const Class& y = model.classes[b];
                if (x.domain != y.domain)
                    return !x.domain;
                // Two domains compare as equal, and the stable sort leaves them as met: a domain
                // and tables at 20 and 10 become 10, 20, domain.
                return !x.domain && topicPos[a] < topicPos[b];
            });
    }

private:
    // Sorts the topics among themselves while other packages keep their places: topic A at
    // position 2, package P, topic B at position 1 become B, P, A. Equal positions are ordered by
    // name.
    std::vector<RosePackage> orderedSubPackages(const RosePackage& package)
    {
        std::vector<RosePackage> children;
        const RoseList<RosePackage> list = package.subPackages();
        const int16_t count = list.itemCount();
        for (int16_t i = 1; i <= count; ++i)
            children.push_back(list.itemAt(i));
        // Topics take the places topics hold, in the order of the writer.
        struct Topic {
            int32_t position;
            std::string name;
            RosePackage package;
        };
        std::vector<Topic> topics;
        std::vector<std::size_t> places;
        for (std::size_t i = 0; i < children.size(); ++i)
            if (children[i].stereotype() == ilistereo::Topic) {
                topics.push_back({iliNumber(iliProperty(children[i], iliprop::ModelPos)), children[i].elementName(), children[i]});
                places.push_back(i);
            }
        std::stable_sort(topics.begin(), topics.end(), [](const Topic& a, const Topic& b) {
            return a.position != b.position ? a.position < b.position : a.name < b.name;
        });
        for (std::size_t k = 0; k < places.size(); ++k)
            children[places[k]] = topics[k].package;
        return children;
    }

    // Enters a class once and adds it to its package's list. A class without an owner, or with one
    // that walk did not meet, is left out silently, so callers have to look up whether it got an
    // index.
    void addClass(const RoseClass& cls)
    {
        const void* identity = identityOf(cls);
        if (classIds.count(identity))
            return;
        const RosePackage owner = cls.owningPackage();
        const auto package = owner.empty() ? packageIds.end() : packageIds.find(identityOf(owner));
        if (package == packageIds.end())
            return;
        const std::size_t at = model.classes.size();
        // Taken before the appends below; classHandles, model.classes and topicPos must each grow
        // by one here, or the shared index breaks.
        classIds[identity] = at;
        classHandles.push_back(cls);
        Class c;
        c.name = text(cls.elementName());
        c.stereotype = text(cls.stereotype());
        c.documentation = text(documentationOf(cls));
        c.domain = cls.stereotype() == ilistereo::Domain;
        c.optionalTable = !c.domain && iliFlag(iliProperty(cls, iliprop::Optional));
        if (c.domain)
            c.typeText = text(iliProperty(cls, iliprop::Wertebereich));
        c.package = package->second;
        c.attributes = attributesOf(cls);
        model.classes.push_back(c);
        topicPos.push_back(iliNumber(iliProperty(cls, iliprop::TopicPos)));
        model.packages[c.package].classes.push_back(at);
    }

    // The attributes by "TablePos"; those with equal positions stay in the order of the list.
    std::vector<Attribute> attributesOf(const RoseClass& cls) const
    {
        std::vector<std::pair<int32_t, Attribute>> entries;
        const RoseList<RoseAttribute> list = cls.attributeList();
        const int16_t count = list.itemCount();
        for (int16_t i = 1; i <= count; ++i) {
            const RoseAttribute a = list.itemAt(i);
            Attribute attribute;
            const std::string type = a.attributeType();
            attribute.name = text(a.elementName());
            attribute.type = text(type);
            attribute.typeText = attribute.type;
            // A base type shows its "Wertebereich" when that is not empty; otherwise the type's
            // name stays. The keyword is tested on the model's own bytes, before conversion to
            // UTF-8.
            if (isBaseTypeKeyword(type)) {
                const std::string range = iliProperty(a, iliprop::Wertebereich);
                if (!range.empty())
                    attribute.typeText = text(range);
            }
            attribute.optional = iliFlag(iliProperty(a, iliprop::Optional));
            attribute.ident = text(iliProperty(a, iliprop::Ident));
            attribute.documentation = text(documentationOf(a));
            entries.emplace_back(iliNumber(iliProperty(a, iliprop::TablePos)), attribute);
        }
        std::stable_sort(entries.begin(), entries.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
        std::vector<Attribute> attributes;
        for (auto& e : entries)
            attributes.push_back(std::move(e.second));
        return attributes;
    }

    // Gives the relation's index, entering it at the first call. Classes of both sides reach the
    // same relation, so the second one gets the index found. A relation with an empty end is not
    // entered and gives none.
    std::size_t addRelation(const RoseRelation& relation)
    {
        const void* identity = identityOf(relation);
        if (const auto found = relationIds.find(identity); found != relationIds.end())
            return found->second;
        Relation r;
        r.name = text(relation.elementName());
        const RoseRelationEnd ends[2] = {relation.firstEnd(), relation.secondEnd()};
        for (int e = 0; e < 2; ++e) {
            if (ends[e].empty())
                return none;
            RelationEnd& end = r.ends[e];
            const RoseClass cls = ends[e].endClass();
            // Has to come before the lookup below, which finds the class only once it is entered.
            // If addClass leaves it out, cls is none, but className still names it.
            if (!cls.empty())
                addClass(cls);
            end.cls = cls.empty() ? none : indexIn(classIds, identityOf(cls));
            end.className = text(cls.empty() ? ends[e].endClassName() : cls.elementName());
            end.role = text(ends[e].elementName());
            end.multiplicity = text(ends[e].endMultiplicity());
            end.navigable = ends[e].endNavigable();
            end.ident = text(iliProperty(ends[e], iliprop::Ident));
        }
        // The relation belongs to the package of its first end with an entered class, so a
        // relation between two packages is listed in one. If neither end has such a class it keeps
        // its index but joins no package's list.
        for (const RelationEnd& end : r.ends)
            if (end.cls != none) {
                r.package = model.classes[end.cls].package;
                break;
            }
        const std::size_t at = model.relations.size();
        relationIds[identity] = at;
        model.relations.push_back(r);
        if (r.package != none)
            model.packages[r.package].relations.push_back(at);
        return at;
    }

    static std::size_t indexIn(const std::map<const void*, std::size_t>& ids, const void* identity)
    {
        const auto found = ids.find(identity);
        return found == ids.end() ? none : found->second;
    }

    // A text of the model as UTF-8.
    std::string text(const std::string& bytes) const { return shownInCodePage(codePage, bytes); }

    const int codePage;
    std::vector<RosePackage> packageHandles;
    std::vector<RoseClass> classHandles;
    std::vector<int32_t> topicPos;
    std::vector<RoseRelation> diagramRelations;
    std::map<const void*, std::size_t> packageIds;
    std::map<const void*, std::size_t> classIds;
    std::map<const void*, std::size_t> relationIds;
};

}  // namespace

std::size_t Model::classOf(const void* identity) const
{
    return lookup(classIndex, identity);
}

std::size_t Model::packageOf(const void* identity) const
{
    return lookup(packageIndex, identity);
}

std::size_t Model::relationOf(const void* identity) const
{
    return lookup(relationIndex, identity);
}

Model readModel(const RoseModel& roseModel, int codePage)
{
    // The order is fixed: classes need the packages, relations need the gathered classes, and
    // finish sorts what the others have filled.
    Reader reader(codePage);
    reader.walk(roseModel.topPackage(), none, {});
    reader.gatherClasses(roseModel);
    reader.readRelations();
    reader.finish();
    // A member of a local object is not moved on return by itself; without std::move the whole
    // model would be copied.
    return std::move(reader.model);
}

// Drops a CR only when an LF follows: "a\r\nb" becomes "a\nb", while a lone CR, also one at the
// very end, is kept.
std::string documentationOf(const RoseElement& element)
{
    // Rose separates the lines by CR LF; a page by LF.
    const std::string text = element.documentation();
    std::string lines;
    lines.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
            lines += text[i];
    return lines;
}

}  // namespace site
