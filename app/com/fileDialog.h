// The open-file dialog of the import: asks the user for an INTERLIS 1 model
// file (".ili").
//
// For scripting and tests the environment variable VANTREL_IMPORT_FILE, when
// set, stands for the user's choice and no dialog is shown; an empty value
// counts as a cancelled dialog.
#pragma once

#include <string>

// True with the chosen file's full path (ANSI code page); false when the
// user cancels.
bool chooseIliFile(std::string& path);
