// One INTERLIS 1 reader: the parser's state, the scanner and the error
// channel of its reads. readili (interlis.h) makes one per read; a caller
// that reads many texts on one thread may keep one. A reader reads one text
// at a time; different readers share nothing but the process-wide channel
// and sinks that their options leave in place.
//     IliReader reader(IliReadOptions{&listener, warnings, {}});
//     std::unique_ptr<TransferDef> t = reader.read(IliText{"a.ili", bytes}, &factory);
#pragma once

#include "interlis/interlis.h"

#include <memory>
#include <string>

class TextInput;

class IliReader {
public:
    explicit IliReader(IliReadOptions options = {});
    ~IliReader();
    IliReader(const IliReader&) = delete;
    IliReader& operator=(const IliReader&) = delete;

    // As readili (interlis.h). A read that fails with an error of the model
    // keeps its partly built transfer until the next read or the reader's end.
    std::unique_ptr<TransferDef> read(const IliText& text, DatenDefinitionFactory* factory);
    std::unique_ptr<TransferDef> readFile(const std::string& path, DatenDefinitionFactory* factory);

private:
    struct Parts;
    std::unique_ptr<Parts> parts;

    std::unique_ptr<TransferDef> parse(const std::string& name, TextInput& input, DatenDefinitionFactory* factory);
};
