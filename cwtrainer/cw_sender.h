// The trainer's sending: the three modes (keyboard, random groups, text
// file), the keyboard buffer's editing keys, Stop, and the loops that key
// the characters, write the control file and drive the tone output. No
// window: what it shows and asks goes through CwSenderView, which the view
// implements (and a test's fake).
#pragma once

#include <cstdint>
#include <string>

constexpr int VK_BACK = 0x08;
constexpr int VK_F9 = 0x78;

// What the sending needs of the window that shows it. Each call happens
// where the loops need it, on the one thread; a call may handle events.
class CwSenderView {
public:
    virtual ~CwSenderView() = default;
    // The mode changed (CW_Mode): the commands offered follow it.
    virtual void ModeChanged() = 0;
    // The mode, KeyBuffer or KeyHeadSounding changed: draw them again.
    virtual void Redraw() = 0;
    // Between two characters (and groups): handle what is waiting (keys,
    // Stop, paints).
    virtual void Dispatch() = 0;
    // File mode's "Select a file to transmit" dialog, starting at initial;
    // false on Cancel.
    virtual bool ChooseTextFile(const char* initial, std::string& path) = 0;
};

class CCwSender {
public:
    // Idle, nothing logged on the control file's line, the timing from
    // CW_Speed.
    explicit CCwSender(CwSenderView& view);
    ~CCwSender();
    CCwSender(const CCwSender&) = delete;
    CCwSender& operator=(const CCwSender&) = delete;

    // Start commands: refused while busy; random and file mode run their
    // loop until it ends, keyboard mode waits for keys.
    void StartKeyboard();
    void StartRandom();
    void StartFile();
    // Stop: the sound ends at once, the mode is idle, the buffer empty, and
    // a loop still running ends after what it is keying.
    void Stop();

    // A typed character (keyboard mode: into the buffer, then keyed; '<'
    // empties the buffer).
    void OnChar(int ch);
    // VK_BACK drops the last waiting character; VK_F9 stops keyboard mode
    // as Stop does and asks a running random or file loop to stop.
    void OnKeyDown(int vk);
    // Runs the loop of the current mode.
    void SendLoop();

    // A number in a..b, seeded from the tick count when it has moved on.
    int RandomInRange(int a, int b);
    // F9 or Stop asked the random and file loops to end.
    bool StopRequested() const { return m_StopRequest != 0; }

private:
    void StartMode(int32_t mode, const char* header);
    void SendLoopKeyboard();
    void SendLoopRandom();
    void SendLoopFile();
    // Shows c as the one being keyed, when it starts to sound.
    void ShowKeyed(char c);

    CwSenderView& m_View;
    uint32_t m_LastTick = 0;
    uint32_t m_SeedTick = 0;
    uint8_t m_StopRequest = 0;
};
