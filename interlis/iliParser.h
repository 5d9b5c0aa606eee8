// The reader's error channel.
//
// The scanner and the parser report syntax messages with "Zeile <n>: " in
// front (n the line being scanned) on the channel of their read: a yyerr,
// which forwards every message to its subscribers. A read given a listener
// of its own (IliReadOptions, interlis.h) has a channel of its own; the
// others report on the process-wide channel yyerr::instance(). A
// yyerrListener collects the messages of one read as one text. Owners
// subscribe a listener, reset it before each read, and unsubscribe it before
// deleting it.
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
    yyerr() = default;
    yyerr(const yyerr&) = delete;
    yyerr& operator=(const yyerr&) = delete;

    // The process-wide channel. Its subscribers are not to be changed while
    // a read that reports on it runs on another thread.
    static yyerr& instance();

    void subscribe(yyerrSubscriber* subscriber);
    void unsubscribe(yyerrSubscriber* subscriber);   // first entry only
    void error(const std::string& text);

private:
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

// Reports one message, prefixed with the line being scanned, on the channel
// of the read that runs on the calling thread: so the objects a factory makes
// during a read report on that read's channel. Outside of every read the
// message goes to the process-wide channel, as of line 0.
void yyerror(const char* text);
