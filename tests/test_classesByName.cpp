// The index of classes by name that the petal save uses for attribute types
// must answer what Model::findClass answers, in the same order of precedence.
#include "rose/standin/classesByName.h"
#include "rose/standin/standinObjects.h"

#include <gtest/gtest.h>

#include <string>

using standin::detail::Class;
using standin::detail::ClassesByName;
using standin::detail::Model;
using standin::detail::Package;

namespace {

// Logical View: A(1)
//   P: B(P), A(P)
//     Q: C(Q), A(Q)
//   R: C(R), B(R)
struct Fixture {
    Model model;
    Package* top;
    Package* p;
    Package* q;
    Package* r;
    Class* aTop;
    Class* bP;
    Class* aP;
    Class* cQ;
    Class* aQ;
    Class* cR;
    Class* bR;

    Fixture()
    {
        top = model.top = model.newPackage(nullptr, "Logical View");
        aTop = model.newClass(top, "A");
        p = model.newPackage(top, "P");
        bP = model.newClass(p, "B");
        aP = model.newClass(p, "A");
        q = model.newPackage(p, "Q");
        cQ = model.newClass(q, "C");
        aQ = model.newClass(q, "A");
        r = model.newPackage(top, "R");
        cR = model.newClass(r, "C");
        bR = model.newClass(r, "B");
    }
};

TEST(ClassesByName, AnswersWhatFindClassAnswersInPackageFirstThenDepthFirst)
{
    Fixture f;
    struct Case {
        Package* package;
        std::string name;
        Class* expected;
    };
    const Case cases[] = {
        {f.top, "A", f.aTop},     // in the package itself
        {f.top, "B", f.bP},       // depth first: P before R
        {f.top, "C", f.cQ},       // P's sub-package Q before R
        {f.r, "A", f.aTop},       // not in R: the whole model, the top package's first
        {f.r, "C", f.cR},         // R's own before Q's earlier one
        {f.q, "B", f.bP},         // not in Q: P's, found before R's
        {f.q, "A", f.aQ},
        {f.p, "A", f.aP},
        {f.p, "C", f.cQ},
        {f.top, "TEXT*20", nullptr},
        {f.q, "", nullptr},
    };
    ClassesByName index(f.model);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.package->name + " / " + c.name);
        EXPECT_EQ(f.model.findClass(c.package, c.name), c.expected);
        EXPECT_EQ(index.find(c.package, c.name), c.expected);
        EXPECT_EQ(index.find(c.package, c.name), c.expected);   // asked again: the same
    }
}

TEST(ClassesByName, FirstOfTwoClassesOfTheSameNameInOnePackage)
{
    Fixture f;
    Class* second = f.model.newClass(f.r, "C");
    ClassesByName index(f.model);
    EXPECT_EQ(index.find(f.r, "C"), f.cR);
    EXPECT_NE(index.find(f.r, "C"), second);
}

}  // namespace
