// Fault injection: the generation's output files and the model file when the
// file system fails and when the process is killed half way. Whatever goes
// wrong, the user's previous .ili file and model file stay as they were, byte
// for byte and readable; the failure is reported; and what a failed or killed
// run leaves behind is never taken for output by a later run.
//
// The tests run as root, whom permission bits do not stop, so the faults are
// made otherwise: a directory or a dangling link where a file or a directory
// is expected; a FaultyFileSystem (tests/faultyFileSystem.h) installed in
// this process, which fails one chosen call of the file-system seam (ENOSPC
// part way through a write, EIO on sync, close or rename, EMFILE on open);
// resource limits in a forked child (RLIMIT_FSIZE with SIGXFSZ ignored, so
// that a real write fails part way, or with its default action, so that the
// kernel kills the child in the middle of a write); bind mounts in a child
// with a mount table of its own, for what only the kernel can show (skipped
// where mounting is not permitted); and faultChild, the command-line import
// and generation on a FaultyFileSystem that fails or kills the process.
#include "basics/qvex.h"
#include "generate/generateCommand.h"
#include "generate/outputFile.h"
#include "import/import.h"
#include "interlis/iliDatDef.h"
#include "interlis/iliParser.h"
#include "interlis/interlis.h"
#include "rose/iliRepresentation.h"
#include "rose/modelfile/modelFile.h"
#include "rose/standin/standin.h"
#include "tests/faultyFileSystem.h"
#include "tests/testSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// ---- files ----------------------------------------------------------------------------

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::string& path, const std::string& content)
{
    std::ofstream out(path, std::ios::binary);
    out << content;
    if (!out.flush())
        throw std::runtime_error("cannot write " + path);
}

std::string systemError(const std::string& what)
{
    return what + ": " + std::strerror(errno);
}

// Every entry below a directory by its path relative to it: a file with its
// content, a directory as "<dir>", a symbolic link as "-> " and its target.
using Tree = std::map<std::string, std::string>;
const std::string dirEntry = "<dir>";

// The content of one file of a tree ("" when it is not there).
std::string fileIn(const Tree& tree, const std::string& name)
{
    const auto found = tree.find(name);
    return found == tree.end() ? std::string() : found->second;
}

Tree snapshot(const std::string& root)
{
    Tree tree;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const std::string name = runTemporaryStems(it->path().string().substr(root.size() + 1));
        const fs::file_status status = it->symlink_status();
        if (fs::is_symlink(status))
            tree[name] = "-> " + fs::read_symlink(it->path()).string();
        else if (fs::is_directory(status))
            tree[name] = dirEntry;
        else
            tree[name] = readFile(it->path().string());
    }
    return tree;
}

// "" when the trees are equal, else the entries that differ (the texts are
// long, so only their sizes and where they part are shown).
std::string treeDifference(const Tree& actual, const Tree& expected)
{
    std::string out;
    for (const auto& [name, content] : expected) {
        const auto found = actual.find(name);
        if (found == actual.end()) {
            out += "missing: " + name + "\n";
        } else if (found->second != content) {
            std::size_t at = 0;
            while (at < content.size() && at < found->second.size() && content[at] == found->second[at])
                ++at;
            out += "differs: " + name + " (" + std::to_string(found->second.size()) + " bytes instead of " +
                   std::to_string(content.size()) + ", from byte " + std::to_string(at) + ": \"" +
                   found->second.substr(at, 40) + "\")\n";
        }
    }
    for (const auto& [name, content] : actual) {
        if (expected.count(name) == 0)
            out += "unexpected: " + name + " (" + std::to_string(content.size()) + " bytes)\n";
    }
    return out;
}

// Reads an INTERLIS file with the reader: "" when it reads, else why not.
std::string readerProblem(const std::string& path)
{
    yyerrListener listener;
    yyerr::instance().subscribe(&listener);
    std::string problem;
    try {
        std::unique_ptr<TransferDef> transfer(readili(path, nullptr));
        if (!transfer)
            problem = "no transfer";
    } catch (const EXroot& e) {
        problem = e.message + "\n" + listener.messages;
    }
    yyerr::instance().unsubscribe(&listener);
    return problem;
}

// The same for a text, written to scratch first.
std::string readerProblemOfText(const std::string& text, const std::string& scratch)
{
    writeFile(scratch, text);
    return readerProblem(scratch);
}

// ---- texts -------------------------------------------------------------------------------

// What the component "Wege" generates when it holds the tables P1 to Pn, each
// with the attribute Datum, of the topic N in the model M of the transfer
// `transfer` (with TID=ANY).
std::string generatedText(const std::string& transfer, int tables)
{
    std::string text = "TRANSFER " + transfer + ";\r\n\tMODEL M\r\n\t\tTOPIC N =\r\n";
    for (int i = 1; i <= tables; ++i) {
        const std::string name = "P" + std::to_string(i);
        text += "\t\t\tTABLE " + name + " =\r\n\t\t\t\tDatum : DATE;\r\n\t\t\tNO IDENT\r\n\t\t\tEND " + name + ";\r\n";
    }
    return text +
           "\t\tEND N.\r\n\tEND M.\r\nFORMAT FIX WITH LINESIZE=0, TIDSIZE=0;\r\nCODE\r\n"
           "\tBLANK=DEFAULT, UNDEFINED=DEFAULT, CONTINUE=DEFAULT;\r\n\tTID=ANY;\r\nEND.\r\n";
}

// The user's file from an earlier generation, and the new text, which is
// longer than every limit the tests set.
const int newTables = 400;
std::string oldIli()
{
    return generatedText("Alt", 1);
}
std::string newIli()
{
    return generatedText("Neu", newTables);
}

std::string created(const std::string& target)
{
    return "INTERLIS: erstelle *" + target + "*";
}

// ---- child processes --------------------------------------------------------------------------

// "exit N" or "signal N", as waitpid reported the end of a child.
std::string howEnded(int status)
{
    if (WIFEXITED(status))
        return "exit " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status))
        return "signal " + std::to_string(WTERMSIG(status));
    return "status " + std::to_string(status);
}

std::string signalled(int signal)
{
    return "signal " + std::to_string(signal);
}

void writeAll(int fd, const std::string& text)
{
    for (std::size_t done = 0; done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        done += static_cast<std::size_t>(n);
    }
}

struct ChildEnd {
    std::string how;      // howEnded
    std::string report;   // what body returned, or "exception: " and why
};

// Runs body in a forked child, which ends with _exit: nothing it changes in
// memory, limits or mounts reaches this process.
ChildEnd inChild(const std::function<std::string()>& body)
{
    int fds[2];
    if (::pipe(fds) != 0)
        throw std::runtime_error(systemError("pipe"));
    const pid_t pid = ::fork();
    if (pid < 0)
        throw std::runtime_error(systemError("fork"));
    if (pid == 0) {
        ::close(fds[0]);
        std::string report;
        int code = 0;
        try {
            report = body();
        } catch (const std::exception& e) {   // every EXroot among them
            report = std::string("exception: ") + e.what();
            code = 3;
        } catch (...) {
            report = "exception";
            code = 3;
        }
        writeAll(fds[1], report);
        ::_exit(code);
    }
    ::close(fds[1]);
    ChildEnd end;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        end.report.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    end.how = howEnded(status);
    return end;
}

