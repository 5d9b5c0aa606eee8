// `vantrel import` and `vantrel generate` run as separate processes: what they
// print, their exit codes, and what they do to the model file and beside it.

#include "largeTransfer.h"
#include "testSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;

namespace {

const std::string dataDir = VANTREL_TEST_DATA;

// Paths here are UTF-8, as a user types them. Runs the tool with args in the directory cwd.
CliRun runCli(const std::vector<std::string>& args, const std::string& cwd)
{
    const std::string errFile = cwd + "/../" + fs::path(cwd).filename().string() + ".stderr";
    CliRun r = runTool(VANTREL_CLI, args, cwd, errFile);
    fs::remove(errFile);
    return r;
}

bool isUtf8(const std::string& s)
{
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        const std::size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (len == 0 || i + len > s.size())
            return false;
        for (std::size_t k = 1; k < len; ++k)
            if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2)
                return false;
        i += len;
    }
    return true;
}

std::vector<std::string> names(const json& element, const char* key)
{
    std::vector<std::string> result;
    if (element.contains(key))
        for (const json& item : element[key])
            result.push_back(item["name"]);
    return result;
}

std::set<std::string> entries(const std::string& dir)
{
    std::set<std::string> result;
    for (const auto& e : fs::directory_iterator(dir))
        result.insert(e.path().filename().string());
    return result;
}

// Every file below dir (its path relative to dir) with its bytes.
std::map<std::string, std::string> filesBelow(const std::string& dir)
{
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        files[fs::relative(e.path(), dir).string()] = e.is_regular_file() ? slurp(e.path()) : "(directory)";
    return files;
}

const std::string demoText = slurp(dataDir + "/demo.ili");
const fs::path roseCorpus = fs::path(VANTREL_CORPUS) / "mdl";

// The output of a good import of demo.ili into a JSON model file: the file
// written and the summary line, paths as given.
std::string demoImported(const std::string& ili, const std::string& model)
{
    return "wrote " + model + "\nimported " + ili + ": TRANSFER Demo, MODEL Plan, topics 1, tables 2 into " + model +
           "\n";
}


class CliImport : public ::testing::Test {
protected:
    void SetUp() override
    {
        work = dir.mkdir("work");
        demo = dir.write("quelle/demo.ili", demoText);
    }

    // Imports the example into the model file; the model file's bytes after.
    std::string importDemo(const std::string& model)
    {
        const CliRun r = runCli({"import", demo, "--model", model}, work);
        EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
        EXPECT_EQ(r.out, demoImported(demo, model));
        EXPECT_EQ(r.err, "");
        return slurp(model);
    }

    TempDir dir{"cli-import"};
    std::string work;   // the current directory of every run
    std::string demo;
};

TEST_F(CliImport, GoodImportCreatesTheModelFileAndASecondImportOfItIsRefused)
{
    const CliRun first = runCli({"import", demo}, work);
    EXPECT_EQ(first.exitCode, 0) << first.out << first.err;
    EXPECT_EQ(first.out, demoImported(demo, "vantrel-model.json"));
    EXPECT_EQ(first.err, "");
    // The default model file in the current directory, written without leftovers.
    EXPECT_EQ(entries(work), (std::set<std::string>{"vantrel-model.json"}));

    const std::string model = work + "/vantrel-model.json";
    const json m = json::parse(slurp(model));
    EXPECT_EQ(m["format"], "vantrel-model");
    EXPECT_EQ(m["version"], 1);
    const json& top = m["logicalView"];
    EXPECT_EQ(top["name"], "Logical View");
    EXPECT_EQ(names(top, "classDiagrams"), (std::vector<std::string>{"Main"}));
    EXPECT_EQ(names(top, "packages"), (std::vector<std::string>{"Demo"}));
    EXPECT_EQ(names(top, "classes"), (std::vector<std::string>{}));
    const json& components = m["componentView"];
    EXPECT_EQ(components["name"], "Component View");
    EXPECT_EQ(names(components, "componentDiagrams"), (std::vector<std::string>{"Main"}));
    EXPECT_EQ(names(components, "components"), (std::vector<std::string>{"demo"}));
    EXPECT_EQ(names(components, "packages"), (std::vector<std::string>{}));
    EXPECT_EQ(top["packages"][0]["stereotype"], "ILITRANSFER");
    EXPECT_EQ(names(top["packages"][0], "packages"), (std::vector<std::string>{"Plan"}));

    // The model holds the transfer now: importing it again is refused, and
    // the model file stays as it was, byte for byte.
    const std::string before = slurp(model);
    const CliRun second = runCli({"import", "../quelle/demo.ili", "--model", "vantrel-model.json"}, work);
    EXPECT_EQ(second.exitCode, 1) << second.out << second.err;
    EXPECT_EQ(second.out, "INTERLIS: Transfer <Demo> ist schon im Modell: Paket <Logical View::Demo>; zuerst dieses "
                          "Paket (mit seiner Komponente) l\xC3\xB6schen, dann erneut importieren\n"
                          "INTERLIS-Datenmodell Datei <../quelle/demo.ili> nicht importiert\n");
    EXPECT_EQ(second.err, "");
    EXPECT_EQ(slurp(model), before);
    EXPECT_EQ(entries(work), (std::set<std::string>{"vantrel-model.json"}));
}

