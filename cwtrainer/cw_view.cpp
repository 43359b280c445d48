#include "cwtrainer/cw_view.h"

#include <QAction>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "common/ansi.h"
#include "common/msg.h"
#include "common/stdio_file.h"
#include "common/strings.h"
#include "cwtrainer/control_file.h"
#include "cwtrainer/cw_options_dlg.h"
#include "cwtrainer/cw_state.h"
#include "cwtrainer/file_dialog.h"
#include "cwtrainer/morse.h"
#include "cwtrainer/tone_output.h"
#include "platform/clock.h"

CCwView* TheCwView = nullptr;

QFont& CwViewFont()
{
    static QFont font = [] {
        QFont f(QStringLiteral("Terminal"));
        f.setPixelSize(18);
        f.setWeight(static_cast<QFont::Weight>(500));
        f.setItalic(false);
        f.setUnderline(false);
        f.setStrikeOut(false);
        f.setStyleHint(QFont::TypeWriter);
        f.setFixedPitch(true);
        return f;
    }();
    return font;
}

namespace {

// Counts what took keyed characters from the keyboard buffer ('<',
// Backspace of the character sounding, Stop): work waiting for the sound of
// a character keyed before leaves the buffer alone.
uint32_t KeyEpoch = 0;

// Counts a running sending loop for the whole of its run.
struct LoopGuard {
    LoopGuard() { ++SendLoopDepth; }
    ~LoopGuard() { --SendLoopDepth; }
};

const QColor Blue(0, 0, 255);
const QColor Green(37, 207, 7);
const QColor Red(255, 0, 0);
const QColor Magenta(255, 0, 255);

// The class library's report of a file it could not open.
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

}  // namespace

CCwView::CCwView(QWidget* parent) : QWidget(parent)
{
    CwViewFont();
    TheCwView = this;
    CwTestReceiver = this;
    CW_Mode = 0;
    m_StopRequest = 0;
    SentCount = 0;
    ComputeTiming();
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

CCwView::~CCwView()
{
    if (CW_Audio == 1)
        CloseWaveOut();
    if (TheCwView == this)
        TheCwView = nullptr;
    if (CwTestReceiver == this)
        CwTestReceiver = nullptr;
}

void CCwView::PreCreateWindow()
{
    UpdateMenuState();
    if (CW_Audio == 1)
        OpenWaveOut();
}

void CCwView::SetMenuActions(QAction* startKeyboard, QAction* startRandom, QAction* startFile, QAction* stop)
{
    m_StartKeyboard = startKeyboard;
    m_StartRandom = startRandom;
    m_StartFile = startFile;
    m_Stop = stop;
}

void CCwView::UpdateMenuState()
{
    const bool idle = CW_Mode <= 0;
    if (m_Stop)
        m_Stop->setEnabled(!idle);
    for (QAction* a : {m_StartKeyboard, m_StartRandom, m_StartFile}) {
        if (a)
            a->setEnabled(idle);
    }
}

int CCwView::RandomInRange(int a, int b)
{
    const uint32_t t = plat::TickCount();
    m_LastTick = t;
    if (t != m_SeedTick) {
        srand(t);
        m_SeedTick = t;
    }
    return a + rand() % (b - a + 1);
}

void CCwView::StartMode(int mode, const char* header)
{
    CW_Mode = mode;
    UpdateMenuState();
    update();
    LogRunStart(header);
}

void CCwView::OnStartKeyboard()
{
    if (CwBusy())
        return;
    StartMode(1, "**MODE = KEYBOARD****************************************");
}

void CCwView::OnStartRandom()
{
    if (CwBusy())
        return;
    StartMode(2, "**MODE = RANDOM CHARACTERS*******************************");
    SendLoop();
}

void CCwView::OnStartFile()
{
    if (CwBusy())
        return;
    StartMode(3, "**MODE = FILE********************************************");
    SendLoop();
}

void CCwView::OnStop()
{
    StopSending();
    CW_Mode = 0;
    UpdateMenuState();
    KeyBuffer[0] = 0;
    KeyAhead = 0;
    KeyHeadSounding = false;
    ++KeyEpoch;
    m_StopRequest = 1;
    update();
}

void CCwView::OnChar(int ch)
{
    if (CW_Mode != 1)
        return;
    if (ch == '<') {
        KeyBuffer[0] = 0;
        KeyAhead = 0;
        KeyHeadSounding = false;
        ++KeyEpoch;
        update();
        return;
    }
    const char u = ToUpperChar(static_cast<char>(ch));
    const size_t len = strlen(KeyBuffer);
    if (len < static_cast<size_t>(KeyBufferMax) && FindMorseIndex(u) >= 0) {
        KeyBuffer[len] = u;
        KeyBuffer[len + 1] = 0;
        update();
        SendLoop();
    }
}

void CCwView::OnKeyDown(int vk)
{
    if (vk == VK_BACK && CW_Mode == 1 && KeyBuffer[0] != 0) {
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
        update();
    } else if (vk == VK_F9 && CW_Mode > 0 && !m_StopRequest) {
        m_StopRequest = 1;
        StopSending();  // the sound card stops at once
    }
}

void CCwView::SendLoop()
{
    switch (CW_Mode) {
    case 1: SendLoopKeyboard(); break;
    case 2: SendLoopRandom(); break;
    case 3: SendLoopFile(); break;
    default: break;
    }
}

void CCwView::SendLoopKeyboard()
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
                    update();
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
                    update();
                });
                PumpMessages();
            }
            if (WaveOutLost || SendStopped())
                break;
            AwaitSendRun(more);
            if (!more() || SendStopped())
                break;
        }
        if (WaveOutLost)
            OnStop();
    }
    KeyAhead = 0;
    KeyHeadSounding = false;
    SendBusy = 0;
}

