#include "cwtrainer/cw_sender.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "common/msg.h"
#include "common/stdio_file.h"
#include "common/strings.h"
#include "cwtrainer/control_file.h"
#include "cwtrainer/cw_state.h"
#include "cwtrainer/morse.h"
#include "cwtrainer/tone_output.h"
#include "platform/clock.h"

namespace {

// Random characters come from the table's first 47 entries, or with
// CW_MoCo from its first 41 (letters, digits, . = / ? and the error sign).
constexpr int RandomLastIndex = 46;
constexpr int RandomLastCommonIndex = 40;
constexpr int GroupLength = 5;

// Counts what took keyed characters from the keyboard buffer ('<',
// Backspace of the character sounding, Stop): work waiting for the sound of
// a character keyed before leaves the buffer alone.
uint32_t KeyEpoch = 0;

// Counts a running sending loop for the whole of its run.
struct LoopGuard {
    LoopGuard() { ++SendLoopDepth; }
    ~LoopGuard() { --SendLoopDepth; }
};

// The box for a text file the file mode cannot open: not there, not
// readable, or another fault, in the German wording the trainer's file
// messages have always had.
void ReportOpenFailure(const std::string& path)
{
    std::error_code ec;
    std::string text;
    if (!std::filesystem::exists(path, ec))
        text = path + " wurde nicht gefunden.";
    else if (access(path.c_str(), R_OK) != 0)
        text = "Zugriff auf " + path + " wurde verweigert.";
    else
        text = "Beim Zugriff auf " + path + " ist ein unerwarteter Fehler aufgetreten.";
    MsgBox("LuCW", text.c_str(), BOX_ERROR);
}

// The sender whose run the sound card's error box ends.
CCwSender* BoxSender = nullptr;

}  // namespace

CCwSender::CCwSender(CwSenderView& view) : m_View(view)
{
    CW_Mode = CW_MODE_IDLE;
    SentCount = 0;
    ComputeTiming();
    // A run that the sound card's failure ends has ended when its box comes
    // up: the window shows the idle mode under the box, not the mode of a
    // run that is over.
    BoxSender = this;
    SetWaveOutErrorHook([] {
        if (BoxSender && SendLoopDepth > 0 && CW_Mode > CW_MODE_IDLE)
            BoxSender->Stop();
    });
}

CCwSender::~CCwSender()
{
    if (BoxSender == this)
        BoxSender = nullptr;
}

int CCwSender::RandomInRange(int a, int b)
{
    const uint32_t t = plat::TickCount();
    m_LastTick = t;
    if (t != m_SeedTick) {
        srand(t);
        m_SeedTick = t;
    }
    return a + rand() % (b - a + 1);
}

void CCwSender::StartMode(int32_t mode, const char* header)
{
    m_StopRequest = 0;  // a stop asked for an earlier run is done with
    CW_Mode = mode;
    m_View.ModeChanged();
    m_View.Redraw();
    LogRunStart(header);
}

void CCwSender::StartKeyboard()
{
    if (CwBusy())
        return;
    StartMode(CW_MODE_KEYBOARD, "**MODE = KEYBOARD****************************************");
}

void CCwSender::StartRandom()
{
    if (CwBusy())
        return;
    StartMode(CW_MODE_RANDOM, "**MODE = RANDOM CHARACTERS*******************************");
    SendLoop();
}

void CCwSender::StartFile()
{
    if (CwBusy())
        return;
    StartMode(CW_MODE_FILE, "**MODE = FILE********************************************");
    SendLoop();
}

void CCwSender::Stop()
{
    StopSending();
    CW_Mode = CW_MODE_IDLE;
    m_View.ModeChanged();
    KeyBuffer[0] = 0;
    KeyAhead = 0;
    KeyHeadSounding = false;
    ++KeyEpoch;
    m_StopRequest = 1;
    m_View.Redraw();
}

void CCwSender::OnChar(int ch)
{
    if (CW_Mode != CW_MODE_KEYBOARD)
        return;
    if (ch == '<') {
        KeyBuffer[0] = 0;
        KeyAhead = 0;
        KeyHeadSounding = false;
        ++KeyEpoch;
        m_View.Redraw();
        return;
    }
    const char u = ToUpperChar(static_cast<char>(ch));
    const size_t len = strlen(KeyBuffer);
    if (len < static_cast<size_t>(KeyBufferMax) && FindMorseIndex(u) >= 0) {
        KeyBuffer[len] = u;
        KeyBuffer[len + 1] = 0;
        m_View.Redraw();
        SendLoop();
    }
}

