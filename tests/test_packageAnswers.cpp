// The answers about packages that one collection keeps: the same as Rose's,
// asked of Rose once per package and question.
#include "generate/packageAnswers.h"
#include "rose/standin/standin.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

namespace {

// Checks a PackageAnswers against the Rose model it asks: the answers must match, cost one Rose
// call the first time and stay as first given. The tests build their own Packages, a tree of the
// top package, T, M and class P, and put questions to it through fresh answers. callsOf measures
// what a question costs, and errorOf turns a thrown error into text so that two failures can be
// compared.
struct Packages {
    // The members build on each other in the order they are declared, from rose down to cls, so
    // they can't be reordered. Destruction runs backwards, which drops the borrowed application
    // handle before rose goes.
    std::unique_ptr<standin::Rose> rose = standin::Rose::create();
    RoseApplication app{RoseHandle::borrowed(rose->application())};
    RosePackage top = app.activeModel().topPackage();
    RosePackage transfer = top.newSubPackage("T");
    RosePackage model = transfer.newSubPackage("M");
    RoseClass cls = model.newClass("P");

    Packages()
    {
        transfer.setStereotype("ILITRANSFER");
        model.setStereotype("ILIMODEL");
    }
};

// The Rose calls that `ask` makes.
template <class Ask>
uint64_t callsOf(Ask ask)
{
    // The counter is a running total, so only the difference across ask counts.
    const uint64_t before = seamCallCount();
    ask();
    return seamCallCount() - before;
}

TEST(PackageAnswers, GiveRosesAnswers)
{
    Packages p;
    PackageAnswers answers;
    EXPECT_EQ(answers.stereotype(p.model), "ILIMODEL");
    EXPECT_EQ(answers.name(p.model), "M");
    EXPECT_TRUE(answers.owner(p.model) == p.transfer);
    EXPECT_EQ(answers.stereotype(p.transfer), "ILITRANSFER");
    EXPECT_EQ(answers.name(p.transfer), "T");
    EXPECT_TRUE(answers.owner(p.transfer) == p.top);
    EXPECT_EQ(answers.stereotype(p.top), "");
    EXPECT_TRUE(answers.owner(p.top).empty());
}

TEST(PackageAnswers, AskRoseOncePerPackageAndQuestion)
{
    Packages p;
    PackageAnswers answers;
    // These four questions fill the answers that must cost nothing below.
    EXPECT_EQ(callsOf([&] { answers.stereotype(p.model); }), 1u);
    EXPECT_EQ(callsOf([&] { answers.name(p.model); }), 1u);
    EXPECT_EQ(callsOf([&] { answers.owner(p.model); }), 1u);
    EXPECT_EQ(callsOf([&] { answers.stereotype(p.transfer); }), 1u);

    // Asked again, also through another handle of the same package.
    const RosePackage again = p.cls.owningPackage();
    // The second handle is fetched before the counting starts, so its own calls don't spoil the
    // zero.
    EXPECT_EQ(callsOf([&] {
                  EXPECT_EQ(answers.stereotype(again), "ILIMODEL");
                  EXPECT_EQ(answers.name(again), "M");
                  EXPECT_TRUE(answers.owner(again) == p.transfer);
                  EXPECT_EQ(answers.stereotype(answers.owner(again)), "ILITRANSFER");
              }),
              0u);

    // Other answers keep theirs until they are asked.
    PackageAnswers fresh;
    EXPECT_EQ(callsOf([&] { EXPECT_EQ(fresh.name(p.model), "M"); }), 1u);
}

TEST(PackageAnswers, KeepTheAnswersTheyGave)
{
    Packages p;
    PackageAnswers answers;
    EXPECT_EQ(answers.stereotype(p.model), "ILIMODEL");
    p.model.setStereotype("ILITOPIC");
    EXPECT_EQ(answers.stereotype(p.model), "ILIMODEL");
    // New answers see ILITOPIC, which proves that the change did reach Rose.
    EXPECT_EQ(PackageAnswers().stereotype(p.model), "ILITOPIC");
}

// The description of the AutomationError that `ask` throws; "" when none.
template <class Ask>
std::string errorOf(Ask ask)
{
    try {
        ask();
    } catch (const AutomationError& e) {
        return e.description();
    }
    return {};
}

TEST(PackageAnswers, OnAnEmptyPackageFailAsTheHandleDoes)
{
    const RosePackage none;
    PackageAnswers answers;
    const std::string stereotypeError = errorOf([&] { none.stereotype(); });
    const std::string ownerError = errorOf([&] { none.owningPackage(); });
    const std::string nameError = errorOf([&] { none.elementName(); });
    // errorOf gives "" when nothing is thrown, so two silent calls would compare equal below.
    ASSERT_FALSE(stereotypeError.empty() || ownerError.empty() || nameError.empty());
    EXPECT_EQ(errorOf([&] { answers.stereotype(none); }), stereotypeError);
    EXPECT_EQ(errorOf([&] { answers.owner(none); }), ownerError);
    EXPECT_EQ(errorOf([&] { answers.name(none); }), nameError);
}

}  // namespace
