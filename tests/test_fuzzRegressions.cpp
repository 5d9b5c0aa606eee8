// Inputs that broke the reader, the import or the model file under the fuzz
// targets (fuzz/), and hostile inputs made here, each fed through the same
// path as its target: the import's read (readTransfer); the import into a new
// model and the generation of that model; the model file loaded, saved and
// loaded again. Every file of tests/data/fuzz/ goes through the paths of its
// kind (.ili: read and import; .json: model file). No crash, leak or
// sanitizer report is allowed (the sanitizer build catches those); the checks
// below hold the outcome each input must have.

#include "basics/qvex.h"
#include "generate/generateCommand.h"
#include "import/import.h"
#include "import/readTransfer.h"
#include "interlis/iliDatDef.h"
#include "interlis/iliParser.h"
#include "rose/roseHandles.h"
#include "rose/modelfile/modelFile.h"
#include "rose/standin/standin.h"
#include "testSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace std::string_literals;

namespace {

const fs::path fuzzData = fs::path(VANTREL_TEST_DATA) / "fuzz";

const std::string minimalTail =
    "FORMAT FREE;\nCODE BLANK = DEFAULT, UNDEFINED = DEFAULT, CONTINUE = DEFAULT;\nTID = ANY;\nEND.\n";

class FuzzRegressions : public ::testing::Test {
protected:
    FuzzRegressions()
    {
        temp.mkdir("out");
        yyerr::instance().subscribe(&listener);
    }
    ~FuzzRegressions() override { yyerr::instance().unsubscribe(&listener); }

    std::string write(const std::string& name, const std::string& bytes) { return temp.write(name, bytes); }

    // The reader target: readTransfer with a plain factory. Returns the
    // message of the EXroot that ended the read, "" when it read; the
    // transfer's name goes to *transferName. Any other exception fails the test.
    std::string read(const std::string& path, std::string* transferName = nullptr)
    {
        DatenDefinitionFactory factory;
        try {
            std::unique_ptr<TransferDef> transfer(readTransfer(path, &factory, listener));
            if (transferName)
                *transferName = transfer->name;
            return "";
        } catch (const EXroot& e) {
            return e.get_message();
        }
    }

    // The import target: the import into a new model, generated into out/.
    // The import logs nothing or its one error line; the generation lets no
    // exception out. Returns the import's log; *generated tells whether a
    // file was written.
    std::vector<std::string> importAndGenerate(const std::string& path, bool* generated = nullptr)
    {
        auto rose = standin::Rose::create();
        RoseApplication app(RoseHandle::borrowed(rose->application()));
        app.activeModel().setToolProperty("INTERLIS", "Directory", (dir / "out").string());
        importCommand(app, [&path](std::string& chosen) {
            chosen = path;
            return true;
        });
        const std::vector<std::string> importLog = rose->log();
        EXPECT_LE(importLog.size(), 1u);
        if (!importLog.empty()) {
            EXPECT_EQ(importLog.front().rfind("INTERLIS: ", 0), 0u) << importLog.front();
        }
        generateCommand(app);
        if (generated)
            *generated = fs::exists(dir / "out" / "Fuzz.ili");
        for (const auto& entry : fs::directory_iterator(dir / "out"))
            fs::remove_all(entry.path());
        return importLog;
    }

    // The model-file target: a model that loads saves, loads again and is
    // the same model. Returns the ModelFileError of the first load, "" when
    // it loaded.
    std::string loadSaveLoad(const std::string& path)
    {
        std::unique_ptr<standin::Rose> first;
        try {
            first = standin::loadModel(path);
        } catch (const standin::ModelFileError& e) {
            return e.what();
        }
        const std::string saved = (dir / "saved.json").string();
        standin::saveModel(*first, saved);
        auto second = standin::loadModel(saved);
        std::string difference;
        EXPECT_TRUE(standin::sameModel(*first, *second, &difference)) << difference;
        return "";
    }

    std::string notRead(const std::string& path) const
    {
        return "INTERLIS-Datenmodell Datei <" + path + "> nicht vollst\xE4ndig gelesen";
    }

    TempDir temp{"fuzzregressions"};
    const fs::path dir{temp.root()};
    yyerrListener listener;
};

TEST_F(FuzzRegressions, EveryFileFoundByFuzzingGoesThroughItsTargetsPaths)
{
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(fuzzData))
        files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    ASSERT_FALSE(files.empty()) << "no inputs in " << fuzzData;

    for (const fs::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        if (file.extension() == ".ili") {
            // Under the fuzz targets' name, so that the component is Fuzz.
            const std::string copy = write("Fuzz.ili", slurp(file));
            read(copy);
            importAndGenerate(copy);
        } else if (file.extension() == ".json") {
            loadSaveLoad(file.string());
        } else {
            ADD_FAILURE() << "inputs are .ili (reader, import) or .json (model file)";
        }
    }
}

// A zero byte followed by the byte 0xFF made the scanner read past the end of
// its transition table (tests/data/fuzz/reader-nul-ff.ili); both bytes are
// characters of no token, so the rest reads as if they were not there.
TEST_F(FuzzRegressions, ZeroByteBeforeByteFFIsSkippedLikeAnyOtherCharacter)
{
    const std::string path =
        write("Fuzz.ili", "TRANSFER T;\0\xFF\nMODEL M\nTOPIC A =\nTABLE X =\na : DATE;\nNO IDENT\nEND X;\nEND A.\nEND M.\n"s +
                              minimalTail);
    std::string name;
    EXPECT_EQ(read(path, &name), "");
    EXPECT_EQ(name, "T");
}

