// The trainer's window: the three modes, the keyboard buffer, Stop, the
// options dialog, the frame's commands, CW.INI and the refusals while a
// mode is active. PNGs of each mode go to the screenshot folder.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <cstring>
#include <functional>
#include <set>
#include <thread>

#include "common/msg.h"
#include "cw_test_support.h"
#include "cwtrainer/control_file.h"
#include "cwtrainer/cw_options_dlg.h"
#include "cwtrainer/cw_state.h"
#include "cwtrainer/cw_view.h"
#include "cwtrainer/file_dialog.h"
#include "cwtrainer/main_frame.h"
#include "cwtrainer/morse.h"
#include "cwtrainer/tone_output.h"
#include "platform/speaker.h"
#include "platform/text_editor.h"

using namespace cwtest;
using Clock = std::chrono::steady_clock;

namespace {

const char KeyboardHeader[] = "**MODE = KEYBOARD****************************************";
const char RandomHeader[] = "**MODE = RANDOM CHARACTERS*******************************";
const char FileHeader[] = "**MODE = FILE********************************************";

struct Tone {
    uint32_t freq;
    uint32_t ms;
    char keyed;  // KeyBuffer[0] while the tone sounds
    Clock::time_point at;
};

void SaveShot(QWidget* w, const char* name)
{
    QDir().mkpath(LU_TEST_SCREENSHOT_DIR);
    w->grab().save(QString(LU_TEST_SCREENSHOT_DIR) + "/" + name);
}

bool WaitFor(const std::function<bool()>& done, int ms = 30000)
{
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (Clock::now() > end)
            return false;
        PumpMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Characters keyed, one per run of tones of the same buffer character.
std::string Keyed(const std::vector<Tone>& tones)
{
    std::string s;
    for (const Tone& t : tones) {
        if (s.empty() || s.back() != t.keyed)
            s += t.keyed;
    }
    return s;
}

class CwGui : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetCwSettings();
        SentCount = 0;
        KeyBuffer[0] = 0;
        SendBusy = 0;
        StartDir = dir.path();
        plat::SetSpeakerHook([this](uint32_t f, uint32_t ms) {
            tones.push_back({f, ms, KeyBuffer[0], Clock::now()});
            if (onTone)
                onTone(tones.size());
        });
        wave = InstallFakeWaveOut();
        SetMsgBoxHook([this](const std::string& caption, const std::string& text, int kind) {
            boxes.push_back(caption + "|" + text + "|" + std::to_string(kind));
            return IDOK;
        });
        plat::SetEditorHook([this](const std::string& path) {
            edited.push_back(path);
            return true;
        });
        SetCwFileDialogHook(
            [this](bool open, const std::string& title, const std::string& initial, std::string& chosen) {
                dialogs.push_back(std::string(open ? "open|" : "save|") + title + "|" + initial);
                if (answer.empty())
                    return false;
                chosen = answer;
                return true;
            });
    }
    void TearDown() override
    {
        onTone = nullptr;
        if (frame) {
            CW_Mode = CW_MODE_IDLE;
            delete frame;
        }
        plat::SetSpeakerHook({});
        plat::SetWaveOutFactory({});
        plat::SetEditorHook({});
        SetMsgBoxHook({});
        SetCwFileDialogHook({});
        CloseWaveOut();
        WavePrepared = 0;
        ResetCwSettings();
    }
    void Open()
    {
        frame = new CMainFrame();
        frame->PlaceAndShow();
        view = frame->View();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
    }
    // A key reaching the view; the first one typed starts the keyboard
    // loop, and keys given from a tone arrive while a character is keyed.
    void SendKey(int key, const QString& text)
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(view, &press);
    }
    bool KeyboardIdle()
    {
        PumpMessages();  // the first posted key starts the loop
        return WaitFor([] { return SendBusy == 0 && KeyBuffer[0] == 0 && SendLoopDepth == 0; });
    }
    std::string Log() { return ReadBytes(dir.file("CW_CTRL.txt")); }
    bool Enabled(const char* action) { return frame->Action(action)->isEnabled(); }

    TempDir dir;
    CMainFrame* frame = nullptr;
    CCwView* view = nullptr;
    std::vector<Tone> tones;
    std::function<void(size_t)> onTone;
    std::shared_ptr<WaveLog> wave;
    std::vector<std::string> boxes, edited, dialogs;
    std::string answer;
};

}  // namespace

