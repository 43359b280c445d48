// The signals that ask a program to end: SIGTERM (a desktop's logout,
// systemctl, kill), SIGHUP (its terminal closed) and SIGINT (Ctrl+C).
#pragma once

namespace plat {

// Catches the three signals. The first one writes "<program>: ended by
// SIGTERM" (or SIGHUP, SIGINT) to standard error and one byte to the
// descriptor returned, which the program watches to end as closing its
// window ends it. A second SIGTERM or SIGINT while that goes on ends the
// process at once, as the signal would without this. A SIGHUP never does:
// a hang-up brings several (the shell's and the kernel's), and the first
// SIGTERM or SIGINT after one only lets the end go on. A signal ignored from
// the start stays ignored. A process forked from this one that has not
// executed another program yet takes them as it would without this. A write
// to a pipe nobody reads fails with EPIPE instead of ending the process
// (SIGPIPE, unless ignored from the start, is caught and dropped; a program
// executed from here has its usual SIGPIPE). Later calls return the same
// descriptor and only take the new name. -1 when no pipe could be had (the
// signals then keep their usual effect).
int CatchEndSignals(const char* program);

// The signal that asked the program to end, 0 while none has come.
int EndSignal();

// Tests: as if no signal had come (the next one is a first one again).
void ForgetEndSignal();

}  // namespace plat
