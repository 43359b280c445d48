// COM settings tables and the COM-port probe.
#include "common/com_ports.h"

#include <set>

#include "common/msg.h"
#include "common/strings.h"
#include "platform/port_map.h"
#include "platform/serial_device.h"

const char ComPortNames[20][7] = {
    "COM 1",  "COM 2",  "COM 3",  "COM 4",  "COM 5",  "COM 6",  "COM 7",  "COM 8",  "COM 9",  "COM 10",
    "COM 11", "COM 12", "COM 13", "COM 14", "COM 15", "COM 16", "COM 17", "COM 18", "COM 19", "COM 20",
};
const char BaudTexts[12][7] = {
    "75", "150", "300", "600", "1200", "2400", "4800", "9600", "19200", "38400", "57600", "115200",
};
const int BaudValues[12] = {
    75, 150, 300, 600, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200,
};
const char DataBitTexts[5][2] = {"4", "5", "6", "7", "8"};
const int DataBitValues[5] = {4, 5, 6, 7, 8};
const char StopBitTexts[3][4] = {"1", "1.5", "2"};
const char ParityTexts[5][6] = {"ODD", "EVEN", "MARK", "SPACE", "NO"};
const char HandshakeTexts[4][9] = {"RTS/CTS", "DTR/DSR", "Xon/Xoff", "NO"};

// Probe results by port index, 0 for COM1. TestComPort writes 1 only for a port it could open, and
// BuildComPortsText shows only the value 1 as available.
int ComPortAvailable[20] = {};

std::string PortBoxText(const char* text)
{
    std::string out = text ? text : "";
    // The note is taken here, so its reason is attached to this box and not to a later one.
    const std::string note = plat::TakePortNote();
    if (!note.empty())
        out += "\n\n" + note;
    return out;
}

void DropPortNote() { (void)plat::TakePortNote(); }

void TestComPort(int port)
{
    if (port < 0 || port >= 20)
        return;
    // The result is reset first, so a port that fails now does not keep an earlier 1. The old note
    // is dropped, so any note after the probe belongs to this port.
    ComPortAvailable[port] = 0;
    DropPortNote();
    // COM n opened exclusively, as the programs open it: a port someone
    // holds (lock file, flock, exclusive mode) probes as absent.
    const std::string path = plat::ComDevicePath(port + 1);
    // With no device path for this number, the port stays absent and no note is written.
    if (path.empty())
        return;
    std::unique_ptr<plat::SerialDevice> device = plat::CreateSerialDevice();
    if (device && device->open(path)) {
        ComPortAvailable[port] = 1;
        device->close();
    } else if (device) {
        // Index 2 is reported as "COM3", with the device path and the device's failure text.
        plat::PrintPortNote("COM" + std::to_string(port + 1), path, device->failureText());
    }
}

void BuildComPortsText(char* buf, unsigned size)
{
    if (size == 0)
        return;
    buf[0] = '\0';
    // Each of the 20 lines reads like "COM 3\t: Available", separated by "\n". StrAppend is
    // bounded by size, and the caller's 1024 bytes hold all 20 lines.
    for (int i = 0; i < 20; ++i) {
        if (i > 0)
            StrAppend(buf, size, "\n");
        StrAppend(buf, size, ComPortNames[i]);
        StrAppend(buf, size, "\t: ");
        StrAppend(buf, size, ComPortAvailable[i] == 1 ? "Available" : "NOT available");
    }
}

void CheckComPorts(int show)
{
    std::string reasons;
    std::set<std::string> hints;
    for (int i = 0; i < 20; ++i) {
        TestComPort(i);
        std::string note = plat::TakePortNote();
        // Available ports, and failures that left no note, add no reason.
        if (ComPortAvailable[i] != 0 || note.empty())
            continue;
        // A closing hint in parentheses that an earlier line gave already
        // is left out, so that the list stays short.
        const size_t hint = note.rfind(" (");
        // The hint is a trailing " (...)" that comes after the "): " part of the note. When the
        // set already holds it, insert fails and this later note loses it. Example: two ports
        // whose notes end in the same hint show it on the first line only.
        if (note.back() == ')' && hint != std::string::npos && hint > note.find("): ")
            && !hints.insert(note.substr(hint)).second)
            note.erase(hint);
        reasons += (reasons.empty() ? "" : "\n") + note;
    }
    // With show 0, the ports are still probed and ComPortAvailable updated; only the boxes are
    // skipped.
    if (show == 0)
        return;
    char text[1024];
    BuildComPortsText(text, sizeof text);
    MsgBox("COM-Ports", text, BOX_INFO);
    if (!reasons.empty())
        MsgBox("COM-Ports", ("Ports NOT available:\n\n" + reasons).c_str(), BOX_INFO);
}

void ComLineSettings(plat::LineSettings& s, int baud, int data, int stop, int parity, int handshake)
{
    // Every field is reset, so flow flags from an earlier call cannot remain.
    s = plat::LineSettings {};
    s.baud = (baud >= 0 && baud < 12) ? static_cast<uint32_t>(BaudValues[baud]) : 0;
    s.dataBits = (data >= 0 && data < 5) ? DataBitValues[data] : 0;
    switch (parity) {
    case 0: s.parity = plat::Parity::Odd; break;
    case 1: s.parity = plat::Parity::Even; break;
    case 2: s.parity = plat::Parity::Mark; break;
    case 3: s.parity = plat::Parity::Space; break;
    default: s.parity = plat::Parity::None; break;
    }
    switch (stop) {
    case 1: s.stopBits = plat::StopBits::OneHalf; break;
    case 2: s.stopBits = plat::StopBits::Two; break;
    default: s.stopBits = plat::StopBits::One; break;
    }
    // These are the ASCII DC1 and DC3 codes.
    s.xonChar = 0x11;
    s.xoffChar = 0x13;
    s.dtrOn = s.rtsOn = false;
    switch (handshake) {
    case 0:
        s.ctsOutFlow = true;
        s.rtsHandshake = true;
        break;
    case 1:
        s.dsrOutFlow = true;
        s.dtrHandshake = true;
        break;
    case 2:
        s.xonXoffOut = true;
        s.xonXoffIn = true;
        break;
    default: break;
    }
}
