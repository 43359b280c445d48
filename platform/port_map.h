// "COM n" names and the device paths they stand for on this machine.
#pragma once

#include <string>

namespace plat {

// Device path of COM n (1..20); empty for n outside 1..20.
// Defaults: COM1-4 /dev/ttyS0-3, COM5-12 /dev/ttyUSB0-7, COM13-20 /dev/ttyACM0-7,
// each overridden by the key COMn of COMPORTS.INI in the settings directory
// ("COM2", "COM 2", "com02": blanks and leading zeros are allowed; a ';'
// starts a comment). A line of the file that cannot be used is reported
// once on standard error, with its line number.
std::string ComDevicePath(int n);

// One line on standard error about a port: "<program>: COM2 (/dev/ttyUSB1): <text>".
// The line (without the program's name) is also kept as the last port note
// until TakePortNote fetches it, so that a box can show it.
void PrintPortNote(const std::string& port, const std::string& path, const std::string& text);
// The note text for output held by a handshake line ("CTS", "DSR" or "XOFF",
// as SerialDevice::outputHeldBy names it). xoffMayBeSet: the program can
// also stop the output by hand, so an Xoff hold may be its own.
std::string OutputHeldText(const std::string& line, bool xoffMayBeSet);
// The last note printed, "COM2 (/dev/ttyUSB1): <text>", emptied by the call.
std::string TakePortNote();

// The directory that holds the program's settings file (and COMPORTS.INI).
// Programs set it at start; the map is read anew on every lookup.
void SetSettingsDir(const std::string& dir);
std::string SettingsDir();

}  // namespace plat
