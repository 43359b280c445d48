// The radio controller's one line store: the lines of the frequency file in
// the list window, or of the memory file being written to the radio.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/line_list.h"

extern LineList LineStore;
// The line count as it was right after the last load (kept by the users).
extern int32_t ListLineCount;

// Appends the lines of a text file to the list, each without its line end.
// filter 0: every line (empty ones too); 1: only lines starting with "M_";
// other filters add nothing. A physical line longer than 497 characters is
// taken in pieces of at most 497. A file that cannot be opened adds nothing.
// Returns 1 if the list holds at least one line afterwards, else 0.
int ListLoadFile(LineList& list, int filter, const char* path);
// Copies line n (1-based; n <= 1 is the first line) with its terminator into
// buf, cut to bufSize - 1 characters. n beyond the count or an empty list
// leaves buf untouched.
void ListCopyAt(const LineList& list, char* buf, size_t bufSize, int n);
template <size_t N> void ListCopyAt(const LineList& list, char (&buf)[N], int n) { ListCopyAt(list, buf, N, n); }
// out = line n (n <= 1 the first line); "" beyond the count or when empty.
void ListGetAt(const LineList& list, std::string& out, int n);