TEST_F(CwGui, KeyboardModeKeysTypedCharactersInOrder)
{
    CW_Speed = 30;
    Open();
    SaveShot(frame, "cw_idle.png");
    EXPECT_FALSE(Enabled("stop"));
    EXPECT_TRUE(Enabled("startKeyboard"));

    frame->Action("startKeyboard")->trigger();
    EXPECT_EQ(CW_Mode, CW_MODE_KEYBOARD);
    EXPECT_TRUE(Enabled("stop"));
    EXPECT_FALSE(Enabled("startKeyboard"));
    EXPECT_FALSE(Enabled("startRandom"));
    EXPECT_FALSE(Enabled("startFile"));

    std::string shownBuffer, shownCode;
    onTone = [&](size_t n) {
        if (n == 1) {
            SendKey(Qt::Key_O, "o");
            SendKey(Qt::Key_S, "s");
        }
        if (n == 4) {  // first element of the O
            shownBuffer = KeyBuffer;
            SaveShot(frame, "cw_keyboard.png");
            shownCode = view->m_CodeText.toStdString();
        }
    };
    SendKey(Qt::Key_S, "s");
    ASSERT_TRUE(KeyboardIdle());
    EXPECT_EQ(Keyed(tones), "SOS");
    EXPECT_EQ(tones.size(), 9u);
    EXPECT_EQ(shownBuffer, "OS");
    EXPECT_EQ(shownCode, "---");  // painted with the O being keyed
    EXPECT_EQ(Log(), std::string(KeyboardHeader) + "\r\n\r\n\r\nSOS");
    EXPECT_EQ(SentCount, 3);

    frame->Action("stop")->trigger();
    EXPECT_EQ(CW_Mode, CW_MODE_IDLE);
    EXPECT_FALSE(Enabled("stop"));
    EXPECT_TRUE(Enabled("startKeyboard"));
}

TEST_F(CwGui, KeyboardBufferRules)
{
    CW_Speed = 30;
    Open();
    frame->Action("startKeyboard")->trigger();
    using Keys = std::vector<std::pair<int, QString>>;
    struct Case {
        const char* name;
        Keys first;   // typed with the loop idle
        Keys during;  // typed while the first character is keyed
        const char* keyed;
    };
    const Case cases[] = {
        // '<' empties the buffer; the E being keyed is finished; a key typed
        // after the '<' is keyed, not dropped.
        {"clear", {{Qt::Key_E, "e"}}, {{Qt::Key_T, "t"}, {Qt::Key_Less, "<"}, {Qt::Key_M, "m"}}, "EM"},
        // Backspace drops the last waiting character.
        {"backspace", {{Qt::Key_E, "e"}}, {{Qt::Key_T, "t"}, {Qt::Key_M, "m"}, {Qt::Key_Backspace, "\b"}}, "ET"},
        // Backspace on the one being keyed, then a new key: the new one stays.
        {"backspace head", {{Qt::Key_E, "e"}}, {{Qt::Key_Backspace, "\b"}, {Qt::Key_I, "i"}}, "EI"},
        // Keys outside the table are ignored.
        {"ignored", {{Qt::Key_Exclam, "!"}, {Qt::Key_Adiaeresis, QString(QChar(0xE4))}, {Qt::Key_T, "t"}}, {}, "T"},
    };
    for (const Case& c : cases) {
        tones.clear();
        std::remove(dir.file("CW_CTRL.txt").c_str());
        onTone = [&](size_t n) {
            if (n == 1) {
                for (const auto& [key, text] : c.during)
                    SendKey(key, text);
            }
        };
        for (const auto& [key, text] : c.first)
            SendKey(key, text);
        ASSERT_TRUE(KeyboardIdle()) << c.name;
        EXPECT_EQ(Keyed(tones), c.keyed) << c.name;
        EXPECT_EQ(Log(), c.keyed) << c.name;
    }
    onTone = nullptr;

    // At most 100 characters wait; the 101st is ignored.
    SendBusy = 1;  // as while a character is being keyed
    for (int i = 0; i < 101; ++i)
        view->OnChar('a');
    EXPECT_EQ(strlen(KeyBuffer), 100u);
    EXPECT_EQ(KeyBuffer[99], 'A');
    view->OnChar('<');
    EXPECT_EQ(KeyBuffer[0], 0);
    SendBusy = 0;
}

TEST_F(CwGui, RandomGroupsStayInRangeAndEndAfterTheGroupOnF9)
{
    CW_Speed = 30;
    CW_MoCo = 1;
    Open();
    bool closeRefused = false, commandsRefused = false;
    std::string codeShown, codeExpected;
    onTone = [&](size_t n) {
        if (n != 1)
            return;
        SaveShot(frame, "cw_random.png");
        codeShown = view->m_CodeText.toStdString();
        codeExpected = MorseCode(FindMorseIndex(KeyBuffer[0]));
        // Inside the loop F9 reaches the view as a key: a stop request only.
        QTest::keyClick(view, Qt::Key_F9);
        frame->close();
        closeRefused = frame->isVisible();
        view->OnStartKeyboard();
        frame->Action("about")->trigger();
        frame->Action("controlFileDelete")->trigger();
        commandsRefused
            = CW_Mode == CW_MODE_RANDOM && boxes.empty() && std::filesystem::exists(dir.file("CW_CTRL.txt"));
    };
    frame->Action("startRandom")->trigger();  // returns when the loop ends
    EXPECT_EQ(CW_Mode, CW_MODE_IDLE);
    EXPECT_TRUE(closeRefused);
    EXPECT_TRUE(commandsRefused);
    EXPECT_EQ(codeShown, codeExpected);
    EXPECT_FALSE(Enabled("stop"));

    const std::string head = std::string(RandomHeader) + "\r\n\r\n\r\n";
    std::string log = Log();
    ASSERT_EQ(log.compare(0, head.size(), head), 0) << log;
    std::string group = log.substr(head.size());
    ASSERT_GE(group.size(), 4u);
    EXPECT_EQ(group.substr(group.size() - 4), "\r\n\r\n");  // one group, then its line ends
    group.erase(group.size() - 4);
    for (size_t p; (p = group.find(" ERROR ")) != std::string::npos;)
        group.replace(p, 7, "*");
    ASSERT_EQ(group.size(), 5u) << group;
    for (char c : group) {
        const int index = FindMorseIndex(c);
        EXPECT_GE(index, 0) << c;
        EXPECT_LE(index, 40) << c;
    }
}

