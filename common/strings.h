// Routines on terminated 8-bit (Windows-1252) strings in fixed buffers, and
// the date/time stamp. Routines that lengthen a string or write into a
// destination take the size of that buffer and never write past it: a result
// that would not fit is cut at size - 1 characters (insertions and padding
// that do not fit leave the string unchanged).
#pragma once

#include <cstddef>

char ToUpperChar(char ch);
char* StrUpper(char* dst, size_t dstSize, const char* src);  // dst may be src
char* StrMid(char* dst, size_t dstSize, const char* src, int pos, int n);
int StrFindChar(const char* str, char ch, int pos);
int StrFindText(const char* str, const char* text);
void StrReplaceChar(char* str, char from, char to, int pos);
char* StrTrimLeading(char* str, char ch);
char* StrTrimTrailing(char* str, char ch);
char* StrPadLeft(char* str, size_t size, char fill, int width);
char* StrPadRight(char* str, size_t size, char fill, int width);
char* StrDelChar(char* str, int pos);
char* StrInsChar(char* str, size_t size, char ch, int pos);
char* StrInsText(char* str, size_t size, const char* text, int pos);
int StrCopyUntil(const char* src, char* dst, size_t dstSize, char delim, int pos);
char* StrCutCrLf(char* str);

// kind 1 date, 2 time, 3 time with ms, 10 date/time " UTC" (from the UTC
// clock), 11 buffer untouched, any other: empty. size >= 24 holds every kind.
void MakeTimeStamp(char* buf, size_t size, int kind);
// The same text for a given clock reading (MakeTimeStamp reads the clock).
namespace plat {
struct DateTime;
}
void FormatTimeStamp(char* buf, size_t size, int kind, const plat::DateTime& t);

// Array forms: the size is the array's.
template <size_t N> char* StrUpper(char (&dst)[N], const char* src) { return StrUpper(dst, N, src); }
template <size_t N> char* StrMid(char (&dst)[N], const char* src, int pos, int n)
{
    return StrMid(dst, N, src, pos, n);
}
template <size_t N> char* StrPadLeft(char (&str)[N], char fill, int width) { return StrPadLeft(str, N, fill, width); }
template <size_t N> char* StrPadRight(char (&str)[N], char fill, int width) { return StrPadRight(str, N, fill, width); }
template <size_t N> char* StrInsChar(char (&str)[N], char ch, int pos) { return StrInsChar(str, N, ch, pos); }
template <size_t N> char* StrInsText(char (&str)[N], const char* text, int pos)
{
    return StrInsText(str, N, text, pos);
}
template <size_t N> int StrCopyUntil(const char* src, char (&dst)[N], char delim, int pos)
{
    return StrCopyUntil(src, dst, N, delim, pos);
}
template <size_t N> void MakeTimeStamp(char (&buf)[N], int kind) { MakeTimeStamp(buf, N, kind); }

// Bounded copy and append (always terminated when size > 0).
char* StrCopy(char* dst, size_t dstSize, const char* src);
char* StrAppend(char* dst, size_t dstSize, const char* src);
template <size_t N> char* StrCopy(char (&dst)[N], const char* src) { return StrCopy(dst, N, src); }
template <size_t N> char* StrAppend(char (&dst)[N], const char* src) { return StrAppend(dst, N, src); }