// A unit of a Rose model opened alone holds one package and nothing of the
// rest of the model: import and generate refuse it before they read it.
TEST_F(CliImport, AUnitOpenedAloneIsRefusedByImportAndGenerate)
{
    const std::string units = dir.mkdir("work/Shared Components");
    dir.write("work/Shared Components/org12.cat",
              "\r\n(object Petal\r\n    version    \t42\r\n    _written   \t\"Rose 4.5.8163.3\"\r\n"
              "    charSet    \t0)\r\n\r\n(object Class_Category \"org\"\r\n    is_unit    \tTRUE\r\n"
              "    is_loaded  \tTRUE\r\n    quid       \t\"3A0000000001\"\r\n"
              "    logical_models \t(list unit_reference_list)\r\n"
              "    logical_presentations \t(list unit_reference_list))\r\n");
    dir.write("work/Shared Components/beside.txt", "daneben");
    const auto before = filesBelow(work);
    struct {
        const char* name;
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {"ImportIntoACategory", {"import", demo, "--model", "Shared Components/org12.cat"},
         "vantrel: Shared Components/org12.cat is a unit of a Rose model (.cat, .sub), not a model file; nothing is "
         "imported: open the model file (.mdl) that holds it\n"},
        {"GenerateFromACategory", {"generate", "--model", units + "/org12.cat"},
         "vantrel: " + units + "/org12.cat is a unit of a Rose model (.cat, .sub), not a model file; nothing is "
         "generated: open the model file (.mdl) that holds it\n"},
        {"ImportIntoAMissingSubsystem", {"import", demo, "--model", "Neu.SUB"},
         "vantrel: Neu.SUB is a unit of a Rose model (.cat, .sub), not a model file; nothing is imported: open the "
         "model file (.mdl) that holds it\n"},
        {"GenerateFromAMissingCategory", {"generate", "--model", "fehlt.cat"},
         "vantrel: fehlt.cat is a unit of a Rose model (.cat, .sub), not a model file; nothing is generated: open the "
         "model file (.mdl) that holds it\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CliRun r = runCli(c.args, work);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(filesBelow(work), before);
    }
}

// Importing a transfer that a Rose model holds already changes none of its
// files; the first import of it is kept whole.
TEST_F(CliImport, ASecondImportIntoARoseModelIsRefusedWhole)
{
    if (!fs::exists(roseCorpus / "uni.mdl"))
        GTEST_SKIP() << "no corpus at " << roseCorpus;
    fs::copy_file(roseCorpus / "uni.mdl", work + "/uni.mdl");
    dir.write("work/beside.txt", "daneben");
    const std::string first = dir.write("quelle/Wanderwege.ili", slurp(VANTREL_SOURCE "/examples/Wanderwege.ili"));
    const CliRun imported = runCli({"import", first, "--model", "uni.mdl"}, work);
    ASSERT_EQ(imported.exitCode, 0) << imported.out << imported.err;
    const auto before = filesBelow(work);

    // The same transfer and model from a file of another name: no second
    // component either.
    const std::string again = dir.write("quelle/Kopie.ili", slurp(first));
    for (const std::string& file : {first, again}) {
        SCOPED_TRACE(file);
        const CliRun r = runCli({"import", file, "--model", "uni.mdl"}, work);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.out, "INTERLIS: Transfer <Wanderwege> ist schon im Modell: Paket <Logical View::Wanderwege>; "
                         "zuerst dieses Paket (mit seiner Komponente) l\xC3\xB6schen, dann erneut importieren\n"
                         "INTERLIS-Datenmodell Datei <" + file + "> nicht importiert\n");
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(filesBelow(work), before);
    }
}