TEST_F(CwGui, RandomIndexRangesAndStopWhileTheLoopFinishes)
{
    CW_Speed = 30;
    CW_MoCo = 0;
    Open();
    std::set<int> seen;
    for (int i = 0; i < 3000; ++i)
        seen.insert(view->Sender().RandomInRange(0, 46));
    EXPECT_EQ(*seen.begin(), 0);
    EXPECT_EQ(*seen.rbegin(), 46);
    EXPECT_EQ(seen.size(), 47u);
    seen.clear();
    for (int i = 0; i < 3000; ++i)
        seen.insert(view->Sender().RandomInRange(0, 40));
    EXPECT_EQ(*seen.rbegin(), 40);

    // Stop from the menu while a group is being keyed: the mode is idle at
    // once, but the window stays open and no command starts until the loop
    // has finished its group.
    bool closeRefused = false, startRefused = false;
    onTone = [&](size_t n) {
        if (n != 1)
            return;
        frame->Action("stop")->trigger();
        EXPECT_EQ(CW_Mode, CW_MODE_IDLE);
        frame->close();
        closeRefused = frame->isVisible();
        view->OnStartKeyboard();
        view->OnCwOptions();
        startRefused = CW_Mode == CW_MODE_IDLE && QApplication::activeModalWidget() == nullptr;
    };
    frame->Action("startRandom")->trigger();
    EXPECT_TRUE(closeRefused);
    EXPECT_TRUE(startRefused);
    EXPECT_EQ(SendLoopDepth, 0);
    frame->close();
    EXPECT_FALSE(frame->isVisible());
}

TEST_F(CwGui, FileModeKeysCrLfAndLfFilesWhole)
{
    CW_Speed = 30;
    Open();
    struct Case {
        const char* name;
        std::string content;
        const char* keyed;
        int lineEnds;
        int silentChars;
    };
    const Case cases[] = {
        {"crlf.txt", "ab\r\nc", "ABC", 1, 0},
        {"lf.txt", "ab\nc\nde\n", "ABCDE", 3, 0},
        {"mixed.txt", "x\r\ny\nz", "XYZ", 2, 0},
        // A NUL byte is a character without elements: its pause, then the
        // rest of the line as usual.
        {"nul.txt", std::string("a\0b\r\nc\0\0", 9), "ABC", 1, 3},
    };
    for (const Case& c : cases) {
        tones.clear();
        std::remove(dir.file("CW_CTRL.txt").c_str());
        WriteBytes(dir.file(c.name), c.content);
        answer = dir.file(c.name);
        if (std::string(c.name) == "crlf.txt")
            onTone = [&](size_t n) {
                if (n == 1)
                    SaveShot(frame, "cw_file.png");
            };
        const auto start = Clock::now();
        frame->Action("startFile")->trigger();
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
        onTone = nullptr;
        EXPECT_EQ(Keyed(tones), c.keyed) << c.name;
        EXPECT_EQ(CW_Mode, CW_MODE_IDLE) << c.name;
        EXPECT_STREQ(CW_TX_File, answer.c_str());
        EXPECT_EQ(Log(), std::string(FileHeader) + "\r\n\r\n\r\n") << c.name;
        // Every line end is a word pause of 210 ms, every character without
        // elements its character pause of 90 ms.
        EXPECT_GE(ms, 210 * c.lineEnds + 90 * c.silentChars) << c.name;
    }
    ASSERT_FALSE(dialogs.empty());
    EXPECT_EQ(dialogs.back(), "open|Select a file to transmit|" + dir.file("mixed.txt"));

    // The word pause stands between the B and the C of the CR LF file.
    tones.clear();
    answer = dir.file("crlf.txt");
    frame->Action("startFile")->trigger();
    ASSERT_EQ(tones.size(), 2u + 4u + 4u);
    const auto pause = std::chrono::duration_cast<std::chrono::milliseconds>(tones[6].at - tones[5].at).count();
    EXPECT_GE(pause, 30 + 90 + 210);
}

