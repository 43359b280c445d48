// COM settings tables and the COM-port probe.
#pragma once

#include <string>

extern const char ComPortNames[20][7];  // "COM 1" .. "COM 20"
extern const char BaudTexts[12][7];     // "75" .. "115200"
extern const int BaudValues[12];
extern const char DataBitTexts[5][2];  // "4" .. "8"
extern const int DataBitValues[5];
extern const char StopBitTexts[3][4];    // "1", "1.5", "2"
extern const char ParityTexts[5][6];     // "ODD", "EVEN", "MARK", "SPACE", "NO"
extern const char HandshakeTexts[4][9];  // "RTS/CTS", "DTR/DSR", "Xon/Xoff", "NO"

extern int ComPortAvailable[20];

namespace plat {
struct LineSettings;
}
// The line settings of the setting indices above, the same for both port
// classes: baud and data bits from their tables (0 for an index outside
// them); parity 0 odd, 1 even, 2 mark, 3 space, else none; stop bits 1 one
// and a half, 2 two, else one; handshake 0 RTS/CTS, 1 DTR/DSR, 2 Xon/Xoff
// (characters 11 and 13 hex), else none; DTR and RTS off unless a handshake
// drives them.
void ComLineSettings(plat::LineSettings& out, int baud, int data, int stop, int parity, int handshake);

// A port box's text: the box's own text, then, after a blank line, why the
// port failed (the line last written to standard error about a port, which
// this takes), so that a user who never sees standard error learns it too.
std::string PortBoxText(const char* text);
// Forgets a reason not shown (a port opened or probed fine since).
void DropPortNote();

// Probes one port (index 0 = COM1) into ComPortAvailable; other indices are ignored.
void TestComPort(int port);
// Probes COM1..COM20, and with show != 0 lists them in a "COM-Ports" box,
// followed by a second one with the reason for each port not available.
void CheckComPorts(int show);
// The text CheckComPorts shows, built from ComPortAvailable.
void BuildComPortsText(char* buf, unsigned size);