// Shows a character as the one being keyed, when it starts to sound.
static void ShowKeyed(CCwView* view, char c)
{
    WhenSounding([view, c] {
        KeyBuffer[0] = c;
        KeyBuffer[1] = 0;
        view->update();
    });
}

void CCwView::SendLoopRandom()
{
    LoopGuard guard;
    m_StopRequest = 0;
    {
        SendRun run;  // may handle events (a stop) while the sound starts
        do {
            PumpMessages();
            for (int k = 0; k < 5 && !WaveOutLost && !SendStopped(); ++k) {
                const int index = CW_MoCo == 0 ? RandomInRange(0, 46) : RandomInRange(0, 40);
                const char c = static_cast<char>(MorseTable.characters[index]);
                ShowKeyed(this, c);
                SendMorseChar(c);
            }
            if (WaveOutLost || SendStopped())
                break;
            WhenSounding([] { LogLine("\n"); });
            SendPause(WordGapMs);
        } while (!m_StopRequest && !WaveOutLost && !SendStopped());
        AwaitSendRun({});
    }
    OnStop();
}

void CCwView::SendLoopFile()
{
    LoopGuard guard;
    KeyBuffer[0] = 0;
    update();
    std::string path;
    if (!RunCwFileDialog(window(), true, "Select a file to transmit", CW_TX_File,
                         "Text Files (*.txt) |*.txt|All Files  (*.*)   |*.*||", "", path)
        || path.empty() || path.size() >= static_cast<size_t>(CwPathSize)) {
        OnStop();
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
            PumpMessages();
            const char c = ToUpperChar(one[0]);
            if (c == '\n' || c == '\r') {
                SendPause(WordGapMs);
                if (WaveOutLost || SendStopped())
                    break;
                continue;
            }
            ShowKeyed(this, c);
            SendMorseChar(c);
            if (m_StopRequest || WaveOutLost || SendStopped())
                break;
        }
        AwaitSendRun({});
    }
    m_StopRequest = 1;
    file.Close();
    OnStop();
}

void CCwView::OnCwOptions()
{
    if (CwBusy())
        return;
    if (CW_Audio == 1)
        CloseWaveOut();
    CCwOptionsDlg dlg(this);
    dlg.m_Audio = CW_Audio;
    dlg.m_MoCo = CW_MoCo != 0 ? 1 : 0;
    if (dlg.DoModal() == QDialog::Accepted) {
        CW_Audio = dlg.m_Audio;
        CW_MoCo = dlg.m_MoCo ? 1 : 0;
    }
    ComputeTiming();
    KeyBuffer[0] = 0;
    update();
    SentCount = 0;
    UpdateMenuState();
    if (CW_Audio == 1)
        OpenWaveOut();
}

