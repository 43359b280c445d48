// CW.INI: the trainer's settings file in the start directory.
#pragma once

// Reads CW.INI from the current directory; 0 when it cannot be opened (the
// settings keep their values). Brings the timing up to date.
int LoadCwSettings();
// Writes the thirteen lines of CW.INI, replacing the file whole.
int SaveCwSettings();
