/*
 * Runs readili and turns its reported messages into an EXvantrel, even when the read itself
 * returned a model.
 */
#include "import/readTransfer.h"

#include "basics/qvex.h"
#include "interlis/iliDatDef.h"
#include "interlis/iliParser.h"
#include "interlis/interlis.h"

#include <memory>

std::unique_ptr<TransferDef> readTransfer(const std::string& path, DatenDefinitionFactory* factory,
                                          yyerrListener& listener, IliReadOptions options)
{
    listener.reset();
    // options is this function's own copy, so the caller's listener pointer stays unchanged.
    options.listener = &listener;
    std::unique_ptr<TransferDef> transfer;
    try {
        transfer = readili(path, factory, options);
    } catch (const EXili& e) {
        std::string text;
        listener.getMessages(text);
        text += e.get_message();
        throw EXvantrel("EXvantrel", 6, text.c_str(), "Import", "import", __LINE__, __FILE__);
    }
    // Throwing here also destroys the model just read, since transfer still owns it.
    std::string messages;
    if (listener.getMessages(messages))
        throw EXvantrel("EXvantrel", 5, messages.c_str(), "Import", "import", __LINE__, __FILE__);
    return transfer;
}
