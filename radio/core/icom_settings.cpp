#include "icom_settings.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "common/ini_list.h"
#include "common/strings.h"
#include "platform/port_map.h"
#include "radio_records.h"

int32_t WinX = 0;
int32_t WinY = 0;
int32_t WinW = 620;
int32_t WinH = 520;
int32_t COM_PORT = 1;
int32_t COM_BAUD = 8;
int32_t COM_DATA = 4;
int32_t COM_PARI = 4;
int32_t COM_STOP = 0;
int32_t COM_PROT = 3;
int32_t COM_Poll_Mode = POLL_INTERVAL;
int32_t COM_Poll_Interval = 10;
int32_t Radio_TUNE_PWR = 27;
int32_t SQLSM_Cont = SQLSM_ON_COMMAND;
int32_t CmdDel = 20;
int32_t ConfirmationOn = 0;
int32_t SMeterMode = SMETER_S_VALUES;

namespace {

constexpr int kNoLimit = 0x7FFFFFFF;

struct IntKey {
    const char* key;
    int32_t* value;
    int lo, hi;
};

// The first part of the file, in written order, with the range a value
// must lie in to be taken.
const IntKey kFirstPart[] = {
    {"WinX", &WinX, -kNoLimit, kNoLimit},
    {"WinY", &WinY, -kNoLimit, kNoLimit},
    {"WinW", &WinW, -kNoLimit, kNoLimit},
    {"WinH", &WinH, -kNoLimit, kNoLimit},
    {"RadioSelection", &RadioSelection, -1, 3},
    {"COM_PORT", &COM_PORT, 0, 19},
    {"COM_BAUD", &COM_BAUD, 0, 11},
    {"COM_DATA", &COM_DATA, 0, 4},
    {"COM_PARI", &COM_PARI, 0, 4},
    {"COM_STOP", &COM_STOP, 0, 2},
    {"COM_PROT", &COM_PROT, 0, 3},
    {"COM_Poll_Mode", &COM_Poll_Mode, 0, 1},
    {"COM_Poll_Interval", &COM_Poll_Interval, 1, 1000},
    {"Radio_TUNE-PWR", &Radio_TUNE_PWR, 0, 255},
    {"SQLSM_Cont", &SQLSM_Cont, 0, 1},
    {"CmdDel", &CmdDel, 0, 1000},
};

// One field of a radio record.
struct RecordKey {
    const char* key;
    char* (*text)(RadioRecord&);  // text field, or null
    size_t size;
    int32_t* (*num)(RadioRecord&);  // integer field, or null
    int lo, hi;
    bool oneByte;  // hex text of one byte (00..FF); a larger value keeps the default
};

#define TEXT_FIELD(k, f)                                                                                               \
    {                                                                                                                  \
        k, [](RadioRecord& r) { return &r.f[0]; }, sizeof(RadioRecord::f), nullptr, 0, 0, false                        \
    }
#define BYTE_FIELD(k, f)                                                                                               \
    {                                                                                                                  \
        k, [](RadioRecord& r) { return &r.f[0]; }, sizeof(RadioRecord::f), nullptr, 0, 0, true                         \
    }
#define INT_FIELD(k, f, lo, hi)                                                                                        \
    {                                                                                                                  \
        k, nullptr, 0, [](RadioRecord& r) { return &r.f; }, lo, hi, false                                              \
    }

// Record keys in written order, up to the filter codes.
const RecordKey kRecordKeys[] = {
    TEXT_FIELD("Radio", Radio),
    TEXT_FIELD("Fdef", Fdef),
    TEXT_FIELD("Fmin", Fmin),
    TEXT_FIELD("Fmax", Fmax),
    INT_FIELD("SQL-SH", SQL_SH, -kNoLimit, kNoLimit),  // indexes nothing; read as it stands
    TEXT_FIELD("SMConv", SMConv),
    TEXT_FIELD("RE_F", RE_F),
    INT_FIELD("RE_M", RE_M, 0, 9),
    INT_FIELD("RE_FI", RE_FI, 0, 2),
    TEXT_FIELD("RE_Fstep", RE_Fstep),
    TEXT_FIELD("RE_Foffs", RE_Foffs),
    TEXT_FIELD("SC_LoF", SC_LoF),
    TEXT_FIELD("SC_HiF", SC_HiF),
    TEXT_FIELD("SC_Fstep", SC_Fstep),
    INT_FIELD("SC_M", SC_M, 0, 9),
    INT_FIELD("SC_FI", SC_FI, 0, 2),
    INT_FIELD("SC_StepDel", SC_StepDel, 0, 99999),
    INT_FIELD("SC_StopMode", SC_StopMode, 0, 2),
    INT_FIELD("SC_M2Del", SC_M2Del, 0, 99999),
    INT_FIELD("SC_M3Lev", SC_M3Lev, 0, 255),
    INT_FIELD("SC_WrSpec", SC_WrSpec, 0, 1),
    INT_FIELD("SC_LtSpec", SC_LtSpec, 0, 1),
    BYTE_FIELD("IB_Adr", IB_Adr),  // a CI-V address is one byte
    INT_FIELD("IB_Data", IB_Data, 4, 5),
    INT_FIELD("IB_DSP_Fi", IB_DSP_Fi, 0, 1),
};

// A text value is cut to its field once, here: what the field then holds is
// what the file gets on saving and what loads back from it. The reader drops
// blanks at the end of a line, so they are dropped here too; a value that is
// nothing but blanks keeps the field as it is (it would be saved as nothing).
void TakeText(CIniList& ini, const char* key, char* field, size_t size)
{
    std::string value(size, '\0');
    if (ini.GetString(key, value.data(), size) && *StrTrimTrailing(value.data(), ' ') != '\0')
        StrCopy(field, size, value.c_str());
}

// The CI-V address or a filter code: the text as the file holds it, blanks
// around it dropped, judged whole before anything is cut to the field. A
// byte 00..FF in any spelling (CivByteOfText) is that byte, in the field as
// it stands when it has at most two characters (all that the Configuration
// dialog shows), else as two digits. A larger value keeps the field, and so
// do FD and FE, which would end or restart the frames they go into. Any
// other text keeps the field for an address and means no code ("-") for a
// filter code ("Narrow", "1;"). Nothing but blanks keeps the field.
void TakeByteText(CIniList& ini, const char* key, char* field, size_t size, bool address)
{
    std::string value;
    if (!ini.GetString(key, value))
        return;
    const size_t first = value.find_first_not_of(' ');
    if (first == std::string::npos)
        return;
    value = value.substr(first, value.find_last_not_of(' ') - first + 1);
    const int byte = CivByteOfText(value.c_str());
    if (byte == CIV_TEXT_NOT_HEX) {
        if (!address)
            StrCopy(field, size, "-");
        return;
    }
    if (byte < 0 || !CivByteAllowed(byte))
        return;
    if (value.size() > 2) {
        char two[12];
        std::snprintf(two, sizeof two, "%02X", byte);
        value = two;
    }
    StrCopy(field, size, value.c_str());
}

void Key(char (&buf)[48], int n, const char* key) { std::snprintf(buf, sizeof buf, "%d_%.30s", n, key); }

}  // namespace

