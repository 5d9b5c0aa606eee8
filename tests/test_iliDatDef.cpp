/*
 * Checks the INTERLIS definition tree: who owns whom, which back-pointers are set, which exception
 * a wrong call raises, and what remains after an object is deleted. Tables of cases feed shared
 * lambdas for the association rules, while keyed maps, lookups, destruction, enumerations and the
 * factory have tests of their own. Trees are built from raw pointers that pass to their owner on
 * attach or add, so a test deletes the root or one chosen node and inspects the survivors.
 * Destruction is observed through subclasses that bump global counters or log names. The counters
 * run on through the whole process, so tests compare them with a value taken just before the
 * deletion.
 */
#include "interlis/iliDatDef.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

namespace {

// Runs `action` and checks that it throws exactly an `Ex` with these items.
template <class Ex>
void expectThrow(const std::function<void()>& action, const char* exname, int32_t code,
                 const std::string& message, const char* module, const char* function) {
    // The handler for Ex must stand before the one for EXroot, or the base handler would take the
    // expected exception too. An exception outside both types leaves this function and is reported
    // by the test framework.
    try {
        action();
    } catch (const Ex& e) {
        // A class derived from Ex would land in this handler as well, so the stored name is
        // compared to pin down the exact type.
        EXPECT_EQ(e.exname, exname);
        EXPECT_EQ(e.code, code);
        EXPECT_EQ(e.message, message);
        EXPECT_STREQ(e.get_message(), message.c_str());
        EXPECT_EQ(e.module, module);
        EXPECT_EQ(e.function, function);
        // Line and file move with every edit of the throwing source, so they are only required to
        // be filled in.
        EXPECT_GT(e.line, 0);
        EXPECT_FALSE(e.file.empty());
        return;
    } catch (const EXroot& e) {
        // Returning after this failure keeps the "nothing thrown" report below for the case where
        // the action ran to its end.
        ADD_FAILURE() << "wrong exception " << e.exname << ": " << e.message;
        return;
    }
    ADD_FAILURE() << "nothing thrown, expected: " << message;
}

// Never set back to zero, so a test subtracts the value it read before the deletion.
int destroyedTopics = 0;

// A topic that can be told apart from a plain Thema in two ways: its destruction is counted, and a
// dynamic_cast recognises it in the factory test.
class OwnThema : public Thema {
public:
    ~OwnThema() override { ++destroyedTopics; }
};

// ---------------------------------------------------------------- associations

struct AssocCase {
    // Goes into SCOPED_TRACE, because a failure inside the shared lambdas would otherwise not say
    // which association it belongs to.
    std::string label;
    std::function<void()> secondAttach;   // throws code 3, first stays attached
    std::function<void()> emptyGet;       // throws code 4
};

// One association of an owner class: `Owner` and `Child` are the concrete
// classes created, `Base` the class declaring the operations. `linked` tells
// whether the child knows the owner (a back-pointer or a registration); null
// when attaching sets nothing on the child. A child the owner does not own
// is deleted after the owner.
template <class Owner, class Child, class Base, class Param>
AssocCase assocCase(const char* module, const char* assoc, void (Base::*attach)(Param*),
                    Param* (Base::*get)() const, bool (Base::*has)() const,
                    std::type_identity_t<std::function<bool(const Base&, const Child&)>> linked,
                    bool owns = true) {
    // The lambdas below run after this function has returned. They capture by value, so this
    // string is copied into them, while module is copied as a pointer and must refer to a string
    // literal or something equally long-lived.
    const std::string name(assoc);
    AssocCase c;
    c.label = std::string(module) + "::" + name;
    c.secondAttach = [=] {
        // Locals are destroyed in reverse order, so declaring this before the owner lets a child
        // that is not owned outlive it. For an owned child it stays empty, since the owner deletes
        // that child and a second delete would follow otherwise.
        std::unique_ptr<Child> keepFirst;   // destroyed after the owner
        auto owner = std::make_unique<Owner>();
        // The operations may be declared in a base class, as with a Gebiet created for members of
        // Flaechentyp, so calls and the link check go through Base.
        Base& base = *owner;
        auto* first = new Child;
        if (!owns)
            keepFirst.reset(first);
        (base.*attach)(first);
        EXPECT_TRUE((base.*has)());
        EXPECT_EQ((base.*get)(), first);
        // An empty std::function converts to false, so rows that pass nullptr skip the link
        // checks.
        if (linked) {
            EXPECT_TRUE(linked(base, *first));
        }

        // The attach is expected to throw and so does not take ownership, which is why the second
        // child stays in a unique_ptr here.
        auto second = std::make_unique<Child>();
        // Message and function name are derived from the association name: "format" gives "already
        // a format attached" and "attach_format". The temporary strings live until the whole call
        // has finished, so the c_str() pointer stays valid inside it.
        expectThrow<EXassoc>([&] { (base.*attach)(second.get()); }, "EXassoc", 3,
                             "already a " + name + " attached", module, ("attach_" + name).c_str());
        // A refused attach must change neither side: the owner still returns the first child, and
        // the second child must not have been linked before the throw.
        EXPECT_EQ((base.*get)(), first);
        if (linked) {
            EXPECT_FALSE(linked(base, *second));
        }
    };
    // Asking an empty association is an error for get but a plain false for has, so callers can
    // test before they fetch.
    c.emptyGet = [=] {
        Owner owner;
        const Base& base = owner;
        EXPECT_FALSE((base.*has)());
        expectThrow<EXassoc>([&] { (base.*get)(); }, "EXassoc", 4, "no " + name + " attached",
                             module, ("get_" + name).c_str());
    };
    return c;
}

// Each row names Owner and Child, while Base and Param are deduced from the member pointers. This
// lets a row create a concrete class for an operation declared on a base. The link predicate is
// kept out of the deduction by type_identity_t, so a lambda or nullptr converts to std::function.
// The strings must match what the exceptions report as module and association.
std::vector<AssocCase> assocCases() {
    return {
        assocCase<TransferDef, DatenModell>(
            "TransferDef", "datenmodell", &TransferDef::attach_datenmodell,
            &TransferDef::get_datenmodell, &TransferDef::has_datenmodell,
            [](const TransferDef& o, const DatenModell& c) { return c.transferdef == &o; }),
        assocCase<TransferDef, Format>(
            "TransferDef", "format", &TransferDef::attach_format, &TransferDef::get_format,
            &TransferDef::has_format,
            [](const TransferDef& o, const Format& c) { return c.transferdef == &o; }),
        assocCase<TransferDef, Kodierung>(
            "TransferDef", "kodierung", &TransferDef::attach_kodierung, &TransferDef::get_kodierung,
            &TransferDef::has_kodierung,
            [](const TransferDef& o, const Kodierung& c) { return c.transferdef == &o; }),
        assocCase<TransferDef, WertebereichDefMap>(
            "TransferDef", "wertebereichdefmap", &TransferDef::attach_wertebereichdefmap,
            &TransferDef::get_wertebereichdefmap, &TransferDef::has_wertebereichdefmap, nullptr),
        assocCase<DatenModell, WertebereichDefMap>(
            "DatenModell", "wertebereichdefmap", &DatenModell::attach_wertebereichdefmap,
            &DatenModell::get_wertebereichdefmap, &DatenModell::has_wertebereichdefmap, nullptr),
        assocCase<Thema, WertebereichDefMap>(
            "Thema", "wertebereichdefmap", &Thema::attach_wertebereichdefmap,
            &Thema::get_wertebereichdefmap, &Thema::has_wertebereichdefmap, nullptr),
        assocCase<Tabelle, AttrDef>("Tabelle", "attrdef", &Tabelle::attach_attrdef,
                                    &Tabelle::get_attrdef, &Tabelle::has_attrdef, nullptr),
        assocCase<Attribut, LokalAttribut>(
            "Attribut", "lokalattribut", &Attribut::attach_lokalattribut,
            &Attribut::get_lokalattribut, &Attribut::has_lokalattribut, nullptr),
        assocCase<Attribut, BezAttribut>("Attribut", "bezattribut", &Attribut::attach_bezattribut,
                                         &Attribut::get_bezattribut, &Attribut::has_bezattribut,
                                         nullptr),
        assocCase<WertebereichDef, Text>(
            "WertebereichDef", "attributtyp", &WertebereichDef::attach_attributtyp,
            &WertebereichDef::get_attributtyp, &WertebereichDef::has_attributtyp, nullptr),
        assocCase<Linientyp, Stuetzpunkte>(
            "Linientyp", "stuetzpunkte", &Linientyp::attach_stuetzpunkte,
            &Linientyp::get_stuetzpunkte, &Linientyp::has_stuetzpunkte,
            [](const Linientyp& o, const Stuetzpunkte& c) {
                // The child has one back-pointer for each kind of owner. Attaching to a Linientyp
                // must set that one and leave the Flaechentyp pointer null, so the child's owner
                // stays unambiguous.
                return c.linientyp == &o && c.flaechentyp == nullptr;
            }),
        assocCase<Linientyp, SchnittDef>(
            "Linientyp", "schnittdef", &Linientyp::attach_schnittdef, &Linientyp::get_schnittdef,
            &Linientyp::has_schnittdef,
            [](const Linientyp& o, const SchnittDef& c) {
                return c.linientyp == &o && c.flaechentyp == nullptr;
            }),
        assocCase<Linientyp, Form>(
            "Linientyp", "form", &Linientyp::attach_form, &Linientyp::get_form,
            &Linientyp::has_form,
            [](const Linientyp& o, const Form& c) {
                return c.linientyp == &o && c.flaechentyp == nullptr;
            }),
        assocCase<Gebiet, Stuetzpunkte>(
            "Flaechentyp", "stuetzpunkte", &Flaechentyp::attach_stuetzpunkte,
            &Flaechentyp::get_stuetzpunkte, &Flaechentyp::has_stuetzpunkte,
            [](const Flaechentyp& o, const Stuetzpunkte& c) {
                // Mirror image of the Linientyp rows: here the area pointer is set and the line
                // pointer must stay null.
                return c.flaechentyp == &o && c.linientyp == nullptr;
            }),
        assocCase<Gebiet, AttrDef>("Flaechentyp", "linattrDef", &Flaechentyp::attach_linattrDef,
                                   &Flaechentyp::get_linattrDef, &Flaechentyp::has_linattrDef,
                                   nullptr),
        assocCase<Einzelflaeche, SchnittDef>(
            "Flaechentyp", "schnittdef", &Flaechentyp::attach_schnittdef,
            &Flaechentyp::get_schnittdef, &Flaechentyp::has_schnittdef,
            [](const Flaechentyp& o, const SchnittDef& c) {
                return c.flaechentyp == &o && c.linientyp == nullptr;
            }),
        assocCase<Gebiet, Form>(
            "Flaechentyp", "form", &Flaechentyp::attach_form, &Flaechentyp::get_form,
            &Flaechentyp::has_form,
            [](const Flaechentyp& o, const Form& c) {
                return c.flaechentyp == &o && c.linientyp == nullptr;
            }),
        assocCase<Einzelflaeche, Form>(
            "Flaechentyp", "form", &Flaechentyp::attach_form, &Flaechentyp::get_form,
            &Flaechentyp::has_form,
            [](const Flaechentyp& o, const Form& c) { return c.flaechentyp == &o; }),
        assocCase<Stuetzpunkte, LokalAttribut>(
            "Stuetzpunkte", "koordtyp", &Stuetzpunkte::attach_koordtyp,
            &Stuetzpunkte::get_koordtyp, &Stuetzpunkte::has_koordtyp, nullptr),
        assocCase<Element, Aufzaehlung>(
            "Element", "unterAufzaehlung", &Element::attach_unterAufzaehlung,
            &Element::get_unterAufzaehlung, &Element::has_unterAufzaehlung,
            [](const Element& o, const Aufzaehlung& c) { return c.element == &o; }),
        assocCase<LokalAttribut, Koord2>("LokalAttribut", "direct", &LokalAttribut::attach_direct,
                                         &LokalAttribut::get_direct, &LokalAttribut::has_direct,
                                         nullptr),
        assocCase<LokalAttribut, Wertebereich>(
            "LokalAttribut", "indirect", &LokalAttribut::attach_indirect,
            &LokalAttribut::get_indirect, &LokalAttribut::has_indirect, nullptr),
        assocCase<Wertebereich, WertebereichDef>(
            "Wertebereich", "Definition", &Wertebereich::attach_Definition,
            &Wertebereich::get_Definition, &Wertebereich::has_Definition,
            [](const Wertebereich& o, const WertebereichDef& c) {
                // A definition can be shared by several references, so it keeps a list of them
                // instead of one back-pointer. After one attach the list holds exactly this
                // reference. For the refused second definition it is empty, and the size test
                // stops the expression before the index is used.
                return c.wertebereiche.size() == 1 && c.wertebereiche[0] == &o;
            },
            false),
        assocCase<BezAttribut, Tabelle>("BezAttribut", "Definition", &BezAttribut::attach_Definition,
                                        &BezAttribut::get_Definition, &BezAttribut::has_Definition,
                                        nullptr, false),
        assocCase<Kodierung, TransferID>(
            "Kodierung", "transferid", &Kodierung::attach_transferid, &Kodierung::get_transferid,
            &Kodierung::has_transferid,
            [](const Kodierung& o, const TransferID& c) { return c.kodierung == &o; }),
    };
}

// For each association, a second attach must fail with code 3 and leave the first child in place.
TEST(IliAssociation, SecondAttachThrowsAndKeepsFirst) {
    for (const AssocCase& c : assocCases()) {
        SCOPED_TRACE(c.label);
        c.secondAttach();
    }
}

// For each association, get on a fresh owner must fail with code 4.
TEST(IliAssociation, GetOfUnsetThrows) {
    for (const AssocCase& c : assocCases()) {
        SCOPED_TRACE(c.label);
        c.emptyGet();
    }
}

// ---------------------------------------------------------------- keyed collections

struct OrderCase {
    // Keys in the order they are inserted, which differs from the expected order so that insertion
    // order cannot pass for sorting.
    std::vector<std::string> added;
    std::vector<std::string> iterated;
};

TEST(IliKeyed, TopicsIterateInByteOrder) {
    // Order follows unsigned byte values, not a locale: 'B' (0x42) comes before 'a' (0x61), and a
    // key that is a prefix of another comes first.
    const OrderCase cases[] = {
        {{"B", "A"}, {"A", "B"}},
        {{"a", "B"}, {"B", "a"}},
        {{"\xE4" "rzte", "zoll"}, {"zoll", "\xE4" "rzte"}},   // byte 0xE4 sorts after 'z'
        {{"Bahn", "Bah", "Bahnhof"}, {"Bah", "Bahn", "Bahnhof"}},
    };
    for (const OrderCase& c : cases) {
        SCOPED_TRACE(c.added[0]);
        DatenModell model;
        for (const std::string& key : c.added) {
            auto* t = new Thema;
            t->name = key;
            model.add_thema(key, t);
            // Adding a topic also sets its back-pointer, which the lookups and the topic's own
            // destruction depend on.
            EXPECT_EQ(t->datenmodell, &model);
        }
        std::vector<std::string> seen;
        for (const auto& [key, thema] : model.themen) {
            // Key and name are separate values, and add_thema is given both. They agree here
            // because the loop above sets them from the same string.
            EXPECT_EQ(thema->name, key);
            seen.push_back(key);
        }
        EXPECT_EQ(seen, c.iterated);
    }
}

// A second topic under a used key is refused with code 1. The model keeps the first one, and the
// refused topic remains the caller's to delete.
TEST(IliKeyed, DuplicateTopicThrowsAndKeepsFirst) {
    DatenModell model;
    auto* first = new Thema;
    model.add_thema("Bahn", first);
    auto second = std::make_unique<Thema>();
    expectThrow<EXassoc>([&] { model.add_thema("Bahn", second.get()); }, "EXassoc", 1,
                         "thema with duplicate key'Bahn'", "DatenModell", "add_thema");
    EXPECT_EQ(model.themen.size(), 1u);
    EXPECT_EQ(model.get_thema("Bahn"), first);
    // The key has to be checked before the back-pointer is set. A refused topic that pointed at
    // the model would claim an owner that does not hold it.
    EXPECT_EQ(second->datenmodell, nullptr);
}

// Keys are case-sensitive: "X" is found and "x" is not. A missing key makes get_thema throw code 2
// while has_thema returns false.
TEST(IliKeyed, TopicLookup) {
    DatenModell model;
    expectThrow<EXassoc>([&] { model.get_thema("X"); }, "EXassoc", 2,
                         "no thema with this key found'X'", "DatenModell", "get_thema");
    EXPECT_FALSE(model.has_thema("X"));
    auto* t = new Thema;
    model.add_thema("X", t);
    EXPECT_TRUE(model.has_thema("X"));
    EXPECT_FALSE(model.has_thema("x"));
    EXPECT_EQ(model.get_thema("X"), t);
    expectThrow<EXassoc>([&] { model.get_thema("x"); }, "EXassoc", 2,
                         "no thema with this key found'x'", "DatenModell", "get_thema");
}

// Same contract as for topics, with codes 2 and 1 for a missing and a duplicate key, but the
// messages of this map do not contain the key.
TEST(IliKeyed, DomainMap) {
    WertebereichDefMap map;
    expectThrow<EXassoc>([&] { map.get_wertebereichdef("Farbe"); }, "EXassoc", 2,
                         "no wertebereichdef with this key found", "WertebereichDefMap",
                         "get_wertebereichdef");
    auto* first = new WertebereichDef;
    map.add_wertebereichdef("Farbe", first);
    auto second = std::make_unique<WertebereichDef>();
    expectThrow<EXassoc>([&] { map.add_wertebereichdef("Farbe", second.get()); }, "EXassoc", 1,
                         "wertebereichdef with duplicate key", "WertebereichDefMap",
                         "add_wertebereichdef");
    EXPECT_EQ(map.defs.size(), 1u);
    EXPECT_EQ(map.get_wertebereichdef("Farbe"), first);
    EXPECT_TRUE(map.has_wertebereichdef("Farbe"));
    EXPECT_FALSE(map.has_wertebereichdef("farbe"));
}

TEST(IliKeyed, TopicUnderTwoKeys) {
    // Deleting the topic alone clears every entry holding it ...
    {
        DatenModell model;
        auto* t = new Thema;
        auto* other = new Thema;
        model.add_thema("A", t);
        model.add_thema("B", other);
        model.add_thema("C", t);
        // The topic sits under "A" and "C". Its destruction must remove both entries, since a
        // remaining one would dangle and be deleted again with the model.
        delete t;
        ASSERT_EQ(model.themen.size(), 1u);
        EXPECT_EQ(model.get_thema("B"), other);
    }
    // ... and the model deletes it only once.
    auto model = std::make_unique<DatenModell>();
    // The counting subclass makes a double deletion visible as a difference of 2 instead of 1.
    auto* t = new OwnThema;
    model->add_thema("A", t);
    model->add_thema("B", t);
    const int before = destroyedTopics;
    model.reset();
    EXPECT_EQ(destroyedTopics - before, 1);
}

int destroyedDomains = 0;

// Counts deletions of definitions, so that one object held under several keys can be checked for a
// single destruction.
class CountedDomain : public WertebereichDef {
public:
    ~CountedDomain() override { ++destroyedDomains; }
};

// A definition under two keys, beside an entry without definition and one
// under a single key: the map destroys each definition once.
TEST(IliKeyed, DomainUnderTwoKeysIsDestroyedOnce) {
    auto map = std::make_unique<WertebereichDefMap>();
    auto* shared = new CountedDomain;
    map->add_wertebereichdef("A", shared);
    map->add_wertebereichdef("B", new CountedDomain);
    // A null definition is accepted and takes up a key. The map's destruction has to cope with it.
    map->add_wertebereichdef("C", nullptr);
    map->add_wertebereichdef("D", shared);
    EXPECT_EQ(map->defs.size(), 4u);
    EXPECT_EQ(map->get_wertebereichdef("D"), shared);
    const int before = destroyedDomains;
    map.reset();
    // Four entries hold two distinct objects: "A" and "D" share one, "B" has its own and "C" is
    // null, so the count rises by 2.
    EXPECT_EQ(destroyedDomains - before, 2);
}

// ---------------------------------------------------------------- lookups

TEST(IliLookup, FindTabelle) {
    // Tables live in a list rather than a keyed map, so two may carry the same name. The search
    // compares names with case and returns the one added first, here a1 and not a2. A miss throws
    // code 10 with the name of the table and of the topic.
    Thema thema;
    thema.name = "T";
    expectThrow<EXili>([&] { thema.findTabelle("X"); }, "EXili", 10,
                       "keine Tabelle <X> in Thema <T>", "Thema", "findTabelle");
    auto* a1 = new Tabelle;
    a1->name = "A";
    auto* b = new Tabelle;
    b->name = "B";
    auto* a2 = new Tabelle;
    a2->name = "A";
    thema.add_tabelle(a1);
    thema.add_tabelle(b);
    thema.add_tabelle(a2);
    EXPECT_EQ(a2->thema, &thema);
    EXPECT_EQ(thema.findTabelle("A"), a1);
    EXPECT_EQ(thema.findTabelle("B"), b);
    expectThrow<EXili>([&] { thema.findTabelle("a"); }, "EXili", 10,
                       "keine Tabelle <a> in Thema <T>", "Thema", "findTabelle");
}

// Attributes behave like tables: duplicate names are accepted, the first one added wins, and a
// miss throws, here with code 6.
TEST(IliLookup, FindAttribut) {
    AttrDef list;
    auto* x1 = new Attribut;
    x1->name = "Nummer";
    auto* x2 = new Attribut;
    x2->name = "Nummer";
    list.add_attribut(x1);
    list.add_attribut(x2);
    EXPECT_EQ(x2->attrdef, &list);
    EXPECT_EQ(list.findAttribut("Nummer"), x1);
    expectThrow<EXili>([&] { list.findAttribut("Name"); }, "EXili", 6,
                       "kein Attribut <Name> definiert", "AttrDef", "findAttribut");
}

// A transfer with a model and a topic; each level may get a domain map, and
// the domain "D" may be defined in it.
struct ScopeTree {
    TransferDef transfer;
    // Model and topic are raw pointers because the constructor hands them over: the transfer owns
    // the model and the model owns the topic. Destroying the transfer member releases them, so
    // tests must not delete them.
    DatenModell* model = new DatenModell;
    Thema* topic = new Thema;
    // Borrowed pointers into the domain maps. The index is the level, and a level without a real
    // definition stays null.
    WertebereichDef* defs[3] = {nullptr, nullptr, nullptr};   // topic, model, transfer