struct HostileText {
    const char* what;
    std::string text;
    // The message that ends the read (the path filled in), empty when the
    // text reads; then the import and the generation succeed as well.
    std::string expected;
};

std::string nestedEnumeration(int depth)
{
    std::string s = "TRANSFER T;\nMODEL M\nTOPIC A =\nTABLE X =\na : ";
    for (int i = 0; i < depth; ++i)
        s += "(e";
    s += std::string(static_cast<std::size_t>(depth), ')');
    s += ";\nNO IDENT\nEND X;\nEND A.\nEND M.\n" + minimalTail;
    return s;
}

std::string withZeroBytes()
{
    return "TRANSFER\0 T;\n\0MODEL M\nTOPIC A =\nTABLE X =\na : TEXT*10;\0\0\nNO IDENT\nEND X;\nEND A.\nEND M.\n"s +
           minimalTail;
}

TEST_F(FuzzRegressions, HostileModelTexts)
{
    const std::string lastLine = "Ende der Datei in Erl\xE4uterung (//...//)";
    const HostileText cases[] = {
        {"enumeration nested 10,000 deep", nestedEnumeration(10000), "Zeile 5: parser stack overflow\n"},
        {"enumeration nested 4,990 deep (the parse stack just holds it)", nestedEnumeration(4990), ""},
        {"transfer name of 1 MB", "TRANSFER " + std::string(1 << 20, 'N') + ";\nMODEL M\nTOPIC A =\nTABLE X =\n"
                                  "a : DATE;\nNO IDENT\nEND X;\nEND A.\nEND M.\n" + minimalTail, ""},
        {"zero bytes between the tokens", withZeroBytes(), ""},
        {"only Ctrl-Z", std::string(64, '\x1A'), "Zeile 1: parse error\n"},
        {"explanation left open", "TRANSFER T;\nMODEL M\nTOPIC A =\nTABLE X =\na : DATE //open\nend",
         "Zeile 6: " + lastLine + "\nZeile 6: parse error\n"},
    };
    for (const HostileText& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = write("Fuzz.ili", c.text);
        const std::string message = read(path);
        bool generated = false;
        const std::vector<std::string> log = importAndGenerate(path, &generated);
        if (c.expected.empty()) {
            EXPECT_EQ(message, "");
            EXPECT_TRUE(log.empty()) << log.front().substr(0, 200);
            EXPECT_TRUE(generated);
        } else {
            EXPECT_EQ(message, c.expected + notRead(path));
            ASSERT_EQ(log.size(), 1u);
            EXPECT_EQ(log.front(), "INTERLIS: " + c.expected + notRead(path));
            EXPECT_FALSE(generated);
        }
    }
}

std::string modelWith(const std::string& logicalView)
{
    return "{\"format\": \"vantrel-model\", \"version\": 1, \"logicalView\": " + logicalView +
           ", \"componentView\": {\"name\": \"Component View\"}}";
}

TEST_F(FuzzRegressions, HostileModelFiles)
{
    std::string nested;
    for (int i = 0; i < 5000; ++i)
        nested += "{\"name\": \"P" + std::to_string(i) + "\", \"packages\": [";
    nested += "{\"name\": \"Innen\"}";
    for (int i = 0; i < 5000; ++i)
        nested += "]}";

    struct Case {
        const char* what;
        std::string json;
        bool loads;
    };
    const Case cases[] = {
        {"5,000 nested packages", modelWith(nested), true},
        {"invalid UTF-8 in a name", modelWith("{\"name\": \"Logical \xC3\x28 View\"}"), false},
        {"a lone continuation byte", modelWith("{\"name\": \"\x80\"}"), false},
        {"a diagram item at 1e400",
         modelWith("{\"name\": \"L\", \"packages\": [{\"name\": \"P\"}], \"classDiagrams\": [{\"name\": \"Main\", "
                   "\"items\": [{\"element\": \"P\", \"x\": 1e400}]}]}"),
         false},
        {"a diagram item 2^64 wide",
         modelWith("{\"name\": \"L\", \"packages\": [{\"name\": \"P\"}], \"classDiagrams\": [{\"name\": \"Main\", "
                   "\"items\": [{\"element\": \"P\", \"width\": 18446744073709551616}]}]}"),
         false},
        {"a diagram item at -2^31 - 1",
         modelWith("{\"name\": \"L\", \"packages\": [{\"name\": \"P\"}], \"classDiagrams\": [{\"name\": \"Main\", "
                   "\"items\": [{\"element\": \"P\", \"y\": -2147483649}]}]}"),
         false},
        {"version 1e400", "{\"format\": \"vantrel-model\", \"version\": 1e400}", false},
        {"a number beyond double under an unknown key", modelWith("{\"name\": \"L\", \"gewicht\": 1e999999}"), false},
        {"a large number under an unknown key", modelWith("{\"name\": \"L\", \"gewicht\": -1.5e300}"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = write("model.json", c.json);
        const std::string error = loadSaveLoad(path);
        if (c.loads) {
            EXPECT_EQ(error, "");
        } else {
            EXPECT_NE(error.find(path), std::string::npos) << error;
        }
    }
}

} // namespace
