// The generation driver: output file names and directories, the read-only
// check, backups, the temporary file, and what happens to the target when a
// component cannot be generated.
#include "generate/generate.h"
#include "generate/generateCommand.h"
#include "generate/outputName.h"
#include "rose/iliRepresentation.h"
#include "rose/standin/standin.h"

#include "tests/faultyFileSystem.h"
#include "testSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {


// Binary mode matters on systems that translate line ends: the tests compare files byte for byte,
// "\r\n" included. An existing file is truncated, and the stream closes on return, so the content
// is on disk before a run starts.
void writeFile(const std::string& path, const std::string& content)
{
    std::ofstream out(path, std::ios::binary);
    out << content;
}

// The names in directory, sorted.
std::vector<std::string> entries(const std::string& directory)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory))
        names.push_back(entry.path().filename().string());
    // directory_iterator gives no fixed order, so the names are sorted to compare with a literal
    // list. The order is by byte value, which puts capitals first: "Wege.ili" comes before "bak"
    // and "qvgen.tmp".
    std::sort(names.begin(), names.end());
    return names;
}

// What a transfer with the name `name` and one table P (with the attribute
// Datum) generates.
std::string textOf(const std::string& name)
{
    return "TRANSFER " + name +
           ";\r\n\tMODEL M\r\n\t\tTOPIC N =\r\n\t\t\tTABLE P =\r\n\t\t\t\tDatum : DATE;\r\n\t\t\tNO IDENT\r\n"
           "\t\t\tEND P;\r\n\t\tEND N.\r\n\tEND M.\r\nFORMAT FIX WITH LINESIZE=0, TIDSIZE=0;\r\nCODE\r\n"
           "\tBLANK=DEFAULT, UNDEFINED=DEFAULT, CONTINUE=DEFAULT;\r\n\tTID=ANY;\r\nEND.\r\n";
}

// A Rose model whose components are generated into dir (its "Directory").
struct Scene {
    // The order of the members is also the order of their construction, and each one uses those
    // above it: the model's path needs dir, app needs rose, model needs app, components needs
    // model. Destruction runs the other way, so the wrappers go before the objects they refer to.
    TempDir dir{"generate"};
    // The path gives the model a location, which decides where files go when "Directory" is empty
    // or relative. No file stands there: EmptyComponentListDoesNothing expects an empty directory.
    std::unique_ptr<standin::Rose> rose = standin::Rose::create(dir.root() + "/modell.json");
    // The unique_ptr above keeps the application alive, so the handle only borrows it. The
    // sub-package made in componentPackage is wrapped as owning instead.
    RoseApplication app{RoseHandle::borrowed(rose->application())};
    RoseModel model = app.activeModel();
    RoseComponentPackage components = model.topComponentPackage();

    // Set explicitly, so a run writes to the root of the temporary directory unless a test
    // overrides the property. The tests of the fallback set it to "" again.
    Scene() { setIliProperty(model, "Directory", dir.root()); }

    RoseComponentPackage componentPackage(const RoseComponentPackage& parent, const std::string& name)
    {
        // Makes only the package in the model, not a folder on disk. A test that wants files below
        // it has to create the directory itself, under the package's name.
        return RoseComponentPackage(RoseHandle::owning(standin::newComponentSubPackage(parent.dispatch(), name)));
    }
    // A component with a valid definition: transfer `transfer` (TID=ANY),
    // model M, topic N, table P with the attribute Datum : DATE.
    RoseComponent component(const std::string& name, const std::string& transfer,
                            const RoseComponentPackage* in = nullptr)
    {
        // A null `in` means the model's top component package. Where a run handles both,
        // components there come before those in sub-packages, which fixes the order of the
        // expected log lines.
        RoseComponent c = (in ? *in : components).newComponent(name);
        // Each call adds a transfer package of its own, so two components of one scene share no
        // definitions as long as their transfer names differ.
        RosePackage t = model.topPackage().newSubPackage(transfer);
        t.setStereotype("ILITRANSFER");
        // This becomes the line "TID=ANY;" in the generated text.
        setIliProperty(t, "CodeTID", "ANY");
        RosePackage m = t.newSubPackage("M");
        m.setStereotype("ILIMODEL");
        RosePackage n = m.newSubPackage("N");
        n.setStereotype("ILITOPIC");
        RoseClass p = n.newClass("P");
        // "Wertebereich" holds the type as INTERLIS text, and it is what appears after the colon:
        // "Datum : DATE;".
        setIliProperty(p.newAttribute("Datum", "DATE", ""), "Wertebereich", "DATE");
        // The assignment is what makes P part of the component. Without it the component would
        // count as one without classes and get no file.
        p.assignToComponent(c);
        return c;
    }
    // A component whose only class lies in no topic.
    RoseComponent faultyComponent(const std::string& name)
    {
        RoseComponent c = components.newComponent(name);
        // The class goes straight into the model's top package, outside any ILITOPIC package. The
        // run reports "Klasse <Lose> ist in keinem Thema." and refuses the component, but goes on
        // with the next one.
        model.topPackage().newClass("Lose").assignToComponent(c);
        return c;
    }

    // A component whose transfer holds two domains of one name: an error of
    // the data-definition model, which ends the run.
    RoseComponent duplicateDomains(const std::string& name, const std::string& transfer)
    {
        const RoseComponent c = components.newComponent(name);
        RosePackage t = model.topPackage().newSubPackage(transfer);
        t.setStereotype("ILITRANSFER");
        // Both rounds make the same class "Farbe" in one transfer. The stereotype "type" makes
        // each a domain, and the second meets the key of the first: the run logs "wertebereichdef
        // with duplicate key" and ends with completed == false.
        for (int i = 0; i < 2; ++i) {
            RoseClass d = t.newClass("Farbe");
            d.setStereotype("type");
            setIliProperty(d, "Wertebereich", "(rot, gruen)");
            d.assignToComponent(c);
        }
        return c;
    }

    // True does not mean that files were written: a run with refused components, read-only targets
    // or a failed write also completes. Tests that need the difference call generateCommand
    // themselves and look at succeeded() or the counts.
    bool generate() { return generateCommand(app).completed; }
    const std::vector<std::string>& log() const { return rose->log(); }
    std::string file(const std::string& name) const { return dir.root() + "/" + name; }
};

// ---- names and directories ----------------------------------------------------

TEST(GenerateNames, FileNameIsCodeNameOrComponentNameWithIli)
{
    struct Case {
        const char* codeName;
        const char* fileName;
    };
    // A code name is taken as it is, with no ".ili" added: "wege" stays "wege", while the
    // component name "Wege" becomes "Wege.ili". Only the separator changes, from a backslash to a
    // slash.
    const Case cases[] = {
        {"", "Wege.ili"},
        {"wege.ili", "wege.ili"},
        {"wege", "wege"},
        {"Wege.ILI.alt", "Wege.ILI.alt"},
        {"unter\\wege.ili", "unter/wege.ili"},
    };
    for (const Case& c : cases) {
        Scene s;
        const RoseComponent component = s.components.newComponent("Wege");
        // For an empty code name the property is not set at all, so the first case tests a
        // component as Rose creates it.
        if (*c.codeName)
            setIliProperty(component, "CodeName", c.codeName);
        Generate g(s.app);
        EXPECT_EQ(g.componentFileName(component), c.fileName) << c.codeName;
    }
}

