// The INTERLIS representation in a Rose model: property access through the
// tool "INTERLIS", and the reading rules for flags, numbers, transfer
// identifier kinds and base-type keywords.
#include "rose/iliRepresentation.h"

#include "interlis/iliFormat.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace {

// Answers every call with a fixed value and remembers what it was asked.
class RecordingObject : public DispatchObject {
public:
    // One recorded call. Of the arguments it keeps just the text field, so a test can compare them
    // as a plain list of strings.
    struct Call {
        int32_t id;
        CallKind kind;
        std::vector<std::string> texts;
    };
    std::vector<Call> calls;
    Variant answer;
    int references = 1;

    void addRef() override { ++references; }
    // Counts down but does not delete at zero. The tests create the object on the stack, so its
    // lifetime is set by the scope and not by the handles.
    void release() override { --references; }
    const void* identity() override { return this; }
    Variant invoke(int32_t id, CallKind kind, const std::vector<Variant>& args) override
    {
        // The call is noted before the answer goes back. Each argument adds one entry, so texts is
        // as long as args even where an argument carries no text.
        Call call{id, kind, {}};
        for (const Variant& v : args)
            call.texts.push_back(v.text);
        calls.push_back(call);
        return answer;
    }
};

TEST(IliProperty, AsksForTheToolInterlisAndReturnsTheText)
{
    RecordingObject object;
    object.answer = Variant::ofText("TEXT*20");
    // The object is declared before the element and so is destroyed after it; the element's handle
    // points to it until then.
    const RoseElement element(RoseHandle::borrowed(&object));

    EXPECT_EQ(iliProperty(element, "Wertebereich"), "TEXT*20");
    // ASSERT and not EXPECT: with no recorded call the index 0 below would be out of range.
    ASSERT_EQ(object.calls.size(), 1u);
    EXPECT_EQ(object.calls[0].id, 119);
    EXPECT_EQ(object.calls[0].kind, CallKind::Method);
    EXPECT_EQ(object.calls[0].texts, (std::vector<std::string>{"INTERLIS", "Wertebereich"}));
}

TEST(IliProperty, UnsetPropertyReadsAsEmptyText)
{
    RecordingObject object;   // answers Empty
    const RoseElement element(RoseHandle::borrowed(&object));
    EXPECT_EQ(iliProperty(element, "Ident"), "");
}

TEST(IliProperty, SetWritesUnderTheToolInterlisWhateverRoseAnswers)
{
    // The answer false must lead neither to a second call nor to an exception. The object is
    // created inside the loop, so its list of calls starts empty for each answer.
    for (const Variant& answer : {Variant::ofFlag(true), Variant::ofFlag(false)}) {
        RecordingObject object;
        object.answer = answer;
        const RoseElement element(RoseHandle::borrowed(&object));

        setIliProperty(element, "Optional", "True");
        ASSERT_EQ(object.calls.size(), 1u);
        EXPECT_EQ(object.calls[0].id, 110);
        EXPECT_EQ(object.calls[0].kind, CallKind::Method);
        EXPECT_EQ(object.calls[0].texts, (std::vector<std::string>{"INTERLIS", "Optional", "True"}));
    }
}

TEST(IliFlag, OnlyTheExactTextTrueIsTrue)
{
    EXPECT_TRUE(iliFlag("True"));
    // Near misses: other case, blanks before or after, and other usual words for yes. There is no
    // trimming and no case folding.
    for (const char* text : {"true", "TRUE", "yes", "1", "", " True", "True ", "False"})
        EXPECT_FALSE(iliFlag(text)) << '"' << text << '"';
}

TEST(IliFlag, TextOfEachValueReadsBackAsThatValue)
{
    EXPECT_EQ(iliFlagText(true), "True");
    EXPECT_EQ(iliFlagText(false), "False");
    for (const bool value : {true, false})
        EXPECT_EQ(iliFlag(iliFlagText(value)), value) << value;
}