// Keyboard mode on the sound card: what waits in the buffer is written
// ahead, a key typed while the sound plays goes on after it on the same
// timeline, and each character leaves the buffer when its sound has ended.
TEST_F(CwGui, KeyboardOnTheSoundCardKeysTypedCharactersOnOneTimeline)
{
    CW_Speed = 30;
    CW_Audio = CW_AUDIO_SOUNDCARD;
    wave->rate = 11025;  // plays in real time
    Open();
    ASSERT_TRUE(WaveOutHandle);
    frame->Action("startKeyboard")->trigger();
    bool typedB = false, typedC = false;
    std::vector<std::string> buffers;  // the buffer as it changed
    wave->onWrite = [&] {
        if (!typedB) {
            typedB = true;  // waits behind the A
            SendKey(Qt::Key_B, "b");
        }
    };
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (buffers.empty() || buffers.back() != KeyBuffer)
            buffers.push_back(KeyBuffer);
        // The A has sounded and left the buffer, the B sounds.
        if (!typedC && buffers.back() == "B") {
            typedC = true;
            SendKey(Qt::Key_C, "c");
        }
    });
    poll.start(1);
    SendKey(Qt::Key_A, "a");  // returns when the loop ends
    ASSERT_TRUE(KeyboardIdle());
    poll.stop();
    if (buffers.back() != KeyBuffer)
        buffers.push_back(KeyBuffer);
    wave->onWrite = nullptr;
    EXPECT_TRUE(typedC);
    EXPECT_EQ(StreamMismatch(wave->Stream(), StreamFor({".-", "-...", "-.-."}, 30, 700), 11025 * 100 / 1000), "");
    EXPECT_EQ(Log(), std::string(KeyboardHeader) + "\r\n\r\n\r\nABC");
    // Each left the buffer when its sound ended, long after it was written.
    EXPECT_EQ(buffers, (std::vector<std::string> {"AB", "B", "BC", "C", ""}));
    EXPECT_EQ(KeyBuffer[0], 0);
    EXPECT_TRUE(boxes.empty());
}

// Stop while a word plays on the sound card: what is queued is dropped at
// once (nothing written after it), what had sounded is logged and what had
// not is not, although it was written ahead.
TEST_F(CwGui, StopDuringAWordOnTheSoundCardDropsWhatIsQueued)
{
    CW_Speed = 30;
    CW_Audio = CW_AUDIO_SOUNDCARD;
    wave->rate = 11025;  // plays in real time
    Open();
    ASSERT_TRUE(WaveOutHandle);
    frame->Action("startKeyboard")->trigger();
    bool typed = false, stopPosted = false, stopped = false;
    size_t callsAtStop = 0;
    // The P takes 470 ms; past 600 ms played (100 ms of it the start's
    // silence at most) the A is sounding and more is written ahead.
    wave->onWrite = [&] {
        if (!typed) {
            typed = true;
            for (const char* k = "aris"; *k; ++k)
                SendKey(Qt::Key_A + (*k - 'a'), QString(QChar(*k)));
        }
        if (!stopPosted && wave->written - wave->Queued() > 11025 * 600 / 1000) {
            stopPosted = true;
            QTimer::singleShot(0, frame, [&] {
                callsAtStop = wave->calls.size();
                frame->Action("stop")->trigger();
                stopped = true;
            });
        }
    };
    SendKey(Qt::Key_P, "p");  // returns when the loop ends
    wave->onWrite = nullptr;
    ASSERT_TRUE(stopped);
    EXPECT_EQ(CW_Mode, CW_MODE_IDLE);
    EXPECT_EQ(wave->Queued(), 0);
    ASSERT_GT(wave->calls.size(), callsAtStop);
    EXPECT_EQ(wave->calls[callsAtStop], "reset");
    EXPECT_EQ(std::count(wave->calls.begin() + long(callsAtStop), wave->calls.end(), "write"), 0);
    // Written ahead: past the A's start, and the stream so far is the word's.
    const std::vector<uint8_t> got = wave->Stream();
    const ExpectedStream want = StreamFor(ParisCodes, 30, 700);
    EXPECT_GT(got.size(), size_t(11025 * 700 / 1000));
    size_t lead = 0;
    while (lead < got.size() && got[lead] == 127 && lead < size_t(11025 * 100 / 1000))
        ++lead;
    const size_t n = std::min(got.size() - lead, want.samples.size());
    EXPECT_TRUE(std::equal(got.begin() + long(lead), got.begin() + long(lead + n), want.samples.begin()));
    EXPECT_EQ(Log(), std::string(KeyboardHeader) + "\r\n\r\n\r\nP");
    EXPECT_TRUE(boxes.empty());
}

