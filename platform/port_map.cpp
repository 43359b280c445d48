// "COM n" to device path, with COMPORTS.INI in the settings directory.
//
// The file is a settings file of KEY=VALUE lines (CR LF or LF); keys COM1 to
// COM20 in any case, the value a device path. Empty lines, lines starting
// with ';' or '[', lines without '=' and lines with an empty value are
// skipped; the first line for a port wins. It is read anew on every lookup.
#include "platform/port_map.h"

#include <cctype>
#include <fstream>
#include <mutex>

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
    while (b < e && s[b] == ' ')
        ++b;
    while (e > b && s[e - 1] == ' ')
        --e;
    return s.substr(b, e - b);
}

bool SameKey(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) !=
            std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The value of key COMn in the file, or empty.
std::string LookUp(const std::string& file, int n)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return {};
    const std::string key = "COM" + std::to_string(n);
    std::string line;
    while (std::getline(in, line)) {
        size_t cr = line.find('\r');
        if (cr != std::string::npos)
            line.resize(cr);
        line = TrimBlanks(line);
        if (line.empty() || line[0] == ';' || line[0] == '[')
            continue;
        size_t eq = line.find('=');
        if (eq == std::string::npos || eq == 0)
            continue;
        if (!SameKey(TrimBlanks(line.substr(0, eq)), key))
            continue;
        std::string value = TrimBlanks(line.substr(eq + 1));
        if (!value.empty())
            return value;
    }
    return {};
}

}  // namespace

std::string ComDevicePath(int n)
{
    if (n < 1 || n > 20)
        return {};
    std::string dir = SettingsDir();
    std::string file = dir.empty() ? std::string("COMPORTS.INI")
                       : dir.back() == '/' ? dir + "COMPORTS.INI"
                                           : dir + "/COMPORTS.INI";
    std::string mapped = LookUp(file, n);
    return mapped.empty() ? DefaultPath(n) : mapped;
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
