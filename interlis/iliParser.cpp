/*
 * Carries error texts to their receivers. yyerror hands a message to the active scanner or,
 * without one, sends it through the process-wide yyerr, which notifies its subscribers in order. A
 * yyerrListener among them gathers texts until it is reset.
 */
#include "interlis/iliParser.h"

#include "interlis/scanner.h"

#include <algorithm>

yyerr& yyerr::instance()
{
    static yyerr sink;
    return sink;
}

void yyerr::subscribe(yyerrSubscriber* subscriber)
{
    // Duplicates are kept: a subscriber entered twice is notified twice and needs two unsubscribe
    // calls.
    subscribers.push_back(subscriber);
}

void yyerr::unsubscribe(yyerrSubscriber* subscriber)
{
    auto it = std::find(subscribers.begin(), subscribers.end(), subscriber);
    if (it != subscribers.end())
        subscribers.erase(it);
}

void yyerr::error(const std::string& text)
{
    // A subscriber may unsubscribe while being notified; walk a copy.
    const std::vector<yyerrSubscriber*> receivers = subscribers;
    for (yyerrSubscriber* s : receivers)
        s->notify(text);
}

void yyerrListener::notify(const std::string& text)
{
    messages += text;
    ++messageCount;
}

void yyerrListener::reset()
{
    messages.clear();
    messageCount = 0;
}

bool yyerrListener::getMessages(std::string& out) const
{
    out = messages;
    // The count decides, not the text, so a single empty message still yields true.
    return messageCount != 0;
}

void yyerror(const char* text)
{
    if (IliScanner* scanner = IliScanner::active()) {
        scanner->report(text);
        return;
    }
    std::string line = "Zeile 0: ";
    line += text ? text : "";
    line += '\n';
    yyerr::instance().error(line);
}
