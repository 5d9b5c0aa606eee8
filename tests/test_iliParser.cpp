// The reader's error channel: yyerror's line prefix, the sink's subscriber
// list, the collecting listener.

#include "interlis/iliParser.h"
#include "interlis/scanner.h"
#include "interlis/textInput.h"
#include "parse.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// Records what it receives, tagged, into a log shared by several receivers.
class Recorder : public yyerrSubscriber {
public:
    // In the initialisers the inner tag and log are the parameters, which hide the members of the
    // same name. The log is held by reference, so the vector has to outlive the recorder.
    Recorder(std::string tag, std::vector<std::string>& log) : tag(std::move(tag)), log(log) {}
    void notify(const std::string& text) override { log.push_back(tag + ":" + text); }

private:
    std::string tag;
    std::vector<std::string>& log;
};

// A scanner started on this thread, which yyerror reports with; at(n) puts
// it on line n (a text of n - 1 line feeds, scanned to its end).
class ChannelTest : public ::testing::Test {
protected:
    void at(int line)
    {
        text.assign(static_cast<std::size_t>(line - 1), '\n');
        input.emplace(text);
        scanner.start(*input);
        YYSTYPE value;
        // A result of 0 is the end of the input; line feeds alone are expected to yield no token
        // before it.
        EXPECT_EQ(scanner.scan(value), 0);
    }
    // Stops the scanner while its input still exists, since members are destroyed in reverse
    // order, input first and scanner last.
    void TearDown() override { scanner.stop(); }

    IliScanner scanner;
    // Text and input are members so that they are still there when a test calls yyerror after at()
    // has returned.
    std::string text;
    std::optional<TextInput> input;
};

TEST_F(ChannelTest, YyerrorPutsTheLineInFrontAndALineFeedBehind)
{
    struct {
        int line;
        const char* text;
        std::string expected;
    } cases[] = {
        {1, "parse error", "Zeile 1: parse error\n"},
        {4, "parse error", "Zeile 4: parse error\n"},
        {123456, "parser stack overflow", "Zeile 123456: parser stack overflow\n"},
        {7, "Ende der Datei in Erl\xE4uterung (//...//)", "Zeile 7: Ende der Datei in Erl\xE4uterung (//...//)\n"},
        {2, "", "Zeile 2: \n"},
    };
    yyerrListener listener;
    yyerr::instance().subscribe(&listener);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        // The listener stays subscribed for the whole loop, so it is emptied here to compare each
        // case with its own message only.
        listener.reset();
        at(c.line);
        yyerror(c.text);
        EXPECT_EQ(listener.messages, c.expected);
        EXPECT_EQ(listener.messageCount, 1);
    }
    // The sink is shared by all tests and the listener is a local, so it has to be taken off
    // before it goes out of scope.
    yyerr::instance().unsubscribe(&listener);
}

TEST_F(ChannelTest, MessagesOfOneReadFollowEachOtherDirectly)
{
    yyerrListener listener;
    yyerr::instance().subscribe(&listener);
    at(3);
    yyerror("Ende der Datei in Erl\xE4uterung (//...//)");
    at(4);
    yyerror("parse error");
    yyerr::instance().unsubscribe(&listener);

    std::string out;
    EXPECT_TRUE(listener.getMessages(out));
    EXPECT_EQ(out, "Zeile 3: Ende der Datei in Erl\xE4uterung (//...//)\nZeile 4: parse error\n");
    EXPECT_EQ(listener.messageCount, 2);
}

TEST(ErrorChannel, InstanceIsOneSink)
{
    EXPECT_EQ(&yyerr::instance(), &yyerr::instance());
}

TEST(ErrorChannel, SubscribersReceiveInSubscriptionOrder)
{
    std::vector<std::string> log;
    Recorder a("a", log), b("b", log), c("c", log);
    yyerr& sink = yyerr::instance();
    // Subscribed as b, a, c, so that neither the order of construction nor that of the tags could
    // pass for the subscription order.
    sink.subscribe(&b);
    sink.subscribe(&a);
    sink.subscribe(&c);
    sink.error("x");
    sink.unsubscribe(&a);
    sink.error("y");
    sink.unsubscribe(&b);
    sink.unsubscribe(&c);
    // Nobody is subscribed by now, so z must leave no entry in the log.
    sink.error("z");
    EXPECT_EQ(log, (std::vector<std::string>{"b:x", "a:x", "c:x", "b:y", "c:y"}));
}

TEST(ErrorChannel, TwiceSubscribedReceivesTwiceUntilUnsubscribedTwice)
{
    yyerrListener listener;
    yyerr& sink = yyerr::instance();
    sink.subscribe(&listener);
    sink.subscribe(&listener);
    sink.error("m\n");
    EXPECT_EQ(listener.messages, "m\nm\n");
    EXPECT_EQ(listener.messageCount, 2);

    // One call takes away one of the two entries, so the next message arrives once.
    sink.unsubscribe(&listener);
    listener.reset();
    sink.error("n\n");
    EXPECT_EQ(listener.messages, "n\n");
    EXPECT_EQ(listener.messageCount, 1);

    sink.unsubscribe(&listener);
    listener.reset();
    sink.error("o\n");
    EXPECT_EQ(listener.messages, "");
    EXPECT_EQ(listener.messageCount, 0);
}

TEST(ErrorChannel, UnsubscribingAStrangerChangesNothing)
{
    std::vector<std::string> log;
    Recorder a("a", log), stranger("s", log);
    yyerr& sink = yyerr::instance();
    sink.subscribe(&a);
    sink.unsubscribe(&stranger);
    sink.error("x");
    sink.unsubscribe(&a);
    EXPECT_EQ(log, (std::vector<std::string>{"a:x"}));
}

TEST(ErrorChannel, ListenerCountsAndResets)
{
    yyerrListener listener;
    // Filled beforehand to show that getMessages overwrites the string even when it returns false.
    std::string out = "left over";
    EXPECT_FALSE(listener.getMessages(out));
    EXPECT_EQ(out, "");

    listener.notify("Zeile 1: parse error\n");
    listener.notify("");   // an empty message still counts
    EXPECT_TRUE(listener.getMessages(out));
    EXPECT_EQ(out, "Zeile 1: parse error\n");
    EXPECT_EQ(listener.messageCount, 2);

    listener.reset();
    out = "left over";
    EXPECT_FALSE(listener.getMessages(out));
    EXPECT_EQ(out, "");
    EXPECT_EQ(listener.messages, "");
    EXPECT_EQ(listener.messageCount, 0);

    // The result follows the count and not the text: one empty message gives true with an empty
    // string.
    listener.notify("");
    EXPECT_TRUE(listener.getMessages(out));
    EXPECT_EQ(out, "");
}

} // namespace
