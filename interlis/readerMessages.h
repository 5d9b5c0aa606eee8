// The messages of the reader's error channel, as a listener collects them:
// one per line, most of them "Zeile N: text". Split into their line and text
// for those who show them at their place (check --json, the language server):
//     for (const ReaderMessage& m : readerMessages(listener.messages))
//         show(m.line, m.text);                 // line empty for a message without one
//     show(failureBeyond(errorText, listener.messages));
#pragma once

#include <charconv>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

struct ReaderMessage {
    std::optional<int32_t> line;   // N of "Zeile N: "; empty when the message names none
    std::string_view text;         // the message after "Zeile N: ", or all of it
};

// The messages, in their order; views into messages.
inline std::vector<ReaderMessage> readerMessages(std::string_view messages)
{
    constexpr std::string_view prefix = "Zeile ";
    std::vector<ReaderMessage> result;
    for (std::size_t from = 0; from < messages.size();) {
        std::size_t to = messages.find('\n', from);
        if (to == std::string_view::npos)
            to = messages.size();
        ReaderMessage m{std::nullopt, messages.substr(from, to - from)};
        from = to + 1;
        if (m.text.substr(0, prefix.size()) == prefix) {
            const char* digits = m.text.data() + prefix.size();
            const char* end = m.text.data() + m.text.size();
            int32_t number = 0;
            const auto [after, problem] = std::from_chars(digits, end, number);
            if (problem == std::errc() && end - after >= 2 && std::string_view(after, 2) == ": ") {
                m.line = number;
                m.text.remove_prefix(static_cast<std::size_t>(after + 2 - m.text.data()));
            }
        }
        result.push_back(m);
    }
    return result;
}

// What a failed read's error text holds beyond the channel's messages (which
// it starts with): the reader's closing message, or an error of the model.
inline std::string_view failureBeyond(std::string_view errorText, std::string_view messages)
{
    if (errorText.substr(0, messages.size()) == messages)
        errorText.remove_prefix(messages.size());
    return errorText;
}
