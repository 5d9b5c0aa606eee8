/*
 * Runs one command and passes its status through, or turns an escaping AutomationError or other
 * EXroot error into one line on err and status 1.
 */
#include "app/cli/commandError.h"

#include "basics/encoding.h"
#include "basics/qvex.h"
#include "rose/dispatch.h"

int commandStatus(std::ostream& err, const std::function<int()>& command)
{
    constexpr int failed = 1;
    try {
        return command();
    } catch (const AutomationError& e) {
        err << "vantrel: Rose rejected a call: " << cp1252ToUtf8(e.description()) << '\n';
    } catch (const EXroot& e) {
        err << "vantrel: " << e.get_message() << '\n';
    }
    return failed;
}
