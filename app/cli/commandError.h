// The one place where the command-line tool catches an error that ends a
// command: every error of the EXroot family. A call that Rose (the stand-in)
// rejected is printed on err as "vantrel: Rose rejected a call: " and its
// description in UTF-8; any other as "vantrel: " and its message, which the
// tool's own commands write in UTF-8 (a model file, a diagram file). The exit
// status is then 1. Errors outside the family are not caught.
//     return commandStatus(std::cerr, [&] { return runConvert(from, to, std::cout, std::cerr); });
#pragma once

#include <functional>
#include <ostream>

int commandStatus(std::ostream& err, const std::function<int()>& command);