// Checks the directory of a component in A::B: the model's directory, then one part for A and one
// for B. Nothing is generated, so none of these directories has to exist.
TEST(GenerateNames, DirectoryFollowsTheComponentPackages)
{
    struct Case {
        const char* directory;   // "Directory" of the model; "" for none
        const char* codeNameA;   // "CodeName" of the package A
        const char* dirNameA;    // what A adds
        const char* expected;    // for a component in A::B; "~" is the model file's directory
    };
    // With "C:\ili" and the code name "x\y" for A, packageDirName gives "x/y" and the component in
    // B gets "C:/ili/x/y/B": one package can add two levels. B has no code name and adds its own
    // name.
    const Case cases[] = {
        {"C:\\ili", "", "A", "C:/ili/A/B"},
        {"C:\\ili", "x", "x", "C:/ili/x/B"},
        {"C:\\ili", "x\\y", "x/y", "C:/ili/x/y/B"},
        {"/data/ili", "", "A", "/data/ili/A/B"},
        {"", "", "A", "~/A/B"},
        // relative to the folder of the model's file
        {"rel", "", "A", "~/rel/A/B"},
        {"rel\\unter", "", "A", "~/rel/unter/A/B"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.directory);
        Scene s;
        // Replaces the directory set by the constructor of Scene; "" leaves the folder of the
        // model's file as the base.
        setIliProperty(s.model, "Directory", c.directory);
        const RoseComponentPackage a = s.componentPackage(s.components, "A");
        const RoseComponentPackage b = s.componentPackage(a, "B");
        if (*c.codeNameA)
            setIliProperty(a, "CodeName", c.codeNameA);
        const RoseComponent inB = b.newComponent("K");
        const RoseComponent atTop = s.components.newComponent("L");

        Generate g(s.app);
        std::string expected = c.expected;
        // The temporary root is known only at run time, so the table writes it as "~": "~/rel/A/B"
        // becomes the root followed by "/rel/A/B".
        if (expected[0] == '~')
            expected = s.dir.root() + expected.substr(1);
        EXPECT_EQ(g.componentDirectory(inB), expected);
        EXPECT_EQ(g.packageDirName(a), c.dirNameA);
        // The top component package adds no level.
        EXPECT_EQ(g.componentDirectory(atTop), g.modelDirectory());
    }
}

TEST(GenerateNames, WithoutDirectoryTheFilesGoBesideTheModelFile)
{
    Scene s;
    // Undoes the setting made by Scene. The model's path is dir.root() + "/modell.json", so the
    // file is expected in the same root as with the setting, now found through the model's
    // location.
    setIliProperty(s.model, "Directory", "");
    s.component("Wege", "T");
    EXPECT_TRUE(s.generate());
    EXPECT_EQ(s.log(), std::vector<std::string>{"INTERLIS: erstelle *" + s.dir.root() + "/Wege.ili*"});
    EXPECT_EQ(slurp(s.file("Wege.ili")), textOf("T"));
}

// Names in the model and in the log hold one byte per letter (\xE4), names on disk are UTF-8
// (\xC3\xA4). The test needs both forms: a file made under the single-byte name would not be found
// by the checks on disk.
TEST(GenerateNames, CoreTextsBecomeFileNamesOfThisSystem)
{
    Scene s;
    const RoseComponentPackage gewaesser = s.componentPackage(s.components, "Gew\xE4sser");
    // Created under its UTF-8 name, because a run does not make the folder of a component; with
    // another spelling the component would be refused for a missing directory.
    fs::create_directory(s.dir.root() + "/Gew\xC3\xA4sser");
    s.component("Fl\xFC" "sse", "T", &gewaesser);
    EXPECT_TRUE(s.generate());
    // The log keeps the single-byte form of the path, although the file itself is opened under the
    // UTF-8 name.
    EXPECT_EQ(s.log(),
              std::vector<std::string>{"INTERLIS: erstelle *" + s.dir.root() + "/Gew\xE4sser/Fl\xFC" "sse.ili*"});
    EXPECT_EQ(slurp(s.dir.root() + "/Gew\xC3\xA4sser/Fl\xC3\xBCsse.ili"), textOf("T"));
    EXPECT_TRUE(fs::is_directory(s.dir.root() + "/Gew\xC3\xA4sser/bak"));
}

// ---- the two passes ---------------------------------------------------------------

TEST(Generate, FirstRunCreatesBakWithoutBackupAndSecondRunBacksUpTheFirst)
{
    Scene s;
    s.component("Wege", "Erste");
    EXPECT_TRUE(s.generate());
    EXPECT_EQ(s.log(), std::vector<std::string>{"INTERLIS: erstelle *" + s.dir.root() + "/Wege.ili*"});
    EXPECT_EQ(slurp(s.file("Wege.ili")), textOf("Erste"));
    EXPECT_TRUE(fs::is_directory(s.file("bak")));
    // The backup folder is made with the first file written, but there was no old target to put in
    // it.
    EXPECT_TRUE(fs::is_empty(s.file("bak")));
    EXPECT_FALSE(fs::exists(s.file("qvgen.tmp")));

    // A second model with another transfer name, generated into the same directory.
    Scene second;
    // The second scene has a temporary directory of its own; pointing it at the first one makes
    // its "Wege.ili" meet an existing target.
    setIliProperty(second.model, "Directory", s.dir.root());
    second.component("Wege", "Zweite");
    EXPECT_TRUE(second.generate());
    EXPECT_EQ(slurp(s.file("Wege.ili")), textOf("Zweite"));
    // The replaced text moved to the backup under the same file name, while the target holds the
    // new one.
    EXPECT_EQ(slurp(s.file("bak/Wege.ili")), textOf("Erste"));
    EXPECT_FALSE(fs::exists(s.file("qvgen.tmp")));
}