// A transfer that would put more items into one Rose list than Rose counts
// (classes of the component, here) is refused before anything is made: the
// model file and everything beside it stay as they were, byte for byte, and
// a missing model file is not made.
TEST_F(CliImport, AFileWithAListLongerThanRoseCountsIsRefusedWhole)
{
    const std::string large = dir.write("quelle/gross.ili", LargeTransfer{.topics = 2, .tables = 16384}.text());
    importDemo(work + "/demo.json");
    // A real Rose model, where the corpus is at hand.
    std::vector<std::string> models{"demo.json", "neu.json"};
    if (fs::exists(roseCorpus / "uni.mdl")) {
        fs::copy_file(roseCorpus / "uni.mdl", work + "/uni.mdl");
        models.push_back("uni.mdl");
    }
    dir.write("work/beside.txt", "daneben");
    const auto before = filesBelow(work);
    for (const std::string& model : models) {
        SCOPED_TRACE(model);
        const CliRun r = runCli({"import", large, "--model", model}, work);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.out, "INTERLIS: Liste der Klassen der Komponente <gross>: 32768 Eintr\xC3\xA4ge, Rose "
                         "z\xC3\xA4hlt h\xC3\xB6" "chstens 32767\nINTERLIS-Datenmodell Datei <" + large +
                             "> nicht importiert\n");
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(filesBelow(work), before);
    }
}

TEST_F(CliImport, FailedImportPrintsOneLineAndLeavesTheModelFile)
{
    const std::string table = "TABLE X =\r\nn : TEXT*3;\r\nNO IDENT\r\nEND X;\r\n";
    const std::string syntaxError = dir.write("quelle/kaputt.ili", "TRANSFER T;\r\nMODEL M\r\nTOPIC A =\r\nEND A.\r\n");
    const std::string duplicateTopic =
        dir.write("quelle/doppelt.ili", "TRANSFER T;\r\nMODEL M\r\nTOPIC A =\r\n" + table + "END A.\r\nTOPIC A =\r\n" +
                                            table + "END A.\r\nEND M.\r\nFORMAT FREE;\r\nCODE BLANK = DEFAULT, "
                                            "UNDEFINED = DEFAULT, CONTINUE = DEFAULT; TID = ANY;\r\nEND.\r\n");
    const std::string missingFile = dir.path("quelle/fehlt.ili");
    struct {
        const char* name;
        std::string file;
        std::string out;
    } cases[] = {
        // One log line; the reader's message ends with its own line feed.
        {"SyntaxError", syntaxError,
         "INTERLIS: Zeile 4: parse error\nINTERLIS-Datenmodell Datei <" + syntaxError +
             "> nicht vollst\xC3\xA4ndig gelesen\n"},
        {"DuplicateTopic", duplicateTopic, "INTERLIS: thema with duplicate key'A'\n"},
        {"MissingFile", missingFile,
         "INTERLIS: Kann INTERLIS-Datenmodell Datei <" + missingFile + "> nicht zum lesen \xC3\xB6" "ffnen\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool modelExists : {false, true}) {
            SCOPED_TRACE(modelExists ? "model file exists" : "no model file");
            const std::string model = work + "/" + c.name + (modelExists ? "-alt" : "-neu") + ".json";
            const std::string before = modelExists ? importDemo(model) : "";

            const CliRun r = runCli({"import", c.file, "--model", model}, work);
            EXPECT_EQ(r.exitCode, 1);
            EXPECT_EQ(r.out, c.out);
            EXPECT_EQ(r.err, "");
            if (modelExists)
                EXPECT_EQ(slurp(model), before);
            else
                EXPECT_FALSE(fs::exists(model));
        }
    }
    // Nothing but the model files made by the good imports.
    EXPECT_EQ(entries(work), (std::set<std::string>{"SyntaxError-alt.json", "DuplicateTopic-alt.json",
                                                    "MissingFile-alt.json"}));
}