    // Both strings are indexed with 0 to 2 and so need at least three characters, in the order
    // topic, model, transfer. For example "m-m" with "d-d" gives topic and transfer a map with "D"
    // and leaves the model without one.
    ScopeTree(const char* maps, const char* defined) {
        transfer.attach_datenmodell(model);
        topic->name = "T";
        model->add_thema("T", topic);
        for (int level = 0; level < 3; ++level) {
            // A level without a map is skipped entirely, so its character in the second string has
            // no effect.
            if (maps[level] != 'm')
                continue;
            auto* map = new WertebereichDefMap;
            // An unrelated entry keeps the map from being empty, so a missing "D" is a miss in a
            // populated map.
            map->add_wertebereichdef("Other", new WertebereichDef);
            if (defined[level] == 'd') {
                defs[level] = new WertebereichDef;
                map->add_wertebereichdef("D", defs[level]);
            } else if (defined[level] == '0') {
                map->add_wertebereichdef("D", nullptr);   // present, but no definition
            }
            if (level == 0)
                topic->attach_wertebereichdefmap(map);
            else if (level == 1)
                model->attach_wertebereichdefmap(map);
            else
                transfer.attach_wertebereichdefmap(map);
        }
    }
};

// The first three values are used as an index into ScopeTree::defs and must keep the order topic,
// model, transfer. The last two are distinct failures: NoKey comes from a map that lacks the key,
// Undefined from a transfer that has no map.
enum class Outcome { Topic, Model, Transfer, NoKey, Undefined };

struct ScopeCase {
    const char* maps;      // per level (topic, model, transfer): 'm' = has a domain map
    const char* defined;   // per level: 'd' = D defined, '0' = D held without definition
    Outcome outcome;
    // Expected answer of hasWertebereich, which is false for both kinds of failure.
    bool has;
};

TEST(IliLookup, DomainScopeChain) {
    // The search runs from topic to model to transfer, and the first real definition wins. When
    // none is found, the outcome depends on the transfer: with a map there ("mmm") its lookup
    // throws code 2, without one ("-m-") the transfer itself throws code 3, even though the model
    // has a map.
    const ScopeCase cases[] = {
        {"m-m", "d-d", Outcome::Topic, true},      // topic beats transfer
        {"mmm", "ddd", Outcome::Topic, true},
        {"mmm", "-dd", Outcome::Model, true},
        {"mmm", "--d", Outcome::Transfer, true},
        {"--m", "--d", Outcome::Transfer, true},
        {"mm-", "0d-", Outcome::Model, true},      // a null entry does not hide outer scopes
        {"mmm", "---", Outcome::NoKey, false},
        {"-m-", "---", Outcome::Undefined, false},
        {"---", "---", Outcome::Undefined, false},
    };
    for (const ScopeCase& c : cases) {
        SCOPED_TRACE(std::string(c.maps) + " " + c.defined);
        ScopeTree tree(c.maps, c.defined);
        // The query walks the same chain as the lookup but must report a miss as false instead of
        // throwing.
        EXPECT_EQ(tree.topic->hasWertebereich("D"), c.has);
        switch (c.outcome) {
        case Outcome::Topic:
        case Outcome::Model:
        case Outcome::Transfer:
            // Comparing addresses shows which level answered, since each level has its own
            // definition object under the same key.
            EXPECT_EQ(tree.topic->findWertebereich("D"), tree.defs[static_cast<int>(c.outcome)]);
            break;
        case Outcome::NoKey:
            expectThrow<EXassoc>([&] { tree.topic->findWertebereich("D"); }, "EXassoc", 2,
                                 "no wertebereichdef with this key found", "WertebereichDefMap",
                                 "get_wertebereichdef");
            break;
        case Outcome::Undefined:
            expectThrow<EXili>([&] { tree.topic->findWertebereich("D"); }, "EXili", 3,
                               "Wertebereich <D> nicht definiert", "TransferDef",
                               "findWertebereich");
            break;
        }
    }
}

// The search goes outwards only. A model finds what the transfer defines but not what one of its
// topics defines, so "m-m" yields the definition at index 2.
TEST(IliLookup, ModelScopeDoesNotSeeTopicDomains) {
    ScopeTree tree("m-m", "d-d");
    EXPECT_EQ(tree.model->findWertebereich("D"), tree.defs[2]);
    EXPECT_EQ(tree.transfer.findWertebereich("D"), tree.defs[2]);
    ScopeTree topicOnly("m--", "d--");
    EXPECT_FALSE(topicOnly.model->hasWertebereich("D"));
    EXPECT_FALSE(topicOnly.transfer.hasWertebereich("D"));
}

// A topic without a model and a model without a transfer both end the chain early. The result is
// the same code 3, reported under TransferDef::findWertebereich although neither tree contains a
// transfer.
TEST(IliLookup, IncompleteChainIsUndefined) {
    Thema lonelyTopic;
    EXPECT_FALSE(lonelyTopic.hasWertebereich("X"));
    expectThrow<EXili>([&] { lonelyTopic.findWertebereich("X"); }, "EXili", 3,
                       "Wertebereich <X> nicht definiert", "TransferDef", "findWertebereich");

    DatenModell lonelyModel;
    auto* topic = new Thema;
    lonelyModel.add_thema("T", topic);
    EXPECT_FALSE(topic->hasWertebereich("X"));
    expectThrow<EXili>([&] { topic->findWertebereich("X"); }, "EXili", 3,
                       "Wertebereich <X> nicht definiert", "TransferDef", "findWertebereich");
}

// ---------------------------------------------------------------- destruction

TEST(IliDestroy, AttributeLeavesListAndIdentClauses) {
    AttrDef list;
    Attribut* a[3];
    for (auto*& x : a) {
        x = new Attribut;
        list.add_attribut(x);
    }
    // The two clauses overlap in a[1]: ab covers a[0] and a[1], bc covers a[1] and a[2]. Clauses
    // refer to attributes that the list owns.
    auto* ab = new IdentDef;
    auto* bc = new IdentDef;
    list.add_identdef(ab);
    list.add_identdef(bc);
    ab->add_attribut(a[0]);
    ab->add_attribut(a[1]);
    bc->add_attribut(a[1]);
    bc->add_attribut(a[2]);
    EXPECT_EQ(ab->attrdef, &list);
    // An attribute records the clauses using it in the order they were added. Its destruction
    // needs this to find each of them.
    EXPECT_EQ(a[1]->identdefs, (std::vector<IdentDef*>{ab, bc}));

    // Deleting the shared attribute must take it out of the list and out of both clauses, while
    // the clauses themselves stay, each with one attribute left.
    delete a[1];
    EXPECT_EQ(list.attribute, (std::vector<Attribut*>{a[0], a[2]}));
    EXPECT_EQ(list.identdefs, (std::vector<IdentDef*>{ab, bc}));
    EXPECT_EQ(ab->attribute, (std::vector<Attribut*>{a[0]}));
    EXPECT_EQ(bc->attribute, (std::vector<Attribut*>{a[2]}));

    // The reverse direction: a deleted clause leaves the list and unregisters from its attributes
    // without deleting them. a[0] has no clause left, and a[2] still has bc.
    delete ab;
    EXPECT_EQ(list.identdefs, (std::vector<IdentDef*>{bc}));
    EXPECT_TRUE(a[0]->identdefs.empty());
    EXPECT_EQ(a[2]->identdefs, (std::vector<IdentDef*>{bc}));
}

// Deletes from the inside out, first a table, then its topic, then the model, and checks after
// each step that the owner one level up has forgotten the object.
TEST(IliDestroy, TopicAndTableLeaveTheirOwners) {
    TransferDef transfer;
    auto* model = new DatenModell;
    transfer.attach_datenmodell(model);
    auto* bahn = new Thema;
    auto* strasse = new Thema;
    model->add_thema("Bahn", bahn);
    model->add_thema("Strasse", strasse);
    Tabelle* t[3];
    for (auto*& x : t) {
        x = new Tabelle;
        // Each table gets a filled attribute list, so the deletion also has to work through
        // children and not just through an empty table.
        x->attach_attrdef(new AttrDef);
        x->get_attrdef()->add_attribut(new Attribut);
        bahn->add_tabelle(x);
    }

    delete t[1];
    EXPECT_EQ(bahn->tabellen, (std::vector<Tabelle*>{t[0], t[2]}));

    delete bahn;
    EXPECT_FALSE(model->has_thema("Bahn"));
    ASSERT_EQ(model->themen.size(), 1u);
    EXPECT_EQ(model->get_thema("Strasse"), strasse);

    // The transfer is a local that is destroyed at the end of the test. If it still held the
    // model, the model would be deleted twice.
    delete model;
    EXPECT_FALSE(transfer.has_datenmodell());
}

TEST(IliDestroy, DomainReferences) {
    // Kept outside a transfer so that the definitions can be deleted while the attribute list with
    // its references is still alive.
    auto* map = new WertebereichDefMap;
    auto* farbe = new WertebereichDef;
    farbe->attach_attributtyp(new Aufzaehlung);
    map->add_wertebereichdef("Farbe", farbe);

    AttrDef list;
    Wertebereich* refs[2];
    Attribut* attrs[2];
    for (int i = 0; i < 2; ++i) {
        refs[i] = new Wertebereich;
        // The reference does not own the definition. It registers with it, so that whichever of
        // the two goes first can notify the other.
        refs[i]->attach_Definition(farbe);
        auto* lokal = new LokalAttribut;
        lokal->attach_indirect(refs[i]);
        attrs[i] = new Attribut;
        attrs[i]->attach_lokalattribut(lokal);
        list.add_attribut(attrs[i]);
    }
    EXPECT_EQ(farbe->wertebereiche, (std::vector<Wertebereich*>{refs[0], refs[1]}));

    // Destruction runs from the attribute through its local type to the reference, which must then
    // unregister. A stale entry would be touched when the definition is deleted below.
    delete attrs[0];
    EXPECT_EQ(farbe->wertebereiche, (std::vector<Wertebereich*>{refs[1]}));

    // Now the definition goes first. The surviving reference must read as unset and throw code 4
    // rather than return a dangling pointer.
    delete map;
    EXPECT_FALSE(refs[1]->has_Definition());
    expectThrow<EXassoc>([&] { refs[1]->get_Definition(); }, "EXassoc", 4,
                         "no Definition attached", "Wertebereich", "get_Definition");
}

// A child deleted on its own clears its owner's association.
struct DetachCase {
    // One row per association. The label is traced on failure because the rows share one lambda.
    const char* label;
    std::function<void()> run;
};

template <class Owner, class Child, class Base, class Param>
DetachCase detachCase(const char* label, void (Base::*attach)(Param*), bool (Base::*has)() const) {
    // The member pointers and the label pointer are captured by value, so the row can run after
    // this function has returned.
    return {label, [=] {
                // The owner lives on the stack and is destroyed after the child. If it kept the
                // pointer, its destructor would delete the child a second time.
                Owner owner;
                auto* child = new Child;
                (owner.*attach)(child);
                // Without this check, the final test for an empty association would also pass if
                // the attach had done nothing.
                ASSERT_TRUE((owner.*has)());
                delete child;
                EXPECT_FALSE((owner.*has)());
            }};
}

TEST(IliDestroy, ChildAloneClearsOwnersAssociation) {
    // The rows come from associations whose child stores a back-pointer, which is how a child can
    // reach its owner. The reference and definition pair uses a registration list instead and is
    // covered by DomainReferences.
    const DetachCase cases[] = {
        detachCase<Linientyp, Stuetzpunkte>("Linientyp stuetzpunkte",
                                            &Linientyp::attach_stuetzpunkte,
                                            &Linientyp::has_stuetzpunkte),
        detachCase<Linientyp, SchnittDef>("Linientyp schnittdef", &Linientyp::attach_schnittdef,
                                          &Linientyp::has_schnittdef),
        detachCase<Linientyp, Form>("Linientyp form", &Linientyp::attach_form,
                                    &Linientyp::has_form),
        detachCase<Gebiet, Stuetzpunkte>("Gebiet stuetzpunkte", &Flaechentyp::attach_stuetzpunkte,
                                         &Flaechentyp::has_stuetzpunkte),
        detachCase<Einzelflaeche, SchnittDef>("Einzelflaeche schnittdef",
                                              &Flaechentyp::attach_schnittdef,
                                              &Flaechentyp::has_schnittdef),
        detachCase<Gebiet, Form>("Gebiet form", &Flaechentyp::attach_form,
                                 &Flaechentyp::has_form),
        detachCase<TransferDef, DatenModell>("TransferDef datenmodell",
                                             &TransferDef::attach_datenmodell,
                                             &TransferDef::has_datenmodell),
        detachCase<TransferDef, Format>("TransferDef format", &TransferDef::attach_format,
                                        &TransferDef::has_format),
        detachCase<TransferDef, Kodierung>("TransferDef kodierung", &TransferDef::attach_kodierung,
                                           &TransferDef::has_kodierung),
        detachCase<Kodierung, TransferID>("Kodierung transferid", &Kodierung::attach_transferid,
                                          &Kodierung::has_transferid),
        detachCase<Element, Aufzaehlung>("Element unterAufzaehlung",
                                         &Element::attach_unterAufzaehlung,
                                         &Element::has_unterAufzaehlung),
    };
    for (const DetachCase& c : cases) {
        SCOPED_TRACE(c.label);
        c.run();
    }
}

TEST(IliDestroy, PlaceholdersClearTheTransfer) {
    TransferDef transfer;
    // These two slots are filled with reset and the back-pointer is written by hand, whereas the
    // other children of a transfer go through an attach call.
    transfer.sicht.reset(new Sicht);
    transfer.sicht->transferdef = &transfer;
    transfer.auswertung.reset(new Auswertung);
    transfer.auswertung->transferdef = &transfer;
    // delete acts on the pointer value taken from the slot and does not change the slot itself.
    // The null seen afterwards therefore has to come from the destruction of the child.
    delete transfer.sicht;
    EXPECT_EQ(transfer.sicht, nullptr);
    delete transfer.auswertung;
    EXPECT_EQ(transfer.auswertung, nullptr);
}

// A form holds its comments in a list. Deleting the first one must close the gap and keep the
// order of the others.
TEST(IliDestroy, FormCmtLeavesItsForm) {
    Form form;
    FormCmt* c[3];
    for (auto*& x : c) {
        x = new FormCmt;
        form.add_formcmt(x);
        EXPECT_EQ(x->form, &form);
    }
    delete c[0];
    EXPECT_EQ(form.formcmts, (std::vector<FormCmt*>{c[1], c[2]}));
}

// Records the order in which elements are destroyed.
std::vector<std::string>* destroyedNames = nullptr;
// Incremented with or without an active NameLog, so large trees can be counted without collecting
// names.
int destroyedElements = 0;

// While an instance exists, destroyed elements append their names to it. The destructor resets the
// global pointer so that later deletions do not write into a dead vector. There is one global
// pointer, so instances must not overlap.
struct NameLog {
    std::vector<std::string> names;
    NameLog() { destroyedNames = &names; }
    ~NameLog() { destroyedNames = nullptr; }
};

// The body of this destructor runs before the one of Element, so the name is still intact, and an
// element is logged before the sub-enumeration that its base destructor releases.
class TracedElement : public Element {
public:
    ~TracedElement() override {
        ++destroyedElements;
        if (destroyedNames != nullptr)
            destroyedNames->push_back(name);
    }
};

// The enumeration takes ownership, and the returned pointer is for inspection or for attaching a
// sub-enumeration.
Element* addElement(Aufzaehlung* a, const char* name) {
    auto* e = new TracedElement;
    e->name = name;
    a->add_element(e);
    return e;
}

// (a, b (b1, b2), c)
Aufzaehlung* abc(Element** b) {
    // The caller owns the returned enumeration. The out parameter receives a pointer to the middle
    // element, which belongs to the tree.
    auto* top = new Aufzaehlung;
    addElement(top, "a");
    *b = addElement(top, "b");
    auto* sub = new Aufzaehlung;
    (*b)->attach_unterAufzaehlung(sub);
    addElement(sub, "b1");
    addElement(sub, "b2");
    addElement(top, "c");
    return top;
}

TEST(IliEnumeration, NestedStructureAndDestructionOrder) {
    NameLog log;
    Element* b = nullptr;
    Aufzaehlung* top = abc(&b);
    ASSERT_EQ(top->elemente.size(), 3u);
    EXPECT_EQ(top->elemente[1], b);
    EXPECT_EQ(b->aufzaehlung, top);
    ASSERT_EQ(b->get_unterAufzaehlung()->elemente.size(), 2u);
    EXPECT_EQ(b->get_unterAufzaehlung()->element, b);
    EXPECT_EQ(b->get_unterAufzaehlung()->elemente[0]->aufzaehlung, b->get_unterAufzaehlung());
    // The top enumeration hangs below no element, whereas a nested one points back to its element.
    EXPECT_EQ(top->element, nullptr);

    delete top;
    // Parents come before children and siblings keep their list order, so b1 and b2 appear between
    // b and c.
    EXPECT_EQ(log.names, (std::vector<std::string>{"a", "b", "b1", "b2", "c"}));
}

TEST(IliEnumeration, ElementAloneLeavesEnumerationWithItsSubEnumeration) {
    NameLog log;
    Element* b = nullptr;
    std::unique_ptr<Aufzaehlung> top(abc(&b));
    Element* a = top->elemente[0];
    Element* c = top->elemente[2];
    // Deleting an element alone takes its whole sub-enumeration along and leaves the siblings a
    // and c in the list.
    delete b;
    EXPECT_EQ(top->elemente, (std::vector<Element*>{a, c}));
    EXPECT_EQ(log.names, (std::vector<std::string>{"b", "b1", "b2"}));
}

TEST(IliEnumeration, SubEnumerationAloneLeavesItsElement) {
    Element* b = nullptr;
    std::unique_ptr<Aufzaehlung> top(abc(&b));
    const int before = destroyedElements;
    // Deleting only the sub-enumeration destroys b1 and b2, hence the count of 2, while b stays in
    // place as an element without a sub-enumeration.
    delete b->get_unterAufzaehlung();
    EXPECT_FALSE(b->has_unterAufzaehlung());
    EXPECT_EQ(destroyedElements - before, 2);
    EXPECT_EQ(top->elemente.size(), 3u);
}

// Each level: one element holding the next enumeration.
Aufzaehlung* deepChain(int depth, Element** firstElement) {
    // Built in a loop, so construction uses no stack per level. A depth of 3 gives 6 elements and
    // 4 enumerations, the innermost one empty. The out parameter is written on the first round
    // only and stays untouched for depth 0.
    auto* top = new Aufzaehlung;
    Aufzaehlung* a = top;
    for (int i = 0; i < depth; ++i) {
        Element* e = addElement(a, "e");
        addElement(a, "sibling");
        if (i == 0)
            *firstElement = e;
        auto* sub = new Aufzaehlung;
        e->attach_unterAufzaehlung(sub);
        a = sub;
    }
    return top;
}

// Runs `job` on a thread with a small stack, so that a destruction that
// recurses once per nesting level crashes instead of passing by luck.
void runOnSmallStack(const std::function<void()>& job) {
    pthread_attr_t attr;
    ASSERT_EQ(pthread_attr_init(&attr), 0);
    // 256 KiB spread over the 10000 levels used below is about 26 bytes per level, too little for
    // even one nested destructor call each.
    ASSERT_EQ(pthread_attr_setstacksize(&attr, 256 * 1024), 0);
    pthread_t thread;
    // A lambda without captures converts to the plain function pointer that pthread_create
    // expects. The job travels through the void pointer argument.
    auto start = [](void* arg) -> void* {
        (*static_cast<const std::function<void()>*>(arg))();
        return nullptr;
    };
    // The thread gets the address of the caller's job, not a copy. That is valid because this
    // function joins before it returns. The const_cast is needed as the argument is a non-const
    // void pointer, and the thread casts it back to const.
    ASSERT_EQ(pthread_create(&thread, &attr, start, const_cast<std::function<void()>*>(&job)), 0);
    // Joining also makes the thread's changes to the plain int counters visible to the caller, so
    // they need no lock or atomic.
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
}

// Nested enumerations must be released iteratively, from the top enumeration as well as from an
// element. No NameLog is active here, so destruction only counts.
TEST(IliEnumeration, TenThousandLevelsDestroyWithoutRecursion) {
    constexpr int depth = 10000;
    Element* first = nullptr;

    Aufzaehlung* top = deepChain(depth, &first);
    int before = destroyedElements;
    runOnSmallStack([&] { delete top; });
    // Each level holds two elements, so 10000 levels give 20000 destructions.
    EXPECT_EQ(destroyedElements - before, 2 * depth);

    // The same from the top element deleted on its own.
    top = deepChain(depth, &first);
    before = destroyedElements;
    runOnSmallStack([&] { delete first; });
    // The top level's sibling does not hang below the deleted element and survives, which leaves
    // 19999 destructions.
    EXPECT_EQ(destroyedElements - before, 2 * depth - 1);
    ASSERT_EQ(top->elemente.size(), 1u);
    EXPECT_EQ(top->elemente[0]->name, "sibling");
    delete top;
}

// ---------------------------------------------------------------- a whole tree

int destroyedTables = 0;

// Counts table deletions, so the whole-tree test can tell that both tables went with the transfer.
class CountedTabelle : public Tabelle {
public:
    ~CountedTabelle() override { ++destroyedTables; }
};

TEST(IliDestroy, WholeTransferReleasesEverything) {
    DatenDefinitionFactory f;
    TransferDef* transfer = f.create_transferdef();
    DatenModell* model = f.create_datenmodell();
    // Transfer, model and topic are linked first, because the name lookups further down walk these
    // back-pointers.
    transfer->attach_datenmodell(model);
    Thema* topic = f.create_thema();
    model->add_thema("T", topic);

    auto* domains = f.create_wertebereichdefmap();
    transfer->attach_wertebereichdefmap(domains);
    WertebereichDef* koord = f.create_wertebereichdef();
    koord->attach_attributtyp(f.create_koord2());
    domains->add_wertebereichdef("Koord", koord);

    // Created directly rather than by the factory, since the factory would not return the counting
    // subclass.
    auto* table = new CountedTabelle;
    table->name = "Gebaeude";
    table->attach_attrdef(f.create_attrdef());
    topic->add_tabelle(table);
    auto* other = new CountedTabelle;
    other->attach_attrdef(f.create_attrdef());
    topic->add_tabelle(other);

    // Area with vertex type from a domain, line forms, overlap and LINEATTR.
    Gebiet* area = f.create_gebiet();
    Form* form = f.create_form();
    form->flags = 0x03;
    form->add_formcmt(f.create_formcmt());
    area->attach_form(form);
    Stuetzpunkte* vertex = f.create_stuetzpunkte();
    Wertebereich* ref = f.create_wertebereich();
    // The lookup finds the definition in the map of the transfer, two levels above the topic. The
    // reference only registers with it, and ownership stays with that map.
    ref->attach_Definition(topic->findWertebereich("Koord"));
    LokalAttribut* vertexType = f.create_lokalattribut();
    vertexType->attach_indirect(ref);
    vertex->attach_koordtyp(vertexType);
    area->attach_stuetzpunkte(vertex);
    area->attach_schnittdef(f.create_schnittdef());
    AttrDef* lineAttrs = f.create_attrdef();
    Attribut* art = f.create_attribut();
    LokalAttribut* artType = f.create_lokalattribut();
    artType->attach_direct(f.create_aufzaehlung());
    art->attach_lokalattribut(artType);
    lineAttrs->add_attribut(art);
    area->attach_linattrDef(lineAttrs);

    Attribut* geometry = f.create_attribut();
    LokalAttribut* geometryType = f.create_lokalattribut();
    // From here on the local type owns the area with its forms, vertices and line attributes.
    // Everything attached to the area is released through this attribute.
    geometryType->attach_direct(area);
    geometry->attach_lokalattribut(geometryType);
    table->get_attrdef()->add_attribut(geometry);

    Attribut* relation = f.create_attribut();
    BezAttribut* bez = f.create_bezattribut();
    // The lookup works because the table already has its name and has been added to the topic. The
    // relation only points at that table, which is still destroyed once, through the topic.
    bez->attach_Definition(topic->findTabelle("Gebaeude"));
    relation->attach_bezattribut(bez);
    other->get_attrdef()->add_attribut(relation);
    IdentDef* ident = f.create_identdef();
    other->get_attrdef()->add_identdef(ident);
    // The same attribute is now known to the list, which owns it, and to the identification
    // clause, which refers to it. Teardown has to handle both links.
    ident->add_attribut(relation);

    transfer->attach_format(f.create_format());
    Kodierung* code = f.create_kodierung();
    code->attach_transferid(f.create_transferid());
    transfer->attach_kodierung(code);
    transfer->sicht.reset(f.create_sicht());
    transfer->sicht->transferdef = transfer;
    transfer->auswertung.reset(f.create_auswertung());
    transfer->auswertung->transferdef = transfer;

    // Attaching one reference must have left exactly one registration on the domain.
    EXPECT_EQ(koord->wertebereiche, (std::vector<Wertebereich*>{ref}));
    const int before = destroyedTables;
    delete transfer;
    // Both tables are destroyed exactly once, including the one that a relation in the other table
    // points at. The rest of the tree is torn down in the same call but not counted.
    EXPECT_EQ(destroyedTables - before, 2);
}

// ---------------------------------------------------------------- factory

class TopicFactory : public DatenDefinitionFactory {
public:
    // The object is returned as a plain Thema pointer, so code using the base factory needs no
    // change to receive the derived topic.
    Thema* create_thema() override { return new OwnThema; }
};

// All creation goes through a reference to the base factory, so the override must be reached by
// virtual dispatch while the other create functions keep returning the base classes.
TEST(IliFactory, DerivedFactoryOverridingOnlyTopics) {
    TopicFactory derived;
    DatenDefinitionFactory& f = derived;
    auto model = std::unique_ptr<DatenModell>(f.create_datenmodell());
    Thema* topic = f.create_thema();
    EXPECT_NE(dynamic_cast<OwnThema*>(topic), nullptr);
    model->add_thema("T", topic);
    std::unique_ptr<Tabelle> table(f.create_tabelle());
    // typeid compares the exact dynamic type, whereas a dynamic_cast would also accept a subclass.
    EXPECT_EQ(typeid(*table), typeid(Tabelle));
    EXPECT_EQ(typeid(*model), typeid(DatenModell));

    const int before = destroyedTopics;
    model.reset();
    // The model deletes the derived topic through a Thema pointer. The count of 1 shows that the
    // destructor of the subclass really ran.
    EXPECT_EQ(destroyedTopics - before, 1);
}

// Fresh objects must have defined start values: numeric fields zero, strings and lists empty,
// associations unset. A plain number without an initialiser would hold an arbitrary value after
// creation.
TEST(IliFactory, NewObjectsAreEmpty) {
    DatenDefinitionFactory f;
    std::unique_ptr<Kodierung> code(f.create_kodierung());
    EXPECT_EQ(code->blankCode, 0);
    EXPECT_EQ(code->undefinedCode, 0);
    EXPECT_EQ(code->continueCode, 0);
    EXPECT_TRUE(code->font.empty());
    EXPECT_FALSE(code->has_transferid());
    std::unique_ptr<Form> form(f.create_form());
    EXPECT_EQ(form->flags, 0);
    EXPECT_TRUE(form->formcmts.empty());
    std::unique_ptr<Attribut> attr(f.create_attribut());
    EXPECT_EQ(attr->optional, 0);
    EXPECT_FALSE(attr->has_lokalattribut());
    EXPECT_FALSE(attr->has_bezattribut());
    std::unique_ptr<TransferID> tid(f.create_transferid());
    EXPECT_EQ(tid->kind, 0);
}

}  // namespace
