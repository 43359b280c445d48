// Windows-1252 text at the edge of the GUI: files and buffers hold 8-bit
// text; Qt widgets take QString.
#pragma once

#include <QString>
#include <string>
#include <string_view>

QString AnsiToQString(std::string_view text);
// Characters outside Windows-1252 become '?'.
std::string QStringToAnsi(const QString& text);

// Box texts: what message boxes, timed notices, window titles and labels
// show, and what standard error gets instead of a box. They hold the
// program's own Windows-1252 text and, as they stand, file names and the
// system's own texts (strerror), which are bytes in the file system's
// encoding, UTF-8. Every well-formed UTF-8 sequence of two to four bytes is
// read as UTF-8, every other byte as Windows-1252: the program's own texts
// hold no such sequence (a letter from 0xC2..0xF4 directly followed by the
// right number of symbols from 0x80..0xBF), and a name that is no UTF-8
// still shows each of its bytes.
QString BoxTextToQString(std::string_view text);
// The same text in the locale's encoding, for standard error: file names
// come out as the system names them, the program's umlauts readable.
std::string BoxTextToLocal(std::string_view text);
