// The INTERLIS 1 models of the corpus, for tests that run on each of them.
// Tests given the name "none" (no corpus on this machine) skip.
#pragma once

#include "import/import.h"
#include "rose/roseHandles.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

// The corpus' .ili files by stem, sorted; {"none"} without a corpus.
inline std::vector<std::string> corpusIliNames()
{
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(VANTREL_CORPUS) + "/ili1", error))
        if (entry.path().extension() == ".ili")
            names.push_back(entry.path().stem().string());
    std::sort(names.begin(), names.end());
    if (names.empty())
        names.push_back("none");
    return names;
}

// Imports the corpus model of that stem into the model of app; false when
// it does not import.
inline bool importCorpusModel(const RoseApplication& app, const std::string& name)
{
    const std::string file = std::string(VANTREL_CORPUS) + "/ili1/" + name + ".ili";
    const ImportReport report = importCommand(app, [&file](std::string& chosen) {
        chosen = file;
        return true;
    });
    return report.result == ImportResult::imported;
}
