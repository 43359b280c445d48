/*
 * Defines the trainer's process-wide globals with their start values, the busy test that guards
 * commands and closing, and a reset back to those values.
 */
#include "cwtrainer/cw_state.h"

#include "common/strings.h"
#include "cwtrainer/morse.h"

int32_t WIN_X = 0, WIN_Y = 0, WIN_W = 600, WIN_H = 450;
int32_t CW_Mode = CW_MODE_IDLE;
int32_t CW_MoCo = 1;
int32_t CW_Audio = CW_AUDIO_SPEAKER;
int32_t CW_Pitch = DefaultPitch;
char CW_TX_File[CwPathSize] = "CW_TX.txt";
char CW_CTRL_File[CwPathSize] = "CW_CTRL.txt";

char KeyBuffer[KeyBufferMax + 1] = "";
int32_t SendBusy = 0;
int32_t KeyAhead = 0;
bool KeyHeadSounding = false;
int32_t SendLoopDepth = 0;

// A negative CW_Mode counts as not active here, as it does in the view's menu state.
bool CwBusy() { return CW_Mode > CW_MODE_IDLE || SendLoopDepth > 0; }

void ResetCwSettings()
{
    WIN_X = 0;
    WIN_Y = 0;
    WIN_W = 600;
    WIN_H = 450;
    CW_Mode = CW_MODE_IDLE;
    CW_MoCo = 1;
    CW_Audio = CW_AUDIO_SPEAKER;
    CW_Speed = 50;
    CW_Pitch = DefaultPitch;
    StrCopy(CW_TX_File, "CW_TX.txt");
    StrCopy(CW_CTRL_File, "CW_CTRL.txt");
    ComputeTiming();
}
