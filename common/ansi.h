// Windows-1252 text at the edge of the GUI: files and buffers hold 8-bit
// text; Qt widgets take QString.
#pragma once

#include <QString>
#include <string>
#include <string_view>

QString AnsiToQString(std::string_view text);
// Characters outside Windows-1252 become '?'.
std::string QStringToAnsi(const QString& text);
