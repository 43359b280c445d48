// Process-wide state of the trainer: settings kept in CW.INI, the mode and
// the keyboard buffer.
#pragma once

#include <cstdint>

constexpr int CwPathSize = 250;    // paths of at most 249 characters
constexpr int KeyBufferMax = 100;  // characters waiting in keyboard mode

// The values of CW_Mode. CW.INI keeps the number; one outside these is
// kept as read (the view then shows nothing but the mode is active above 0).
enum CwMode : int32_t {
    CW_MODE_IDLE = 0,
    CW_MODE_KEYBOARD = 1,
    CW_MODE_RANDOM = 2,  // random characters
    CW_MODE_FILE = 3,
};
// The values of CW_Audio; with any other a character keys no element.
enum CwAudio : int32_t {
    CW_AUDIO_SPEAKER = 0,
    CW_AUDIO_SOUNDCARD = 1,
};

extern int32_t WIN_X, WIN_Y, WIN_W, WIN_H;
extern int32_t CW_Mode;   // a CwMode
extern int32_t CW_MoCo;   // 1: random characters only from the first 41 entries
extern int32_t CW_Audio;  // a CwAudio
extern int32_t CW_Pitch;  // tone frequency in Hz
extern char CW_TX_File[CwPathSize];
extern char CW_CTRL_File[CwPathSize];

extern char KeyBuffer[KeyBufferMax + 1];
extern int32_t SendBusy;  // the keyboard loop is running
// Characters at the head of KeyBuffer the keyboard loop has keyed (their
// sound written); each leaves the buffer when its sound ends. Lowered when
// such a character leaves the buffer some other way ('<', Backspace, Stop),
// so the loop then does not remove a character typed after it.
extern int32_t KeyAhead;
// KeyBuffer[0] is sounding (the view shows it as the character keyed).
extern bool KeyHeadSounding;
// Sending loops still running (also in the moment after Stop while a loop
// finishes its character or group).
extern int32_t SendLoopDepth;

// True while commands and closing are refused: a mode is active or a
// sending loop has not yet returned.
bool CwBusy();

// Puts the defaults back (tests).
void ResetCwSettings();
