// Conversion between the core's Windows-1252 texts and UTF-8.
//
// Every one of the 256 bytes has a UTF-8 form, so cp1252ToUtf8 never fails and
// utf8ToCp1252 gives back the original bytes: 0x00-0x7F are ASCII, 0xA0-0xFF are
// U+00A0..U+00FF, 0x80-0x9F follow the Windows-1252 table (0x80 is the euro sign)
// and its five unassigned bytes 0x81, 0x8D, 0x8F, 0x90, 0x9D stand for the C1
// controls of the same number, as on Windows.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

std::string cp1252ToUtf8(std::string_view cp1252);

// False when utf8 is not valid UTF-8 or holds a character that Windows-1252
// cannot represent; out is then unspecified.
bool utf8ToCp1252(std::string_view utf8, std::string& out);

// The length of the valid UTF-8 sequence that starts at s[i] (1 for ASCII),
// 0 when none does (overlong forms, surrogates and values above U+10FFFF
// are not valid). i must be below s.size().
std::size_t utf8SequenceAt(std::string_view s, std::size_t i);

// s with every byte that is not part of valid UTF-8 (overlong forms,
// surrogates and values above U+10FFFF included) replaced by "?": for texts
// of unknown encoding, such as the system's error texts, in UTF-8 messages.
std::string utf8Safe(std::string_view s);

// A path of the core (Windows-1252) in the form the platform's file system
// calls take: unchanged on Windows, whose ANSI calls expect the code page;
// UTF-8 elsewhere.
std::string nativePath(const std::string& path);