// F9 while keyboard mode sends "parisparis" on the sound card, each time
// after an earlier Stop of another kind (F9 with nothing sending, CW ->
// Stop, the end of a file run, the end of a random run): the sound ends at
// once (the queue dropped, nothing written after), the buffer is emptied and
// the mode and the menu are idle, every time. The control file holds what
// was heard whole, each run's header on a line of its own.
TEST_F(CwGui, F9DuringKeyboardSendingStopsEveryTime)
{
    CW_Speed = 30;
    CW_Audio = CW_AUDIO_SOUNDCARD;
    CW_MoCo = 1;
    wave->rate = 11025;  // plays in real time
    WriteBytes(dir.file("e.txt"), "e");
    Open();
    ASSERT_TRUE(WaveOutHandle);
    struct Case {
        const char* name;
        std::function<void()> earlierStop;
    };
    const Case cases[] = {
        {"F9 with nothing sending",
         [&] {
             frame->Action("startKeyboard")->trigger();
             QTest::keyClick(view, Qt::Key_F9);
         }},
        {"CW -> Stop",
         [&] {
             frame->Action("startKeyboard")->trigger();
             frame->Action("stop")->trigger();
         }},
        {"a file run that ended",
         [&] {
             answer = dir.file("e.txt");
             frame->Action("startFile")->trigger();
         }},
        {"a random run stopped by F9",
         [&] {
             QTimer::singleShot(300, view, [&] { QTest::keyClick(view, Qt::Key_F9); });
             frame->Action("startRandom")->trigger();
         }},
    };
    const long prime = tone_oracle::SampleAt(plat::WaveOutPrimeMs);
    std::string heard;  // the keyboard runs' characters heard whole
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.earlierStop();
        ASSERT_EQ(CW_Mode, CW_MODE_IDLE);
        ASSERT_TRUE(view->Sender().StopRequested());
        frame->Action("startKeyboard")->trigger();

        bool typed = false;
        wave->onWrite = [&] {
            if (!typed) {
                typed = true;
                for (const char* k = "arisparis"; *k; ++k)
                    SendKey(Qt::Key_A + (*k - 'a'), QString(QChar(*k)));
            }
        };
        // The run starts with the stream started afresh: what was written
        // before has played, its silence comes first.
        const long base = wave->written;
        long stoppedAt = -1;
        size_t callsAtStop = 0;
        std::string bufferAtStop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            const long runMs = (wave->written - wave->Queued() - base - prime) * 1000 / 11025;
            if (!SendBusy || stoppedAt >= 0 || runMs < 600)
                return;  // in the A's dash, or later
            stoppedAt = runMs;
            bufferAtStop = KeyBuffer;
            callsAtStop = wave->calls.size();
            QTest::keyClick(view, Qt::Key_F9);
        });
        poll.start(1);
        SendKey(Qt::Key_P, "p");  // returns when the loop ends
        poll.stop();
        wave->onWrite = nullptr;
        ASSERT_GE(stoppedAt, 0) << "never stopped";
        EXPECT_GE(bufferAtStop.size(), 5u) << bufferAtStop;  // the rest was still waiting
        EXPECT_EQ(CW_Mode, CW_MODE_IDLE);
        EXPECT_EQ(KeyBuffer[0], 0);
        EXPECT_FALSE(KeyHeadSounding);
        EXPECT_FALSE(Enabled("stop"));
        EXPECT_TRUE(Enabled("startKeyboard"));
        EXPECT_EQ(wave->Queued(), 0);
        ASSERT_GT(wave->calls.size(), callsAtStop);
        EXPECT_EQ(wave->calls[callsAtStop], "reset");
        EXPECT_EQ(std::count(wave->calls.begin() + long(callsAtStop), wave->calls.end(), "write"), 0);
        heard += HeardWhole("PARISPARIS", 30, stoppedAt);
        // A key typed now is not keyed: the mode is idle.
        SendKey(Qt::Key_E, "e");
        EXPECT_EQ(KeyBuffer[0], 0);
    }
    const std::string log = Log();
    EXPECT_TRUE(HeadersOnLinesOfTheirOwn(log)) << log;
    std::string keyed;  // what the keyboard runs logged
    for (size_t at = 0; (at = log.find(KeyboardHeader, at)) != std::string::npos;) {
        at += std::strlen(KeyboardHeader) + 6;
        keyed += log.substr(at, std::min(log.find("\r\n", at), log.find("**MODE", at)) - at);
    }
    EXPECT_EQ(keyed, heard);
    EXPECT_TRUE(boxes.empty());
}

// The sound card goes away while random groups are sent: one error box,
// and the run ends there instead of going on silently.
TEST_F(CwGui, SoundCardLostInRandomModeEndsTheRunWithOneBox)
{
    CW_Speed = 30;
    CW_Audio = CW_AUDIO_SOUNDCARD;
    wave->rate = 4 * 11025;
    wave->failAfter = 2000;
    Open();
    ASSERT_TRUE(WaveOutHandle);
    frame->Action("startRandom")->trigger();  // returns when the loop ends
    EXPECT_EQ(CW_Mode, CW_MODE_IDLE);
    EXPECT_EQ(SendLoopDepth, 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "LuCW|Error opening waveform audio device!|3");
    EXPECT_FALSE(WaveOutHandle);
    ASSERT_FALSE(wave->writes.empty());
    // Nothing was taken after the write that reached the end.
    EXPECT_LT(wave->written - long(wave->writes.back().size()), 2000);
    // The first group was cut short: no group end was logged.
    EXPECT_EQ(Log().find("\r\n\r\n", std::string(RandomHeader).size() + 6), std::string::npos);
}

