// The round trip on real models: a corpus file imported into a new model and
// generated; the generated file reads back without a message; imported into
// another new model it gives the same Rose model; generated again it gives the
// same bytes.

#include "generate/generateCommand.h"
#include "import/import.h"
#include "import/readTransfer.h"
#include "interlis/iliDatDef.h"
#include "interlis/iliParser.h"
#include "rose/roseHandles.h"
#include "rose/standin/standin.h"
#include "testSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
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

class CorpusRoundTrip : public ::testing::TestWithParam<std::string> {};

TEST_P(CorpusRoundTrip, ImportGenerateReadImportGenerate)
{
    const fs::path source = corpus / GetParam();
    const TempDir temp("roundtrip-" + source.stem().string());
    const fs::path work = temp.root();

    fs::path first, second;
    auto rose1 = importAndGenerate(source, work / "first", first);
    ASSERT_FALSE(first.empty());

    // The generated file reads without a message.
    {
        yyerrListener listener;
        yyerr::instance().subscribe(&listener);
        DatenDefinitionFactory factory;
        try {
            std::unique_ptr<TransferDef> t(readTransfer(first.string(), &factory, listener));
        } catch (const EXroot& e) {
            ADD_FAILURE() << first << " does not read back: " << e.get_message();
        }
        yyerr::instance().unsubscribe(&listener);
    }

    auto rose2 = importAndGenerate(first, work / "second", second);
    ASSERT_FALSE(second.empty());

    std::string difference;
    EXPECT_TRUE(standin::sameModel(*rose1, *rose2, &difference)) << "first difference: " << difference;
    EXPECT_EQ(first.filename(), second.filename());
    EXPECT_EQ(slurp(first), slurp(second)) << "second generation differs from the first";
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
