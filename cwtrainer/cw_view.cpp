/*
 * The view widget paints either the idle menu or the mode line with a Stop hint, followed by the
 * keyboard help, the buffer and the character being keyed with its code. Keys become OnChar and
 * OnKeyDown calls into the CCwSender member. The sender calls back through CwSenderView to update
 * the menus, repaint, pump events and ask for a text file. The options command and the destructor
 * close and reopen the sound-card output around the CW_Audio choice.
 */
#include "cwtrainer/cw_view.h"

#include <QAction>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>
#include <string>

#include "common/ansi.h"
#include "common/msg.h"
#include "cwtrainer/control_file.h"
#include "cwtrainer/cw_options_dlg.h"
#include "cwtrainer/cw_state.h"
#include "cwtrainer/file_dialog.h"
#include "cwtrainer/morse.h"
#include "cwtrainer/tone_output.h"

// One lazily built fixed-pitch font is shared by painting and measuring; the constructor builds it
// before the first paint.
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

const QColor Blue(0, 0, 255);
const QColor Green(37, 207, 7);
const QColor Red(255, 0, 0);
const QColor Magenta(255, 0, 255);

}  // namespace

CCwView::CCwView(QWidget* parent) : QWidget(parent)
{
    CwViewFont();
    // The destructor clears CwTestReceiver only if it still points at this view.
    CwTestReceiver = this;
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

CCwView::~CCwView()
{
    if (CW_Audio == CW_AUDIO_SOUNDCARD)
        CloseWaveOut();
    if (CwTestReceiver == this)
        CwTestReceiver = nullptr;
}

void CCwView::PreCreateWindow()
{
    UpdateMenuState();
    if (CW_Audio == CW_AUDIO_SOUNDCARD)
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
    // Any CW_Mode of 0 or below counts as idle: Stop is disabled and the three start commands are
    // enabled.
    const bool idle = CW_Mode <= CW_MODE_IDLE;
    if (m_Stop)
        m_Stop->setEnabled(!idle);
    // Actions not yet handed over by SetMenuActions are null and are skipped.
    for (QAction* a : {m_StartKeyboard, m_StartRandom, m_StartFile}) {
        if (a)
            a->setEnabled(idle);
    }
}

void CCwView::OnStartKeyboard() { m_Sender.StartKeyboard(); }

void CCwView::OnStartRandom() { m_Sender.StartRandom(); }

void CCwView::OnStartFile() { m_Sender.StartFile(); }

void CCwView::OnStop() { m_Sender.Stop(); }

void CCwView::Dispatch() { PumpMessages(); }

bool CCwView::ChooseTextFile(const char* initial, std::string& path)
{
    return RunCwFileDialog(window(), true, "Select a file to transmit", initial,
                           "Text Files (*.txt) |*.txt|All Files  (*.*)   |*.*||", "", path);
}

void CCwView::OnCwOptions()
{
    if (CwBusy())
        return;
    // The device is closed before the dialog, so a change of CW_Audio in it leaves no device open.
    // It is reopened at the end only if the sound card is then the choice.
    if (CW_Audio == CW_AUDIO_SOUNDCARD)
        CloseWaveOut();
    CCwOptionsDlg dlg(this);
    dlg.m_Audio = CW_Audio;
    // Any nonzero CW_MoCo is shown as 1 and stored back as 0 or 1.
    dlg.m_MoCo = CW_MoCo != 0 ? 1 : 0;
    if (dlg.DoModal() == QDialog::Accepted) {
        CW_Audio = dlg.m_Audio;
        CW_MoCo = dlg.m_MoCo ? 1 : 0;
    }
    // These steps run on Accept and Cancel alike: the timing is recomputed, the buffer emptied,
    // SentCount reset and the menus updated.
    ComputeTiming();
    KeyBuffer[0] = 0;
    update();
    SentCount = 0;
    UpdateMenuState();
    if (CW_Audio == CW_AUDIO_SOUNDCARD)
        OpenWaveOut();
}

bool CCwView::event(QEvent* e)
{
    // The event may carry a flag that is set once OnCwTest has returned, for whoever posted it.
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
    // One key can take both paths: Backspace or F9 first goes to OnKeyDown, then any text that
    // converts to exactly one byte goes to OnChar. Text of zero or several bytes is dropped.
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
    // Rows are spaced by height plus leading, and out adds the ascent so that y is the top of a
    // row.
    const int h = fm.height() + fm.leading();
    auto out = [&](int x, int y, const QColor& colour, const QString& s) {
        p.setPen(colour);
        p.drawText(x, y + fm.ascent(), s);
    };
    // Character being keyed and its code; the code only for table characters.
    auto keyedLine = [&](const QString& shown, char ch) {
        // Eight spaces separate the character from its code, so 'A' gives "A" plus eight spaces
        // plus ".-". A character not in the table gets no code, and m_CodeText keeps its old
        // value.
        QString line = shown + QStringLiteral("        ");
        const int index = FindMorseIndex(ch);
        if (index >= 0) {
            m_CodeText = QString::fromLatin1(MorseCode(index));
            line += m_CodeText;
        }
        return line;
    };

    if (CW_Mode == CW_MODE_IDLE) {
        out(0, 0, Blue, QStringLiteral("[F5]=Keyboard"));
        out(0, h, Blue, QStringLiteral("[F6]=Random characters"));
        out(0, 2 * h, Blue, QStringLiteral("[F7]=Characters in file"));
        out(0, 4 * h, Magenta, QStringLiteral("[F2]=Options"));
        return;
    }
    // A stored mode outside 1..3, negative ones included, leaves only the cleared background.
    if (CW_Mode < CW_MODE_KEYBOARD || CW_Mode > CW_MODE_FILE)
        return;

    static const char* const modeNames[] = {"Mode=Keyboard", "Mode=Random characters", "Mode=File"};
    m_Text = QString::fromLatin1(modeNames[CW_Mode - CW_MODE_KEYBOARD]);
    out(0, 0, Blue, m_Text);
    out(fm.horizontalAdvance(m_Text) + 20, 0, Red, QStringLiteral("[F9]=Stop"));

    if (CW_Mode == CW_MODE_KEYBOARD) {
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
    // In random and file mode the whole buffer is shown, but a leading '*' or '#' replaces it with
    // a word. The code looked up is still that of the first character.
    if (KeyBuffer[0] != 0) {
        QString shown = AnsiToQString(KeyBuffer);
        if (KeyBuffer[0] == '*')
            shown = QStringLiteral("ERROR");
        else if (KeyBuffer[0] == '#')
            shown = QStringLiteral("End of work");
        out(0, 2 * h, Red, keyedLine(shown, KeyBuffer[0]));
    }
}