void CCwSender::OnKeyDown(int vk)
{
    if (vk == VK_BACK && CW_Mode == CW_MODE_KEYBOARD && KeyBuffer[0] != 0) {
        const size_t len = strlen(KeyBuffer);
        if (len > static_cast<size_t>(KeyAhead)) {
            KeyBuffer[len - 1] = 0;  // still waiting
        } else if (len == 1) {
            // The character being keyed leaves the buffer; its sound ends
            // as it would have.
            KeyBuffer[0] = 0;
            KeyAhead = 0;
            KeyHeadSounding = false;
            ++KeyEpoch;
        }
        // Else it is already on its way to the sound card, behind the one
        // sounding: it stays, as it will sound.
        m_View.Redraw();
    } else if (vk == VK_F9 && CW_Mode == CW_MODE_KEYBOARD) {
        Stop();  // as the Stop command: silence, the buffer emptied, idle
    } else if (vk == VK_F9 && CW_Mode > CW_MODE_IDLE && !m_StopRequest) {
        m_StopRequest = 1;
        StopSending();  // a stream stops at once; the loop then ends the mode
    }
}

void CCwSender::SendLoop()
{
    switch (CW_Mode) {
    case CW_MODE_KEYBOARD: SendLoopKeyboard(); break;
    case CW_MODE_RANDOM: SendLoopRandom(); break;
    case CW_MODE_FILE: SendLoopFile(); break;
    default: break;
    }
}

void CCwSender::SendLoopKeyboard()
{
    if (SendBusy)
        return;  // the running loop keys what was just appended
    LoopGuard guard;
    SendBusy = 1;
    {
        SendRun run;  // may handle events while the sound starts: busy first
        // Every character waiting in the buffer is written as soon as the
        // stream has room for it; each is shown as keyed when it starts to
        // sound and leaves the buffer when its sound ends. One typed while
        // the sound still plays goes on the same timeline.
        auto more = [] { return KeyAhead < static_cast<int32_t>(strlen(KeyBuffer)); };
        for (;;) {
            while (more() && !WaveOutLost && !SendStopped()) {
                const char c = KeyBuffer[KeyAhead++];
                // What '<', Backspace or Stop took from the buffer meanwhile
                // is not shown or removed again.
                const uint32_t epoch = KeyEpoch;
                WhenSounding([this, epoch] {
                    if (epoch != KeyEpoch)
                        return;
                    KeyHeadSounding = KeyBuffer[0] != 0;
                    m_View.Redraw();
                });
                SendMorseChar(c);
                WhenSounding([this, epoch] {
                    if (epoch != KeyEpoch)
                        return;
                    if (KeyAhead > 0 && KeyBuffer[0] != 0) {
                        StrDelChar(KeyBuffer, 0);
                        --KeyAhead;
                    }
                    KeyHeadSounding = false;
                    m_View.Redraw();
                });
                m_View.Dispatch();
            }
            if (WaveOutLost || SendStopped())
                break;
            AwaitSendRun(more);
            if (!more() || SendStopped())
                break;
        }
        if (WaveOutLost)
            Stop();
    }
    KeyAhead = 0;
    KeyHeadSounding = false;
    SendBusy = 0;
}

void CCwSender::ShowKeyed(char c)
{
    WhenSounding([this, c] {
        KeyBuffer[0] = c;
        KeyBuffer[1] = 0;
        m_View.Redraw();
    });
}

void CCwSender::SendLoopRandom()
{
    LoopGuard guard;
    m_StopRequest = 0;
    {
        SendRun run;  // may handle events (a stop) while the sound starts
        do {
            m_View.Dispatch();
            for (int k = 0; k < GroupLength && !WaveOutLost && !SendStopped(); ++k) {
                const int index
                    = CW_MoCo == 0 ? RandomInRange(0, RandomLastIndex) : RandomInRange(0, RandomLastCommonIndex);
                const char c = static_cast<char>(MorseTable.characters[index]);
                ShowKeyed(c);
                SendMorseChar(c);
            }
            if (WaveOutLost || SendStopped())
                break;
            WhenSounding([] { LogLine("\n"); });
            SendPause(WordGapMs);
        } while (!m_StopRequest && !WaveOutLost && !SendStopped());
    }
    Stop();
}

void CCwSender::SendLoopFile()
{
    LoopGuard guard;
    KeyBuffer[0] = 0;
    m_View.Redraw();
    std::string path;
    if (!m_View.ChooseTextFile(CW_TX_File, path) || path.empty() || path.size() >= static_cast<size_t>(CwPathSize)) {
        Stop();
        return;
    }
    StrCopy(CW_TX_File, path.c_str());
    StdioFile file;
    if (!file.Open(path.c_str(), StdioFile::Read, true)) {
        ReportOpenFailure(path);
        return;  // the mode stays until Stop
    }
    m_StopRequest = 0;
    {
        // Runs to the end of the text read: a line end counts once, whether
        // the file ends its lines in CR LF or in LF alone. One character at
        // a time, so that every byte read is keyed, a NUL byte too.
        SendRun run;
        char one[2];
        while (file.ReadString(one, sizeof one)) {
            m_View.Dispatch();
            const char c = ToUpperChar(one[0]);
            if (c == '\n' || c == '\r') {
                SendPause(WordGapMs);
                if (WaveOutLost || SendStopped())
                    break;
                continue;
            }
            ShowKeyed(c);
            SendMorseChar(c);
            if (m_StopRequest || WaveOutLost || SendStopped())
                break;
        }
    }
    m_StopRequest = 1;
    file.Close();
    Stop();
}
