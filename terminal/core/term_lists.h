// LuTerm's line lists and their accessors. Lines are addressed 1..count.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/line_list.h"

extern LineList RxList;      // received characters, cells or lines
extern LineList TxHistory;   // lines and keys sent
extern LineList ScriptList;  // the script being run

// The line last fetched by ListGetAt, ListCopyAt or ListGetNext, whichever
// list it was on: its index 1..count, 0 when nothing was fetched (or the
// list fetched from was empty). One position for the whole terminal.
extern uint32_t ListCursor;

// Appends a copy of the line at the end.
void ListAdd(LineList& list, std::string_view line);
// Appends the terminated text as a new line at the end.
void ListAddText(LineList& list, const char* text);

// Copy of line n; n of 1 or less gives the first line. n beyond the count
// gives the last line; an empty list gives "" (ListCursor 0). ListCursor =
// the line given.
std::string ListGetAt(const LineList& list, int32_t n);
// Copy of the line after ListCursor; after the last line (or with a cursor
// beyond this list's end) it continues with the first. Empty list: "".
std::string ListGetNext(const LineList& list);
// Copies line n (chosen as ListGetAt chooses it) with its terminator into
// dest, cut at destSize - 1 characters; an empty list gives "". destSize 0
// writes nothing.
void ListCopyAt(const LineList& list, char* dest, size_t destSize, int32_t n);
template <size_t N> void ListCopyAt(const LineList& list, char (&dest)[N], int32_t n) { ListCopyAt(list, dest, N, n); }

// Appends the lines of a text file (CR LF read as LF, Ctrl+Z ends the data)
// in pieces of at most 197 characters, each keeping the LF that ended it;
// pieces that start with a blank or ';' are skipped. The list is not emptied
// first. Returns the list's count afterwards (unchanged when the file cannot
// be opened).
int32_t ListLoadFile(LineList& list, const char* path);
