/*
 * Gives the two readili entry points: each makes a reader with a copy of the options for this one
 * call, so no parser state outlives it.
 */
#include "interlis/interlis.h"

#include "interlis/iliDatDef.h"
#include "interlis/iliReader.h"

std::unique_ptr<TransferDef> readili(const std::string& path, DatenDefinitionFactory* factory,
                                     const IliReadOptions& options)
{
    IliReader reader(options);
    return reader.readFile(path, factory);
}

std::unique_ptr<TransferDef> readili(const IliText& text, DatenDefinitionFactory* factory,
                                     const IliReadOptions& options)
{
    IliReader reader(options);
    return reader.read(text, factory);
}
