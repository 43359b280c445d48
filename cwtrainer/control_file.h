// The control file: a text log of what was sent, for checking what was copied.
#pragma once

#include <cstdint>

// Characters logged on the current line in keyboard mode.
extern int32_t SentCount;
constexpr int32_t SentLineMax = 60;  // a line holds 61 logged characters

// Appends one keyed character ('*' as " ERROR ", '#' as " End of work ")
// in keyboard and random mode; other modes write nothing.
void LogSentChar(char ch);
// Appends the text and a line end, in every mode.
void LogLine(const char* text);
// A sending run starts: its header line, on a line of its own, and two
// empty lines. A write to the control file that fails (a full disk) is told
// in a box, and the rest of the run writes nothing.
void LogRunStart(const char* header);

// Every append lands whole or not at all; a control file that cannot be
// opened is passed over without a message.
