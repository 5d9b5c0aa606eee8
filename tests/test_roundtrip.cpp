// The round trip on real models: a corpus file imported into a new model and
// generated; the generated file reads back without a message, with the topics
// in the order of the file (and so are the tables, attributes and domains of
// each) and the same FONT; imported into another new model
// it gives the same Rose model; generated again it gives the same bytes. The
// generated file holds every comment of the source in the source's order,
// each that stood directly before a definition before the same definition.

#include "generate/generateCommand.h"
#include "import/import.h"
#include "import/readTransfer.h"
#include "interlis/iliDatDef.h"
#include "interlis/iliParser.h"
#include "interlis/scanner.h"
#include "interlis/textInput.h"
#include "parse.hpp"
#include "rose/roseHandles.h"
#include "rose/modelfile/modelFile.h"
#include "rose/standin/standin.h"
#include "testSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path corpus = fs::path(VANTREL_CORPUS) / "ili1";

// Imports `ili` into a new model kept in `dir` and generates it there.
// Returns the model; `generated` receives the path of the one file written.
std::unique_ptr<standin::Rose> importAndGenerate(const fs::path& ili, const fs::path& dir, fs::path& generated)
{
    fs::create_directories(dir);
    auto rose = standin::Rose::create((dir / "model.json").string());
    RoseApplication app(RoseHandle::borrowed(rose->application()));

    importCommand(app, [&](std::string& path) {
        path = ili.string();
        return true;
    });
    EXPECT_TRUE(rose->log().empty()) << "import of " << ili << " logged: " << rose->log().front();
    if (!rose->log().empty())
        return rose;

    EXPECT_TRUE(generateCommand(app).completed);
    EXPECT_EQ(rose->log().size(), 1u);
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().extension() == ".ili")
            generated = entry.path();
    EXPECT_FALSE(generated.empty()) << "nothing generated for " << ili;
    return rose;
}