// Shows that the check for read-only targets covers the whole component list before the first file
// is generated, and that it reports every blocked target, not just the first.
TEST(Generate, ReadOnlyTargetsStopTheRunBeforeAnythingIsTouched)
{
    Scene s;
    s.component("Eins", "T1");
    s.component("Zwei", "T2");
    s.component("Drei", "T3");
    s.component("Vier", "T4");
    writeFile(s.file("Eins.ili"), "eins alt");
    writeFile(s.file("Zwei.ili"), "zwei alt");
    writeFile(s.file("Vier.ili"), "vier alt");
    // Eins, which comes first, stays writable. If checking and writing were done component by
    // component, Eins would already be replaced when Zwei is found to be read-only.
    chmod(s.file("Zwei.ili").c_str(), 0444);
    chmod(s.file("Vier.ili").c_str(), 0444);

    // Stopping at the check still counts as a completed run; the log lines are what tells that
    // nothing was generated.
    EXPECT_TRUE(s.generate());

    EXPECT_EQ(s.log(), (std::vector<std::string>{
                           "INTERLIS: ??? *** Datei ist schreibgesch\xFCtzt: " + s.dir.root() + "/Zwei.ili",
                           "INTERLIS: ??? *** Datei ist schreibgesch\xFCtzt: " + s.dir.root() + "/Vier.ili",
                       }));
    EXPECT_EQ(slurp(s.file("Eins.ili")), "eins alt");
    EXPECT_EQ(slurp(s.file("Zwei.ili")), "zwei alt");
    // Drei has no old file and so nothing that could block it, yet it is not created either: one
    // read-only target holds back all components.
    EXPECT_FALSE(fs::exists(s.file("Drei.ili")));
    EXPECT_FALSE(fs::exists(s.file("bak")));
    EXPECT_FALSE(fs::exists(s.file("qvgen.tmp")));
}

// A "qvgen.tmp" left there (by an earlier version, or by hand) is not this
// run's: it is neither opened nor removed.
TEST(Generate, LeftoverTemporaryFileIsLeftAlone)
{
    Scene s;
    s.component("Wege", "T");
    // The 5000 bytes are far more than the generated text, so opening, truncating or partly
    // overwriting this file would show in the comparison below.
    writeFile(s.file("qvgen.tmp"), std::string(5000, 'x'));
    EXPECT_TRUE(s.generate());
    EXPECT_EQ(slurp(s.file("Wege.ili")), textOf("T"));
    EXPECT_EQ(slurp(s.file("qvgen.tmp")), std::string(5000, 'x'));
    // The whole listing is compared, so a temporary file of this run that stayed behind under
    // another name would be noticed as well.
    EXPECT_EQ(entries(s.dir.root()), (std::vector<std::string>{"Wege.ili", "bak", "qvgen.tmp"}));
}

// A component's folder is never made: when it is missing, the message names
// it (not a temporary file or the backup folder inside it), nothing is made
// there, and the components after it are generated.
TEST(Generate, AMissingComponentDirectoryIsNamedAndTheRunGoesOn)
{
    // Two component packages, of which only "auch" gets a folder on disk. Zwei therefore fails and
    // Drei, which comes after it, has to succeed.
    Scene s;
    const RoseComponentPackage fehlt = s.componentPackage(s.components, "fehlt");
    s.component("Eins", "T1");
    s.component("Zwei", "T2", &fehlt);
    const RoseComponentPackage auch = s.componentPackage(s.components, "auch");
    fs::create_directory(s.file("auch"));
    s.component("Drei", "T3", &auch);

    EXPECT_TRUE(s.generate());

    // Zwei is announced before its directory is looked at, so its "erstelle" line precedes the
    // error. The error names the target and the missing folder.
    EXPECT_EQ(runTemporaryStems(s.log()), (std::vector<std::string>{
                           "INTERLIS: erstelle *" + s.dir.root() + "/Eins.ili*",
                           "INTERLIS: erstelle *" + s.dir.root() + "/fehlt/Zwei.ili*",
                           "INTERLIS: ??? kann Datei <" + s.dir.root() + "/fehlt/Zwei.ili> nicht schreiben: das Verzeichnis <" +
                               s.dir.root() + "/fehlt> gibt es nicht",
                           "INTERLIS: erstelle *" + s.dir.root() + "/auch/Drei.ili*",
                       }));
    EXPECT_EQ(slurp(s.file("Eins.ili")), textOf("T1"));
    // Neither the folder nor a backup folder inside it was made on the way to the error.
    EXPECT_FALSE(fs::exists(s.file("fehlt")));
    EXPECT_EQ(slurp(s.file("auch/Drei.ili")), textOf("T3"));
}

// The counts behind the command's summary line: a written file, an unchanged
// one, a refused component (and the ones a run that ends early never
// reached); a component without classes is none of these.
TEST(Generate, TheRunCountsWrittenUnchangedAndRefusedComponents)
{
    Scene s;
    s.component("Eins", "T1");
    s.faultyComponent("Lose");
    s.components.newComponent("Leer");
    s.component("Zwei", "T2");
    // Byte for byte what the run would generate, so Zwei counts as unchanged and not as written.
    writeFile(s.file("Zwei.ili"), textOf("T2"));

    const GenerateResult first = generateCommand(s.app);
    // Traced: Eins is new (written 1), Lose is refused (1), Leer has no classes and counts
    // nowhere, Zwei already holds its text (unchanged 1).
    EXPECT_EQ(first.written, 1);
    EXPECT_EQ(first.unchanged, 1);
    EXPECT_EQ(first.refused, 1);

    // A data-definition error ends the run: it and the component after it
    // got no file.
    s.duplicateDomains("Doppelt", "T3");
    s.component("Danach", "T4");
    // The first run left Eins on disk, so Eins and Zwei are now both unchanged (2). Lose, Doppelt
    // and Danach make up the 3 refused: Danach has no fault but comes after the error that ends
    // the run. Nothing is left to be written.
    const GenerateResult second = generateCommand(s.app);
    EXPECT_FALSE(second.completed);
    EXPECT_EQ(second.written, 0);
    EXPECT_EQ(second.unchanged, 2);
    EXPECT_EQ(second.refused, 3);
}

TEST(Generate, EmptyComponentListDoesNothing)
{
    Scene s;
    EXPECT_TRUE(s.generate());
    EXPECT_TRUE(s.log().empty());
    // Not even "bak" is made when there is nothing to write.
    EXPECT_TRUE(fs::is_empty(s.dir.root()));
}

// Rose models often hold components for other purposes: one without classes
// is no error and its file stays.
TEST(Generate, ComponentWithoutClassesWritesNothingAndKeepsItsOldFile)
{
    Scene s;
    s.components.newComponent("Leer");
    s.component("Wege", "T");
    writeFile(s.file("Leer.ili"), "vorher\r\n");
    const auto result = generateCommand(s.app);
    EXPECT_TRUE(result.succeeded());
    // Leer gets its notice in place of an "erstelle" line, and the run goes on with Wege.
    EXPECT_EQ(s.log(), (std::vector<std::string>{
                           "INTERLIS: Komponente <Leer> enth\xE4lt keine Klassen, keine Datei geschrieben.",
                           "INTERLIS: erstelle *" + s.dir.root() + "/Wege.ili*",
                       }));
    EXPECT_EQ(slurp(s.file("Leer.ili")), "vorher\r\n");
    EXPECT_FALSE(fs::exists(s.file("bak/Leer.ili")));
    EXPECT_FALSE(fs::exists(s.file("qvgen.tmp")));
}

