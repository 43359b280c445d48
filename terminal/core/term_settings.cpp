#include "terminal/core/term_settings.h"

#include <cctype>
#include <cstddef>
#include <cstring>
#include <vector>

#include "common/ini_list.h"
#include "common/stdio_file.h"
#include "platform/port_map.h"

int32_t WIN_X = 0;
int32_t WIN_Y = 0;
int32_t WIN_W = 600;
int32_t WIN_H = 450;
int32_t WIN_SPLITY = 300;

int32_t COM_X = 0;
int32_t COM_BAUD = 8;
int32_t COM_DATA = 4;
int32_t COM_PARI = 0;
int32_t COM_STOP = 4;
int32_t COM_FLOW = 3;
int32_t COM_RX_BUF = 1000;
int32_t COM_TX_BUF = 100;
int32_t COM_XON = 17;
int32_t COM_XOFF = 19;
int32_t COM_TX_EOL = 1;
int32_t COM_MSG = 1;
int32_t COM_TO_RX_Mul = 10;
int32_t COM_TO_RX_Con = 100;
int32_t COM_TO_TX_Mul = 50;
int32_t COM_TO_TX_Con = 500;
int32_t COM_POLL_MODE = 0;
int32_t COM_POLL_IV = 10;

std::string RX_File = "RX.TXT";
std::string TX_File;
std::string TX_SC_File;
int32_t RX_DispMode = RX_MODE_CHARS;
int32_t RX_Font = 12;
int32_t RX_MaxStr = 199;
int32_t MSR_ChL = 48;
int32_t MSR_ChH = 49;

int32_t CharDelay = 0;
int32_t TxKeyMode = 0;
int32_t ComOpened = 0;

namespace {

// One row per line of the file, in the written order. A row without key is
// a section line. limit > 0: the value is an index below limit.
struct SettingRow {
    const char* section;
    const char* key;
    int32_t* value;
    std::string* path;
    int32_t start;
    const char* startPath;
    int32_t limit;
};

const SettingRow Rows[] = {
    {"[WINDOW POSITION]", nullptr, nullptr, nullptr, 0, nullptr, 0},
    {nullptr, "WIN_X", &WIN_X, nullptr, 0, nullptr, 0},
    {nullptr, "WIN_Y", &WIN_Y, nullptr, 0, nullptr, 0},
    {nullptr, "WIN_W", &WIN_W, nullptr, 600, nullptr, 0},
    {nullptr, "WIN_H", &WIN_H, nullptr, 450, nullptr, 0},
    {nullptr, "WIN_SPLITY", &WIN_SPLITY, nullptr, 300, nullptr, 0},
    {"[COM]", nullptr, nullptr, nullptr, 0, nullptr, 0},
    {nullptr, "COM_X", &COM_X, nullptr, 0, nullptr, 20},
    {nullptr, "COM_BAUD", &COM_BAUD, nullptr, 8, nullptr, 12},
    {nullptr, "COM_DATA", &COM_DATA, nullptr, 4, nullptr, 5},
    {nullptr, "COM_PARI", &COM_PARI, nullptr, 0, nullptr, 3},  // stop bits
    {nullptr, "COM_STOP", &COM_STOP, nullptr, 4, nullptr, 5},  // parity
    {nullptr, "COM_FLOW", &COM_FLOW, nullptr, 3, nullptr, 4},
    {nullptr, "COM_RX_BUF", &COM_RX_BUF, nullptr, 1000, nullptr, 0},
    {nullptr, "COM_TX_BUF", &COM_TX_BUF, nullptr, 100, nullptr, 0},
    {nullptr, "COM_XON", &COM_XON, nullptr, 17, nullptr, 0},
    {nullptr, "COM_XOFF", &COM_XOFF, nullptr, 19, nullptr, 0},
    {nullptr, "COM_TX_EOL", &COM_TX_EOL, nullptr, 1, nullptr, 0},
    {nullptr, "COM_MSG", &COM_MSG, nullptr, 1, nullptr, 0},
    {nullptr, "COM_TO_RX_Mul", &COM_TO_RX_Mul, nullptr, 10, nullptr, 0},
    {nullptr, "COM_TO_RX_Con", &COM_TO_RX_Con, nullptr, 100, nullptr, 0},
    {nullptr, "COM_TO_TX_Mul", &COM_TO_TX_Mul, nullptr, 50, nullptr, 0},
    {nullptr, "COM_TO_TX_Con", &COM_TO_TX_Con, nullptr, 500, nullptr, 0},
    {nullptr, "COM_POLL_MODE", &COM_POLL_MODE, nullptr, 0, nullptr, 0},
    {nullptr, "COM_POLL_IV", &COM_POLL_IV, nullptr, 10, nullptr, 0},
    {"[DIV]", nullptr, nullptr, nullptr, 0, nullptr, 0},
    {nullptr, "RX-File", nullptr, &RX_File, 0, "RX.TXT", 0},
    {nullptr, "TX-File", nullptr, &TX_File, 0, "", 0},
    {nullptr, "TX_SC-File", nullptr, &TX_SC_File, 0, "", 0},
    {nullptr, "RX_DispMode", &RX_DispMode, nullptr, RX_MODE_CHARS, nullptr, kRxDispModes},
    {nullptr, "RX_Font", &RX_Font, nullptr, 12, nullptr, 0},
    {nullptr, "RX_MaxStr", &RX_MaxStr, nullptr, 199, nullptr, 0},
    {nullptr, "MSR_ChL", &MSR_ChL, nullptr, 48, nullptr, 0},
    {nullptr, "MSR_ChH", &MSR_ChH, nullptr, 49, nullptr, 0},
};

}  // namespace

