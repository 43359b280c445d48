/*
 * Reads and writes CW.INI through a CIniList. Loading copies each known key into its global and
 * then recomputes the timing. Saving rebuilds the file from the globals in two sections.
 */
#include "cwtrainer/cw_settings.h"

#include "common/ini_list.h"
#include "cwtrainer/cw_state.h"
#include "cwtrainer/morse.h"

int LoadCwSettings()
{
    CIniList ini;
    // A file that is there but cannot be read is not saved over at exit.
    if (!LoadSettingsFile(ini, "CW.INI"))
        return 0;
    ini.GetInt("WIN_X", WIN_X);
    ini.GetInt("WIN_Y", WIN_Y);
    ini.GetInt("WIN_W", WIN_W);
    ini.GetInt("WIN_H", WIN_H);
    ini.GetInt("CW_Mode", CW_Mode);
    ini.GetInt("CW_MoCo", CW_MoCo);
    ini.GetInt("CW_Audio", CW_Audio);
    ini.GetInt("CW_Speed", CW_Speed);
    ini.GetInt("CW_Pitch", CW_Pitch);
    ini.GetString("CW_TX_File", CW_TX_File);
    ini.GetString("CW_CTRL_File", CW_CTRL_File);
    // Runs after CW_Speed is read, so a stored speed outside 30..200 is clamped before the element
    // lengths follow it.
    ComputeTiming();
    return 1;
}

int SaveCwSettings()
{
    CIniList ini;
    ini.AddLine("[WINDOW POSITION]");
    ini.PutInt("WIN_X", WIN_X);
    ini.PutInt("WIN_Y", WIN_Y);
    ini.PutInt("WIN_W", WIN_W);
    ini.PutInt("WIN_H", WIN_H);
    ini.AddLine("[DIV]");
    ini.PutInt("CW_Mode", CW_Mode);
    ini.PutInt("CW_MoCo", CW_MoCo);
    ini.PutInt("CW_Audio", CW_Audio);
    ini.PutInt("CW_Speed", CW_Speed);
    ini.PutInt("CW_Pitch", CW_Pitch);
    ini.PutString("CW_TX_File", CW_TX_File);
    ini.PutString("CW_CTRL_File", CW_CTRL_File);
    // Returns 1 whatever SaveSettingsFile reports.
    SaveSettingsFile(ini, "CW.INI", "LuCW");
    return 1;
}