// The sound card fails in a run: when its box comes up the run has ended,
// so the window under the box shows the idle mode and offers Start, not the
// mode of a run that is over.
TEST_F(CwGui, SoundCardBoxComesUpOverTheIdleWindow)
{
    const struct {
        const char* name;
        long failAfter;  // bytes the device takes before it goes
        bool keyboard;   // keyboard mode and a key, else random groups
    } cases[] = {
        {"lost in random groups", 2000, false},
        {"gone at the first key", 0, true},
    };
    CW_Speed = 30;
    CW_Audio = CW_AUDIO_SOUNDCARD;
    wave->rate = 4 * 11025;
    Open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WavePrepared = 0;
        wave->failAfter = -1;
        OpenWaveOut();
        ASSERT_TRUE(WaveOutHandle);
        wave->failAfter = c.failAfter;
        std::vector<std::string> underBox;
        SetMsgBoxHook([&](const std::string&, const std::string& text, int) {
            underBox.push_back(text.substr(0, text.find('!') + 1) + " mode " + std::to_string(CW_Mode)
                               + (Enabled("stop") ? " stop" : "") + (Enabled("startKeyboard") ? " start" : ""));
            return IDOK;
        });
        if (c.keyboard) {
            frame->Action("startKeyboard")->trigger();
            SendKey(Qt::Key_A, "a");  // returns when the loop ends
        } else {
            frame->Action("startRandom")->trigger();  // returns when the loop ends
        }
        EXPECT_EQ(underBox, std::vector<std::string> {"Error opening waveform audio device! mode 0 start"});
        EXPECT_EQ(CW_Mode, CW_MODE_IDLE);
    }
}

// The sound server has gone when a keyboard run starts: the real box comes
// up at the first key, and the keys typed for the run right after it (a
// space, Enter, letters, the O of its OK, Tab) reach the box as a typist's
// keys do and do not answer it: it stays up to be read, until Esc. The run
// has ended with it: the mode is idle and nothing typed is keyed or logged.
TEST_F(CwGui, SoundCardBoxAtAKeyStaysUpUnderTypedKeys)
{
    CW_Speed = 30;
    CW_Audio = CW_AUDIO_SOUNDCARD;
    Open();
    ASSERT_TRUE(WaveOutHandle);
    SetMsgBoxHook({});    // the real box
    wave->failAfter = 0;  // gone before the run's first sample
    wave->failure = "ALSA device \"default\": Connection refused";
    frame->Action("startKeyboard")->trigger();

    QPointer<QMessageBox> box;
    QString caption, text;
    bool stayedUp = false, buttonTakesKeys = false, escaped = false;
    int step = 0;
    const auto giveUp = Clock::now() + std::chrono::seconds(20);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!box) {
            box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || QGuiApplication::focusWindow() != box->windowHandle())
                return box = nullptr, void();
            caption = box->windowTitle();
            text = box->text();
        }
        if (Clock::now() > giveUp) {
            box->reject();
            return;
        }
        // As a typist's keys come: to the box's window, which has the focus.
        auto type = [&](auto key) {
            if (box && box->windowHandle())
                QTest::keyClick(box->windowHandle(), key);
        };
        switch (step++) {
        case 0:
            for (char c : std::string("b cd o"))
                type(c);
            for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Tab, Qt::Key_Space})
                type(key);
            break;
        case 1:
            stayedUp = box && box->isVisible() && QApplication::activeModalWidget() == box;
            if (!box)
                break;
            for (QAbstractButton* b : box->buttons()) {
                auto* push = qobject_cast<QPushButton*>(b);
                buttonTakesKeys = buttonTakesKeys || (push && push->isDefault()) || b->hasFocus();
            }
            SaveShot(box, "cw_lost_device_box.png");
            escaped = true;
            type(Qt::Key_Escape);
            break;
        default: break;
        }
    });
    poll.start(5);
    SendKey(Qt::Key_A, "a");  // returns when the loop ends
    poll.stop();
    EXPECT_EQ(caption, "LuCW");
    EXPECT_EQ(text, "Error opening waveform audio device!\n\nALSA device \"default\": Connection refused");
    EXPECT_TRUE(stayedUp);
    EXPECT_FALSE(buttonTakesKeys);
    EXPECT_TRUE(escaped);
    EXPECT_FALSE(box);  // closed by Esc, and gone
    EXPECT_EQ(CW_Mode, CW_MODE_IDLE);
    EXPECT_EQ(SendBusy, 0);
    EXPECT_EQ(KeyBuffer[0], 0);
    EXPECT_FALSE(WaveOutHandle);
    EXPECT_EQ(Log(), std::string(KeyboardHeader) + "\r\n\r\n\r\n");
}

