/*
 * Gets the import's file from the environment when VANTREL_IMPORT_FILE is set, and otherwise from
 * the common open dialog. path is written only when the answer is true, so a cancelled choice
 * leaves the caller's string alone.
 */
#include "app/com/fileDialog.h"

#include <windows.h>
#include <commdlg.h>

#include <vector>

namespace {

// The value of VANTREL_IMPORT_FILE; false when the variable is not set.
bool scriptedChoice(std::string& value)
{
    const char* const name = "VANTREL_IMPORT_FILE";
    // A size of 0 comes back for an empty value and for a missing variable alike; the last error
    // tells them apart, so an old one must be cleared first.
    SetLastError(ERROR_SUCCESS);
    const DWORD size = GetEnvironmentVariableA(name, nullptr, 0);
    if (size == 0) {
        // Set to an empty value, or not set at all.
        value.clear();
        return GetLastError() != ERROR_ENVVAR_NOT_FOUND;
    }
    std::vector<char> buffer(size);
    const DWORD length = GetEnvironmentVariableA(name, buffer.data(), size);
    // size counts the terminating null, length does not: 6 and 5 for "a.ili".
    value.assign(buffer.data(), length < size ? length : 0);
    return true;
}

}  // namespace

bool chooseIliFile(std::string& path)
{
    std::string scripted;
    if (scriptedChoice(scripted)) {
        if (scripted.empty())
            return false;
        path = scripted;
        return true;
    }

    std::vector<char> file(32768, '\0');
    OPENFILENAMEA dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = nullptr;
    dialog.lpstrFilter = "Interlis Datenmodell(*.ili)\0*.ili\0\0";
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = file.data();
    dialog.nMaxFile = static_cast<DWORD>(file.size());
    dialog.lpstrDefExt = "ili";
    dialog.Flags = OFN_HIDEREADONLY | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_EXPLORER;
    if (!GetOpenFileNameA(&dialog))
        return false;
    path = file.data();
    return true;
}
