#include "app/lsp/diagnosticScheduler.h"

#include "interlis/iliDatDef.h"

#include <utility>

DiagnosticScheduler::DiagnosticScheduler(Publish publish, PositionEncoding encoding,
                                         std::chrono::milliseconds debounce)
    : publish(std::move(publish)), encoding(encoding), debounce(debounce), worker([this] { work(); })
{
}

DiagnosticScheduler::~DiagnosticScheduler()
{
    {
        const std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
        pending.clear();
    }
    wake.notify_all();
    worker.join();
}

void DiagnosticScheduler::changed(const std::string& uri, Version version, bool opened)
{
    {
        const std::lock_guard<std::mutex> lock(mutex);
        current[uri] = version.version;
        analyses.erase(uri);
        const auto now = std::chrono::steady_clock::now();
        pending[uri] = Job{std::move(version), opened ? now : now + debounce};
    }
    wake.notify_all();
}

void DiagnosticScheduler::closed(const std::string& uri)
{
    const std::lock_guard<std::mutex> lock(mutex);
    current.erase(uri);
    pending.erase(uri);
    analyses.erase(uri);
}

std::shared_ptr<const DocumentAnalysis> DiagnosticScheduler::analysis(const std::string& uri, int version) const
{
    const std::lock_guard<std::mutex> lock(mutex);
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
        const auto analysed = [&]() -> const DocumentAnalysis& {
            if (!analysis)
                analysis = std::make_shared<const DocumentAnalysis>(version.text, version.version);
            return *analysis;
        };
        std::unique_ptr<TransferDef> read;
        std::vector<DocumentDiagnostic> diagnostics;
        {
            const ReaderText text(*version.text);
            diagnostics = diagnose(text, analysed, version.name, version.diskFile, encoding, factory, read);
        }
        lock.lock();
        auto open = current.find(uri);
        if (open == current.end() || open->second != version.version)
            continue;
        publish(uri, version.version, diagnostics);
        lock.unlock();
        read.reset();
        analysed();
        lock.lock();
        open = current.find(uri);
        if (open != current.end() && open->second == version.version)
            analyses[uri] = std::move(analysis);
    }
}