TEST_F(CwGui, FileModeCancelAndMissingFile)
{
    CW_Speed = 30;
    Open();
    answer.clear();
    frame->Action("startFile")->trigger();
    EXPECT_EQ(CW_Mode, CW_MODE_IDLE);
    EXPECT_EQ(Log(), std::string(FileHeader) + "\r\n\r\n\r\n");
    EXPECT_STREQ(CW_TX_File, "CW_TX.txt");

    answer = dir.file("none.txt");
    frame->Action("startFile")->trigger();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "LuCW|" + answer + " wurde nicht gefunden.|3");
    EXPECT_EQ(CW_Mode, CW_MODE_FILE);  // until Stop
    EXPECT_TRUE(Enabled("stop"));
    frame->Action("stop")->trigger();
    EXPECT_EQ(CW_Mode, CW_MODE_IDLE);
}

TEST_F(CwGui, OptionsDialogResultAndTestGuard)
{
    CW_Speed = 50;
    CW_Pitch = 700;
    CW_MoCo = 1;
    Open();
    bool checked = false, okIgnored = false;
    size_t tonesAfterTest = 0;
    QTimer::singleShot(0, [&] {
        auto* dlg = qobject_cast<CCwOptionsDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(dlg->windowTitle(), "CW-Options");
        EXPECT_EQ(dlg->m_SpeedSlider->minimum(), 30);
        EXPECT_EQ(dlg->m_SpeedSlider->maximum(), 200);
        EXPECT_EQ(dlg->m_SpeedSlider->singleStep(), 1);
        EXPECT_EQ(dlg->m_SpeedSlider->pageStep(), 10);
        EXPECT_EQ(dlg->m_PitchSlider->minimum(), 400);
        EXPECT_EQ(dlg->m_PitchSlider->maximum(), 1000);
        EXPECT_EQ(dlg->m_PitchSlider->singleStep(), 10);
        EXPECT_EQ(dlg->m_PitchSlider->pageStep(), 100);
        EXPECT_EQ(dlg->m_SpeedSlider->value(), 50);
        EXPECT_EQ(dlg->m_PitchSlider->value(), 700);
        EXPECT_TRUE(dlg->m_PcSpeaker->isChecked());
        EXPECT_TRUE(dlg->m_MoCoBox->isChecked());
        SaveShot(dlg, "cw_options.png");

        dlg->m_SpeedSlider->setValue(30);
        dlg->m_PitchSlider->setValue(900);
        dlg->m_Soundcard->setChecked(true);
        dlg->m_MoCoBox->setChecked(false);
        onTone = [&](size_t n) {
            if (n != 1)
                return;
            dlg->m_OkButton->click();  // ignored while "cq" plays
            okIgnored = dlg->isVisible() && dlg->m_TestBusy == 1;
            dlg->m_TestButton->click();  // no second test inside the first
        };
        QTest::mouseClick(dlg->m_TestButton, Qt::LeftButton);
        onTone = nullptr;
        tonesAfterTest = tones.size();
        checked = CW_Audio == CW_AUDIO_SOUNDCARD && CW_Speed == 30 && CW_Pitch == 900 && dlg->m_TestBusy == 0;
        dlg->m_OkButton->click();
    });
    frame->Action("options")->trigger();
    EXPECT_TRUE(checked);
    EXPECT_TRUE(okIgnored);
    EXPECT_EQ(tonesAfterTest, 8u);  // "cq" once, on the speaker
    for (const Tone& t : tones)
        EXPECT_EQ(t.freq, 900u);
    EXPECT_EQ(tones.front().ms, 90u);  // the C's dash at the tested speed
    EXPECT_EQ(CW_Speed, 30);
    EXPECT_EQ(CW_Pitch, 900);
    EXPECT_EQ(CW_Audio, CW_AUDIO_SOUNDCARD);
    EXPECT_EQ(CW_MoCo, 0);
    EXPECT_EQ(DotMs, 30);
    EXPECT_EQ(KeyBuffer[0], 0);
    EXPECT_EQ(wave->opens, 1);  // the sound card chosen: opened after the dialog
    EXPECT_TRUE(wave->writes.empty());
    EXPECT_TRUE(WaveOutHandle);
}

TEST_F(CwGui, OptionsSliderReleaseTestsAndEscapeKeepsTestedValues)
{
    CW_Speed = 30;
    CW_Pitch = 700;
    CW_Audio = CW_AUDIO_SOUNDCARD;
    Open();
    EXPECT_EQ(wave->opens, 1);
    int pitchShown = 0;
    QTimer::singleShot(0, [&] {
        auto* dlg = qobject_cast<CCwOptionsDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        EXPECT_TRUE(dlg->m_Soundcard->isChecked());
        EXPECT_FALSE(WaveOutHandle);  // closed while the dialog runs
        QSlider* s = dlg->m_PitchSlider;
        QTest::mouseClick(s, Qt::LeftButton, {}, QPoint(s->width() - 3, s->height() / 2));
        EXPECT_TRUE(WaitFor([&] { return tones.size() >= 8 && dlg->m_TestBusy == 0; }));
        pitchShown = s->value();
        QTest::keyClick(dlg, Qt::Key_Escape);
    });
    frame->Action("options")->trigger();
    ASSERT_EQ(tones.size(), 8u);
    EXPECT_NE(pitchShown, 700);
    EXPECT_EQ(CW_Pitch, pitchShown);
    EXPECT_EQ(tones.front().freq, static_cast<uint32_t>(pitchShown));
    EXPECT_EQ(CW_Audio, CW_AUDIO_SOUNDCARD);
    EXPECT_EQ(wave->opens, 2);
}