TEST_F(CliImport, UnreadableModelFileIsReportedAndNeverOverwritten)
{
    struct {
        const char* name;
        std::string content;   // empty: a directory stands where the model file is expected
    } cases[] = {
        {"BrokenJson", "{\"format\": \"vantrel-model\", \"version\": 1, \"logicalView\": {"},
        {"NotAnObject", "[1, 2]"},
        {"NoWindows1252Form",
         R"({"format": "vantrel-model", "version": 1,
             "logicalView": {"name": "Logical View", "packages": [{"name": "\u0141\u00f3d\u017a"}]},
             "componentView": {"name": "Component View"}})"},
        {"Directory", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string model = work + "/" + c.name + ".json";
        if (c.content.empty())
            fs::create_directories(model);
        else
            dir.write(std::string("work/") + c.name + ".json", c.content);

        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"import", demo, "--model", model}, {"generate", "--model", model}}) {
            SCOPED_TRACE(args[0]);
            const CliRun r = runCli(args, work);
            EXPECT_EQ(r.exitCode, 1);
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.err.rfind("vantrel: ", 0), 0u) << r.err;
            EXPECT_NE(r.err.find(model), std::string::npos) << r.err;
            if (c.content.empty())
                EXPECT_TRUE(fs::is_directory(model));
            else
                EXPECT_EQ(slurp(model), c.content);
        }
    }
    EXPECT_EQ(entries(work).size(), std::size(cases));
}