std::string IniFilePath(const char* path)
{
    if (path != nullptr && *path != '\0')
        return path;
    std::string dir = plat::SettingsDir();
    if (dir.empty())
        return "LuICOM.INI";
    if (dir.back() != '/')
        dir += '/';
    return dir + "LuICOM.INI";
}

int LoadIniFile(const char* path)
{
    std::string file = IniFilePath(path);
    CIniList ini;
    // A file that is there but cannot be read is not saved over at exit.
    if (LoadSettingsFile(ini, file.c_str()) == 0)
        return 0;

    auto getInt = [&ini](const char* key, int32_t& target, int lo, int hi) {
        int value = 0;
        if (ini.GetInt(key, value) && value >= lo && value <= hi)
            target = value;
    };
    for (const IntKey& k : kFirstPart)
        getInt(k.key, *k.value, k.lo, k.hi);

    char key[48];  // room for any int prefix and a key of 30
    for (int n = 0; n < 4; ++n) {
        RadioRecord& r = RadioTable[n];
        for (const RecordKey& k : kRecordKeys) {
            Key(key, n, k.key);
            if (k.text && k.oneByte)
                TakeByteText(ini, key, k.text(r), k.size, true);
            else if (k.text)
                TakeText(ini, key, k.text(r), k.size);
            else
                getInt(key, *k.num(r), k.lo, k.hi);
        }
        for (int i = 0; i < 18; ++i) {
            Key(key, n, FilterCodeKeys[i]);
            TakeByteText(ini, key, r.Fi[i], sizeof r.Fi[i], false);
            if (r.Fi[i][0] == '-')
                r.Fi[i][0] = '\0';
        }
    }
    return 1;
}

int SaveIniFile(const char* path)
{
    CIniList ini;
    ini.AddLine("[WINDOW]");
    for (const IntKey& k : kFirstPart)
        ini.PutInt(k.key, *k.value);
    ini.AddLine("[Radios: ICOM CI-V - Bus]");

    char key[48];  // room for any int prefix and a key of 30
    for (int n = 0; n < 4; ++n) {
        char section[24];  // "[RADIO_" + any int + "]"
        std::snprintf(section, sizeof section, "[RADIO_%d]", n);
        ini.AddLine(section);
        RadioRecord& r = RadioTable[n];
        for (const RecordKey& k : kRecordKeys) {
            Key(key, n, k.key);
            if (k.text)
                ini.PutString(key, k.text(r));
            else
                ini.PutInt(key, *k.num(r));
        }
        for (int i = 0; i < 18; ++i) {
            Key(key, n, FilterCodeKeys[i]);
            ini.PutString(key, r.Fi[i][0] == '\0' ? "-" : r.Fi[i]);
        }
    }
    ini.AddLine("[Radios: ICOM RS232]");
    ini.AddLine("[Radios: ICOM USB]");
    std::string file = IniFilePath(path);
    return SaveSettingsFile(ini, file.c_str(), "LuICOM by Brenk");
}

void ResetIcomSettings()
{
    WinX = 0;
    WinY = 0;
    WinW = 620;
    WinH = 520;
    RadioSelection = 0;
    COM_PORT = 1;
    COM_BAUD = 8;
    COM_DATA = 4;
    COM_PARI = 4;
    COM_STOP = 0;
    COM_PROT = 3;
    COM_Poll_Mode = POLL_INTERVAL;
    COM_Poll_Interval = 10;
    Radio_TUNE_PWR = 27;
    SQLSM_Cont = SQLSM_ON_COMMAND;
    CmdDel = 20;
    ConfirmationOn = 0;
    SMeterMode = SMETER_S_VALUES;
}