TEST_F(CwGui, FrameCommandsAndSettingsAtClose)
{
    Open();
    EXPECT_EQ(frame->windowTitle(), "LuCW");
    EXPECT_EQ(frame->frameGeometry().size(), QSize(600, 450));

    // Control-File Set: Cancel keeps the file, OK takes the chosen path.
    answer.clear();
    frame->Action("controlFileSet")->trigger();
    EXPECT_STREQ(CW_CTRL_File, "CW_CTRL.txt");
    EXPECT_EQ(dialogs.back(), "save|Set CW Control-File|CW_CTRL.txt");
    answer = dir.file("lesson.cw");
    frame->Action("controlFileSet")->trigger();
    EXPECT_STREQ(CW_CTRL_File, answer.c_str());

    frame->Action("controlFileView")->trigger();
    frame->Action("help")->trigger();
    ASSERT_EQ(edited.size(), 2u);
    EXPECT_EQ(edited[0], answer);
    // None in the start directory: the one beside the program.
    EXPECT_EQ(edited[1], QCoreApplication::applicationDirPath().toStdString() + "/CW.HLP");

    frame->Action("showAccelerators")->trigger();
    frame->Action("about")->trigger();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0],
              "LuCW|Accelerators\n\nGENERAL:\nF1\t: Help\nCTRL+F1\t: Accelerators\n\nVARIOUS:\nF2\t: Options\n"
              "F5\t: Keyboard\nF6\t: Random characters\nF7\t: Characters in file\nF9\t: Stop"
              "\nCTRL+D\t: Control-File Delete\nCTRL+S\t: Control-File Set\nCTRL+V\t: Control-File View|1");
    EXPECT_EQ(boxes[1].rfind("LuCW|", 0), 0u);

    LogLine("x");
    SentCount = 7;
    frame->Action("controlFileDelete")->trigger();
    EXPECT_FALSE(std::filesystem::exists(answer));
    EXPECT_EQ(SentCount, 0);

    // While a mode is active every one of them is refused, and closing too.
    frame->Action("startKeyboard")->trigger();
    LogLine("y");
    boxes.clear();
    edited.clear();
    dialogs.clear();
    for (const char* a : {"controlFileSet", "controlFileView", "controlFileDelete", "help", "showAccelerators", "about",
                          "options", "exit"})
        frame->Action(a)->trigger();
    frame->close();
    EXPECT_TRUE(frame->isVisible());
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(edited.empty());
    EXPECT_TRUE(dialogs.empty());
    EXPECT_TRUE(std::filesystem::exists(answer));
    frame->Action("stop")->trigger();

    // Closing returns to the start directory and writes CW.INI there.
    std::filesystem::create_directory(dir.file("sub"));
    std::filesystem::current_path(dir.file("sub"));
    frame->move(30, 40);
    frame->resize(640, 480);
    PumpMessages();
    const QRect outer = frame->frameGeometry();
    frame->Action("exit")->trigger();
    EXPECT_FALSE(frame->isVisible());
    delete frame;
    frame = nullptr;
    EXPECT_EQ(std::filesystem::current_path(), dir.path());
    EXPECT_EQ(ReadBytes(dir.file("CW.INI")),
              "[WINDOW POSITION]\r\nWIN_X=30\r\nWIN_Y=40\r\nWIN_W=" + std::to_string(outer.width())
                  + "\r\nWIN_H=" + std::to_string(outer.height())
                  + "\r\n[DIV]\r\n"
                    "CW_Mode=0\r\nCW_MoCo=1\r\nCW_Audio=0\r\nCW_Speed=50\r\nCW_Pitch=700\r\n"
                    "CW_TX_File=CW_TX.txt\r\nCW_CTRL_File="
                  + answer + "\r\n");
}

TEST_F(CwGui, StartsWithStoredPlacementAndModeFromSettings)
{
    WriteBytes(dir.file("CW.INI"),
               "[WINDOW POSITION]\r\nWIN_X=20\r\nWIN_Y=10\r\nWIN_W=500\r\nWIN_H=400\r\n[DIV]\r\nCW_Mode=2\r\n"
               "CW_Speed=250\r\nCW_Pitch=900\r\n");
    Open();
    EXPECT_EQ(frame->frameGeometry(), QRect(20, 10, 500, 400));
    EXPECT_EQ(CW_Speed, 200);
    EXPECT_EQ(CW_Pitch, 900);
    // A stored mode: Stop is offered, nothing runs, closing waits for Stop.
    EXPECT_EQ(CW_Mode, CW_MODE_RANDOM);
    EXPECT_TRUE(Enabled("stop"));
    EXPECT_FALSE(Enabled("startRandom"));
    frame->close();
    EXPECT_TRUE(frame->isVisible());
    frame->Action("stop")->trigger();
    frame->close();
    EXPECT_FALSE(frame->isVisible());
}
