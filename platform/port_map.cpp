// "COM n" to device path, with COMPORTS.INI in the settings directory.
//
// The file is a settings file of KEY=VALUE lines (CR LF or LF); keys COM1 to
// COM20 in any case, with or without a blank before the number and with
// leading zeros ("COM 2", "COM02"), the value a device path up to a ';'
// comment. Empty lines and lines starting with ';' or '[' are skipped; the
// first line for a port wins. Any other line cannot be used and is named
// on standard error, once per program run. The file is read anew on every
// lookup.
#include "platform/port_map.h"

#include <algorithm>
#include <cctype>
#include <cerrno>  // program_invocation_short_name
#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>
#include <set>

namespace plat {
namespace {

std::mutex& DirMutex()
{
    static std::mutex m;
    return m;
}

std::string& Dir()
{
    static std::string dir;
    return dir;
}

std::string DefaultPath(int n)
{
    if (n <= 4)
        return "/dev/ttyS" + std::to_string(n - 1);
    if (n <= 12)
        return "/dev/ttyUSB" + std::to_string(n - 5);
    return "/dev/ttyACM" + std::to_string(n - 13);
}

std::string TrimBlanks(const std::string& s)
{
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t'))
        ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t'))
        --e;
    return s.substr(b, e - b);
}

// The port number of a key "COM n" (blanks and leading zeros allowed);
// -1 for a key that names no port.
int PortOfKey(const std::string& key)
{
    if (key.size() < 4 || std::toupper(static_cast<unsigned char>(key[0])) != 'C'
        || std::toupper(static_cast<unsigned char>(key[1])) != 'O'
        || std::toupper(static_cast<unsigned char>(key[2])) != 'M')
        return -1;
    size_t i = 3;
    while (i < key.size() && (key[i] == ' ' || key[i] == '\t'))
        ++i;
    if (i == key.size())
        return -1;
    int n = 0;
    for (; i < key.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(key[i])))
            return -1;
        n = std::min(n * 10 + (key[i] - '0'), 1000);
    }
    return n;
}

// A line that cannot be used, named once per program run.
void ReportLine(const std::string& file, int lineNo, const std::string& line, const std::string& why)
{
    static std::mutex m;
    static std::set<std::string> reported;
    {
        std::lock_guard<std::mutex> lock(m);
        if (!reported.insert(file + '\n' + std::to_string(lineNo) + '\n' + line).second)
            return;
    }
    std::fprintf(stderr, "%s: %s line %d ignored (%s): %s\n", program_invocation_short_name, file.c_str(), lineNo,
                 why.c_str(), line.c_str());
}

// The value for COMn in the file, or empty. Every line is looked at, so
// that each one that cannot be used is named.
std::string LookUp(const std::string& file, int n)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return {};
    std::map<int, int> firstLine;  // port -> line that maps it
    std::string found;
    std::string line;
    for (int lineNo = 1; std::getline(in, line); ++lineNo) {
        size_t cr = line.find('\r');
        if (cr != std::string::npos)
            line.resize(cr);
        line = TrimBlanks(line);
        if (line.empty() || line[0] == ';' || line[0] == '[')
            continue;
        const size_t eq = line.find('=');
        if (eq == std::string::npos) {
            ReportLine(file, lineNo, line, "no '='");
            continue;
        }
        const int port = PortOfKey(TrimBlanks(line.substr(0, eq)));
        if (port < 1 || port > 20) {
            ReportLine(file, lineNo, line, port < 0 ? "not a port: keys are COM1 to COM20" : "ports are COM1 to COM20");
            continue;
        }
        std::string value = line.substr(eq + 1);
        const size_t comment = value.find(';');
        if (comment != std::string::npos)
            value.resize(comment);
        value = TrimBlanks(value);
        if (value.empty()) {
            ReportLine(file, lineNo, line, "no device path");
            continue;
        }
        const auto first = firstLine.find(port);
        if (first != firstLine.end()) {
            ReportLine(file, lineNo, line,
                       "COM" + std::to_string(port) + " is mapped in line " + std::to_string(first->second));
            continue;
        }
        firstLine[port] = lineNo;
        if (port == n)
            found = value;
    }
    return found;
}

}  // namespace

std::string ComDevicePath(int n)
{
    if (n < 1 || n > 20)
        return {};
    std::string dir = SettingsDir();
    std::string file = dir.empty() ? std::string("COMPORTS.INI")
        : dir.back() == '/'        ? dir + "COMPORTS.INI"
                                   : dir + "/COMPORTS.INI";
    std::string mapped = LookUp(file, n);
    return mapped.empty() ? DefaultPath(n) : mapped;
}

namespace {

std::mutex& NoteMutex()
{
    static std::mutex m;
    return m;
}

std::string& LastNote()
{
    static std::string note;
    return note;
}

}  // namespace

void PrintPortNote(const std::string& port, const std::string& path, const std::string& text)
{
    const std::string line = port + " (" + path + "): " + (text.empty() ? "cannot be opened" : text);
    std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, line.c_str());
    std::lock_guard<std::mutex> lock(NoteMutex());
    LastNote() = line;
}

std::string OutputHeldText(const std::string& line, bool xoffMayBeSet)
{
    if (line != "XOFF")
        return "output held: " + line + " is off";
    return xoffMayBeSet ? "output held: an Xoff was received or set, and no Xon since"
                        : "output held: an Xoff was received, and no Xon since";
}

std::string TakePortNote()
{
    std::lock_guard<std::mutex> lock(NoteMutex());
    std::string note;
    note.swap(LastNote());
    return note;
}

void SetSettingsDir(const std::string& dir)
{
    std::lock_guard<std::mutex> lock(DirMutex());
    Dir() = dir;
}

std::string SettingsDir()
{
    std::lock_guard<std::mutex> lock(DirMutex());
    return Dir();
}

}  // namespace plat
