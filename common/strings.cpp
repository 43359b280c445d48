// String routines on terminated 8-bit strings in fixed buffers.
#include "common/strings.h"

#include <cstdio>
#include <cstring>

#include "platform/clock.h"

namespace {

// Lengths are returned as int so that they compare directly with the int positions that the
// routines below take.
int Length(const char* s) { return static_cast<int>(std::strlen(s)); }

// Room for len characters and the terminator in a buffer of size bytes.
bool Fits(size_t len, size_t size) { return size > 0 && len <= size - 1; }

}  // namespace

// Upper-cases ASCII a to z and the three umlauts ä, ö and ü. Every other byte comes back
// unchanged, ß included. For example 'q' (0x71) becomes 0x71 - 0x61 + 0x41 = 0x51, which is 'Q'.
char ToUpperChar(char ch)
{
    // Working on the unsigned value makes the bytes above 0x7F compare as 128 to 255 instead of as
    // negative numbers, which the umlaut cases need.
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c >= 'a' && c <= 'z')
        return static_cast<char>(c - 'a' + 'A');
    switch (c) {
    case 0xE4: return static_cast<char>(0xC4);  // ä -> Ä
    case 0xF6: return static_cast<char>(0xD6);  // ö -> Ö
    case 0xFC: return static_cast<char>(0xDC);  // ü -> Ü
    default: return ch;
    }
}

// Writes at most dstSize - 1 characters and always terminates them. With dstSize 4 and src
// "abcdef", dst becomes "ABC".
char* StrUpper(char* dst, size_t dstSize, const char* src)
{
    if (dstSize == 0)
        return dst;
    size_t i = 0;
    // Reading position i before writing it keeps the in-place call right.
    for (; i + 1 < dstSize && src[i] != '\0'; ++i)
        dst[i] = ToUpperChar(src[i]);
    dst[i] = '\0';
    return dst;
}

// Takes up to n characters of src from pos, cut to dstSize - 1. Pos equal to len gives an empty
// result through take being 0. With src "HELLO", pos 1 and n 3, take is min(4, 3) = 3 and the
// result is "ELL"; with dstSize 3 it is "EL". memmove lets dst overlap src.
char* StrMid(char* dst, size_t dstSize, const char* src, int pos, int n)
{
    if (dstSize == 0)
        return dst;
    const int len = Length(src);
    if (len == 0 || pos < 0 || pos > len || n < 1) {
        dst[0] = '\0';
        return dst;
    }
    size_t take = static_cast<size_t>(len - pos);
    if (static_cast<size_t>(n) < take)
        take = static_cast<size_t>(n);
    if (take > dstSize - 1)
        take = dstSize - 1;
    std::memmove(dst, src + pos, take);
    dst[take] = '\0';
    return dst;
}

// A pos outside 0..len starts the search at 0 instead of failing. '\0' is never found, because the
// loop stops before the terminator.
int StrFindChar(const char* str, char ch, int pos)
{
    const int len = Length(str);
    if (pos < 0 || pos > len)
        pos = 0;
    for (int i = pos; i < len; ++i)
        if (str[i] == ch)
            return i;
    return -1;
}

// The empty checks keep an empty text from matching at 0, which strstr would report.
int StrFindText(const char* str, const char* text)
{
    if (str[0] == '\0' || text[0] == '\0')
        return -1;
    const char* hit = std::strstr(str, text);
    return hit ? static_cast<int>(hit - str) : -1;
}

// Here pos equal to len also restarts at 0, unlike StrFindChar. With "a.b.c", '.' to ',' and pos
// 2, only the second dot changes: "a.b,c".
void StrReplaceChar(char* str, char from, char to, int pos)
{
    const int len = Length(str);
    if (pos < 0 || pos >= len)
        pos = 0;
    for (int i = pos; i < len; ++i)
        if (str[i] == from)
            str[i] = to;
}

// Removes the whole leading run of ch and moves the rest down together with its terminator. With
// "00042" and '0', skip is 3 and the result is "42".
char* StrTrimLeading(char* str, char ch)
{
    if (str[0] == '\0' || str[0] != ch)
        return str;
    size_t skip = 0;
    while (str[skip] != '\0' && str[skip] == ch)
        ++skip;
    std::memmove(str, str + skip, std::strlen(str + skip) + 1);
    return str;
}

// Cuts the trailing run of ch in place. A ch of '\0' has no effect, since str[len - 1] is never
// the terminator.
char* StrTrimTrailing(char* str, char ch)
{
    size_t len = std::strlen(str);
    while (len > 0 && str[len - 1] == ch)
        --len;
    str[len] = '\0';
    return str;
}

// Right-aligns str in width characters. The string is left unchanged when width is 0 or less, when
// str is already that long, or when width + 1 bytes exceed size. With "42", '0' and width 5, shift
// is 3 and the result is "00042". The memmove runs before the memset because the two ranges
// overlap.
char* StrPadLeft(char* str, size_t size, char fill, int width)
{
    const int len = Length(str);
    if (width <= 0 || len >= width || !Fits(static_cast<size_t>(width), size))
        return str;
    const int shift = width - len;
    std::memmove(str + shift, str, static_cast<size_t>(len) + 1);
    std::memset(str, fill, static_cast<size_t>(shift));
    return str;
}