// What a read file says of the order of its topics and of its FONT, and of
// the order of the definitions in each topic, table and DOMAIN section.
struct Outline {
    std::vector<std::string> topics;   // in the order of the file
    std::string font;
    // "TABLE topic.table", "ATTRIBUTE topic.table.name" and "DOMAIN
    // level.name", each container's in the order of the file.
    std::vector<std::string> definitions;
    bool operator==(const Outline&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Outline& o)
{
    return out << ::testing::PrintToString(o.topics) << " FONT " << ::testing::PrintToString(o.font) << " "
               << ::testing::PrintToString(o.definitions);
}

// The domains of a section in the order of the file.
void addDomains(const WertebereichDefMap* domains, const std::string& level, std::vector<std::string>& out)
{
    if (!domains)
        return;
    std::vector<const WertebereichDef*> defs;
    for (const auto& entry : domains->defs)
        defs.push_back(entry.second);
    std::sort(defs.begin(), defs.end(),
              [](const WertebereichDef* a, const WertebereichDef* b) { return a->position < b->position; });
    for (const WertebereichDef* def : defs)
        out.push_back("DOMAIN " + level + "." + def->name);
}

// Reads `file`; a failure to read, or any message, fails the test.
Outline readOutline(const fs::path& file)
{
    Outline outline;
    yyerrListener listener;
    yyerr::instance().subscribe(&listener);
    DatenDefinitionFactory factory;
    try {
        std::unique_ptr<TransferDef> t(readTransfer(file.string(), &factory, listener));
        std::vector<const Thema*> topics;
        for (const auto& entry : t->get_datenmodell()->themen)
            topics.push_back(entry.second);
        std::sort(topics.begin(), topics.end(),
                  [](const Thema* a, const Thema* b) { return a->position < b->position; });
        addDomains(t->wertebereichdefmap.get(), t->name, outline.definitions);
        addDomains(t->get_datenmodell()->wertebereichdefmap.get(), t->get_datenmodell()->name, outline.definitions);
        for (const Thema* topic : topics) {
            outline.topics.push_back(topic->name);
            addDomains(topic->wertebereichdefmap.get(), topic->name, outline.definitions);
            for (const auto& table : topic->tabellen) {
                outline.definitions.push_back("TABLE " + topic->name + "." + table->name);
                for (const auto& attribute : table->get_attrdef()->attribute)
                    outline.definitions.push_back("ATTRIBUTE " + topic->name + "." + table->name + "." +
                                                  attribute->name);
            }
        }
        outline.font = t->get_kodierung()->font;
    } catch (const EXroot& e) {
        ADD_FAILURE() << file << " does not read back: " << e.get_message();
    }
    yyerr::instance().unsubscribe(&listener);
    return outline;
}

// A comment of a file, and the definition that starts directly after it
// ("TABLE topic.table", "END name", ...; empty when what follows starts none,
// or when a token stands before it on its line).
struct Comment {
    std::string text;
    std::string before;
    bool operator==(const Comment&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Comment& c)
{
    return out << ::testing::PrintToString(c.text) << " before " << ::testing::PrintToString(c.before);
}

// The comments of a file, by its tokens as the scanner cuts them.
std::vector<Comment> commentsOf(const std::string& bytes)
{
    struct Token {
        int code;
        std::string name;
    };
    std::vector<Token> tokens;
    IliScanner scanner;
    scanner.setWarningSink([](int, const std::string&) {});
    TextInput input(bytes);
    scanner.start(input);
    YYSTYPE value;
    while (const int code = scanner.scan(value)) {
        std::string name;
        if (code == TOK_NAME) {
            name = *value.name.text;
            delete value.name.text;
        } else if (code == TOK_EXPLANATION) {
            delete value.text;
        }
        tokens.push_back({code, name});
    }
    const std::vector<ScannedComment> scanned = scanner.comments();
    scanner.stop();

    // What each token starts, with the topic and table it stands in; nothing
    // inside a LINEATTR list, whose attributes are part of a type.
    std::vector<std::string> starts(tokens.size() + 1);
    std::string topic, table;
    int lineAttributes = 0;
    const auto at = [&](std::size_t i) { return i < tokens.size() ? tokens[i].code : 0; };
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const int code = tokens[i].code;
        const std::string next = i + 1 < tokens.size() ? tokens[i + 1].name : std::string();
        if (code == TOK_LINEATTR) {
            ++lineAttributes;
        } else if (lineAttributes > 0) {
            if (code == TOK_END)
                --lineAttributes;
        } else if (code == TOK_TRANSFER || code == TOK_FORMAT || code == TOK_CODE) {
            starts[i] = code == TOK_TRANSFER ? "TRANSFER" : code == TOK_FORMAT ? "FORMAT" : "CODE";
        } else if (code == TOK_MODEL) {
            starts[i] = "MODEL " + next;
        } else if (code == TOK_TOPIC) {
            topic = next;
            starts[i] = "TOPIC " + topic;
        } else if (code == TOK_TABLE || (code == TOK_OPTIONAL && at(i + 1) == TOK_TABLE)) {
            if (code == TOK_TABLE && i > 0 && at(i - 1) == TOK_OPTIONAL)
                continue;
            table = code == TOK_TABLE ? next : tokens[i + 2].name;
            starts[i] = "TABLE " + topic + "." + table;
        } else if (code == TOK_IDENT || (code == TOK_NO && at(i + 1) == TOK_IDENT)) {
            if (code == TOK_IDENT && i > 0 && at(i - 1) == TOK_NO)
                continue;
            starts[i] = "IDENT " + topic + "." + table;
        } else if (code == TOK_END) {
            starts[i] = "END " + next;
        } else if (code == TOK_NAME && at(i + 1) == ':' && !table.empty()) {
            starts[i] = "ATTRIBUTE " + topic + "." + table + "." + tokens[i].name;
        } else if (code == TOK_NAME && at(i + 1) == '=' && (i == 0 || (at(i - 1) != TOK_TABLE && at(i - 1) != TOK_TOPIC))) {
            starts[i] = "DOMAIN " + topic + "." + tokens[i].name;
        }
        if (code == TOK_END && next == table)
            table.clear();
    }
    std::vector<Comment> comments;
    for (const ScannedComment& c : scanned)
        comments.push_back({c.text, c.trailing ? std::string() : starts[static_cast<std::size_t>(c.next)]});
    return comments;
}

// The comments of the generated file are those of the source, in its order,
// and each that stood directly before a definition stands before it again.
void expectTheComments(const fs::path& source, const fs::path& generated)
{
    const std::vector<Comment> original = commentsOf(slurp(source));
    const std::vector<Comment> written = commentsOf(slurp(generated));
    std::vector<std::string> originalTexts, writtenTexts;
    for (const Comment& c : original)
        originalTexts.push_back(c.text);
    for (const Comment& c : written)
        writtenTexts.push_back(c.text);
    ASSERT_EQ(writtenTexts, originalTexts);
    for (std::size_t i = 0; i < original.size(); ++i) {
        if (!original[i].before.empty()) {
            EXPECT_EQ(written[i], original[i]) << "comment " << i + 1 << " of " << original.size();
        }
    }
}

void roundTrip(const fs::path& source)
{
    const TempDir temp("roundtrip-" + source.stem().string());
    const fs::path work = temp.root();

    fs::path first, second;
    auto rose1 = importAndGenerate(source, work / "first", first);
    ASSERT_FALSE(first.empty());
    // Under the name it was imported from, dots and all.
    EXPECT_EQ(first.filename(), source.filename());

    // The generated file reads without a message, its topics in the order of
    // the source and with its FONT.
    EXPECT_EQ(readOutline(first), readOutline(source));
    expectTheComments(source, first);

    auto rose2 = importAndGenerate(first, work / "second", second);
    ASSERT_FALSE(second.empty());

    std::string difference;
    EXPECT_TRUE(standin::sameModel(*rose1, *rose2, &difference)) << "first difference: " << difference;
    EXPECT_EQ(first.filename(), second.filename());
    EXPECT_EQ(slurp(first), slurp(second)) << "second generation differs from the first";

    // Kept in a Rose model file, the model is the same and generates the same bytes.
    fs::create_directories(work / "petal");
    standin::saveModel(*rose1, (work / "petal" / "model.mdl").string());
    auto fromPetal = standin::loadModel((work / "petal" / "model.mdl").string());
    EXPECT_TRUE(standin::sameModel(*rose1, *fromPetal, &difference)) << "through .mdl: " << difference;
    RoseApplication petalApp(RoseHandle::borrowed(fromPetal->application()));
    EXPECT_TRUE(generateCommand(petalApp).completed);
    EXPECT_EQ(slurp(work / "petal" / first.filename()), slurp(first)) << "generated from .mdl differs";
}

class CorpusRoundTrip : public ::testing::TestWithParam<std::string> {};

TEST_P(CorpusRoundTrip, ImportGenerateReadImportGenerate)
{
    roundTrip(corpus / GetParam());
}

// A file of our own with what the corpus lacks: a FONT, and topics that are
// not in name order (Zweig, Anlagen, Leer).
TEST(RoundTrip, FontAndTopicOrderOfAFileOfOurOwn)
{
    const fs::path source = fs::path(VANTREL_TEST_DATA) / "import_features.ili";
    const Outline outline = readOutline(source);
    ASSERT_EQ(outline.topics, (std::vector<std::string>{"Zweig", "Anlagen", "Leer"}));
    ASSERT_EQ(outline.font, "Schrift \xE4");
    roundTrip(source);
}

// The first topic of the survey model is not the first by name.
TEST(RoundTrip, SurveyModelKeepsItsFirstTopic)
{
    const fs::path source = corpus / "DM.01-AV-CH_LV95_24d_ili1.ili";
    if (!fs::exists(source))
        GTEST_SKIP() << "no corpus at " << corpus;
    const TempDir temp("roundtrip-first-topic");
    fs::path generated;
    auto rose = importAndGenerate(source, fs::path(temp.root()) / "first", generated);
    ASSERT_FALSE(generated.empty());
    const std::vector<std::string> topics = readOutline(generated).topics;
    ASSERT_FALSE(topics.empty());
    EXPECT_EQ(topics.front(), "FixpunkteKategorie1");
}

std::vector<std::string> corpusFiles()
{
    std::vector<std::string> names;
    if (!fs::is_directory(corpus))
        return names;
    for (const auto& entry : fs::directory_iterator(corpus))
        if (entry.path().extension() == ".ili" && entry.path().filename() != "references_DetectRecursiveRefAttr.ili")
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string testName(const ::testing::TestParamInfo<std::string>& info)
{
    std::string name;
    for (char c : fs::path(info.param).stem().string())
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Corpus, CorpusRoundTrip, ::testing::ValuesIn(corpusFiles()), testName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(CorpusRoundTrip);

TEST(CorpusRoundTripSetup, CorpusPresent)
{
    if (!fs::is_directory(corpus))
        GTEST_SKIP() << "no corpus at " << corpus << " (../shared/corpus is not part of this checkout)";
    EXPECT_FALSE(corpusFiles().empty());
}

} // namespace