std::string TermSettingsPath()
{
    std::string dir = plat::SettingsDir();
    if (dir.empty())
        return "LUTERM.INI";
    if (dir.back() != '/')
        dir += '/';
    return dir + "LUTERM.INI";
}

namespace {

bool SameKey(const std::string& a, const char* b)
{
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return i == a.size() && !b[i];
}

// Longer path lines than this are kept only in part.
constexpr size_t kPathLineKeep = 65536;

// The settings list reads a file line in pieces of a few hundred characters;
// paths may be longer, so their lines are read here whole, with the list's
// rules: keys without regard to case, the first non-empty value wins.
void LoadPaths(const std::string& file)
{
    StdioFile in;
    if (!in.Open(file.c_str(), StdioFile::Read, true))
        return;
    std::vector<bool> done(std::size(Rows), false);
    std::string line;
    while (in.ReadLine(line, kPathLineKeep)) {
        // The line is what its length says; a NUL byte in it ends the
        // text, never the line.
        line.resize(std::strlen(line.c_str()));
        // The settings list's line rules: blanks at both ends go, a CR or
        // LF cuts the line, comments and section lines are skipped.
        const size_t begin = line.find_first_not_of(' ');
        line.erase(0, begin == std::string::npos ? line.size() : begin);
        const size_t cut = line.find_first_of("\r\n");
        if (cut != std::string::npos)
            line.resize(cut);
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        if (line.empty() || line[0] == ';' || line[0] == '[')
            continue;
        const size_t eq = line.find('=');
        if (eq == std::string::npos || eq == 0 || eq + 1 == line.size())
            continue;
        const std::string key = line.substr(0, eq);
        for (size_t i = 0; i < std::size(Rows); ++i) {
            if (Rows[i].path && !done[i] && SameKey(key, Rows[i].key)) {
                *Rows[i].path = line.substr(eq + 1);
                done[i] = true;
            }
        }
    }
}

}  // namespace

int LoadTermSettings()
{
    const std::string file = TermSettingsPath();
    CIniList ini;
    // A file that is there but cannot be read is not saved over at exit.
    if (!LoadSettingsFile(ini, file.c_str()))
        return 0;
    LoadPaths(file);
    for (const SettingRow& row : Rows) {
        if (!row.key || row.path)
            continue;
        int value = 0;
        if (!ini.GetInt(row.key, value))
            continue;
        // An index beyond its table would be read out of bounds later on.
        if (row.limit > 0 && (value < 0 || value >= row.limit))
            continue;
        *row.value = value;
    }
    return 1;
}

int SaveTermSettings()
{
    CIniList ini;
    for (const SettingRow& row : Rows) {
        if (row.section)
            ini.AddLine(row.section);
        else if (row.path)
            ini.PutString(row.key, row.path->c_str());
        else
            ini.PutInt(row.key, *row.value);
    }
    SaveSettingsFile(ini, TermSettingsPath().c_str(), "LuTerm");
    return 1;
}

void ResetTermSettings()
{
    for (const SettingRow& row : Rows) {
        if (row.path)
            *row.path = row.startPath;
        else if (row.value)
            *row.value = row.start;
    }
    CharDelay = 0;
    TxKeyMode = 0;
    ComOpened = 0;
}
