// Reads the open documents for their diagnostics on a thread of its own, one
// read at a time: a change is read once the document has been left alone for
// the debounce time (at once when it is opened); while a read runs, later
// changes wait for it and are then read as one; a result is published only
// while its version is still the document's, so no stale diagnostics are
// ever published. A second thread analyses each new version
// (documentAnalysis.h) for the requests on it at the same time, the latest
// of each document once.
#pragma once

#include "app/lsp/documentAnalysis.h"
#include "app/lsp/documentDiagnostics.h"
#include "app/lsp/positions.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class DiagnosticScheduler {
public:
    // Called on the scheduler's thread with the diagnostics of a version that is current.
    using Publish = std::function<void(const std::string& uri, int version, const std::vector<DocumentDiagnostic>&)>;

    DiagnosticScheduler(Publish publish, PositionEncoding encoding, std::chrono::milliseconds debounce);
    // Waits for the read that runs; drops the others.
    ~DiagnosticScheduler();
    DiagnosticScheduler(const DiagnosticScheduler&) = delete;
    DiagnosticScheduler& operator=(const DiagnosticScheduler&) = delete;

    struct Version {
        std::string name;       // for the reader's messages (Windows-1252)
        std::string diskFile;   // the document's file, or ""
        int version = 0;
        std::shared_ptr<const std::string> text;
    };
    // A new version of the document; opened: read it at once.
    void changed(const std::string& uri, Version version, bool opened);
    // The document is closed: nothing more is published for it.
    void closed(const std::string& uri);

    // The client asks for outlines: the second thread counts the answer to
    // documentSymbol with each analysis.
    void outlinesWanted() { outlines = true; }

    // The analysis of that version of the document, once the second thread
    // made it (waiting for it while it is being made); null when it is not
    // to be made.
    std::shared_ptr<const DocumentAnalysis> analysis(const std::string& uri, int version) const;

private:
    void work();
    void analyse();
    bool analysing(const std::string& uri, int version) const;

    struct Job {
        Version version;
        std::chrono::steady_clock::time_point due;
    };

    Publish publish;
    PositionEncoding encoding;
    std::chrono::milliseconds debounce;
    mutable std::mutex mutex;
    std::condition_variable wake;
    std::map<std::string, Job> pending;
    std::map<std::string, int> current;   // the version of each open document
    std::map<std::string, std::shared_ptr<const DocumentAnalysis>> analyses;
    std::map<std::string, Version> toAnalyse;   // to be analysed
    std::string analysingUri;                   // the one the second thread analyses
    int analysingVersion = 0;
    mutable std::condition_variable analysed;
    bool stopping = false;
    bool trimOwed = false;   // a read's memory not yet given back
    std::atomic<bool> outlines{false};
    std::thread worker;
    std::thread analyst;
};
