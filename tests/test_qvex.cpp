/*
 * Checks that the exception class EXroot and its four subclasses keep the items they are built
 * from, including null texts, omitted arguments and a raw umlaut byte. One set of sample values
 * goes into the constructors and is compared field by field in expectAllFields: for a fresh
 * object, for a copy whose original is gone and for an object caught as EXroot. The subclasses run
 * through a typed suite, so one test body serves all four.
 */
#include "basics/qvex.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Holds the expected side of the sample values that four tests pass to a constructor, so a change
// here must be made in those calls too. The values all differ, so two swapped arguments show up.
void expectAllFields(const EXroot& ex) {
    EXPECT_EQ(ex.exname, "EXili");
    EXPECT_EQ(ex.code, 10);
    EXPECT_EQ(ex.message, "keine Tabelle <Gebaeude> in Thema <Bodenbedeckung>");
    EXPECT_EQ(ex.module, "Thema");
    EXPECT_EQ(ex.function, "findTabelle");
    EXPECT_EQ(ex.line, 123);
    EXPECT_EQ(ex.file, "iliCore.cpp");
    EXPECT_EQ(ex.extra1, "e1");
    EXPECT_EQ(ex.extraNumber, -7);
    EXPECT_EQ(ex.extra2, "e2");
    EXPECT_EQ(ex.extra3, "e3");
    EXPECT_STREQ(ex.get_message(), "keine Tabelle <Gebaeude> in Thema <Bodenbedeckung>");
}

TEST(EXroot, StoresEveryItem) {
    const EXroot ex("EXili", 10, "keine Tabelle <Gebaeude> in Thema <Bodenbedeckung>", "Thema",
                    "findTabelle", 123, "iliCore.cpp", "e1", -7, "e2", "e3");
    expectAllFields(ex);
}

TEST(EXroot, NullTextsAndDefaultsBecomeEmpty) {
    // The last four arguments are left out, so the extra items come from the defaults, while the
    // five texts before them are null.
    const EXroot ex(nullptr, 4, nullptr, nullptr, nullptr, 9, nullptr);
    EXPECT_EQ(ex.exname, "");
    EXPECT_EQ(ex.message, "");
    EXPECT_EQ(ex.module, "");
    EXPECT_EQ(ex.function, "");
    EXPECT_EQ(ex.file, "");
    EXPECT_EQ(ex.extra1, "");
    EXPECT_EQ(ex.extraNumber, 0);
    EXPECT_EQ(ex.extra2, "");
    EXPECT_EQ(ex.extra3, "");
    EXPECT_EQ(ex.code, 4);
    EXPECT_EQ(ex.line, 9);
    ASSERT_NE(ex.get_message(), nullptr);
    EXPECT_STREQ(ex.get_message(), "");
}

TEST(EXroot, CopyOutlivesOriginal) {
    auto original = std::make_unique<EXroot>("EXili", 10,
                                             "keine Tabelle <Gebaeude> in Thema <Bodenbedeckung>",
                                             "Thema", "findTabelle", 123, "iliCore.cpp", "e1", -7,
                                             "e2", "e3");
    const EXroot copy(*original);
    // Destroys the original before the check, so a copy that merely pointed at its texts would
    // read freed memory.
    original.reset();
    expectAllFields(copy);
}

TEST(EXroot, UmlautBytesKeptAsIs) {
    const EXroot ex("EXftools", 4, "schreibgesch\xFCtzt", "FTfstatus", "readonly", 1, "f");
    // The umlaut must stay the single byte 0xFC; converted to UTF-8 it would be two bytes, 0xC3
    // 0xBC.
    EXPECT_EQ(ex.message, std::string("schreibgesch") + '\xFC' + "tzt");
}

// Every subclass forwards all items, copies deeply and is caught through EXroot&.
template <typename T>
class EXsubclass : public testing::Test {};
using Subclasses = testing::Types<EXassoc, EXili, EXftools, EXvantrel>;
TYPED_TEST_SUITE(EXsubclass, Subclasses);

TYPED_TEST(EXsubclass, ForwardsAndIsCaughtAsBase) {
    try {
        throw TypeParam("EXili", 10, "keine Tabelle <Gebaeude> in Thema <Bodenbedeckung>", "Thema",
                        "findTabelle", 123, "iliCore.cpp", "e1", -7, "e2", "e3");
    } catch (const EXroot& ex) {
        expectAllFields(ex);
        // The pointer form gives null for an object of another type, so this shows that the
        // subclass survived the throw. exname cannot show it, as it is the passed text "EXili" for
        // all four types.
        EXPECT_NE(dynamic_cast<const TypeParam*>(&ex), nullptr);
        return;
    }
    FAIL() << "not caught as EXroot";
}

TYPED_TEST(EXsubclass, CopyIsIndependent) {
    auto original = std::make_unique<TypeParam>("EXili", 10,
                                                "keine Tabelle <Gebaeude> in Thema <Bodenbedeckung>",
                                                "Thema", "findTabelle", 123, "iliCore.cpp", "e1",
                                                -7, "e2", "e3");
    const TypeParam copy(*original);
    original.reset();
    expectAllFields(copy);
}

TYPED_TEST(EXsubclass, DefaultsAndNulls) {
    const TypeParam ex("EXftools", 3, nullptr, "FTctrl", "mkdir", 5, "ftools.cpp");
    EXPECT_STREQ(ex.get_message(), "");
    EXPECT_EQ(ex.extra1, "");
    EXPECT_EQ(ex.extraNumber, 0);
    EXPECT_EQ(ex.extra3, "");
}

TEST(EXroot, SubclassesAreDistinguishable) {
    try {
        // Handlers are tried in order, so the one for EXili would take this exception if EXftools
        // were derived from EXili.
        throw EXftools("EXftools", 1, "m", "FTctrl", "copy", 1, "f");
    } catch (const EXili&) {
        FAIL() << "EXftools caught as EXili";
    } catch (const EXftools& ex) {
        EXPECT_EQ(ex.exname, "EXftools");
        EXPECT_EQ(ex.code, 1);
    }
}

}  // namespace