TEST(IliNumber, ReadsTheLeadingDecimalInteger)
{
    struct Case {
        const char* text;
        int32_t value;
    };
    // Leading blanks and tabs are skipped, one sign may follow, then digits are read up to the
    // first other character: "12.5" gives 12. A sign without a digit directly behind it gives 0,
    // as in "- 3". Values beyond 32 bits stop at the nearer limit, so "2147483648" gives
    // INT32_MAX.
    const Case cases[] = {
        {"0", 0},
        {"42", 42},
        {"3a", 3},
        {"x", 0},
        {"", 0},
        {"-7", -7},
        {"+7", 7},
        {"   12", 12},
        {"\t 5", 5},
        {" -15 ", -15},
        {"007", 7},
        {"1 2", 1},
        {"12.5", 12},
        {"-", 0},
        {"+x", 0},
        {"- 3", 0},
        {"--3", 0},
        {"a12", 0},
        {"2147483647", INT32_MAX},
        {"-2147483648", INT32_MIN},
        {"2147483648", INT32_MAX},
        {"-2147483649", INT32_MIN},
        {"99999999999999999999999999999999999999", INT32_MAX},
        {"-99999999999999999999999999999999999999x", INT32_MIN},
    };
    for (const Case& c : cases)
        EXPECT_EQ(iliNumber(c.text), c.value) << '"' << c.text << '"';
}

TEST(IliNumber, SaturatesOnAVeryLongRunOfDigits)
{
    // A value of 100000 digits fits no integer type, so the reader has to limit the result while
    // it goes through the digits and cannot convert first and compare afterwards.
    EXPECT_EQ(iliNumber(std::string(100000, '9')), INT32_MAX);
    EXPECT_EQ(iliNumber("-" + std::string(100000, '9')), INT32_MIN);
}

TEST(TidKind, ExactTextsAndTheirKinds)
{
    struct Case {
        const char* text;
        int32_t kind;
    };
    // Kind 0 stands for any text that is not matched exactly, the empty one included. The fourth
    // kind is spelled with "ae"; the umlaut form is not recognised.
    const Case cases[] = {
        {"I16", 1}, {"I32", 2}, {"ANY", 3}, {"Erlaeuterung", 4},
        {"", 0}, {"i16", 0}, {"any", 0}, {"I16 ", 0}, {"Erl\xE4uterung", 0}, {"I64", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tidKind(c.text), c.kind) << '"' << c.text << '"';
}

TEST(TidKind, TextOfEachKind)
{
    EXPECT_EQ(tidKindText(1), "I16");
    EXPECT_EQ(tidKindText(2), "I32");
    EXPECT_EQ(tidKindText(3), "ANY");
    EXPECT_EQ(tidKindText(4), "Erlaeuterung");
    // Kinds outside 1 to 4 have no text. As "" reads back as kind 0, an unknown kind turns into 0
    // on a round trip.
    for (const int32_t kind : {0, 5, -1, INT32_MIN, INT32_MAX})
        EXPECT_EQ(tidKindText(kind), "") << kind;
    for (int32_t kind = 1; kind <= 4; ++kind)
        EXPECT_EQ(tidKind(tidKindText(kind)), kind);
}

// The property's kinds are the data definition's, which the reader sets and
// the writer reads.
TEST(TidKind, KindsAreThoseOfTheDataDefinition)
{
    EXPECT_EQ(tidKind("I16"), tidkind::I16);
    EXPECT_EQ(tidKind("I32"), tidkind::I32);
    EXPECT_EQ(tidKind("ANY"), tidkind::Any);
    EXPECT_EQ(tidKind("Erlaeuterung"), tidkind::Erlaeuterung);
}

TEST(IsBaseTypeKeyword, TheSixteenKeywordsAndNothingElse)
{
    for (const char* keyword : {"COORD2", "COORD3", "DIM1", "DIM2", "RADIANS", "GRADS", "DEGREES", "RANGE",
                                "TEXT", "DATE", "ENUM", "HALIGNMENT", "VALIGNMENT", "POLYLINE", "SURFACE",
                                "AREA"})
        EXPECT_TRUE(isBaseTypeKeyword(keyword)) << keyword;
    // A keyword followed by its range, such as "TEXT*20", is no keyword: the whole text is
    // compared, not its beginning.
    for (const char* other : {"", "text", "Text", "TEXT*20", " TEXT", "NUMERIC", "COORD", "COORD4", "BOOLEAN",
                              "Farbe", "DIM3", "AREA "})
        EXPECT_FALSE(isBaseTypeKeyword(other)) << '"' << other << '"';
}

}  // namespace
