#include "app/lsp/diagnosticScheduler.h"

#include "interlis/iliDatDef.h"

#include <utility>

#ifdef __GLIBC__
#include <malloc.h>
#endif

DiagnosticScheduler::DiagnosticScheduler(Publish publish, PositionEncoding encoding,
                                         std::chrono::milliseconds debounce)
    : publish(std::move(publish)), encoding(encoding), debounce(debounce), worker([this] { work(); }),
      analyst([this] { analyse(); })
{
}

DiagnosticScheduler::~DiagnosticScheduler()
{
    {
        const std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
        pending.clear();
        toAnalyse.clear();
    }
    wake.notify_all();
    analysed.notify_all();
    worker.join();
    analyst.join();
}

void DiagnosticScheduler::changed(const std::string& uri, Version version, bool opened)
{
    {
        const std::lock_guard<std::mutex> lock(mutex);
        current[uri] = version.version;
        analyses.erase(uri);
        toAnalyse[uri] = version;
        const auto now = std::chrono::steady_clock::now();
        pending[uri] = Job{std::move(version), opened ? now : now + debounce};
    }
    wake.notify_all();
    analysed.notify_all();
}

void DiagnosticScheduler::closed(const std::string& uri)
{
    const std::lock_guard<std::mutex> lock(mutex);
    current.erase(uri);
    pending.erase(uri);
    analyses.erase(uri);
    toAnalyse.erase(uri);
}

bool DiagnosticScheduler::analysing(const std::string& uri, int version) const
{
    const auto waiting = toAnalyse.find(uri);
    return (waiting != toAnalyse.end() && waiting->second.version == version) ||
           (analysingUri == uri && analysingVersion == version);
}

std::shared_ptr<const DocumentAnalysis> DiagnosticScheduler::analysis(const std::string& uri, int version) const
{
    std::unique_lock<std::mutex> lock(mutex);
    analysed.wait(lock, [&] { return stopping || !analysing(uri, version); });
    const auto found = analyses.find(uri);
    if (found == analyses.end() || found->second->version != version)
        return nullptr;
    return found->second;
}

void DiagnosticScheduler::work()
{
    DatenDefinitionFactory factory;
    std::unique_lock<std::mutex> lock(mutex);
    while (!stopping) {
        if (pending.empty()) {
#ifdef __GLIBC__
            // A quarter of a second without a change: what the reads and
            // analyses took goes back to the system (of every thread's heap),
            // so that an open document holds little more than its text and
            // its analysis. Not sooner, as it takes a few milliseconds that a
            // change typed meanwhile would wait.
            if (trimOwed) {
                if (wake.wait_for(lock, std::chrono::milliseconds(250)) == std::cv_status::timeout && pending.empty()) {
                    trimOwed = false;
                    lock.unlock();
                    malloc_trim(0);
                                lock.lock();
                }
                continue;
            }
#endif
            wake.wait(lock);
            continue;
        }
        auto next = pending.begin();
        for (auto p = pending.begin(); p != pending.end(); ++p)
            if (p->second.due < next->second.due)
                next = p;
        // The time is copied: while the wait lets the lock go, the job may
        // be replaced or dropped.
        const std::chrono::steady_clock::time_point due = next->second.due;
        if (due > std::chrono::steady_clock::now()) {
            wake.wait_until(lock, due);
            continue;
        }
        const std::string uri = next->first;
        Version version = std::move(next->second.version);
        pending.erase(next);
        lock.unlock();
        // The diagnostics first; the analysis for the requests after them,
        // unless a diagnostic needed it.
        std::shared_ptr<const DocumentAnalysis> analysis;
        const auto analysisOf = [&]() -> const DocumentAnalysis& {
            if (!analysis)
                analysis = std::make_shared<const DocumentAnalysis>(version.text, version.version);
            return *analysis;
        };
        std::unique_ptr<TransferDef> read;
        std::vector<DocumentDiagnostic> diagnostics;
        {
            const ReaderText text(*version.text);
            diagnostics = diagnose(text, analysisOf, version.name, version.diskFile, encoding, factory, read);
        }
        lock.lock();
        const auto open = current.find(uri);
        if (open == current.end() || open->second != version.version)
            continue;
        publish(uri, version.version, diagnostics);
        // An analysis that a diagnostic needed serves the requests, unless
        // the second thread has made its own by now.
        if (analysis && !analyses.count(uri)) {
            analyses[uri] = std::move(analysis);
            toAnalyse.erase(uri);
            analysed.notify_all();
        }
        lock.unlock();
        read.reset();
        lock.lock();
        trimOwed = true;
    }
}

void DiagnosticScheduler::analyse()
{
    std::unique_lock<std::mutex> lock(mutex);
    while (!stopping) {
        if (toAnalyse.empty()) {
            analysed.wait(lock);
            continue;
        }
        const auto next = toAnalyse.begin();
        const std::string uri = next->first;
        Version version = std::move(next->second);
        toAnalyse.erase(next);
        analysingUri = uri;
        analysingVersion = version.version;
        lock.unlock();
        auto made = std::make_shared<const DocumentAnalysis>(version.text, version.version);
        if (outlines)
            made->symbolsSize(encoding);
        lock.lock();
        const auto open = current.find(uri);
        if (open != current.end() && open->second == version.version)
            std::swap(analyses[uri], made);
        analysingUri.clear();
        analysed.notify_all();
        lock.unlock();
        made.reset();   // the one it replaced, or the one not needed
        lock.lock();
        // What the analysis took on the way, and the analysis it replaced,
        // go back to the system once the documents are left alone.
        trimOwed = true;
        wake.notify_all();
    }
}
