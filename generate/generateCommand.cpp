#include "generate/generateCommand.h"

#include "basics/qvex.h"
#include "generate/generate.h"

#include <string>

bool generateCommand(const RoseApplication& app)
{
    try {
        Generate generate;
        generate.run(app);
    } catch (const EXroot& error) {
        app.logMessage(std::string("INTERLIS: ??? ") + error.get_message());
        return false;
    }
    return true;
}