struct ProcessEnd {
    pid_t pid = 0;
    std::string how;
    std::string out;
    std::string err;
};

// Runs a program with no standard input; prepare runs in the child just
// before the program is started (limits, signals, files named by its pid).
// fault sets VANTREL_FAULT for faultChild.
ProcessEnd runProgram(const std::vector<std::string>& argv, const std::function<void()>& prepare = {},
                      const char* fault = nullptr)
{
    int out[2];
    int err[2];
    if (::pipe(out) != 0 || ::pipe(err) != 0)
        throw std::runtime_error(systemError("pipe"));
    const pid_t pid = ::fork();
    if (pid < 0)
        throw std::runtime_error(systemError("fork"));
    if (pid == 0) {
        const int null = ::open("/dev/null", O_RDONLY);
        ::dup2(null, 0);
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        for (int fd : {null, out[0], out[1], err[0], err[1]})
            ::close(fd);
        if (fault)
            ::setenv("VANTREL_FAULT", fault, 1);
        else
            ::unsetenv("VANTREL_FAULT");
        try {
            if (prepare)
                prepare();
        } catch (...) {
            ::_exit(126);
        }
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    ProcessEnd end;
    end.pid = pid;
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string* texts[2] = {&end.out, &end.err};
    int open = 2;
    while (open > 0) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            char buffer[65536];
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                texts[i]->append(buffer, static_cast<std::size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                ::close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    end.how = howEnded(status);
    return end;
}

// ---- ways to make the file system fail (in a child only) ------------------------------------

// Writes beyond `bytes` fail with EFBIG (SIGXFSZ ignored).
void failWritesBeyond(rlim_t bytes)
{
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{bytes, RLIM_INFINITY};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
        throw std::runtime_error(systemError("setrlimit(RLIMIT_FSIZE)"));
}

// A write beyond `bytes` kills the process (SIGXFSZ, without a core file).
void killWritesBeyond(rlim_t bytes)
{
    std::signal(SIGXFSZ, SIG_DFL);
    const rlimit noCore{0, 0};
    const rlimit limit{bytes, RLIM_INFINITY};
    if (::setrlimit(RLIMIT_CORE, &noCore) != 0 || ::setrlimit(RLIMIT_FSIZE, &limit) != 0)
        throw std::runtime_error(systemError("setrlimit"));
}

void liftFileSizeLimit()
{
    const rlimit none{RLIM_INFINITY, RLIM_INFINITY};
    if (::setrlimit(RLIMIT_FSIZE, &none) != 0)
        throw std::runtime_error(systemError("setrlimit(RLIMIT_FSIZE)"));
}

// Gives the calling child a mount table of its own, so that what it mounts
// is seen by nobody else and is gone when it ends.
void ownMounts()
{
    if (::unshare(CLONE_NEWNS) != 0)
        throw std::runtime_error(systemError("unshare(CLONE_NEWNS)"));
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        throw std::runtime_error(systemError("mount --make-rprivate /"));
}

// Mounts path on itself: the same file or directory, now a mount point.
void bindOnItself(const std::string& path, bool readOnly)
{
    if (::mount(path.c_str(), path.c_str(), nullptr, MS_BIND, nullptr) != 0)
        throw std::runtime_error(systemError("mount --bind " + path));
    if (readOnly && ::mount(nullptr, path.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
        throw std::runtime_error(systemError("mount -o remount,bind,ro " + path));
}

void unmount(const std::string& path)
{
    if (::umount2(path.c_str(), 0) != 0)
        throw std::runtime_error(systemError("umount " + path));
}

// Why mounting cannot be used here ("" when it can): tried once, in a child,
// with each kind of mount the tests use.
const std::string& mountsUnavailable()
{
    static const std::string why = [] {
        TempDir probe("faults");
        const ChildEnd end = inChild([&] {
            ownMounts();
            writeFile(probe.path("f"), "x");
            bindOnItself(probe.path("f"), true);
            bindOnItself(probe.root(), true);
            return std::string("ok");
        });
        if (end.how == "exit 0" && end.report == "ok")
            return std::string();
        const std::string prefix = "exception: ";
        if (end.report.rfind(prefix, 0) == 0)
            return end.report.substr(prefix.size());
        return end.report.empty() ? end.how : end.report;
    }();
    return why;
}

// ---- what a run saw, carried out of a child ----------------------------------------------------

struct Seen {
    std::string result;              // generation: "completed" or "ended"; save: "saved" or its error
    std::vector<std::string> log;    // the lines logged by the run
    Tree files;                      // the directory afterwards
};

void putText(std::string& out, const std::string& text)
{
    out += std::to_string(text.size()) + ":" + text;
}

std::string takeText(const std::string& in, std::size_t& at)
{
    const std::size_t colon = in.find(':', at);
    if (colon == std::string::npos)
        throw std::runtime_error("broken report");
    const std::size_t size = std::stoul(in.substr(at, colon - at));
    at = colon + 1 + size;
    return in.substr(colon + 1, size);
}

std::string pack(const std::vector<Seen>& runs)
{
    std::string out;
    for (const Seen& s : runs) {
        putText(out, s.result);
        putText(out, std::to_string(s.log.size()));
        for (const std::string& line : s.log)
            putText(out, line);
        putText(out, std::to_string(s.files.size()));
        for (const auto& [name, content] : s.files) {
            putText(out, name);
            putText(out, content);
        }
    }
    return out;
}

std::vector<Seen> unpack(const std::string& in)
{
    std::vector<Seen> runs;
    std::size_t at = 0;
    while (at < in.size()) {
        Seen s;
        s.result = takeText(in, at);
        for (std::size_t n = std::stoul(takeText(in, at)); n > 0; --n)
            s.log.push_back(takeText(in, at));
        for (std::size_t n = std::stoul(takeText(in, at)); n > 0; --n) {
            const std::string name = takeText(in, at);
            s.files[name] = takeText(in, at);
        }
        runs.push_back(std::move(s));
    }
    return runs;
}

// ---- where the tests work ----------------------------------------------------------------------

// root/disk/out is the component's directory and holds the model file;
// root/disk holds the generation's model file, root the scratch files.
struct Place {
    explicit Place(std::string fileName = "Wege.ili") : name(std::move(fileName)) {}
    TempDir root{"faults"};
    std::string disk = root.root() + "/disk";
    std::string dir = disk + "/out";
    std::string name;   // the component's file, relative to dir
    std::string path(const std::string& relative) const { return dir + "/" + relative; }
    std::string target() const { return path(name); }
    std::string model() const { return path("m.json"); }
    std::string scratch(const std::string& relative) const { return root.path(relative); }
};

// The directories a target below a sub-directory needs (sub and bak/sub).
Tree directoriesOf(const Place& p)
{
    Tree tree;
    const std::string parent = fs::path(p.name).parent_path().string();
    if (!parent.empty()) {
        tree[parent] = dirEntry;
        tree["bak"] = dirEntry;
        tree["bak/" + parent] = dirEntry;
    }
    return tree;
}

// The component's directory with the user's previous file in it.
void layOut(const Place& p)
{
    fs::create_directories(p.dir);
    for (const auto& [name, entry] : directoriesOf(p))
        fs::create_directories(p.path(name));
    writeFile(p.target(), oldIli());
}

// A model whose one component "Wege" holds the tables P1..Pn (each with the
// attribute Datum : DATE) of the topic N in the model M of the transfer
// `transfer` (TID=ANY), generated into dir; codeName, when given, is the
// component's "CodeName". What it generates is generatedText.
class Generation {
public:
    Generation(const std::string& dir, const std::string& transfer, int tables, const std::string& codeName = "")
    {
        RoseModel model = app.activeModel();
        setIliProperty(model, "Directory", dir);
        const RoseComponent component = model.topComponentPackage().newComponent("Wege");
        if (!codeName.empty())
            setIliProperty(component, "CodeName", codeName);
        RosePackage t = model.topPackage().newSubPackage(transfer);
        t.setStereotype("ILITRANSFER");
        setIliProperty(t, "CodeTID", "ANY");
        RosePackage m = t.newSubPackage("M");
        m.setStereotype("ILIMODEL");
        RosePackage n = m.newSubPackage("N");
        n.setStereotype("ILITOPIC");
        for (int i = 1; i <= tables; ++i) {
            RoseClass table = n.newClass("P" + std::to_string(i));
            setIliProperty(table.newAttribute("Datum", "DATE", ""), "Wertebereich", "DATE");
            table.assignToComponent(component);
        }
    }

    // One generation command; what it logged, and whether it ran to its end.
    Seen run(const std::string& dir)
    {
        const std::size_t before = rose->log().size();
        Seen seen;
        seen.result = generateCommand(app).completed ? "completed" : "ended";
        seen.log = runTemporaryStems(
            std::vector<std::string>(rose->log().begin() + static_cast<std::ptrdiff_t>(before), rose->log().end()));
        seen.files = snapshot(dir);
        return seen;
    }

    void save(const std::string& path) { standin::saveModel(*rose, path); }

private:
    std::unique_ptr<standin::Rose> rose = standin::Rose::create();
    RoseApplication app{RoseHandle::borrowed(rose->application())};
};

enum class Isolation {
    none,     // made and taken away in this process
    child,    // needs limits of its own: in a forked child
    mounts,   // needs mounts of its own: in a forked child with its own mount table
};

std::string isolationSkip(Isolation isolation)
{
    if (isolation == Isolation::mounts && !mountsUnavailable().empty())
        return "mounting is not permitted here (" + mountsUnavailable() + ")";
    return {};
}

// Runs scenario in this process or in a child, as the isolation asks.
std::string runIsolated(Isolation isolation, const std::function<std::string()>& scenario)
{
    if (isolation == Isolation::none)
        return scenario();
    const ChildEnd end = inChild([&] {
        if (isolation == Isolation::mounts)
            ownMounts();
        return scenario();
    });
    if (end.how != "exit 0")
        throw std::runtime_error("the child ended with " + end.how + ": " + end.report);
    return end.report;
}

// What run gives on a FaultyFileSystem with the fault inject (on the real
// file system when inject is nullptr).
Seen withFault(const char* inject, const std::function<Seen()>& run)
{
    if (inject == nullptr)
        return run();
    FaultyFileSystem files(FaultyFileSystem::parse(inject));
    const UseFileSystem use(files);
    return run();
}

// ---- generation: a fault during one run ---------------------------------------------------------

struct GenerationFault {
    const char* name;
    Isolation isolation;
    const char* inject;     // the fault of the FaultyFileSystem of the failed run (nullptr: none)
    const char* codeName;   // the component's "CodeName"; "" for Wege.ili
    void (*make)(const Place&);
    void (*undo)(const Place&);
    // The lines of the failed run.
    std::vector<std::string> (*log)(const Place&);
    bool completed;   // generateCommand's result: false when an error ended the run
    // bak is usable: an older backup lies in it before the run, and the failed
    // run must leave it as it was.
    bool olderBackup;
    // What the fault itself left in the directory.
    Tree (*leftovers)(const Place&);
};

std::ostream& operator<<(std::ostream& out, const GenerationFault& f)
{
    return out << f.name;
}

void nothing(const Place&) {}

const GenerationFault generationFaults[] = {
    {"BackupFileIsADirectory", Isolation::none, nullptr, "",
     [](const Place& p) { fs::create_directories(p.path("bak/Wege.ili/alt")); },
     [](const Place& p) { fs::remove_all(p.path("bak/Wege.ili")); },
     [](const Place& p) {
         return std::vector<std::string>{created(p.target()),
                                         "INTERLIS: ??? kann Datei <" + p.target() + "> nicht nach <" +
                                             p.path("bak/Wege.ili") + "> sichern: dort liegt ein Verzeichnis"};
     },
     true, false,
     [](const Place&) { return Tree{{"bak", dirEntry}, {"bak/Wege.ili", dirEntry}, {"bak/Wege.ili/alt", dirEntry}}; }},
    {"BackupDirectoryIsAFile", Isolation::none, nullptr, "",
     [](const Place& p) { writeFile(p.path("bak"), "keine Sicherung"); },
     [](const Place& p) { fs::remove(p.path("bak")); },
     [](const Place& p) {
         return std::vector<std::string>{created(p.target()),
                                         "INTERLIS: ??? Kann Datei <" + p.target() + "> nicht nach <" +
                                             p.path("bak/qvgen.tmp") + "> kopieren. 20 Not a directory"};
     },
     false, false, [](const Place&) { return Tree{{"bak", "keine Sicherung"}}; }},
    {"BackupDirectoryCannotBeMade", Isolation::none, nullptr, "",
     [](const Place& p) { fs::create_symlink("fehlt", p.path("bak")); },
     [](const Place& p) { fs::remove(p.path("bak")); },
     [](const Place& p) {
         return std::vector<std::string>{created(p.target()), "INTERLIS: ??? kann Verzeichnis <" + p.path("bak") +
                                                                  "> nicht erzeugen: 17 File exists"};
     },
     false, false, [](const Place&) { return Tree{{"bak", "-> fehlt"}}; }},
    {"BackupDirectoryCannotBeMadeOnAFullDisk", Isolation::none, "mkdir:ENOSPC", "", nothing, nothing,
     [](const Place& p) {
         return std::vector<std::string>{created(p.target()), "INTERLIS: ??? kann Verzeichnis <" + p.path("bak") +
                                                                  "> nicht erzeugen: 28 No space left on device"};
     },
     false, false, [](const Place&) { return Tree{}; }},
    {"BackupCopyFailsPartWay", Isolation::none, "copy:ENOSPC", "", nothing, nothing,
     [](const Place& p) {
         return std::vector<std::string>{created(p.target()), "INTERLIS: ??? Kann Datei <" + p.target() +
                                                                  "> nicht nach <" + p.path("bak/qvgen.tmp") +
                                                                  "> kopieren. 28 No space left on device"};
     },
     false, true, [](const Place&) { return Tree{}; }},
    {"ReadOnlyFileSystem", Isolation::mounts, nullptr, "",
     [](const Place& p) { bindOnItself(p.dir, true); },
     [](const Place& p) { unmount(p.dir); },
     // The user may not write the target there: the check before anything is
     // written refuses it.
     [](const Place& p) {
         return std::vector<std::string>{"INTERLIS: ??? *** Datei ist schreibgesch\xFCtzt: " + p.target()};
     },
     true, false, [](const Place&) { return Tree{}; }},
    {"TemporaryFileCannotBeMade", Isolation::none, "open:EMFILE", "", nothing, nothing,
     [](const Place& p) {
         return std::vector<std::string>{created(p.target()), "INTERLIS: ??? kann Datei <" + p.path("qvgen.tmp") +
                                                                  "> nicht zum schhreiben \xF6" "fnnen"};
     },
     true, true, [](const Place&) { return Tree{}; }},
    {"FileSizeLimitPartWay", Isolation::child, nullptr, "",
     [](const Place&) { failWritesBeyond(1000); },
     [](const Place&) { liftFileSizeLimit(); },
     [](const Place& p) {
         return std::vector<std::string>{created(p.target()), "INTERLIS: ??? kann Datei <" + p.path("qvgen.tmp") +
                                                                  "> nicht schreiben: 27 File too large"};
     },
     true, true, [](const Place&) { return Tree{}; }},
    {"DiskFullPartWay", Isolation::none, "write:ENOSPC:3", "", nothing, nothing,
     [](const Place& p) {
         return std::vector<std::string>{created(p.target()), "INTERLIS: ??? kann Datei <" + p.path("qvgen.tmp") +
                                                                  "> nicht schreiben: 28 No space left on device"};
     },
     true, true, [](const Place&) { return Tree{}; }},
    {"SyncFails", Isolation::none, "sync:EIO", "", nothing, nothing,
     [](const Place& p) {
         return std::vector<std::string>{created(p.target()), "INTERLIS: ??? kann Datei <" + p.path("qvgen.tmp") +
                                                                  "> nicht schreiben: 5 Input/output error"};
     },
     true, true, [](const Place&) { return Tree{}; }},
    {"CloseFails", Isolation::none, "close:EIO", "", nothing, nothing,
     [](const Place& p) {
         return std::vector<std::string>{created(p.target()), "INTERLIS: ??? kann Datei <" + p.path("qvgen.tmp") +
                                                                  "> nicht schreiben: 5 Input/output error"};
     },
     true, true, [](const Place&) { return Tree{}; }},
    {"RenameAcrossMountPoints", Isolation::mounts, nullptr, "sub\\Wege.ili",
     // The target lies on another mount than qvgen.tmp: rename fails, while
     // deleting the target would not.
     [](const Place& p) { bindOnItself(p.path("sub"), false); },
     [](const Place& p) { unmount(p.path("sub")); },
     [](const Place& p) {
         return std::vector<std::string>{created(p.target()), "INTERLIS: ??? kann Datei <" + p.path("qvgen.tmp") +
                                                                  "> nicht nach <" + p.target() +
                                                                  "> umbenennen: 18 Invalid cross-device link"};
     },
     true, true, [](const Place&) { return Tree{}; }},
};

class GenerationFaults : public ::testing::TestWithParam<GenerationFault> {};

TEST_P(GenerationFaults, OldFileStaysAndTheNextRunWritesTheNewOne)
{
    const GenerationFault& fault = GetParam();
    const std::string skip = isolationSkip(fault.isolation);
    if (!skip.empty())
        GTEST_SKIP() << skip;
    const std::string codeName = fault.codeName;
    const Place p(codeName.empty() ? "Wege.ili" : "sub/Wege.ili");
    layOut(p);
    const std::string olderText = "die Sicherung von fr\xFCher\r\n";
    if (fault.olderBackup) {
        fs::create_directories(fs::path(p.path("bak/" + p.name)).parent_path());
        writeFile(p.path("bak/" + p.name), olderText);
    }
    ASSERT_EQ(readerProblem(p.target()), "");
    Generation generation(p.dir, "Neu", newTables, codeName);

    const std::vector<Seen> runs = unpack(runIsolated(fault.isolation, [&] {
        fault.make(p);
        const Seen failed = withFault(fault.inject, [&] { return generation.run(p.dir); });
        fault.undo(p);
        return pack({failed, generation.run(p.dir)});
    }));
    ASSERT_EQ(runs.size(), 2u);

    // The failed run is reported, and the old file is there as it was.
    const Seen& failed = runs[0];
    EXPECT_EQ(failed.result, fault.completed ? "completed" : "ended");
    EXPECT_EQ(failed.log, fault.log(p));
    // Target and backup exactly as they were.
    Tree expected = directoriesOf(p);
    expected[p.name] = oldIli();
    if (fault.olderBackup) {
        expected["bak"] = dirEntry;
        expected["bak/" + p.name] = olderText;
    }
    for (const auto& [name, entry] : fault.leftovers(p))
        expected[name] = entry;
    EXPECT_EQ(treeDifference(failed.files, expected), "");
    EXPECT_EQ(readerProblemOfText(fileIn(failed.files, p.name), p.scratch("old.ili")), "");

    // Without the fault the next run writes the new text and keeps the old one in bak.
    const Seen& next = runs[1];
    EXPECT_EQ(next.result, "completed");
    EXPECT_EQ(next.log, std::vector<std::string>{created(p.target())});
    expected = directoriesOf(p);
    expected[p.name] = newIli();
    expected["bak"] = dirEntry;
    expected["bak/" + p.name] = oldIli();
    EXPECT_EQ(treeDifference(next.files, expected), "");
    EXPECT_EQ(readerProblemOfText(fileIn(next.files, p.name), p.scratch("new.ili")), "");
}

INSTANTIATE_TEST_SUITE_P(FaultInjection, GenerationFaults, ::testing::ValuesIn(generationFaults),
                         [](const ::testing::TestParamInfo<GenerationFault>& info) { return std::string(info.param.name); });

// ---- generation: the process killed in the middle of writing ---------------------------------------

struct KillPoint {
    const char* name;
    rlim_t limit;        // file size at which the kernel kills the run
    int oldTables;       // of the user's previous file
    bool asideCut;       // killed while copying the old file aside (else while writing qvgen.tmp)
};

class GenerationKilled : public ::testing::TestWithParam<KillPoint> {};

TEST_P(GenerationKilled, OldFileStaysAndTheNextRunIgnoresWhatWasLeft)
{
    const KillPoint& kill = GetParam();
    const Place p;
    fs::create_directories(p.dir);
    const std::string oldText = generatedText("Alt", kill.oldTables);
    writeFile(p.target(), oldText);
    const std::string olderText = "die Sicherung von fr\xFCher\r\n";
    fs::create_directories(p.path("bak"));
    writeFile(p.path("bak/Wege.ili"), olderText);
    if (kill.asideCut) {
        ASSERT_LT(newIli().size(), kill.limit);
        ASSERT_LT(kill.limit, oldText.size());
    } else {
        ASSERT_LT(kill.limit, newIli().size());
    }
    Generation generation(p.dir, "Neu", newTables);

    const ChildEnd end = inChild([&] {
        killWritesBeyond(kill.limit);
        generation.run(p.dir);
        return std::string("not killed");
    });
    ASSERT_EQ(end.how, signalled(SIGXFSZ)) << end.report;

    // Target and backup as they were; what the killed run left is cut off at the limit.
    Tree expected{{"Wege.ili", oldText}, {"bak", dirEntry}, {"bak/Wege.ili", olderText}};
    if (kill.asideCut) {
        expected["qvgen.tmp"] = newIli();
        expected["bak/qvgen.tmp"] = oldText.substr(0, kill.limit);
    } else {
        expected["qvgen.tmp"] = newIli().substr(0, kill.limit);
    }
    EXPECT_EQ(treeDifference(snapshot(p.dir), expected), "");
    EXPECT_EQ(readerProblem(p.target()), "");

    // A later run with a shorter text than the pieces left: nothing of them
    // reaches the new file or the backup, and they stay as they are.
    Generation shorter(p.dir, "Kurz", 1);
    const Seen next = shorter.run(p.dir);
    EXPECT_EQ(next.result, "completed");
    EXPECT_EQ(next.log, std::vector<std::string>{created(p.target())});
    // What the killed run left is not this run's: it stays as it was.
    Tree after = expected;
    after["Wege.ili"] = generatedText("Kurz", 1);
    after["bak/Wege.ili"] = oldText;
    EXPECT_EQ(treeDifference(next.files, after), "");
    EXPECT_EQ(readerProblem(p.target()), "");
}

// The new text has about 25 kB, the large old file about 38 kB.
const KillPoint killPoints[] = {
    {"WhileWritingTheTemporaryFile", 1000, 1, false},
    {"WhileCopyingTheOldFileAside", 30000, 600, true},
};

INSTANTIATE_TEST_SUITE_P(FaultInjection, GenerationKilled, ::testing::ValuesIn(killPoints),
                         [](const ::testing::TestParamInfo<KillPoint>& info) { return std::string(info.param.name); });

// ---- the model file: a fault during one save ---------------------------------------------------------

// The previous model file: a package "Alt" with one class.
std::unique_ptr<standin::Rose> oldModel()
{
    auto rose = standin::Rose::create();
    const RoseApplication app(RoseHandle::borrowed(rose->application()));
    app.activeModel().topPackage().newSubPackage("Alt").newClass("Bestand");
    return rose;
}

// What the run adds before it saves: a package "Neu" with 100 classes, more
// than every limit the tests set.
void grow(standin::Rose& rose)
{
    const RoseApplication app(RoseHandle::borrowed(rose.application()));
    const RosePackage neu = app.activeModel().topPackage().newSubPackage("Neu");
    for (int i = 1; i <= 100; ++i)
        neu.newClass("Klasse" + std::to_string(i));
}

// Saves to p.model(); then takes the fault away (when given) before anything
// else is done: without file descriptors not even the sanitizers' checks work.
Seen saveAndLook(standin::Rose& rose, const Place& p, void (*undo)(const Place&) = nullptr)
{
    std::exception_ptr failure;
    try {
        standin::saveModel(rose, p.model());
    } catch (...) {
        failure = std::current_exception();
    }
    if (undo)
        undo(p);
    Seen seen;
    seen.result = "saved";
    try {
        if (failure)
            std::rethrow_exception(failure);
    } catch (const standin::ModelFileError& e) {
        seen.result = e.what();
    }
    seen.files = snapshot(p.dir);
    return seen;
}

// "" when the text loads as a model file and holds the same model as
// expected, else why not.
std::string modelProblem(const std::string& text, const standin::Rose& expected, const std::string& scratch)
{
    writeFile(scratch, text);
    try {
        const auto loaded = standin::loadModel(scratch);
        std::string difference;
        if (!standin::sameModel(*loaded, expected, &difference))
            return "another model: " + difference;
    } catch (const standin::ModelFileError& e) {
        return e.what();
    }
    return {};
}

// model saved as p.model(); gives the file's content.
std::string newModelFileOf(standin::Rose& model, const Place& p)
{
    fs::create_directories(p.dir);
    standin::saveModel(model, p.model());
    return readFile(p.model());
}

struct SaveFault {
    const char* name;
    Isolation isolation;
    const char* inject;   // the fault of the FaultyFileSystem of the failed save (nullptr: none)
    void (*make)(const Place&, const std::string& oldText);
    void (*undo)(const Place&);
    const char* reason;   // what the save's error says after the file's name
};

std::ostream& operator<<(std::ostream& out, const SaveFault& f)
{
    return out << f.name;
}

void nothingMade(const Place&, const std::string&) {}

const SaveFault saveFaults[] = {
    {"NoDescriptorForTheTemporaryFile", Isolation::none, "open:EMFILE", nothingMade, nullptr,
     "cannot create a temporary file beside it: Too many open files"},
    {"ReadOnlyFileSystem", Isolation::mounts, nullptr,
     [](const Place& p, const std::string&) { bindOnItself(p.dir, true); },
     [](const Place& p) { unmount(p.dir); },
     "cannot create a temporary file beside it: Read-only file system"},
    {"FileSizeLimitPartWay", Isolation::child, nullptr,
     [](const Place&, const std::string&) { failWritesBeyond(1000); },
     [](const Place&) { liftFileSizeLimit(); },
     "cannot write: File too large"},
    {"DiskFullPartWay", Isolation::none, "write:ENOSPC", nothingMade, nullptr,
     "cannot write: No space left on device"},
    {"SyncFails", Isolation::none, "sync:EIO", nothingMade, nullptr, "cannot flush: Input/output error"},
    {"CloseFails", Isolation::none, "close:EIO", nothingMade, nullptr,
     "cannot close the temporary file: Input/output error"},
    {"TargetIsAMountPoint", Isolation::mounts, nullptr,
     [](const Place& p, const std::string&) { bindOnItself(p.model(), false); },
     [](const Place& p) { unmount(p.model()); },
     "cannot replace it: Device or resource busy"},
};

class ModelSaveFaults : public ::testing::TestWithParam<SaveFault> {};

TEST_P(ModelSaveFaults, OldFileStaysAndNoTemporaryFileIsLeft)
{
    const SaveFault& fault = GetParam();
    const std::string skip = isolationSkip(fault.isolation);
    if (!skip.empty())
        GTEST_SKIP() << skip;
    const Place p;
    fs::create_directories(p.dir);
    const auto before = oldModel();
    standin::saveModel(*before, p.model());
    const std::string oldText = readFile(p.model());
    const auto after = standin::loadModel(p.model());
    grow(*after);

    const std::vector<Seen> runs = unpack(runIsolated(fault.isolation, [&] {
        auto rose = standin::loadModel(p.model());
        grow(*rose);
        fault.make(p, oldText);
        const Seen failed = withFault(fault.inject, [&] { return saveAndLook(*rose, p, fault.undo); });
        return pack({failed, saveAndLook(*rose, p)});
    }));
    ASSERT_EQ(runs.size(), 2u);

    EXPECT_EQ(runs[0].result, "cannot save model file \"" + p.model() + "\": " + fault.reason);
    EXPECT_EQ(treeDifference(runs[0].files, (Tree{{"m.json", oldText}})), "");
    EXPECT_EQ(modelProblem(fileIn(runs[0].files, "m.json"), *before, p.scratch("old.json")), "");

    EXPECT_EQ(runs[1].result, "saved");
    ASSERT_EQ(runs[1].files.size(), 1u);
    EXPECT_EQ(modelProblem(fileIn(runs[1].files, "m.json"), *after, p.scratch("new.json")), "");
}

INSTANTIATE_TEST_SUITE_P(FaultInjection, ModelSaveFaults, ::testing::ValuesIn(saveFaults),
                         [](const ::testing::TestParamInfo<SaveFault>& info) { return std::string(info.param.name); });

// ---- both writers replace their files through the one routine ----------------------------------------

// A writer of the user's files: generation (Wege.ili) or the model file's save.
struct Writer {
    const char* name;
    std::string (*target)(const Place&);
    // Puts the old file in place; gives its content.
    std::string (*layOutOld)(const Place&);
    // Writes the new file on the current file system; gives its error ("" when none).
    std::string (*write)(const Place&);
    // The error when putting the temporary file in place fails with EIO.
    std::string (*replaceFailed)(const Place&, const std::string& temporary);
    // What a failed run leaves besides the old file (oldText: its content).
    Tree (*alsoLeft)(const std::string& oldText);
    // The calls after the file is in place (the generation's backup), and
    // after the temporary file is removed when the replacement failed.
    std::vector<std::string> (*afterReplace)(const Place&);
    std::vector<std::string> (*afterFailedReplace)(const Place&);
};

std::ostream& operator<<(std::ostream& out, const Writer& w)
{
    return out << w.name;
}

const Writer writers[] = {
    {"Generation", [](const Place& p) { return p.target(); },
     [](const Place& p) {
         layOut(p);
         return oldIli();
     },
     [](const Place& p) {
         const Seen seen = Generation(p.dir, "Neu", newTables).run(p.dir);
         return seen.log.size() > 1 ? seen.log[1] : std::string();
     },
     [](const Place& p, const std::string& temporary) {
         return "INTERLIS: ??? kann Datei <" + temporary + "> nicht nach <" + p.target() +
                "> umbenennen: 5 Input/output error";
     },
     // The backup stays as it was: there was none.
     [](const std::string&) { return Tree{{"bak", dirEntry}}; },
     [](const Place& p) {
         return std::vector<std::string>{"rename " + p.path("bak/qvgen.tmp") + " " + p.path("bak/Wege.ili"),
                                         "syncDirectory " + p.path("bak")};
     },
     [](const Place& p) { return std::vector<std::string>{"remove " + p.path("bak/qvgen.tmp")}; }},
    {"ModelFile", [](const Place& p) { return p.model(); },
     [](const Place& p) { return newModelFileOf(*oldModel(), p); },
     [](const Place& p) {
         auto rose = standin::loadModel(p.model());
         grow(*rose);
         try {
             standin::saveModel(*rose, p.model());
         } catch (const standin::ModelFileError& e) {
             return std::string(e.what());
         }
         return std::string();
     },
     [](const Place& p, const std::string&) {
         return "cannot save model file \"" + p.model() + "\": cannot replace it: Input/output error";
     },
     [](const std::string&) { return Tree{}; },
     [](const Place&) { return std::vector<std::string>{}; },
     [](const Place&) { return std::vector<std::string>{}; }},
};

// The file the writer opened first, and its calls other than writes.
std::string firstOpened(const std::vector<std::string>& calls)
{
    for (const std::string& call : calls) {
        if (call.rfind("open ", 0) == 0)
            return call.substr(5);
    }
    return {};
}

std::vector<std::string> withoutWrites(const std::vector<std::string>& calls)
{
    std::vector<std::string> kept;
    for (const std::string& call : calls) {
        if (call != "write")
            kept.push_back(call);
    }
    return kept;
}

class BothWriters : public ::testing::TestWithParam<Writer> {};

TEST_P(BothWriters, PutTheSyncedTemporaryFileInPlaceAndThenSyncTheDirectory)
{
    const Writer& writer = GetParam();
    const Place p;
    writer.layOutOld(p);
    const std::string oldText = readFile(writer.target(p));
    FaultyFileSystem files;
    {
        const UseFileSystem use(files);
        EXPECT_EQ(writer.write(p), "");
    }
    const std::string temporary = firstOpened(files.calls());
    EXPECT_EQ(fs::path(temporary).parent_path().string(), p.dir);
    std::vector<std::string> expected{"open " + temporary, "sync", "close",
                                      "rename " + temporary + " " + writer.target(p), "syncDirectory " + p.dir};
    for (const std::string& call : writer.afterReplace(p))
        expected.push_back(call);
    EXPECT_EQ(runTemporaryStems(withoutWrites(files.calls())), runTemporaryStems(expected));
    EXPECT_NE(readFile(writer.target(p)), oldText);
    EXPECT_FALSE(fs::exists(temporary));
}

TEST_P(BothWriters, ReportAFailingReplaceAndKeepTheOldFile)
{
    const Writer& writer = GetParam();
    const Place p;
    const std::string oldText = writer.layOutOld(p);
    const Tree before = snapshot(p.dir);
    FaultyFileSystem files(FaultyFileSystem::parse("rename:EIO"));
    std::string reported;
    {
        const UseFileSystem use(files);
        reported = writer.write(p);
    }
    const std::string temporary = firstOpened(files.calls());
    EXPECT_EQ(reported, runTemporaryStems(writer.replaceFailed(p, temporary)));
    std::vector<std::string> calls{"open " + temporary, "sync", "close",
                                   "rename " + temporary + " " + writer.target(p), "remove " + temporary};
    for (const std::string& call : writer.afterFailedReplace(p))
        calls.push_back(call);
    EXPECT_EQ(runTemporaryStems(withoutWrites(files.calls())), runTemporaryStems(calls));
    Tree expected = before;
    for (const auto& [name, entry] : writer.alsoLeft(oldText))
        expected[name] = entry;
    EXPECT_EQ(treeDifference(snapshot(p.dir), expected), "");
    EXPECT_EQ(readFile(writer.target(p)), oldText);
}

INSTANTIATE_TEST_SUITE_P(FaultInjection, BothWriters, ::testing::ValuesIn(writers),
                         [](const ::testing::TestParamInfo<Writer>& info) { return std::string(info.param.name); });

// ---- the command-line tool ----------------------------------------------------------------------------

const std::string demoIli = std::string(VANTREL_TEST_DATA) + "/demo.ili";

// What importing demo.ili into a new model gives.
std::unique_ptr<standin::Rose> importedDemo()
{
    auto rose = standin::Rose::create();
    const RoseApplication app(RoseHandle::borrowed(rose->application()));
    importCommand(app, [](std::string& path) {
        path = demoIli;
        return true;
    });
    return rose;
}

// The entries of a directory whose names start with prefix.
std::vector<std::string> entriesStartingWith(const std::string& dir, const std::string& prefix)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(prefix, 0) == 0)
            names.push_back(name);
    }
    return names;
}

// A new model saved as p.model().
std::string newModelFile(const Place& p)
{
    fs::create_directories(p.dir);
    standin::saveModel(*standin::Rose::create(), p.model());
    return readFile(p.model());
}

TEST(FaultInjectionCli, ImportWhoseSaveFailsKeepsTheModelFileAndExits1)
{
    const struct {
        const char* name;
        const char* program;
        const char* fault;     // VANTREL_FAULT of faultChild
        rlim_t limit;   // 0: none
        const char* reason;
    } cases[] = {
        {"file size limit", VANTREL_CLI, nullptr, 2000, "cannot write: File too large"},
        {"rename fails", VANTREL_FAULT_CHILD, "rename:EIO", 0, "cannot replace it: Input/output error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Place p;
        const std::string oldText = newModelFile(p);
        const std::vector<std::string> argv =
            std::string(c.program) == VANTREL_CLI
                ? std::vector<std::string>{c.program, "import", demoIli, "--model", p.model()}
                : std::vector<std::string>{c.program, "import", demoIli, p.model()};
        const ProcessEnd end = runProgram(
            argv,
            [&] {
                if (c.limit > 0)
                    failWritesBeyond(c.limit);
            },
            c.fault);

        EXPECT_EQ(end.how, "exit 1");
        EXPECT_EQ(end.out, "");
        EXPECT_EQ(end.err, "vantrel: cannot save model file \"" + p.model() + "\": " + c.reason + "\n");
        EXPECT_EQ(treeDifference(snapshot(p.dir), Tree{{"m.json", oldText}}), "");
        EXPECT_EQ(modelProblem(oldText, *standin::Rose::create(), p.scratch("check.json")), "");
    }
}

TEST(FaultInjectionCli, ImportKilledWhileSavingKeepsTheModelFileAndALaterImportSucceeds)
{
    const auto reference = importedDemo();
    const struct {
        const char* name;
        const char* program;
        const char* fault;     // VANTREL_FAULT of faultChild
        int signal;
        rlim_t limit;   // 0: none
    } cases[] = {
        {"killed by the file size limit part way", VANTREL_CLI, nullptr, SIGXFSZ, 2000},
        {"killed just before the sync of the temporary file", VANTREL_FAULT_CHILD, "sync:kill", SIGKILL, 0},
        {"killed just before the rename", VANTREL_FAULT_CHILD, "rename:kill", SIGKILL, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Place p;
        const std::string oldText = newModelFile(p);
        const std::vector<std::string> argv =
            std::string(c.program) == VANTREL_CLI
                ? std::vector<std::string>{c.program, "import", demoIli, "--model", p.model()}
                : std::vector<std::string>{c.program, "import", demoIli, p.model()};
        const ProcessEnd killed = runProgram(
            argv,
            [&] {
                if (c.limit > 0)
                    killWritesBeyond(c.limit);
            },
            c.fault);
        ASSERT_EQ(killed.how, signalled(c.signal)) << killed.err;

        // The model file as it was, and the killed save's temporary file beside it.
        EXPECT_EQ(readFile(p.model()), oldText);
        EXPECT_EQ(modelProblem(oldText, *standin::Rose::create(), p.scratch("check.json")), "");
        const std::vector<std::string> stale = entriesStartingWith(p.dir, ".m.json.tmp-");
        ASSERT_EQ(stale.size(), 1u);
        const std::string staleText = readFile(p.path(stale[0]));
        if (c.limit > 0) {
            EXPECT_EQ(staleText.size(), c.limit);
        }

        // A later generation loads the old model; a later import saves.
        const ProcessEnd generated = runProgram({VANTREL_CLI, "generate", "--model", p.model()});
        EXPECT_EQ(generated.how, "exit 0") << generated.err;
        EXPECT_EQ(generated.out + generated.err, generateSummary(0, 0, 0));
        EXPECT_EQ(readFile(p.model()), oldText);

        const ProcessEnd imported = runProgram({VANTREL_CLI, "import", demoIli, "--model", p.model()});
        EXPECT_EQ(imported.how, "exit 0") << imported.err;
        EXPECT_EQ(imported.out, "wrote " + p.model() + "\nimported " + demoIli +
                                    ": TRANSFER Demo, MODEL Plan, topics 1, tables 2 into " + p.model() + "\n");
        EXPECT_EQ(imported.err, "");
        EXPECT_EQ(modelProblem(readFile(p.model()), *reference, p.scratch("check.json")), "");
        EXPECT_EQ(readFile(p.path(stale[0])), staleText);
        EXPECT_EQ(snapshot(p.dir).size(), 2u);
    }
}

TEST(FaultInjectionCli, SaveStepsAroundTemporaryFilesLeftUnderItsOwnName)
{
    // Left by an earlier process that had the same pid: the names the save
    // tries first, each longer than the new model.
    const Place p;
    newModelFile(p);
    const std::string stale(200000, 's');
    const ProcessEnd end = runProgram({VANTREL_CLI, "import", demoIli, "--model", p.model()}, [&] {
        for (int serial = 1; serial <= 3; ++serial)
            writeFile(p.path(".m.json.tmp-" + std::to_string(::getpid()) + "-" + std::to_string(serial)), stale);
    });
    EXPECT_EQ(end.how, "exit 0") << end.err;
    EXPECT_EQ(modelProblem(readFile(p.model()), *importedDemo(), p.scratch("check.json")), "");
    Tree expected{{"m.json", readFile(p.model())}};
    for (int serial = 1; serial <= 3; ++serial)
        expected[".m.json.tmp-" + std::to_string(end.pid) + "-" + std::to_string(serial)] = stale;
    EXPECT_EQ(treeDifference(snapshot(p.dir), expected), "");
}

// The model file of a Generation, saved beside the component's directory.
std::string generationModelFile(const Place& p, const std::string& transfer, int tables)
{
    Generation generation(p.dir, transfer, tables);
    const std::string path = p.disk + "/" + transfer + ".json";
    generation.save(path);
    return path;
}

TEST(FaultInjectionCli, GenerationFailuresAreLoggedAndExit1)
{
    const struct {
        const char* name;
        const char* program;
        const char* fault;     // VANTREL_FAULT of faultChild
        rlim_t limit;            // 0: none
        bool backupIsADirectory;
        const char* error;       // the error line after "INTERLIS: ??? ", "@" standing for the directory
    } cases[] = {
        {"backup cannot be copied", VANTREL_CLI, nullptr, 0, true,
         "kann Datei <@/Wege.ili> nicht nach <@/bak/Wege.ili> sichern: dort liegt ein Verzeichnis"},
        {"write fails part way", VANTREL_CLI, nullptr, 1000, false,
         "kann Datei <@/qvgen.tmp> nicht schreiben: 27 File too large"},
        {"rename fails", VANTREL_FAULT_CHILD, "rename:EIO", 0, false,
         "kann Datei <@/qvgen.tmp> nicht nach <@/Wege.ili> umbenennen: 5 Input/output error"},
        {"the copy aside fails part way", VANTREL_FAULT_CHILD, "copy:ENOSPC", 0, false,
         "Kann Datei <@/Wege.ili> nicht nach <@/bak/qvgen.tmp> kopieren. 28 No space left on device"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Place p;
        layOut(p);
        if (c.backupIsADirectory)
            fs::create_directories(p.path("bak/Wege.ili"));
        const std::string model = generationModelFile(p, "Neu", newTables);
        const std::string modelText = readFile(model);
        const std::vector<std::string> argv =
            std::string(c.program) == VANTREL_CLI ? std::vector<std::string>{c.program, "generate", "--model", model}
                                                  : std::vector<std::string>{c.program, "generate", model};
        const ProcessEnd end = runProgram(
            argv,
            [&] {
                if (c.limit > 0)
                    failWritesBeyond(c.limit);
            },
            c.fault);

        std::string error = c.error;
        for (std::size_t at; (at = error.find('@')) != std::string::npos;)
            error.replace(at, 1, p.dir);
        EXPECT_EQ(end.how, "exit 1");
        // A run that put the new file in place and then failed to keep the
        // old one in bak/ has written it.
        const bool replaced = error.find("die vorige Datei liegt in") != std::string::npos;
        EXPECT_EQ(runTemporaryStems(end.out), created(p.target()) + "\nINTERLIS: ??? " + error + "\n" +
                                                  (replaced ? generateSummary(1, 0, 0) : generateSummary(0, 0, 1)));
        EXPECT_EQ(end.err, "");
        EXPECT_EQ(readFile(p.target()), oldIli());
        EXPECT_EQ(readerProblem(p.target()), "");
        EXPECT_EQ(entriesStartingWith(p.dir, "qvgen.tmp"), std::vector<std::string>{});
        EXPECT_EQ(readFile(model), modelText);
    }
}

TEST(FaultInjectionCli, GenerationKilledBeforeTheRenameKeepsTheOldFileAndTheNextRunLeavesWhatWasLeft)
{
    const Place p;
    layOut(p);
    const std::string model = generationModelFile(p, "Neu", newTables);
    const std::string modelText = readFile(model);

    const ProcessEnd killed = runProgram({VANTREL_FAULT_CHILD, "generate", model}, {}, "rename:kill");
    ASSERT_EQ(killed.how, signalled(SIGKILL)) << killed.err;
    EXPECT_EQ(killed.out, created(p.target()) + "\n");
    // The old file and its copy aside; no backup yet, as the target was not replaced.
    EXPECT_EQ(treeDifference(snapshot(p.dir), Tree{{"Wege.ili", oldIli()},
                                                   {"bak", dirEntry},
                                                   {"bak/qvgen.tmp", oldIli()},
                                                   {"qvgen.tmp", newIli()}}),
              "");
    EXPECT_EQ(readerProblem(p.target()), "");

    // The complete text left in the killed run's temporary file is not taken
    // for the output of the next run, whose text is shorter; the next run
    // writes files of its own and leaves those of the killed run alone.
    const std::string shorter = generationModelFile(p, "Kurz", 1);
    const ProcessEnd next = runProgram({VANTREL_CLI, "generate", "--model", shorter});
    EXPECT_EQ(next.how, "exit 0") << next.err;
    EXPECT_EQ(next.out, created(p.target()) + "\n" + generateSummary(1, 0, 0));
    EXPECT_EQ(treeDifference(snapshot(p.dir),
                             Tree{{"Wege.ili", generatedText("Kurz", 1)},
                                  {"bak", dirEntry},
                                  {"bak/Wege.ili", oldIli()},
                                  {"bak/qvgen.tmp", oldIli()},
                                  {"qvgen.tmp", newIli()}}),
              "");
    EXPECT_EQ(readerProblem(p.target()), "");
    EXPECT_EQ(readFile(model), modelText);
}

// ---- the output file of the generation ---------------------------------------------------------

// The generated text reaches the file one line per write, so that a write that
// fails part way leaves whole lines before it, and nothing is written after it.
TEST(FaultInjectionOutputFile, WritesOneLinePerCallAndNothingAfterAFailure)
{
    const struct {
        const char* name;
        const char* fault;   // nullptr: none
        std::string text;
        std::vector<std::string> calls;   // after "open PATH"
        std::string error;                // errorText after close
    } cases[] = {
        {"lines", nullptr, "TRANSFER T;\r\n\tMODEL M\r\n", {"write", "write", "sync", "close"}, ""},
        {"a rest without CR LF", nullptr, "a\r\nb", {"write", "write", "sync", "close"}, ""},
        {"CR LF inside a line's text", nullptr, "a\r\r\nb\r\n", {"write", "write", "sync", "close"}, ""},
        {"second write fails", "write:ENOSPC:2", "a\r\nb\r\nc\r\n", {"write", "write", "close"},
         "28 No space left on device"},
        {"close fails", "close:EIO", "a\r\n", {"write", "sync", "close"}, "5 Input/output error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir{"outputFile"};
        std::string path;
        FaultyFileSystem files = c.fault ? FaultyFileSystem(FaultyFileSystem::parse(c.fault)) : FaultyFileSystem();
        bool closed = false;
        std::string error;
        {
            const UseFileSystem use(files);
            OutputFile out;
            ASSERT_TRUE(out.open(dir.root() + "/qvgen.tmp", &path));
            EXPECT_EQ(path.rfind(dir.root() + "/qvgen.tmp-" + std::to_string(::getpid()) + "-", 0), 0u) << path;
            out.writeText(c.text);
            closed = out.close();
            error = out.errorText();
        }
        std::vector<std::string> expected{"open " + path};
        expected.insert(expected.end(), c.calls.begin(), c.calls.end());
        EXPECT_EQ(files.calls(), expected);
        EXPECT_EQ(closed, c.error.empty());
        EXPECT_EQ(error, c.error);
        if (c.error.empty()) {
            EXPECT_EQ(readFile(path), c.text);
        }
    }
}

// ---- limits -------------------------------------------------------------------------------------

// Component packages may nest to any depth in a model file, and each level is
// a directory level of the output. A deep nesting must end the run at the
// temporary file of its component, whose path is far too long, and not
// overflow the stack on the way up the packages.
TEST(FaultInjectionLimits, DeeplyNestedComponentPackagesEndTheRunWithAMessageNotACrash)
{
    const int depth = 200000;
    const Place p;
    fs::create_directories(p.dir);
    const auto rose = standin::Rose::create();
    const RoseApplication app(RoseHandle::borrowed(rose->application()));
    setIliProperty(app.activeModel(), "Directory", p.dir);
    RoseComponentPackage package = app.activeModel().topComponentPackage();
    for (int i = 0; i < depth; ++i)
        package = RoseComponentPackage(RoseHandle::owning(standin::newComponentSubPackage(package.dispatch(), "K")));
    app.activeModel().topPackage().newClass("P").assignToComponent(package.newComponent("Tief"));

    const ChildEnd end = inChild([&] {
        // A crash report of the sanitizers would only repeat what the status says.
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 2);
        ::close(null);
        const bool completed = generateCommand(app).completed;
        const std::vector<std::string>& log = rose->log();
        std::string report = completed ? "completed" : "ended";
        for (const std::string& named : log) {
            const std::string line = runTemporaryStems(named);
            report += "\n" + line.substr(0, 60) + " ... " + line.substr(line.size() > 50 ? line.size() - 50 : 0);
        }
        return report;
    });
    const std::string created = "INTERLIS: erstelle *" + p.dir + "/K/K/K/K/K/K/K/K/K/K/K/K/K/K/K/K/K/K/K/K/K/K";
    const std::string error = "INTERLIS: ??? kann Datei <" + p.dir + "/K/K/K/K/K/K/K/K/K/K/K/K/K/K/K/K/K/K/K/K";
    EXPECT_EQ(end.how, "exit 0");
    EXPECT_EQ(end.report, "completed\n" + created.substr(0, 60) + " ... /K/K/K/K/K/K/K/K/K/K/K/K/K/K/K/K/K/K/K/K/Tief.ili*\n" +
                              error.substr(0, 60) + " ... K/K/K> ist nicht zug\xE4nglich: 36 File name too long");
}

}  // namespace
