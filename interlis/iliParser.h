// The reader's error channel.
//
// The scanner and the parser report syntax messages with yyerror(), which puts
// "Zeile <n>: " in front and hands the text to the process-wide sink yyerr. The
// sink forwards every message to its subscribers; a yyerrListener collects the
// messages of one read as one text. Owners subscribe a listener, reset it before
// each read, and unsubscribe it before deleting it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class yyerrSubscriber {
public:
    virtual ~yyerrSubscriber() = default;
    virtual void notify(const std::string& text) = 0;
};

class yyerr {
public:
    static yyerr& instance();

    void subscribe(yyerrSubscriber* subscriber);
    void unsubscribe(yyerrSubscriber* subscriber);   // first entry only
    void error(const std::string& text);

private:
    yyerr() = default;
    std::vector<yyerrSubscriber*> subscribers;
};

class yyerrListener : public yyerrSubscriber {
public:
    int32_t messageCount = 0;
    std::string messages;

    void notify(const std::string& text) override;
    void reset();
    bool getMessages(std::string& out) const;
};

// A listener subscribed to the error channel for as long as it lives.
class yyerrSubscription {
public:
    yyerrSubscription() { yyerr::instance().subscribe(&listener); }
    ~yyerrSubscription() { yyerr::instance().unsubscribe(&listener); }
    yyerrSubscription(const yyerrSubscription&) = delete;
    yyerrSubscription& operator=(const yyerrSubscription&) = delete;

    yyerrListener listener;
};

// Reports one message of the scanner or the parser, prefixed with the line
// being scanned.
void yyerror(const char* text);