bool CCwView::event(QEvent* e)
{
    if (e->type() == UM_CW_TEST) {
        OnCwTest();
        if (bool* done = static_cast<CwTestEvent*>(e)->m_Done)
            *done = true;
        return true;
    }
    // Inside the sending loops keys are not taken as shortcuts: they reach
    // the view as keys (F9 sets the stop request).
    if (e->type() == QEvent::ShortcutOverride && SendLoopDepth > 0) {
        e->accept();
        return true;
    }
    return QWidget::event(e);
}

void CCwView::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Backspace)
        OnKeyDown(VK_BACK);
    else if (e->key() == Qt::Key_F9)
        OnKeyDown(VK_F9);
    const std::string text = QStringToAnsi(e->text());
    if (text.size() == 1)
        OnChar(static_cast<unsigned char>(text[0]));
    QWidget::keyPressEvent(e);
}

void CCwView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Base));
    p.setFont(CwViewFont());
    const QFontMetrics fm(CwViewFont());
    const int h = fm.height() + fm.leading();
    auto out = [&](int x, int y, const QColor& colour, const QString& s) {
        p.setPen(colour);
        p.drawText(x, y + fm.ascent(), s);
    };
    // Character being keyed and its code; the code only for table characters.
    auto keyedLine = [&](const QString& shown, char ch) {
        QString line = shown + QStringLiteral("        ");
        const int index = FindMorseIndex(ch);
        if (index >= 0) {
            m_CodeText = QString::fromLatin1(MorseCode(index));
            line += m_CodeText;
        }
        return line;
    };

    if (CW_Mode == 0) {
        out(0, 0, Blue, QStringLiteral("[F5]=Keyboard"));
        out(0, h, Blue, QStringLiteral("[F6]=Random characters"));
        out(0, 2 * h, Blue, QStringLiteral("[F7]=Characters in file"));
        out(0, 4 * h, Magenta, QStringLiteral("[F2]=Options"));
        return;
    }
    if (CW_Mode < 1 || CW_Mode > 3)
        return;

    static const char* const modeNames[] = {"Mode=Keyboard", "Mode=Random characters", "Mode=File"};
    m_Text = QString::fromLatin1(modeNames[CW_Mode - 1]);
    out(0, 0, Blue, m_Text);
    out(fm.horizontalAdvance(m_Text) + 20, 0, Red, QStringLiteral("[F9]=Stop"));

    if (CW_Mode == 1) {
        out(0, 2 * h, Blue, QStringLiteral("Valid Characters:"));
        out(0, 4 * h, Green, QStringLiteral("[a - z][0 - 9][.  ,  :  ;  ?  -  =  (  )  /  +]"));
        out(0, 5 * h, Green, QStringLiteral("[*]    :ERROR (........)"));
        out(0, 6 * h, Green, QStringLiteral("[#]    :SK    (...-.-  )"));
        out(0, 7 * h, Green, QStringLiteral("[SPACE]:Pause between words"));
        out(0, 8 * h, Green, QStringLiteral("[<]    :Delete Keyboard-Buffer"));
        out(0, 10 * h, Blue, QStringLiteral("Keyboard-Buffer:"));
        out(0, 12 * h, Magenta, AnsiToQString(KeyBuffer));
        if (KeyBuffer[0] != 0 && KeyHeadSounding)
            out(0, 14 * h, Red, keyedLine(AnsiToQString(std::string_view(KeyBuffer, 1)), KeyBuffer[0]));
        return;
    }
    if (KeyBuffer[0] != 0) {
        QString shown = AnsiToQString(KeyBuffer);
        if (KeyBuffer[0] == '*')
            shown = QStringLiteral("ERROR");
        else if (KeyBuffer[0] == '#')
            shown = QStringLiteral("End of work");
        out(0, 2 * h, Red, keyedLine(shown, KeyBuffer[0]));
    }
}
