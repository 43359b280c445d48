// The radio commands of the scan: each sends one frame and waits for its
// reply the standard way (command delay, then at most 200 ms for the reply;
// a missing reply has shown the time-out notice). Results are 1 when the
// awaited reply came.
#pragma once

namespace scanio {

int SetFreq(const char* freqText);      // 05, FB
int SetMode(int mode, int filter);      // 06, FB
int ReadSMeter();                       // 15 02 into SMeterRaw
// The squelch by the record's SQL-SH rule: 0 the 15 01 frame, 1 the RI line
// after 10 ms, any other value nothing (SqlOpen stays).
int ReadSql(int sqlSh);

// The five level bars of the scan dialog.
enum Level { AF, RF, SQL, PBT_H, PBT_L };
int ReadLevel(Level which);             // 14 01/02/03/07/08 into its RadioState level
int SetLevel(Level which, int value);   // the same with the value, FB
int SetAtt(int index);                  // 11, FB
int SetPreamp(int n);                   // 16 02, FB

}  // namespace scanio
