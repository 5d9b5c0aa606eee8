// Reads that run at the same time: each read has its own reader, channel and
// sinks, so reads of different files on several threads give, each, exactly
// what the same read gives alone (the tree, the messages with their lines,
// the scanner's warnings, the DERIVATIVES section, the error). And a text in
// memory reads exactly as a file of the same bytes.

#include "basics/qvex.h"
#include "interlis/iliDatDef.h"
#include "interlis/iliParser.h"
#include "interlis/interlis.h"

#include "testSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

const std::string codeTail = "FORMAT FREE;\n"
                             "CODE BLANK = DEFAULT, UNDEFINED = DEFAULT, CONTINUE = DEFAULT; TID = ANY; END.\n";

void addDomains(std::string& out, const WertebereichDefMap* domains, const char* indent)
{
    if (!domains)
        return;
    for (const auto& [name, domain] : domains->defs)
        out += std::string(indent) + "DOMAIN " + name + " @" + std::to_string(domain->line) + "\n";
}

// The names and lines of the tree, one line each.
std::string outline(const TransferDef& transfer)
{
    std::string out = "TRANSFER " + transfer.name + "\n";
    addDomains(out, transfer.wertebereichdefmap, " ");
    const DatenModell* model = transfer.get_datenmodell();
    out += " MODEL " + model->name + " @" + std::to_string(model->lines.line) + "-" +
           std::to_string(model->lines.endLine) + " " + model->lines.endName + "\n";
    addDomains(out, model->wertebereichdefmap, "  ");
    for (const auto& [name, topic] : model->themen) {
        out += "  TOPIC " + name + " @" + std::to_string(topic->lines.line) + "-" +
               std::to_string(topic->lines.endLine) + "\n";
        addDomains(out, topic->wertebereichdefmap, "   ");
        for (const auto& table : topic->tabellen) {
            out += "   TABLE " + table->name + " @" + std::to_string(table->lines.line) + "-" +
                   std::to_string(table->lines.endLine) + (table->optional ? " optional" : "") + "\n";
            for (const auto& attr : table->attrdef->attribute)
                out += "    " + attr->name + " @" + std::to_string(attr->line) + (attr->optional ? " optional" : "") +
                       " " + attr->erlaeuterung + "\n";
            out += "    idents " + std::to_string(table->attrdef->identdefs.size()) + "\n";
        }
    }
    return out;
}

// A factory whose topics report on the channel of the read that makes them.
class ReportingFactory : public DatenDefinitionFactory {
public:
    Thema* create_thema() override
    {
        yyerror("Thema");
        return DatenDefinitionFactory::create_thema();
    }
};

// Everything one read gives.
struct Outcome {
    std::string tree;          // outline, "" when the read failed
    std::string messages;      // of the read's own listener
    int messageCount = 0;
    std::string warnings;      // "LINE: TEXT" each
    std::string derivatives;   // names and lines of the DERIVATIVES section seen
    std::string error;         // "EXNAME CODE: MESSAGE" of a failed read