TEST_F(CliImport, ModelFileThatCannotBeWrittenIsReported)
{
    dir.write("work/datei", "kein Verzeichnis");
    const std::string model = work + "/datei/modell.json";
    const CliRun r = runCli({"import", demo, "--model", model}, work);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind("vantrel: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(model), std::string::npos) << r.err;
    EXPECT_EQ(slurp(work + "/datei"), "kein Verzeichnis");
}

TEST_F(CliImport, GenerateWritesTheFileBesideTheModelFile)
{
    const std::string modelDir = dir.mkdir("modell");
    const std::string model = modelDir + "/vantrel-model.json";
    const std::string before = importDemo(model);

    // A relative model path; the file lands beside the model file all the same.
    const CliRun r = runCli({"generate", "--model", "../modell/vantrel-model.json"}, work);
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(r.out, "INTERLIS: erstelle *" + modelDir + "/demo.ili*\n" + generateSummary(1, 0, 0));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(slurp(modelDir + "/demo.ili"), demoGenerated);
    EXPECT_EQ(slurp(model), before);
    EXPECT_TRUE(entries(work).empty());

    // The default model file of the current directory; the text is the
    // same, so the file is left as it is.
    const CliRun again = runCli({"generate"}, modelDir);
    EXPECT_EQ(again.exitCode, 0) << again.out << again.err;
    EXPECT_EQ(again.out, "INTERLIS: erstelle *" + modelDir + "/demo.ili*\nINTERLIS: Datei <" + modelDir +
                             "/demo.ili> ist unver\xC3\xA4ndert, nicht ersetzt.\n" + generateSummary(0, 1, 0));
    EXPECT_EQ(slurp(modelDir + "/demo.ili"), demoGenerated);
    EXPECT_EQ(slurp(model), before);
}

TEST_F(CliImport, AFileThatCheckStrictRefusesIsNotGenerated)
{
    // The reader takes the element twice, a compiler does not: importing and
    // generating in the file's folder must not replace it with a text that
    // `check --strict` refuses.
    const std::string text = "TRANSFER T;\r\nMODEL M\r\nTOPIC N =\r\nTABLE P =\r\nArt : (a, b, a);\r\nNO IDENT\r\n"
                             "END P;\r\nEND N.\r\nEND M.\r\nFORMAT FREE;\r\nCODE\r\nBLANK=DEFAULT, UNDEFINED=DEFAULT, "
                             "CONTINUE=DEFAULT;\r\nTID=ANY;\r\nEND.\r\n";
    dir.write("work/Fehler.ili", text);
    EXPECT_EQ(runCli({"check", "--strict", "Fehler.ili"}, work).exitCode, 1);
    ASSERT_EQ(runCli({"import", "Fehler.ili"}, work).exitCode, 0);
    const std::string model = slurp(work + "/vantrel-model.json");

    const CliRun r = runCli({"generate"}, work);

    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    EXPECT_NE(r.out.find("INTERLIS: ??? Komponente <Fehler>: erzeugter Text unzul\xC3\xA4ssig, Zeile 5: Element <a> der "
                         "Aufz\xC3\xA4hlung von Attribut <Art> schon in Zeile 5 definiert: \"Art : (a,b,a);\"\n"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(slurp(work + "/Fehler.ili"), text);
    EXPECT_EQ(slurp(work + "/vantrel-model.json"), model);
    EXPECT_EQ(entries(work), (std::set<std::string>{"Fehler.ili", "vantrel-model.json"}));
}

TEST_F(CliImport, AnUnchangedSecondGenerationKeepsTheHandWrittenFileInTheBackup)
{
    // The README's workflow: the model imported in the folder of its file,
    // generated twice. The first run moves the hand-written file to bak/
    // (its comment after the end, which no definition takes, comes back as
    // the transfer's); the second, which writes the same text, touches
    // neither the file nor the backup.
    const std::string handWritten = demoText + "!! a comment of the modeller's own\r\n";
    dir.write("work/demo.ili", handWritten);
    ASSERT_EQ(runCli({"import", "demo.ili"}, work).exitCode, 0);
    const CliRun first = runCli({"generate"}, work);
    ASSERT_EQ(first.exitCode, 0) << first.out << first.err;
    const std::string generated = "!! a comment of the modeller's own\r\n" + demoGenerated;
    ASSERT_EQ(slurp(work + "/demo.ili"), generated);
    ASSERT_EQ(slurp(work + "/bak/demo.ili"), handWritten);
    const auto generatedTime = fs::last_write_time(work + "/demo.ili");

    const CliRun second = runCli({"generate"}, work);
    EXPECT_EQ(second.exitCode, 0) << second.out << second.err;
    EXPECT_EQ(second.out, "INTERLIS: erstelle *" + work + "/demo.ili*\nINTERLIS: Datei <" + work +
                              "/demo.ili> ist unver\xC3\xA4ndert, nicht ersetzt.\n" + generateSummary(0, 1, 0));
    EXPECT_EQ(slurp(work + "/demo.ili"), generated);
    EXPECT_EQ(fs::last_write_time(work + "/demo.ili"), generatedTime);
    EXPECT_EQ(slurp(work + "/bak/demo.ili"), handWritten);
    EXPECT_EQ(entries(work), (std::set<std::string>{"bak", "demo.ili", "vantrel-model.json"}));
    EXPECT_EQ(entries(work + "/bak"), std::set<std::string>{"demo.ili"});

    // A changed text replaces the file again, and only then moves it to bak/.
    dir.write("work/demo.ili", demoGenerated + "\r\n");
    const CliRun third = runCli({"generate"}, work);
    EXPECT_EQ(third.out, "INTERLIS: erstelle *" + work + "/demo.ili*\n" + generateSummary(1, 0, 0));
    EXPECT_EQ(slurp(work + "/demo.ili"), generated);
    EXPECT_EQ(slurp(work + "/bak/demo.ili"), demoGenerated + "\r\n");
}

TEST_F(CliImport, GenerateExitsOneWhenAViolationIsLogged)
{
    const std::string model = work + "/vantrel-model.json";
    json m = json::parse(importDemo(model));
    // Art names a domain that no level defines.
    json& strecke = m["logicalView"]["packages"][0]["packages"][0]["packages"][0]["classes"][1];
    ASSERT_EQ(strecke["name"], "Strecke");
    ASSERT_EQ(strecke["attributes"][0]["name"], "Art");
    strecke["attributes"][0]["type"] = "Unbekannt";
    const std::string changed = m.dump(2);
    dir.write("work/vantrel-model.json", changed);

    const CliRun r = runCli({"generate"}, work);
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    EXPECT_NE(r.out.find("\nINTERLIS: ??? "), std::string::npos) << r.out;
    EXPECT_EQ(r.out.rfind("INTERLIS: erstelle *" + work + "/demo.ili*\n", 0), 0u) << r.out;
    EXPECT_EQ(slurp(model), changed);

    // No model file: nothing to generate, and none is made.
    const std::string empty = dir.mkdir("leer");
    const CliRun none = runCli({"generate"}, empty);
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_EQ(none.out, "");
    EXPECT_NE(none.err.find("vantrel-model.json"), std::string::npos) << none.err;
    EXPECT_TRUE(entries(empty).empty());
}

// Two language versions of one model: files named alike up to their first
// point, with the same TRANSFER. Each is generated under its own file name,
// beside the other.
TEST_F(CliImport, FilesNamedAlikeUpToAPointGenerateSideBySide)
{
    std::string french = demoText;
    for (const std::string model : {"MODEL Plan", "END Plan."}) {
        const std::size_t at = french.find(model);
        ASSERT_NE(at, std::string::npos);
        french.insert(at + model.size() - (model.back() == '.' ? 1 : 0), "F");
    }
    dir.write("work/Demo.01-d.ili", demoText);
    dir.write("work/Demo.01-f.ili", french);
    ASSERT_EQ(runCli({"import", "Demo.01-d.ili"}, work).exitCode, 0);
    ASSERT_EQ(runCli({"import", "Demo.01-f.ili"}, work).exitCode, 0);
    for (const char* name : {"Demo.01-d.ili", "Demo.01-f.ili"})
        fs::remove(work + "/" + name);

    const CliRun r = runCli({"generate"}, work);
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(r.out, "INTERLIS: erstelle *" + work + "/Demo.01-d.ili*\nINTERLIS: erstelle *" + work +
                         "/Demo.01-f.ili*\n" + generateSummary(2, 0, 0));
    EXPECT_EQ(slurp(work + "/Demo.01-d.ili"), demoGenerated);
    const std::string frenchGenerated = slurp(work + "/Demo.01-f.ili");
    EXPECT_NE(frenchGenerated.find("\tMODEL PlanF\r\n"), std::string::npos) << frenchGenerated;
    EXPECT_EQ(entries(work), (std::set<std::string>{"Demo.01-d.ili", "Demo.01-f.ili", "bak", "vantrel-model.json"}));
}

TEST_F(CliImport, UmlautsSurviveImportModelFileAndGenerate)
{
    const std::string original = slurp(dataDir + "/import_umlaute.ili");
    const std::string source = dir.write("quelle/Gew\xC3\xA4sser.ili", original);
    const std::string modelDir = dir.mkdir("modell");
    const std::string model = modelDir + "/m.json";

    const CliRun imported = runCli({"import", source, "--model", model}, work);
    ASSERT_EQ(imported.exitCode, 0) << imported.out << imported.err;
    EXPECT_EQ(imported.out, "wrote " + model + "\nimported " + source +
                                ": TRANSFER Gewaesser, MODEL Hydro, topics 1, tables 2 into " + model + "\n");
    EXPECT_EQ(imported.err, "");

    // In the model file every text is UTF-8.
    const std::string modelBytes = slurp(model);
    EXPECT_TRUE(isUtf8(modelBytes));
    const json m = json::parse(modelBytes);
    EXPECT_EQ(m["componentView"]["components"][0]["name"], "Gew\xC3\xA4sser");
    const json& transfer = m["logicalView"]["packages"][0];
    EXPECT_EQ(transfer["properties"]["INTERLIS"]["CodeTIDErlaeuterung"], "Nummer f\xC3\xBCr \xE2\x82\xAC und \xC3\x9F");
    EXPECT_EQ(transfer["documentation"],
              " Gew\xC3\xA4sser: Kommentar mit Umlauten \xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F und \xE2\x82\xAC\r\n");
    const json& fluss = transfer["packages"][0]["packages"][0]["classes"][0];
    ASSERT_EQ(fluss["name"], "Fluss");
    EXPECT_EQ(fluss["attributes"][0]["properties"]["INTERLIS"]["Konsistenzbedingung"],
              "Name gem\xC3\xA4ss Gew\xC3\xA4sserverzeichnis");
    EXPECT_EQ(fluss["attributes"][1]["properties"]["INTERLIS"]["Konsistenzbedingung"],
              "L\xC3\xA4nge \xC3\xBC" "ber alles; Kosten in \xE2\x82\xAC");

    const CliRun generated = runCli({"generate", "--model", model}, work);
    EXPECT_EQ(generated.exitCode, 0) << generated.out << generated.err;
    EXPECT_EQ(generated.out, "INTERLIS: erstelle *" + modelDir + "/Gew\xC3\xA4sser.ili*\n" + generateSummary(1, 0, 0));
    EXPECT_EQ(slurp(model), modelBytes);

    // The generated file is the original, its comments (documentation in
    // the model file) included.
    EXPECT_EQ(slurp(modelDir + "/Gew\xC3\xA4sser.ili"), original);
}

TEST_F(CliImport, UsageErrorsExit2AndTouchNothing)
{
    struct {
        const char* name;
        std::vector<std::string> args;
        int exitCode;
    } cases[] = {
        {"ImportWithoutFile", {"import"}, 2},
        {"ImportTwoFiles", {"import", "a.ili", "b.ili"}, 2},
        {"ModelWithoutValue", {"import", "a.ili", "--model"}, 2},
        {"ImportUnknownOption", {"import", "--schnell", "a.ili"}, 2},
        {"GenerateWithFile", {"generate", "a.ili"}, 2},
        {"GenerateUnknownOption", {"generate", "--alle"}, 2},
        {"ImportHelp", {"import", "--help"}, 0},
        {"GenerateHelp", {"generate", "--help"}, 0},
        {"HelpImport", {"help", "import"}, 0},
        {"HelpGenerate", {"help", "generate"}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CliRun r = runCli(c.args, work);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.out << r.err;
        if (c.exitCode == 2) {
            EXPECT_EQ(r.out, "");
            EXPECT_NE(r.err, "");
        } else {
            EXPECT_NE(r.out.find("--model"), std::string::npos) << r.out;
        }
        EXPECT_EQ(r.out.find("INTERLIS:"), std::string::npos);
        EXPECT_EQ(r.err.find("INTERLIS:"), std::string::npos);
        EXPECT_TRUE(entries(work).empty());
    }
}

// A path without a Windows-1252 form, the file's or the model file's
// (relative, absolute, or relative to a current directory named so), is
// refused with exit 1 and a message that names it, before anything is read or
// written. A folder whose name has one works end to end.
TEST_F(CliImport, PathsWithoutAWindows1252FormAreRefusedBeforeAnythingIsWritten)
{
    const std::string lodzName = "\xC5\x81\xC3\xB3" "d\xC5\xBA";
    const std::string lodz = dir.mkdir(lodzName);
    const std::string han = dir.write("quelle/Modell_\xE5\x90\x8D.ili", demoText);
    const std::string good = work + "/gut.json";
    const std::string goodText = importDemo(good);
    const std::string lodzModel = dir.write(lodzName + "/m.json", goodText);
    const std::string cannot = " cannot be held as Windows-1252 text";
    const std::string fullPath = "vantrel: the model file's full path \"";
    struct {
        const char* name;
        std::vector<std::string> args;
        std::string cwd;   // "": work
        std::string err;
    } cases[] = {
        {"ImportFile", {"import", han, "--model", "neu.json"}, "", "vantrel: the path \"" + han + "\"" + cannot},
        {"ModelRelative", {"import", demo, "--model", lodzName + ".json"}, "",
         "vantrel: the path \"" + lodzName + ".json\"" + cannot},
        {"ModelInFolderAbsolute", {"import", demo, "--model", lodz + "/neu.json"}, "",
         "vantrel: the path \"" + lodz + "/neu.json\"" + cannot},
        {"ModelInFolderRelative", {"import", demo, "--model", "../" + lodzName + "/neu.json"}, "",
         "vantrel: the path \"../" + lodzName + "/neu.json\"" + cannot},
        {"CurrentDirectoryDefaultModel", {"import", demo}, lodz, fullPath + lodz + "/vantrel-model.json\"" + cannot},
        {"CurrentDirectoryExistingModel", {"import", demo, "--model", "m.json"}, lodz,
         fullPath + lodzModel + "\"" + cannot},
        {"ImportIntoExistingModel", {"import", demo, "--model", lodzModel}, "",
         "vantrel: the path \"" + lodzModel + "\"" + cannot},
        {"GenerateAbsolute", {"generate", "--model", lodzModel}, "", "vantrel: the path \"" + lodzModel + "\"" + cannot},
        {"GenerateInCurrentDirectory", {"generate", "--model", "m.json"}, lodz, fullPath + lodzModel + "\"" + cannot},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CliRun r = runCli(c.args, c.cwd.empty() ? work : c.cwd);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.substr(0, c.err.size()), c.err) << r.err;
        EXPECT_TRUE(isUtf8(r.err));
        EXPECT_EQ(entries(work), (std::set<std::string>{"gut.json"}));
        EXPECT_EQ(entries(lodz), (std::set<std::string>{"m.json"}));
        EXPECT_EQ(slurp(lodzModel), goodText);
        EXPECT_EQ(slurp(good), goodText);
    }

    // Umlauts have a Windows-1252 form: folder, model file and the current directory.
    const std::string baeche = dir.mkdir("B\xC3\xA4" "che");
    const CliRun imported = runCli({"import", demo}, baeche);
    EXPECT_EQ(imported.exitCode, 0) << imported.out << imported.err;
    EXPECT_EQ(imported.out, demoImported(demo, "vantrel-model.json"));
    const CliRun generated = runCli({"generate", "--model", "../B\xC3\xA4" "che/vantrel-model.json"}, work);
    EXPECT_EQ(generated.exitCode, 0) << generated.out << generated.err;
    EXPECT_EQ(generated.out, "INTERLIS: erstelle *" + baeche + "/demo.ili*\n" + generateSummary(1, 0, 0));
    EXPECT_EQ(slurp(baeche + "/demo.ili"), demoGenerated);
}

// The import's warnings name the file: one that looks like UTF-8, and the
// characters the scanner skips, with their lines.
TEST_F(CliImport, WarningsNameTheFile)
{
    const std::size_t secondLine = demoText.find("\r\n") + 2;
    const std::string utf8 = dir.write("quelle/utf8.ili", demoText.substr(0, secondLine) + "!! Gr\xC3\xBC\xC3\x9F" "e\r\n" +
                                                              demoText.substr(secondLine));
    const std::string skipped = dir.write("quelle/zeichen.ili", demoText.substr(0, secondLine) + "\r\n  $\r\n" +
                                                                    demoText.substr(secondLine));
    struct {
        const char* name;
        std::string file;
        std::string err;
    } cases[] = {
        {"Utf8", utf8,
         utf8 + ": warning: the file holds UTF-8 multi-byte sequences; INTERLIS 1 files are read as Windows-1252\n"},
        {"Skipped", skipped, skipped + ":3: warning: unzulaessige Zeichen\n"},
        {"Windows1252", dataDir + "/import_umlaute.ili", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string model = work + "/" + c.name + ".json";
        const CliRun r = runCli({"import", c.file, "--model", model}, work);
        EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
        EXPECT_EQ(r.out.rfind("wrote " + model + "\nimported " + c.file + ": TRANSFER ", 0), 0u) << r.out;
        EXPECT_EQ(r.err, c.err);
    }
}

}  // namespace
