// The Windows code pages in which Rose writes the texts of a model, and the
// conversion of such texts to UTF-8 and back.
//
// A Rose model file names its character set in the header (`charSet 134`),
// by the numbers of Windows' fonts: 0 and 1 are Windows-1252, 134 is the
// Chinese GBK (code page 936), 204 Cyrillic (1251), and so on. The texts of
// the model are the bytes of that code page.
//
//     std::string utf8;
//     if (!codePageToUtf8(codePageOfCharSet(134), bytes, utf8)) ...   // no Unicode form
//
// Windows-1252 converts as basics/encoding.h does (each of its 256 bytes has
// a UTF-8 form). The other code pages convert with glibc's iconv (with
// MultiByteToWideChar and WideCharToMultiByte on Windows): a single-byte code
// page by a table of its 256 bytes, so that every text goes back to its
// bytes (Vietnamese combining marks stay marks, a byte the code page leaves
// undefined stands for U+0080 to U+009F or, from 0xA0 up, for the private
// use character U+F700 plus the byte); a multi-byte code page (932, 936, 949,
// 950) converts a text only when its UTF-8 form gives back the same bytes.
#pragma once

#include <string>
#include <string_view>

// The code page every text of the core has, and a model has unless its file
// names another.
inline constexpr int windows1252 = 1252;

// The code page of Rose's charSet number; Windows-1252 for 0, 1 and every
// number this list does not know: 128 (932), 129 (949), 134 (936), 136 (950),
// 161 (1253), 162 (1254), 163 (1258), 177 (1255), 178 (1256), 186 (1257),
// 204 (1251), 222 (874), 238 (1250).
int codePageOfCharSet(long charSet);

// The charSet number Rose writes for codePage (0 for Windows-1252), -1 when
// codePage is not one of the code pages above.
long charSetOfCodePage(int codePage);

// True for Windows-1252 and every code page of codePageOfCharSet.
bool knownCodePage(int codePage);

// The UTF-8 form of bytes of codePage. False when codePage is not known or
// the bytes have no UTF-8 form that gives them back (out is then
// unspecified).
bool codePageToUtf8(int codePage, std::string_view bytes, std::string& out);

// The bytes of codePage of a UTF-8 text. False when codePage is not known,
// utf8 is not valid UTF-8 or holds a character that the code page cannot
// hold (out is then unspecified).
bool utf8ToCodePage(int codePage, std::string_view utf8, std::string& out);

// For messages: the UTF-8 form of bytes of codePage, or, when they have none,
// their Windows-1252 reading.
std::string shownInCodePage(int codePage, std::string_view bytes);