// Fills after the text up to width and terminates there, under the same limits. With "42", ' ' and
// width 5 the result is "42   ".
char* StrPadRight(char* str, size_t size, char fill, int width)
{
    const int len = Length(str);
    if (width <= 0 || len >= width || !Fits(static_cast<size_t>(width), size))
        return str;
    std::memset(str + len, fill, static_cast<size_t>(width - len));
    str[width] = '\0';
    return str;
}

// Moves len - pos bytes, the tail together with its terminator. With "ABCD" and pos 1 it moves
// "CD\0" and leaves "ACD".
char* StrDelChar(char* str, int pos)
{
    const int len = Length(str);
    if (len == 0 || pos < 0 || pos >= len)
        return str;
    std::memmove(str + pos, str + pos + 1, static_cast<size_t>(len - pos));
    return str;
}

// Needs room for len + 1 characters, or str stays as it is. A pos equal to len appends ch.
char* StrInsChar(char* str, size_t size, char ch, int pos)
{
    const int len = Length(str);
    if (pos < 0 || pos > len || !Fits(static_cast<size_t>(len) + 1, size))
        return str;
    std::memmove(str + pos + 1, str + pos, static_cast<size_t>(len - pos) + 1);
    str[pos] = ch;
    return str;
}

// Inserts all of text or nothing. An empty text is a no-op. With "AD", "BC" and pos 1 the result
// is "ABCD", which needs a size of at least 5.
char* StrInsText(char* str, size_t size, const char* text, int pos)
{
    const int len = Length(str);
    const size_t add = std::strlen(text);
    if (add == 0 || pos < 0 || pos > len || !Fits(static_cast<size_t>(len) + add, size))
        return str;
    std::memmove(str + pos + add, str + pos, static_cast<size_t>(len - pos) + 1);
    std::memcpy(str + pos, text, add);
    return str;
}

// Copies from pos up to the delimiter or the end, cut to dstSize - 1. Returns the delimiter's
// index, or -1 when there is none, so a caller can go on at that index + 1. With "A;B" and ';',
// pos 0 gives "A" and returns 1; pos 2 gives "B" and returns -1. With dstSize 0 nothing is
// written, but the index is still returned.
int StrCopyUntil(const char* src, char* dst, size_t dstSize, char delim, int pos)
{
    const int len = Length(src);
    if (pos < 0 || pos > len)
        pos = 0;
    int end = pos;
    while (end < len && src[end] != delim)
        ++end;
    if (dstSize > 0) {
        size_t take = static_cast<size_t>(end - pos);
        if (take > dstSize - 1)
            take = dstSize - 1;
        std::memmove(dst, src + pos, take);
        dst[take] = '\0';
    }
    return end < len ? end : -1;
}

// Cuts at the first CR, then at the first LF of what is left, so the string ends before whichever
// comes first. "ab\ncd\r" becomes "ab".
char* StrCutCrLf(char* str)
{
    if (char* cr = std::strchr(str, '\r'))
        *cr = '\0';
    if (char* lf = std::strchr(str, '\n'))
        *lf = '\0';
    return str;
}

// memmove lets dst and src overlap. A src longer than dstSize - 1 is cut.
char* StrCopy(char* dst, size_t dstSize, const char* src)
{
    if (dstSize == 0)
        return dst;
    size_t n = std::strlen(src);
    if (n > dstSize - 1)
        n = dstSize - 1;
    std::memmove(dst, src, n);
    dst[n] = '\0';
    return dst;
}

// strnlen keeps the search for the end inside the buffer. When dst fills all but one byte, StrCopy
// gets size 1 and writes only the terminator.
char* StrAppend(char* dst, size_t dstSize, const char* src)
{
    const size_t have = strnlen(dst, dstSize);
    if (have >= dstSize)
        return dst;  // not terminated within its buffer: leave it alone
    StrCopy(dst + have, dstSize - have, src);
    return dst;
}

// Kind 11 and size 0 leave buf untouched, and unknown kinds give an empty string. The text is
// built in a local buffer and cut to size by StrCopy. Hour 9, minute 5 and second 7 give
// "09:05:07" for kind 2. For kind 3 the milliseconds are not padded, so 7 ms gives "09:05:07:7".
void FormatTimeStamp(char* buf, size_t size, int kind, const plat::DateTime& t)
{
    if (kind == 11 || size == 0)
        return;
    char text[96];
    switch (kind) {
    case 1: std::snprintf(text, sizeof text, "%02d.%02d.%d", t.day, t.month, t.year); break;
    case 2: std::snprintf(text, sizeof text, "%02d:%02d:%02d", t.hour, t.minute, t.second); break;
    case 3: std::snprintf(text, sizeof text, "%02d:%02d:%02d:%d", t.hour, t.minute, t.second, t.millisecond); break;
    case 10:
        std::snprintf(text, sizeof text, "%02d.%02d.%d/%02d:%02d:%02d UTC", t.day, t.month, t.year, t.hour, t.minute,
                      t.second);
        break;
    default: text[0] = '\0'; break;
    }
    StrCopy(buf, size, text);
}

// Returns before reading any clock when nothing would be written.
void MakeTimeStamp(char* buf, size_t size, int kind)
{
    if (kind == 11 || size == 0)
        return;
    // The " UTC" stamp reads the UTC clock; every other kind the local one.
    const plat::DateTime now = kind == 10 ? plat::UtcNow() : plat::LocalNow();
    FormatTimeStamp(buf, size, kind, now);
}
