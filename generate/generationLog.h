// The log of one generation run: every line goes to Rose's log, prefixed
// "INTERLIS: ". Error lines are prefixed "INTERLIS: ??? " and counted, so that
// the command can say whether the run was clean:
//     GenerationLog log(application);
//     log.info("erstelle *" + target + "*");
//     log.error("Klasse <P> ist in keinem Thema.");
//     log.errorLines()                        // 1
#pragma once

#include "rose/roseHandles.h"

#include <cstdint>
#include <string>

class GenerationLog {
public:
    GenerationLog() = default;
    explicit GenerationLog(const RoseApplication& application) : application(application) {}

    // "INTERLIS: ??? " + text, counted in errorLines.
    void error(const std::string& text)
    {
        ++errors;
        application.logMessage("INTERLIS: ??? " + text);
    }
    // "INTERLIS: " + text.
    void info(const std::string& text) { application.logMessage("INTERLIS: " + text); }

    // Error lines logged since the log was made.
    int32_t errorLines() const { return errors; }

private:
    RoseApplication application;   // borrowed from the command entry
    int32_t errors = 0;
};