// The backup folder is made only for a text that replaces its target: a
// component that writes nothing leaves the directory as it was.
TEST(Generate, ComponentThatWritesNothingLeavesNoBak)
{
    struct Case {
        const char* name;
        void (*build)(Scene&);   // makes the component "X"
        bool errorLine;          // the run logs an error for it
    };
    const Case cases[] = {
        {"without classes", [](Scene& s) { s.components.newComponent("X"); }, false},
        {"with a violation", [](Scene& s) { s.faultyComponent("X"); }, true},
        {"whose text does not read back",
         [](Scene& s) {
             // Collections count from 1, so itemAt(1) is the first class, here the table P that
             // Scene::component has just assigned.
             RoseClass p = s.component("X", "T").componentClasses().itemAt(1);
             // "TEXT*" has no length. Collecting the definitions lets it through, and the fault
             // shows only when the generated text is read back.
             setIliProperty(p.newAttribute("Name", "TEXT", ""), "Wertebereich", "TEXT*");
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene s;
        c.build(s);
        writeFile(s.file("X.ili"), "vorher\r\n");

        const GenerateResult result = generateCommand(s.app);

        EXPECT_TRUE(result.completed);
        EXPECT_EQ(result.errorLines, c.errorLine ? 1 : 0) << ::testing::PrintToString(s.log());
        std::vector<std::string> left;
        // The walk is recursive so that a file inside a "bak" would be listed too. The paths need
        // no sorting: a correct run leaves exactly one entry.
        for (const auto& entry : fs::recursive_directory_iterator(s.dir.root()))
            left.push_back(fs::relative(entry.path(), s.dir.root()).string());
        EXPECT_EQ(left, std::vector<std::string>{"X.ili"});
        EXPECT_EQ(slurp(s.file("X.ili")), "vorher\r\n");
    }
}

// A directory "qvgen.tmp" left in the folder is no obstacle: the run's
// temporary file has a name of its own. One that cannot be made ends the run.
TEST(Generate, UnopenableTemporaryFileEndsTheRun)
{
    // Three components in three directories: the root succeeds, "a" meets the failing open, and
    // "b" shows that nothing is started after it.
    Scene s;
    const RoseComponentPackage a = s.componentPackage(s.components, "a");
    const RoseComponentPackage b = s.componentPackage(s.components, "b");
    // The directory is given content, so that its removal, or the loss of what it holds, would be
    // seen by the last check.
    fs::create_directories(s.file("a/qvgen.tmp/voll"));
    fs::create_directory(s.file("b"));
    s.component("Eins", "T1");
    s.component("Zwei", "T2", &a);
    s.component("Drei", "T3", &b);

    // The injected EMFILE hits the second open made through this file system. Eins has used the
    // first one for its temporary file, so the failure falls on Zwei.
    FaultyFileSystem files(FaultyFileSystem::parse("open:EMFILE:2"));
    {
        // The faulty file system is in place only within this block; the checks after it run
        // without it.
        const UseFileSystem use(files);
        // A run that ends because its temporary file cannot be opened still reports completed,
        // unlike one ended by an error of the data-definition model.
        EXPECT_TRUE(s.generate());
    }

    // The expected lines use the plain name "qvgen.tmp", while the run's file has a name of its
    // own; runTemporaryStems brings the log to the same form. The literal is split after \xF6
    // because the following "f" is a hex digit and would be read as part of the escape.
    EXPECT_EQ(runTemporaryStems(s.log()), (std::vector<std::string>{
                           "INTERLIS: erstelle *" + s.dir.root() + "/Eins.ili*",
                           "INTERLIS: erstelle *" + s.dir.root() + "/a/Zwei.ili*",
                           "INTERLIS: ??? kann Datei <" + s.dir.root() +
                               "/a/qvgen.tmp> nicht zum schhreiben \xF6" "fnnen",
                       }));
    EXPECT_EQ(slurp(s.file("Eins.ili")), textOf("T1"));
    EXPECT_FALSE(fs::exists(s.file("a/Zwei.ili")));
    EXPECT_FALSE(fs::exists(s.file("b/Drei.ili")));
    // Folder "b" exists and could be written to, so the missing "bak" means that Drei was never
    // begun.
    EXPECT_FALSE(fs::exists(s.file("b/bak")));
    EXPECT_EQ(entries(s.file("a")), std::vector<std::string>{"qvgen.tmp"});
    EXPECT_TRUE(fs::exists(s.file("a/qvgen.tmp/voll")));
}

// ---- a target is replaced only by a complete new text ---------------------------------

TEST(Generate, ComponentWithViolationsKeepsItsOldFile)
{
    Scene s;
    s.faultyComponent("Kaputt");
    s.component("Gut", "T");
    const std::string old = "TRANSFER Alt;\r\n\xE4\x00\xFF\r\nEND.\r\n";
    // The backup differs from the target. If the run saved the old target before noticing the
    // violation, the user's backup would be overwritten and the comparison below would fail.
    const std::string older = "die Sicherung des Benutzers\r\n";
    writeFile(s.file("Kaputt.ili"), old);
    fs::create_directory(s.file("bak"));
    writeFile(s.file("bak/Kaputt.ili"), older);
    writeFile(s.file("qvgen.tmp"), "von einem fr\xFChrein Lauf");

    EXPECT_TRUE(s.generate());

    // The good component after the faulty one is still generated: a violation refuses its
    // component, not the run.
    EXPECT_EQ(s.log(), (std::vector<std::string>{
                           "INTERLIS: erstelle *" + s.dir.root() + "/Kaputt.ili*",
                           "INTERLIS: ??? Klasse <Lose> ist in keinem Thema.",
                           "INTERLIS: erstelle *" + s.dir.root() + "/Gut.ili*",
                       }));
    // Target and backup exactly as they were.
    EXPECT_EQ(slurp(s.file("Kaputt.ili")), old);
    EXPECT_EQ(slurp(s.file("bak/Kaputt.ili")), older);
    EXPECT_EQ(slurp(s.file("Gut.ili")), textOf("T"));
    // Not this run's: left as it was.
    EXPECT_EQ(slurp(s.file("qvgen.tmp")), "von einem fr\xFChrein Lauf");
    EXPECT_EQ(entries(s.dir.root()), (std::vector<std::string>{"Gut.ili", "Kaputt.ili", "bak", "qvgen.tmp"}));
}

TEST(Generate, TransferWithoutModelIsAViolation)
{
    Scene s;
    const RoseComponent c = s.components.newComponent("Nur");
    RosePackage t = s.model.topPackage().newSubPackage("T");
    t.setStereotype("ILITRANSFER");
    setIliProperty(t, "CodeTID", "ANY");
    // The domain gives the component a class, so it is not passed over as one without classes. It
    // lies directly in the transfer, and no ILIMODEL package exists, which is the violation meant
    // here.
    RoseClass farbe = t.newClass("Farbe");
    farbe.setStereotype("type");
    setIliProperty(farbe, "Wertebereich", "(rot, gruen)");
    farbe.assignToComponent(c);
    writeFile(s.file("Nur.ili"), "alt");

    EXPECT_TRUE(s.generate());

    EXPECT_EQ(s.log(), (std::vector<std::string>{
                           "INTERLIS: erstelle *" + s.dir.root() + "/Nur.ili*",
                           "INTERLIS: ??? Transfer <T> enth\xE4lt kein Modell.",
                       }));
    EXPECT_EQ(slurp(s.file("Nur.ili")), "alt");
    EXPECT_FALSE(fs::exists(s.file("qvgen.tmp")));
}

// Here the missing folder comes from the code name, not from a component package. The component's
// directory is the root and exists, so the text is written to a temporary file there and only the
// final rename fails, with error 2.
TEST(Generate, FailingReplacementIsReportedAndTheRunGoesOn)
{
    Scene s;
    const RoseComponent eins = s.component("Eins", "T1");
    setIliProperty(eins, "CodeName", "fehlt\\eins.ili");   // a directory that is not there
    s.component("Zwei", "T2");

    EXPECT_TRUE(s.generate());

    // The message names both ends of the rename, unlike that for a missing component directory,
    // which is found before anything is written.
    EXPECT_EQ(runTemporaryStems(s.log()), (std::vector<std::string>{
                           "INTERLIS: erstelle *" + s.dir.root() + "/fehlt/eins.ili*",
                           "INTERLIS: ??? kann Datei <" + s.dir.root() + "/qvgen.tmp> nicht nach <" + s.dir.root() +
                               "/fehlt/eins.ili> umbenennen: 2 No such file or directory",
                           "INTERLIS: erstelle *" + s.dir.root() + "/Zwei.ili*",
                       }));
    EXPECT_EQ(slurp(s.file("Zwei.ili")), textOf("T2"));
    // The temporary file was complete when the rename failed, and it is expected to be removed all
    // the same.
    EXPECT_FALSE(fs::exists(s.file("qvgen.tmp")));
}

TEST(Generate, WriteFailureKeepsTheOldFile)
{
    Scene s;
    s.component("Wege", "T");
    writeFile(s.file("Wege.ili"), "alt");

    // The very first write fails with ENOSPC, which the log shows as 28, before any part of the
    // new text is on disk.
    FaultyFileSystem files(FaultyFileSystem::parse("write:ENOSPC:1"));
    {
        const UseFileSystem use(files);
        EXPECT_TRUE(s.generate());
    }

    EXPECT_EQ(runTemporaryStems(s.log()), (std::vector<std::string>{
                           "INTERLIS: erstelle *" + s.dir.root() + "/Wege.ili*",
                           "INTERLIS: ??? kann Datei <" + s.dir.root() +
                               "/qvgen.tmp> nicht schreiben: 28 No space left on device",
                       }));
    EXPECT_EQ(slurp(s.file("Wege.ili")), "alt");
    // The listing has no "bak" and no temporary file: the old target is not backed up until the
    // new text has been written in full.
    EXPECT_EQ(entries(s.dir.root()), std::vector<std::string>{"Wege.ili"});
}

// The same promise as in the test before, but with a real limit of the operating system that
// strikes in the middle of the text.
TEST(Generate, FileSizeLimitInTheMiddleOfTheTextKeepsTheOldFile)
{
    Scene s;
    s.component("Wege", "T");
    s.component("Netz", "U");
    writeFile(s.file("Wege.ili"), "alt");
    // Built before the fork, so that the child can compare with it. The failure appears for both
    // components: a write error costs one component its file and the run goes on, whereas a
    // temporary file that cannot be opened ends it.
    const std::vector<std::string> expected = {
        "INTERLIS: erstelle *" + s.dir.root() + "/Wege.ili*",
        "INTERLIS: ??? kann Datei <" + s.dir.root() + "/qvgen.tmp> nicht schreiben: 27 File too large",
        "INTERLIS: erstelle *" + s.dir.root() + "/Netz.ili*",
        "INTERLIS: ??? kann Datei <" + s.dir.root() + "/qvgen.tmp> nicht schreiben: 27 File too large",
    };

    // The limit applies to a whole process and a lowered hard limit can in general not be raised
    // again, so the run happens in a child and the test process keeps its own limits.
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        // Files may hold 20 bytes: the first line fits, the second does not.
        std::signal(SIGXFSZ, SIG_IGN);
        // With T as the transfer, "TRANSFER T;" and its line end take 13 bytes; the next line adds
        // 10 and would reach 23, over the limit of 20. SIGXFSZ has to be ignored first, since by
        // default it kills the process; ignored, the write fails with EFBIG, which the log shows
        // as 27.
        const rlimit limit{20, 20};
        setrlimit(RLIMIT_FSIZE, &limit);
        // The log has to be compared here: the child works on a copy of the memory, and the parent
        // never sees the lines added to it.
        const bool ok = s.generate() && runTemporaryStems(s.log()) == expected;
        // _exit leaves without running destructors or exit handlers. The child shares the
        // temporary directory with the parent, which still has to look into it, and must not go on
        // with the other tests.
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The exit status has a meaning only if the child ended by itself; a signal such as SIGXFSZ
    // would stop the test here.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "log differs in the child";
    EXPECT_EQ(slurp(s.file("Wege.ili")), "alt");
    EXPECT_FALSE(fs::exists(s.file("bak/Wege.ili")));
    EXPECT_FALSE(fs::exists(s.file("Netz.ili")));
    EXPECT_EQ(entries(s.dir.root()), std::vector<std::string>{"Wege.ili"});
}

// ---- the text must read back ------------------------------------------------------------

TEST(Generate, TextThatDoesNotReadBackReplacesNothing)
{
    Scene s;
    const RoseComponent wege = s.component("Wege", "T");
    // A type text the collection lets pass, which the reader refuses.
    RoseClass p = wege.componentClasses().itemAt(1);
    setIliProperty(p.newAttribute("Name", "TEXT", ""), "Wertebereich", "TEXT*");
    s.component("Netz", "U");
    writeFile(s.file("Wege.ili"), "vorher\r\n");
    fs::create_directory(s.file("bak"));
    writeFile(s.file("bak/Wege.ili"), "die Sicherung\r\n");

    const GenerateResult result = generateCommand(s.app);

    EXPECT_TRUE(result.completed);
    // The run reached its end, but its one error line makes it unsuccessful.
    EXPECT_FALSE(result.succeeded());
    EXPECT_EQ(s.log(), (std::vector<std::string>{
                           "INTERLIS: erstelle *" + s.dir.root() + "/Wege.ili*",
                           "INTERLIS: ??? Komponente <Wege>: erzeugter Text nicht lesbar, Zeile 6: parse error: "
                           "\"Name : TEXT*;\"",
                           "INTERLIS: erstelle *" + s.dir.root() + "/Netz.ili*",
                       }));
    EXPECT_EQ(slurp(s.file("Wege.ili")), "vorher\r\n");
    EXPECT_EQ(slurp(s.file("bak/Wege.ili")), "die Sicherung\r\n");
    EXPECT_EQ(slurp(s.file("Netz.ili")), textOf("U"));
    EXPECT_FALSE(fs::exists(s.file("qvgen.tmp")));
    // The backup folder is looked at as well, since a temporary file could also have been left
    // there.
    EXPECT_FALSE(fs::exists(s.file("bak/qvgen.tmp")));
}

// ---- what a compiler refuses is not written -------------------------------------------------

// Every file below dir, by its path relative to dir, with its bytes.
std::map<std::string, std::string> filesBelow(const std::string& dir)
{
    std::map<std::string, std::string> files;
    // A directory is entered as "<dir>", so an added or missing empty folder changes the map too.
    // The map orders its keys, which makes two snapshots comparable whatever order the walk takes.
    for (const auto& entry : fs::recursive_directory_iterator(dir))
        files[fs::relative(entry.path(), dir).string()] = entry.is_regular_file() ? slurp(entry.path()) : "<dir>";
    return files;
}

// Texts that the reader takes but an INTERLIS 1 compiler refuses, and
// definitions that would read as something else: the component gets no new
// file, the old target and its backup stay as they were, and nothing else is
// left beside them.
TEST(Generate, TextThatACompilerRefusesReplacesNothing)
{
    struct Case {
        const char* name;
        void (*build)(RoseComponent& c, RoseClass& p);   // adds to the component "Wege" of table P (Datum : DATE)
        std::vector<std::string> lines;                  // after "erstelle"
    };
    // An attribute of a table with a type keyword and its "Wertebereich".
    static const auto add = [](RoseClass& p, const char* name, const char* type, const char* text) {
        // The keyword goes to Rose as the attribute's type, while the "Wertebereich" is what
        // reaches the text: "ENUM" with "(a,b,a)" is written as "Art : (a,b,a);".
        setIliProperty(p.newAttribute(name, type, ""), "Wertebereich", text);
    };
    // A table Q with Nr : DATE in `topic`, assigned to the component; written
    // before P when both are in one topic.
    static const auto tableQ = [](const RosePackage& topic, const RoseComponent& c) {
        RoseClass q = topic.newClass("Q");
        setIliProperty(q, "TopicPos", "-1");
        add(q, "Nr", "DATE", "DATE");
        q.assignToComponent(c);
    };
    const std::string refused = "INTERLIS: ??? Komponente <Wege>: erzeugter Text unzul\xE4ssig, ";
    // The build functions capture nothing, as conversion to a plain function pointer requires.
    // They can use add and tableQ because those are static.
    const Case cases[] = {
        {"an enumeration with an element twice", [](RoseComponent&, RoseClass& p) { add(p, "Art", "ENUM", "(a,b,a)"); },
         {refused + "Zeile 6: Element <a> der Aufz\xE4hlung von Attribut <Art> schon in Zeile 6 definiert: "
                    "\"Art : (a,b,a);\""}},
        {"a range whose minimum is above its maximum", [](RoseComponent&, RoseClass& p) { add(p, "Stufe", "RANGE", "[10..1]"); },
         {refused + "Zeile 6: Attribut <Stufe>: Bereich: Minimum 10 gr\xF6sser als Maximum 1: \"Stufe : [10..1];\""}},
        {"a length whose minimum is above its maximum",
         [](RoseComponent&, RoseClass& p) { add(p, "Laenge", "DIM1", "DIM1 10 1"); },
         {refused + "Zeile 6: Attribut <Laenge>: DIM1: Minimum 10 gr\xF6sser als Maximum 1: \"Laenge : DIM1 10 1;\""}},
        {"coordinates whose minima are above their maxima",
         [](RoseComponent&, RoseClass& p) { add(p, "Lage", "COORD2", "COORD2 10 10 0 0"); },
         {refused + "Zeile 6: Attribut <Lage>: COORD2, Achse E: Minimum 10 gr\xF6sser als Maximum 0: "
                    "\"Lage : COORD2 10 10 0 0;\"",
          refused + "Zeile 6: Attribut <Lage>: COORD2, Achse N: Minimum 10 gr\xF6sser als Maximum 0: "
                    "\"Lage : COORD2 10 10 0 0;\""}},
        {"a text of length 0", [](RoseComponent&, RoseClass& p) { add(p, "Name", "TEXT", "TEXT*0"); },
         {refused + "Zeile 6: Attribut <Name>: TEXT*0, die L\xE4nge muss mindestens 1 sein: \"Name : TEXT*0;\""}},
        {"two attributes of one name", [](RoseComponent&, RoseClass& p) { add(p, "Datum", "TEXT", "TEXT*3"); },
         {refused + "Zeile 6: Attribut <Datum> in Tabelle <P> schon in Zeile 5 definiert: \"Datum : TEXT*3;\""}},
        {"a relation end named like an attribute",
         [](RoseComponent& c, RoseClass& p) {
             tableQ(p.owningPackage(), c);
             RoseRelation r = p.newRelation("Datum", "Q");
             r.firstEnd().setEndNavigable(false);
             r.firstEnd().setEndMultiplicity("1");
             r.secondEnd().setEndNavigable(true);
             r.secondEnd().setEndMultiplicity("1");
         },
         {refused + "Zeile 10: Attribut <Datum> in Tabelle <P> schon in Zeile 9 definiert: \"Datum : -> Q;\""}},
        {"two tables of one name in one topic",
         [](RoseComponent& c, RoseClass& p) {
             RoseClass other = p.owningPackage().newClass("P");
             add(other, "Nr", "DATE", "DATE");
             other.assignToComponent(c);
         },
         {refused + "Zeile 8: Tabelle <P> in Thema <N> schon in Zeile 4 definiert: \"TABLE P =\""}},
        {"a line attribute twice",
         [](RoseComponent&, RoseClass& p) {
             add(p, "Flaeche", "SURFACE",
                 "SURFACE WITH (STRAIGHTS) VERTEX COORD2 0 0 10 10 LINEATTR = Art : TEXT*3; Art : TEXT*4; NO IDENT END");
         },
         {refused + "Zeile 6: Linienattribut <Art> von Attribut <Flaeche> schon in Zeile 6 definiert: \"Flaeche : SURFACE "
                    "WITH (STRAIGHTS) VERTEX COORD2 0 0 10 10 LINEATTR = Art : TEXT*3; Art : TEXT*4; NO IDENT END;\""}},
        {"two topic packages of one name",
         [](RoseComponent& c, RoseClass& p) {
             // From P the owners are the topic N and then the model M. The new path is
             // T::M::Teil::N, so two packages give topics named N in one model. The message names
             // the packages and no line of the text.
             RosePackage n = p.owningPackage().owningPackage().newSubPackage("Teil").newSubPackage("N");
             n.setStereotype("ILITOPIC");
             tableQ(n, c);
         },
         {"INTERLIS: ??? Thema <N> ist in zwei Paketen definiert (<T::M::N> und <T::M::Teil::N>)."}},
        {"OPTIONAL in the type text of a mandatory attribute",
         [](RoseComponent&, RoseClass& p) { add(p, "Name", "TEXT", "OPTIONAL TEXT*40"); },
         {"INTERLIS: ??? Attribut <P.Name>: <OPTIONAL> geh\xF6rt zu keinem Typ (Wertebereich <OPTIONAL TEXT*40>)."}},
        {"a type text that reads as a relation attribute",
         [](RoseComponent& c, RoseClass& p) {
             // The text "Ref : -> Q;" can be read, with tableQ providing the Q it names, but it
             // comes back as a relation where the model has an attribute with a type of its own.
             // This is found by comparing what was read with what was meant.
             tableQ(p.owningPackage(), c);
             add(p, "Ref", "TEXT", "-> Q");
         },
         {"INTERLIS: ??? Komponente <Wege>: erzeugter Text wird anders gelesen: Attribut <Ref> (Beziehung -> <Q>) "
          "statt Attribut <Ref> (eigener Typ)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene s;
        RoseComponent wege = s.component("Wege", "T");
        RoseClass p = wege.componentClasses().itemAt(1);
        c.build(wege, p);
        writeFile(s.file("Wege.ili"), "vorher\r\n");
        fs::create_directory(s.file("bak"));
        writeFile(s.file("bak/Wege.ili"), "die Sicherung\r\n");
        // Taken after the old target and its backup are in place and right before the run, so that
        // every difference found later is the work of the run.
        const std::map<std::string, std::string> before = filesBelow(s.dir.root());

        const GenerateResult result = generateCommand(s.app);

        EXPECT_TRUE(result.completed);
        // One error line for each problem, not for each component: the coordinates case has two,
        // one for axis E and one for axis N.
        EXPECT_EQ(result.errorLines, static_cast<int32_t>(c.lines.size()));
        std::vector<std::string> expected = {"INTERLIS: erstelle *" + s.file("Wege.ili") + "*"};
        expected.insert(expected.end(), c.lines.begin(), c.lines.end());
        EXPECT_EQ(s.log(), expected);
        // One comparison covers the bytes of target and backup as well as the absence of new
        // files, temporary ones included.
        EXPECT_EQ(filesBelow(s.dir.root()), before);
    }
}

// ---- safe output names, one target per component ---------------------------------------------

TEST(GenerateNames, UnsafeNamesAreViolationsAndNothingIsWrittenForThem)
{
    struct Case {
        const char* name;       // the component's name
        const char* codeName;   // its "CodeName"
        const char* folder;     // the name of a component package it lies in; "" for none
        const char* violation;  // after "Komponente <name>: "
    };
    // The name is checked as given, before ".ili" is added: the component "Wege." is refused for
    // its final dot, although "Wege..ili" would not end in one. Device names count with an
    // extension, in lower case and below a folder too, as in "sub/lpt1.ili".
    const Case cases[] = {
        {"../escaped", "", "", "unzul\xE4ssiger Dateiname <../escaped>: Verzeichnisverweis \"..\""},
        {"", "", "", "unzul\xE4ssiger Dateiname <>: leerer Name"},
        {"Wege", "..\\..\\Wege.ili", "", "unzul\xE4ssiger Dateiname <..\\..\\Wege.ili>: Verzeichnisverweis \"..\""},
        {"Wege", "/tmp/Wege.ili", "", "unzul\xE4ssiger Dateiname </tmp/Wege.ili>: absoluter Pfad"},
        {"Wege", "C:Wege.ili", "", "unzul\xE4ssiger Dateiname <C:Wege.ili>: absoluter Pfad"},
        {"Wege", "sub//Wege.ili", "", "unzul\xE4ssiger Dateiname <sub//Wege.ili>: leerer Name"},
        {"Wege", "Wege?.ili", "", "unzul\xE4ssiger Dateiname <Wege?.ili>: unzul\xE4ssiges Zeichen \"?\""},
        {"Wege\t1", "", "", "unzul\xE4ssiger Dateiname <Wege\t1>: Steuerzeichen"},
        {"Wege.", "", "", "unzul\xE4ssiger Dateiname <Wege.>: endet mit Punkt oder Leerzeichen"},
        {"Wege", "Wege.ili ", "", "unzul\xE4ssiger Dateiname <Wege.ili >: endet mit Punkt oder Leerzeichen"},
        {"CON", "", "", "unzul\xE4ssiger Dateiname <CON>: reservierter Ger\xE4tename"},
        {"Wege", "sub/lpt1.ili", "", "unzul\xE4ssiger Dateiname <sub/lpt1.ili>: reservierter Ger\xE4tename"},
        {"Wege", "", "..", "unzul\xE4ssiger Verzeichnisname <..> des Komponentenpakets <..>: Verzeichnisverweis \"..\""},
        {"Wege", "", "a|b", "unzul\xE4ssiger Verzeichnisname <a|b> des Komponentenpakets <a|b>: unzul\xE4ssiges Zeichen \"|\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.violation);
        Scene s;
        // The output goes one level below the temporary root. The component "../escaped" would
        // then land at "escaped.ili" in the root itself, where the recursive listing at the end
        // would find it.
        const std::string out = s.dir.mkdir("out");
        setIliProperty(s.model, "Directory", out);
        // Without a folder in the case, an empty package "unused" is made and the component goes
        // to the top package; the final listing shows that such a package leaves no directory
        // behind.
        const RoseComponentPackage folder = s.componentPackage(s.components, *c.folder ? c.folder : "unused");
        const RoseComponent bad = s.component(c.name, "T", *c.folder ? &folder : nullptr);
        if (*c.codeName)
            setIliProperty(bad, "CodeName", c.codeName);
        s.component("Gut", "U");

        EXPECT_FALSE(generateCommand(s.app).succeeded());
        // Components in packages come after those of the top package.
        std::vector<std::string> expected{"INTERLIS: ??? Komponente <" + std::string(c.name) + ">: " + c.violation,
                                          "INTERLIS: erstelle *" + out + "/Gut.ili*"};
        // A bad component inside a package is reached after Gut, so the two lines change places.
        // There is no "erstelle" line for it in either order, as its name is refused first.
        if (*c.folder)
            std::swap(expected[0], expected[1]);
        EXPECT_EQ(s.log(), expected);
        // Nothing but the good component's file and its backup folder, and nothing outside.
        std::vector<std::string> written;
        for (const auto& entry : fs::recursive_directory_iterator(s.dir.root()))
            written.push_back(fs::relative(entry.path(), s.dir.root()).string());
        std::sort(written.begin(), written.end());
        // Sorting puts each directory before its content, which gives this fixed list.
        EXPECT_EQ(written, (std::vector<std::string>{"out", "out/Gut.ili", "out/bak"}));
        EXPECT_FALSE(fs::exists(s.dir.root() + "/../escaped.ili"));
    }
}

TEST(GenerateNames, SafeNamesAreKept)
{
    // An empty result means that the name is accepted. "CONSTANT.ili" and "COM0.ili" come close to
    // reserved device names without being any, and both kinds of separator are allowed between
    // non-empty parts.
    for (const char* name : {"Wege", "sub/Wege.ili", "sub\\unter\\Wege.ili", "Wege.ILI", "CONSTANT.ili", "COM0.ili",
                             "Gew\xE4sser.ili", "a.b.c"}) {
        EXPECT_EQ(outputNameProblem(name), "") << name;
    }
}

TEST(Generate, TwoComponentsWithOneTargetStopTheRunBeforeAnythingIsTouched)
{
    struct Case {
        const char* first;
        const char* second;
        const char* secondCodeName;
        const char* shownTarget;   // as the second component names it
        bool clash;
    };
    // "Wege" stands for "Wege.ili", which equals "wege.ILI" when case is ignored, as on file
    // systems that do not distinguish it. "Wege.ili.alt" differs by more than case and may stand
    // beside it.
    const Case cases[] = {
        {"DM", "DM", "", "DM.ili", true},                   // the same file imported twice
        {"Wege", "Netz", "wege.ILI", "wege.ILI", true},     // letters compared without case
        {"Wege", "Netz", "Wege.ili.alt", "", false},        // another file
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shownTarget);
        Scene s;
        s.component(c.first, "T1");
        const RoseComponent second = s.component(c.second, "T2");
        if (*c.secondCodeName)
            setIliProperty(second, "CodeName", c.secondCodeName);
        // Gives the first component an old target, so that writing it before the clash is noticed
        // would show.
        writeFile(s.file(std::string(c.first) + ".ili"), "vorher\r\n");
        const GenerateResult result = generateCommand(s.app);

        if (c.clash) {
            EXPECT_FALSE(result.succeeded());
            // This is the whole log: neither component is announced, because the clash is found
            // before the first one is generated. The path is spelled as the second component names
            // it.
            EXPECT_EQ(s.log(), (std::vector<std::string>{"INTERLIS: ??? *** Komponenten <" + std::string(c.first) +
                                                         "> und <" + c.second + "> schreiben beide die Datei " +
                                                         s.dir.root() + "/" + c.shownTarget}));
            EXPECT_EQ(slurp(s.file(std::string(c.first) + ".ili")), "vorher\r\n");
            EXPECT_FALSE(fs::exists(s.file("bak")));
        } else {
            EXPECT_TRUE(result.succeeded()) << ::testing::PrintToString(s.log());
        }
    }
}

// ---- the command entry ------------------------------------------------------------------

// An application on which every call fails.
class BrokenApplication : public DispatchObject {
public:
    // The object lives on the stack of the test, so counting references must not destroy it; both
    // functions do nothing.
    void addRef() override {}
    void release() override {}
    const void* identity() override { return this; }
    Variant invoke(int32_t, CallKind, const std::vector<Variant>&) override { throw AutomationError("weg"); }
};

// An error of Rose itself is not turned into a log line or a result: it leaves generateCommand as
// the same exception, with its description intact. There would be no log to write to, as each call
// on the application fails.
TEST(GenerateCommand, RoseErrorsPassThrough)
{
    BrokenApplication broken;
    const RoseApplication app(RoseHandle::borrowed(&broken));
    try {
        generateCommand(app);
        // Reached only if generateCommand returns, which would mean that the error was swallowed.
        FAIL() << "no error";
    } catch (const AutomationError& e) {
        EXPECT_EQ(e.description(), "weg");
    }
}

// In contrast to an error of Rose, an error of the data-definition model is caught, written to the
// log and reported through completed == false.
TEST(GenerateCommand, ModelErrorIsLoggedAndEndsTheRun)
{
    Scene s;
    s.component("Eins", "T1");
    s.duplicateDomains("Zwei", "T2");
    s.component("Drei", "T3");

    EXPECT_FALSE(s.generate());

    EXPECT_EQ(s.log(), (std::vector<std::string>{
                           "INTERLIS: erstelle *" + s.dir.root() + "/Eins.ili*",
                           "INTERLIS: erstelle *" + s.dir.root() + "/Zwei.ili*",
                           "INTERLIS: ??? wertebereichdef with duplicate key",
                       }));
    // Files written before the error stay: there is no rollback. Drei has no fault but is neither
    // announced nor written.
    EXPECT_EQ(slurp(s.file("Eins.ili")), textOf("T1"));
    EXPECT_FALSE(fs::exists(s.file("Zwei.ili")));
    EXPECT_FALSE(fs::exists(s.file("Drei.ili")));
    EXPECT_FALSE(fs::exists(s.file("qvgen.tmp")));
}

// What a run came to is counted where it is logged: each error line once,
// the ending error's included.
TEST(GenerateCommand, ResultCountsTheErrorLinesAndSaysWhetherTheRunCompleted)
{
    struct Case {
        const char* name;
        void (*build)(Scene&);
        bool completed;
        int32_t errorLines;
    };
    // The second case has a good component between two faulty ones, so the count of 2 shows that
    // errors add up over the run while completed stays true.
    const Case cases[] = {
        {"clean", [](Scene& s) { s.component("Eins", "T1"); }, true, 0},
        {"two faulty components",
         [](Scene& s) {
             s.faultyComponent("Eins");
             s.component("Zwei", "T2");
             s.faultyComponent("Drei");
         },
         true, 2},
        {"run ended by a model error", [](Scene& s) { s.duplicateDomains("Zwei", "T2"); }, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene s;
        c.build(s);
        const GenerateResult result = generateCommand(s.app);
        EXPECT_EQ(result.completed, c.completed);
        EXPECT_EQ(result.errorLines, c.errorLines);
        // Success needs both: the run reached its end and no error line was logged.
        EXPECT_EQ(result.succeeded(), c.completed && c.errorLines == 0);
        int32_t logged = 0;
        // rfind with position 0 can match only at the start of the line, so this counts lines that
        // begin with the error prefix. Comparing the sum with errorLines makes sure that the
        // counter and the log agree.
        for (const std::string& line : s.log())
            logged += line.rfind("INTERLIS: ??? ", 0) == 0 ? 1 : 0;
        EXPECT_EQ(logged, c.errorLines);
    }
}

}  // namespace