    bool operator==(const Outcome&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Outcome& o)
{
    return os << "tree:\n"
              << o.tree << "messages (" << o.messageCount << "):\n"
              << o.messages << "warnings:\n"
              << o.warnings << "derivatives:\n"
              << o.derivatives << "error: " << o.error;
}

struct Input {
    std::string path;
    std::string bytes;
    bool reporting = false;   // read with the ReportingFactory
};

// Reads the input from its file, or from its bytes in memory under its path.
Outcome readOnce(const Input& input, bool fromMemory)
{
    Outcome o;
    yyerrListener listener;
    IliReadOptions options;
    options.listener = &listener;
    options.scannerWarnings = [&o](int line, const std::string& text) {
        o.warnings += std::to_string(line) + ": " + text + "\n";
    };
    options.derivatives = [&o](const DatenModell& section) {
        o.derivatives += section.name + " @" + std::to_string(section.lines.line) + "-" +
                         std::to_string(section.lines.endLine) + "\n";
        for (const auto& [name, topic] : section.themen)
            o.derivatives += " " + name + "\n";
    };
    ReportingFactory reporting;
    DatenDefinitionFactory* factory = input.reporting ? &reporting : nullptr;
    try {
        const std::unique_ptr<TransferDef> transfer =
            fromMemory ? readili(IliText{input.path, input.bytes}, factory, options)
                       : readili(input.path, factory, options);
        o.tree = outline(*transfer);
    } catch (const EXroot& e) {
        o.error = e.exname + " " + std::to_string(e.code) + ": " + e.get_message();
    }
    o.messages = listener.messages;
    o.messageCount = listener.messageCount;
    return o;
}

std::string contentOf(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The corpus files and small files that fail in every way the reader knows,
// with warnings, CR LF lines, a DERIVATIVES section and a reporting factory.
std::vector<Input> inputs(const TempDir& dir)
{
    std::vector<Input> all;
    const auto add = [&](const std::string& name, const std::string& bytes, bool reporting = false) {
        all.push_back(Input{dir.write(name, bytes), bytes, reporting});
    };
    const std::string topic = "TRANSFER T;\nMODEL M\nTOPIC A =\nTABLE X = a : TEXT*3; IDENT a; END X;\nEND A.\n";
    add("good.ili", topic + "END M.\n" + codeTail);
    add("syntax.ili", "TRANSFER T;\nMODEL M\nTOPIC A =\nEND A.\n");
    add("warnings.ili", "TRANSFER T; ?\nMODEL M\n$ TOPIC A =\nTABLE X = a : TEXT*3; IDENT a; END X;\nEND A.\n"
                        "END M. %\n" + codeTail);
    add("open.ili", "TRANSFER T;\nDOMAIN\nD = TEXT*3 //offen\n");
    add("crlf.ili", "TRANSFER T;\r\nMODEL M\r\n\r\nTOPIC A =\r\nEND A.\r\n");
    add("ctrlz.ili", topic + "END M.\n" + codeTail + "\x1A" "TRANSFER Rest; \xFF");
    add("duplicate.ili", "TRANSFER T;\nMODEL M\nTOPIC A = TABLE X = a : DATE; NO IDENT END X; END A.\n"
                         "TOPIC A = TABLE Y = a : DATE; NO IDENT END Y; END A.\nEND M.\n" + codeTail);
    add("undefined.ili", "TRANSFER T;\nMODEL M\nTOPIC A = TABLE X = a : Nirgends;\n");
    add("derivatives.ili", topic + "END M.\nDERIVATIVES D\nTOPIC B = TABLE Y = n : DATE; NO IDENT END Y; END B.\n"
                                   "END D.\n" + codeTail);
    add("reporting.ili", topic + "TOPIC B = TABLE Y = n : DATE; NO IDENT END Y; END B.\nEND M.\n" + codeTail, true);
    all.push_back(Input{dir.path("missing.ili"), "", false});

    const fs::path corpus = fs::path(VANTREL_CORPUS) / "ili1";
    std::vector<fs::path> files;
    if (fs::is_directory(corpus))
        for (const auto& entry : fs::directory_iterator(corpus))
            if (entry.is_regular_file() && entry.path().extension() == ".ili")
                files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files)
        all.push_back(Input{file.string(), contentOf(file), false});
    return all;
}

TEST(ReaderThreads, TextInMemoryReadsAsTheFileOfTheSameBytes)
{
    TempDir dir{"readerthreads"};
    for (const Input& input : inputs(dir)) {
        if (input.path == dir.path("missing.ili"))
            continue;   // a text in memory is always there
        SCOPED_TRACE(input.path);
        const Outcome fromFile = readOnce(input, false);
        EXPECT_EQ(readOnce(input, true), fromFile);
    }
}

TEST(ReaderThreads, ReadsAtTheSameTimeGiveWhatEachGivesAlone)
{
    TempDir dir{"readerthreads"};
    const std::vector<Input> all = inputs(dir);
    std::vector<Outcome> alone;
    for (const Input& input : all)
        alone.push_back(readOnce(input, false));
    // The cases above fail, warn and report as they should; a read that
    // leaked into another would show there.
    ASSERT_NE(alone[1].messages, "");
    ASSERT_NE(alone[2].warnings, "");
    ASSERT_NE(alone[8].derivatives, "");
    ASSERT_EQ(alone[9].messageCount, 2);

    // Each thread reads every input, starting at a different one, from the
    // file and from memory in turn.
    const std::size_t threads = std::max(4u, std::min(8u, std::thread::hardware_concurrency()));
    std::vector<std::vector<std::string>> mismatches(threads);
    std::vector<std::thread> pool;
    for (std::size_t t = 0; t < threads; ++t) {
        pool.emplace_back([&, t] {
            for (std::size_t round = 0; round < 2; ++round) {
                for (std::size_t k = 0; k < all.size(); ++k) {
                    const std::size_t i = (k + t * 7) % all.size();
                    const bool fromMemory = (k + t + round) % 2 == 1 && all[i].path != dir.path("missing.ili");
                    const Outcome o = readOnce(all[i], fromMemory);
                    if (!(o == alone[i])) {
                        std::ostringstream text;
                        text << all[i].path << (fromMemory ? " (memory)" : "") << ":\n" << o;
                        mismatches[t].push_back(text.str());
                    }
                }
            }
        });
    }
    for (std::thread& t : pool)
        t.join();
    for (std::size_t t = 0; t < threads; ++t)
        for (const std::string& m : mismatches[t])
            ADD_FAILURE() << "thread " << t << ": " << m;
}

} // namespace
