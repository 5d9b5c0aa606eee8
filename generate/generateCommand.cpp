/*
 * Runs one generation and turns its outcome into a result: an EXroot error becomes a log line and
 * leaves completed false, while the counts are read either way.
 */
#include "generate/generateCommand.h"

#include "basics/qvex.h"
#include "generate/generate.h"
#include "rose/dispatch.h"

#include <string>

GenerateResult generateCommand(const RoseApplication& app)
{
    GenerateResult result;
    Generate generate;
    try {
        generate.run(app);
        result.completed = true;
    } catch (const AutomationError&) {
        throw;   // Rose's own errors are EXroots too; they pass through
    } catch (const EXroot& error) {
        generate.logError(error.get_message());
    }
    // Read after the catch, so that the line logged there is counted.
    result.errorLines = generate.errorLines();
    const Generate::Counts& counts = generate.componentCounts();
    result.written = counts.written;
    result.unchanged = counts.unchanged;
    result.refused = counts.refused();
    return result;
}
