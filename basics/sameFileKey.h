// The form of a path by which two paths name the same file on Windows:
// separators unified, letters in lower case (ASCII and the Windows-1252
// capitals), so that "Sub\\Gew\xC4sser.ILI" and "sub/gew\xE4sser.ili" are one.
// Paths are core texts (Windows-1252).
#pragma once

#include <string>

std::string sameFileKey(const std::string& path);
