#include "radio/remote/remote_dlg.h"

#include <QCloseEvent>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMetaObject>
#include <QPushButton>
#include <QShortcut>
#include <QTimerEvent>
#include <cstdio>
#include <cstring>

#include "common/msg.h"
#include "common/stdio_file.h"
#include "common/strings.h"
#include "radio/core/civ_frames.h"
#include "radio/core/civ_receiver.h"
#include "radio/core/freq_text.h"
#include "radio/core/icom_settings.h"
#include "radio/core/radio_ops.h"
#include "radio/core/radio_records.h"
#include "radio/core/smeter_table.h"
#include "radio/remote/extended_dlg.h"
#include "radio/remote/rem_disp.h"
#include "radio/remote/rem_win.h"
#include "radio/remote/remote_busy.h"
#include "radio/shell/input_dlg.h"
#include "radio/shell/lu_dialog.h"
#include "radio/shell/luicom_windows.h"
#include "radio/shell/small_dialogs.h"

REMOTE_Dlg* TheRemoteDlg = nullptr;
uint32_t PollTimerId = 0;
int32_t PollTickCount = 0;

namespace {

const char* const kCaption = "LuICOM by Brenk";

using RadioOps::OpResult;
using RadioOps::SaveLast;

RemoteFileDialogHook g_FileDialogHook;

bool RadioSelected() { return RadioSelection >= 0 && RadioSelection <= 3; }

const char kHowToText[]
    = "ENTER FREQUENCIES:\nMHz number(s)\npoint\t + optional (1-3) kHz number(s)\ncomma\t + optional (1-3) Hz "
      "number(s)\n\nDISPLAY:\nL./R. Mouseb. on digit\t: Down/Up 1\nL./R. Mouseb. on \xB1 \t: F-Step "
      "Down/Up\nSame functions available for Mousewheel\n\nL. Mouseb. + CTRL on \xB1\t: F-Offset\nR. Mouseb. + "
      "CTRL on \xB1\t: F+Offset\n\nL. Mouseb. + SHIFT on digit\t: Digit=0\n\nArrow-keys\t\t: F-Step "
      "up/down\nPg Up/Down\t\t: F-Offset up/down";

// The mode the transmitter is tuned in by "&TUNE (LoPWR)": FM, as an index
// into ModeNames.
const int kTuneMode = 2;

// The CI-V tuning-step code of the software step (the radio gets the
// nearest of its own steps it knows by text, else 1 kHz).
int StepCodeOfStepText() { return RadioOps::StepCodeOf(StepText); }

// The end of the last RemoteHandlerScope: a close asked for while handlers
// waited runs once the stack is clear; queued, so that the handler returning
// now is off the stack first.
void QueueDeferredCloses()
{
    if (TheExtendedDlg && TheExtendedDlg->ClosePending())
        QMetaObject::invokeMethod(TheExtendedDlg, &EXTENDED_Dlg::TryClose, Qt::QueuedConnection);
    if (TheRemoteDlg && TheRemoteDlg->ClosePending())
        QMetaObject::invokeMethod(TheRemoteDlg, &REMOTE_Dlg::OnOK, Qt::QueuedConnection);
}

// The box of a picked line whose ">ATT=" or ">PAMP=" cannot go into its
// frame, or null. Both go as they stand: a value of no radio step (253 is
// FD, 254 FE, which would end or restart the frame), no whole number or one
// cut off before its ';' makes the line unused, as a memory file's line is
// skipped. A tag that is absent keeps the value as it was.
const char* UnusableNumberTag(const char* line)
{
    using RadioOps::Switch;
    const int32_t att = Att;
    const int32_t preamp = Preamp;
    char probe[500];
    StrCopy(probe, line);
    const int attFound = ParseLineField(probe, TAG_ATT);
    const int preampFound = ParseLineField(probe, TAG_PAMP);
    const bool attUsable = attFound == 0 || (attFound > 0 && Att >= 0 && Att <= RadioOps::SwitchLast(Switch::Att));
    const bool preampUsable
        = preampFound == 0 || (preampFound > 0 && Preamp >= 0 && Preamp <= RadioOps::SwitchLast(Switch::Preamp));
    Att = att;
    Preamp = preamp;
    if (!preampUsable)
        return "ERROR\n\nLine NOT used: >PAMP= must be 0, 1 or 2";
    if (!attUsable)
        return RadioOps::SwitchLast(Switch::Att) == 1 ? "ERROR\n\nLine NOT used: >ATT= must be 0 or 1"
                                                      : "ERROR\n\nLine NOT used: >ATT= must be 0, 1, 2 or 3";
    return nullptr;
}

const char kNoFrequency[] = "is no Frequency (columns 0-11)";
const char kNoMode[] = "is no Mode (columns 13-18: USB, LSB, FM, FMW, AM, CW, RTTY, CW-R, RTTY-R or SKI)";

// The box of a picked line that is not used because the text of one of its
// columns is no value (a guess, the fallback frequency or AM, would be
// sent). The box names the column's text and the line.
std::string UnusedColumnBox(const char* line, std::string column, const char* what)
{
    while (!column.empty() && column.back() == ' ')
        column.pop_back();
    std::string shown = line;
    while (!shown.empty() && shown.back() == ' ')
        shown.pop_back();
    if (shown.size() > 80)
        shown = shown.substr(0, 77) + "...";
    return "ERROR\n\nLine NOT used: \"" + column + "\" " + what + "\n\n" + shown;
}

}  // namespace

void SetRemoteFileDialogHook(RemoteFileDialogHook hook) { g_FileDialogHook = std::move(hook); }

void OpenRemoteDialog(QWidget* owner)
{
    TheRemoteDlg = new REMOTE_Dlg(owner);
    TheRemoteDlg->Create();
    if (TheRemoteDlg)
        TheRemoteDlg->show();
}

void CloseRemoteWindowsOnExit()
{
    if (TheRemWin) {
        TheRemWin->DestroyWindow();
        TheRemWin = nullptr;
    }
    if (TheRemoteDlg && TheRemDisp) {
        TheRemDisp->DestroyWindow();
        TheRemDisp = nullptr;
    }
}

void ExitRemoteDialog()
{
    if (TheRemoteDlg)
        TheRemoteDlg->OnOK();
}

REMOTE_Dlg::REMOTE_Dlg(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    // The end of the last handler scope carries out the closes of this dialog
    // and of its Extended dialog that had to wait.
    SetRemoteHandlersDoneHook(&QueueDeferredCloses);
    // Caption without system menu: no close box.
    setModal(false);
    setWindowTitle(QStringLiteral("Remote"));
}

REMOTE_Dlg::~REMOTE_Dlg()
{
    if (TheRemoteDlg == this)
        TheRemoteDlg = nullptr;
}

void REMOTE_Dlg::AddButton(int id, const char* caption, int x, int y, int w, void (REMOTE_Dlg::*handler)())
{
    auto* b = new QPushButton(QString::fromLatin1(caption), this);
    b->setObjectName(QStringLiteral("ctl%1").arg(id));
    QSize pos = LuDialog::DluSize(font(), x, y);
    QSize size = LuDialog::DluSize(font(), w, 14);
    b->setGeometry(pos.width(), pos.height(), size.width(), size.height());
    connect(b, &QPushButton::clicked, this, [this, handler] { (this->*handler)(); });
    m_Buttons[m_ButtonCount] = b;
    m_ButtonIds[m_ButtonCount] = id;
    ++m_ButtonCount;
}

QPushButton* REMOTE_Dlg::Button(int id) const
{
    for (int i = 0; i < m_ButtonCount; ++i)
        if (m_ButtonIds[i] == id)
            return m_Buttons[i];
    return nullptr;
}

bool REMOTE_Dlg::Create()
{
    if (m_Created)
        return true;
    m_Created = true;
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
    AddButton(RemoteCtl::SetFreq, "Set &F [F4]", 7, 7, 60, &REMOTE_Dlg::OnSetFreq);
    AddButton(RemoteCtl::SetFStepSw, "Set F-Step (&SW)", 7, 25, 60, &REMOTE_Dlg::OnSetFStepSW);
    AddButton(RemoteCtl::SetFStepHw, "Set F-Step (&HW)", 7, 43, 60, &REMOTE_Dlg::OnSetFStepHW);
    AddButton(RemoteCtl::SetFOffset, "Set F-&Offset", 7, 61, 60, &REMOTE_Dlg::OnSetFOffset);
    AddButton(RemoteCtl::SetMode, "Set &Mode [F5]", 7, 85, 60, &REMOTE_Dlg::OnSetMode);
    AddButton(RemoteCtl::SetLast, "Set &Last [F6]", 7, 109, 60, &REMOTE_Dlg::OnSetLast);
    AddButton(RemoteCtl::SetVfoAB, "Set &VFO A/B", 77, 7, 70, &REMOTE_Dlg::OnSetVfoAB);
    AddButton(RemoteCtl::SetVfoMem, "Set VFO/M&EM", 77, 25, 70, &REMOTE_Dlg::OnSetVfoMem);
    AddButton(RemoteCtl::SwMemory, "SW-Memory [F7]", 77, 85, 70, &REMOTE_Dlg::OnSwMemory);
    AddButton(RemoteCtl::Log, "Log [F8]", 77, 109, 70, &REMOTE_Dlg::OnLog);
    AddButton(RemoteCtl::Tune, "&TUNE (LoPWR)", 157, 43, 70, &REMOTE_Dlg::OnTune);
    AddButton(RemoteCtl::AskFreqMode, "Ask F/Mode [F2]", 157, 7, 70, &REMOTE_Dlg::OnAskFreqMode);
    AddButton(RemoteCtl::AskSMeterSql, "Ask S-M/SQL [F3]", 157, 25, 70, &REMOTE_Dlg::OnAskSMeterSql);
    AddButton(RemoteCtl::HowTo, "How to ...", 157, 61, 70, &REMOTE_Dlg::OnHowTo);
    AddButton(RemoteCtl::Extended, "Extended [F9]", 157, 85, 70, &REMOTE_Dlg::OnExtended);
    AddButton(RemoteCtl::Exit, "E&XIT", 157, 109, 70, &REMOTE_Dlg::OnOK);
    Button(RemoteCtl::Exit)->setDefault(true);

    // The eight plain function keys, while the dialog or a button has the focus.
    struct Accel {
        Qt::Key key;
        void (REMOTE_Dlg::*handler)();
    };
    static const Accel kAccels[] = {
        {Qt::Key_F2, &REMOTE_Dlg::OnAskFreqMode}, {Qt::Key_F3, &REMOTE_Dlg::OnAskSMeterSql},
        {Qt::Key_F4, &REMOTE_Dlg::OnSetFreq},     {Qt::Key_F5, &REMOTE_Dlg::OnSetMode},
        {Qt::Key_F6, &REMOTE_Dlg::OnSetLast},     {Qt::Key_F7, &REMOTE_Dlg::OnSwMemory},
        {Qt::Key_F8, &REMOTE_Dlg::OnLog},         {Qt::Key_F9, &REMOTE_Dlg::OnExtended},
    };
    for (const Accel& a : kAccels) {
        auto* s = new QShortcut(QKeySequence(a.key), this);
        s->setContext(Qt::WidgetWithChildrenShortcut);
        auto handler = a.handler;
        connect(s, &QShortcut::activated, this, [this, handler] { (this->*handler)(); });
    }

    QSize size = LuDialog::DluSize(font(), 234, 129);
    setFixedSize(size);
    QSize pos = LuDialog::DluSize(font(), 0, 120);
    move(MainClientLeft + pos.width(), MainClientTop + pos.height());
    OnInitDialog();
    return true;
}

int REMOTE_Dlg::OnInitDialog()
{
    RemoteHandlerScope busy;
    setWindowIcon(QGuiApplication::windowIcon());
    setWindowTitle(QStringLiteral("REMOTE (RADIO %1)").arg(RadioSelection + 1));

    new RemDisp(parentWidget());  // sets TheRemDisp and PollTarget

    RadioOps::OpenRadioPort();

    if (RadioSelected()) {
        RadioRecord& r = RadioTable[RadioSelection];
        ActivateRadio();
        char fallback[16];
        StrCopy(fallback, r.Fdef);
        StrCopy(DefFreqText, r.Fdef);
        NormalizeFreqText(DefFreqText, fallback);
        char freq[16];
        StrCopy(freq, r.RE_F);
        NormalizeFreqText(freq, DefFreqText);
        SetCurFreqText(freq);
        NormalizeFreqText(r.Fmin, DefFreqText);
        FminHz = FreqTextToHz(r.Fmin);
        NormalizeFreqText(r.Fmax, DefFreqText);
        FmaxHz = FreqTextToHz(r.Fmax);
        StrCopy(StepText, r.RE_Fstep);
        NormalizeFreqText(StepText, DefStepText);
        StepHz = FreqTextToHz(StepText);
        StrCopy(OffsetText, r.RE_Foffs);
        NormalizeFreqText(OffsetText, DefOffsetText);
        OffsetHz = FreqTextToHz(OffsetText);
        SetCurMode(r.RE_M);
        SetCurFilter(r.RE_FI);
        SaveLastState();
        StrCopy(SMeterTextBuf, "-");  // until the radio tells
        SqlOpen = SQL_UNKNOWN;
        LoadSMeterTable(r.SMConv);
    }
    RemoteOpen = 1;
    if (COM_Poll_Mode == POLL_INTERVAL)
        StartPollTimer();
    PollTickCount = 0;
    if (QPushButton* ask = Button(RemoteCtl::AskFreqMode))
        ask->setFocus();
    // The asks at the start stop at the first frame the port refuses (a
    // line held by the handshake): its box is the one the user gets. (At a
    // radio found gone they send nothing more: they are one action.)
    OnAskFreqMode();
    if (!IcomPort.m_WriteRefused) {
        DelayMs(static_cast<uint32_t>(CmdDel));
        OnAskSMeterSql();
    }
    if (TheRemDisp)
        TheRemDisp->InvalidateAll();
    return 0;
}

void REMOTE_Dlg::StartPollTimer()
{
    if (PollTimerId != 0) {
        killTimer(static_cast<int>(PollTimerId));
        PollTimerId = 0;
    }
    PollTimerId = static_cast<uint32_t>(startTimer(COM_Poll_Interval, Qt::PreciseTimer));
    if (PollTimerId == 0)
        MsgBox(kCaption, "ERROR: COM-Timer", BOX_ERROR);
}

void REMOTE_Dlg::timerEvent(QTimerEvent* e) { OnTimer(e->timerId()); }

void REMOTE_Dlg::OnTimer(int id)
{
    if (static_cast<uint32_t>(id) != PollTimerId || RemoteOpen != 1 || COM_Poll_Mode != POLL_INTERVAL
        || ExchangeBusy != 0)
        return;
    // The poll step may show a timed notice, which dispatches events.
    RemoteHandlerScope busy;
    IcomPort.PollOnce();
    ++PollTickCount;
    // A radio found gone is asked again by the user's commands, not every
    // second by the timer (each time would wait for it again).
    if (SQLSM_Cont == SQLSM_IN_INTERVALS && PollTickCount > 100 && COM_Poll_Interval > 9) {
        PollTickCount = 0;
        if (!IcomPort.StepLost())
            OnAskSMeterSql();
    }
}

void REMOTE_Dlg::closeEvent(QCloseEvent* e)
{
    // No close box; only E&XIT closes the dialog.
    e->ignore();
}

void REMOTE_Dlg::reject()
{
    // Esc: the dialog stays (hiding it would leave RemoteOpen set).
}

bool REMOTE_Dlg::event(QEvent* e)
{
    if (e->type() == UM_LIST_PICK) {
        OnListPick();
        return true;
    }
    return QDialog::event(e);
}

void REMOTE_Dlg::OnOK()
{
    if (m_Destroyed)
        return;
    if (RemoteHandlerDepth > 0) {
        // A handler still waits: close when the last one has returned.
        m_ClosePending = true;
        return;
    }
    m_ClosePending = false;
    PollTarget = nullptr;
    if (TheRemDisp) {
        TheRemDisp->DestroyWindow();
        TheRemDisp = nullptr;
    }
    if (TheRemWin) {
        TheRemWin->DestroyWindow();
        TheRemWin = nullptr;
    }
    if (COM_Poll_Mode == POLL_INTERVAL && PollTimerId != 0) {
        killTimer(static_cast<int>(PollTimerId));
        PollTimerId = 0;
    }
    PollTickCount = 0;
    DestroyWindow();
}

void REMOTE_Dlg::DestroyWindow()
{
    m_Destroyed = true;
    hide();
    PostNcDestroy();
}

void REMOTE_Dlg::PostNcDestroy()
{
    RemoteOpen = 0;
    if (TheRemWin) {
        TheRemWin->DestroyWindow();
        TheRemWin = nullptr;
    }
    if (TheExtendedDlg) {
        TheExtendedDlg->DestroyWindow();
        TheExtendedDlg = nullptr;
    }
    if (PollTimerId != 0) {
        // Dies with the object; nothing must name it afterwards.
        killTimer(static_cast<int>(PollTimerId));
        PollTimerId = 0;
    }
    RadioOps::CloseRadioPort();
    if (RadioSelected()) {
        RadioRecord& r = RadioTable[RadioSelection];
        StrCopy(r.RE_F, CurFreqText);
        StrCopy(r.RE_Fstep, StepText);
        StrCopy(r.RE_Foffs, OffsetText);
        r.RE_M = CurMode;
        r.RE_FI = CurFilter;
    }
    if (TheRemoteDlg == this)
        TheRemoteDlg = nullptr;
    deleteLater();
}

// ---------------------------------------------------------------------------
// Command handlers

void REMOTE_Dlg::OnSetFreq()
{
    RemoteHandlerScope busy;
    char buf[16];
    StrCopy(buf, CurFreqText);
    if (InputDialog(this, kCaption, "Enter Frequency", "", buf, 12) != 1)
        return;
    // A text that is no frequency is refused like one out of range.
    char typed[16];
    StrCopy(typed, buf);
    NormalizeFreqText(typed, "");
    if (typed[0] == '\0')
        return;
    FreqHz hz = FreqTextToHz(typed);
    if (hz < FminHz || hz > FmaxHz)
        return;
    char freq[16];
    StrCopy(freq, buf);
    NormalizeFreqText(freq, DefFreqText);
    if (RadioOps::SetFrequency(freq, SaveLast::Yes) == OpResult::Ok && TheRemDisp) {
        TheRemDisp->DrawChangedDigits();
        TheRemDisp->DrawStatusLines(1, 1, 0);
    }
}

void REMOTE_Dlg::OnSetFStepSW()
{
    RemoteHandlerScope busy;
    char start[16];
    StrCopy(start, StepText);
    StrTrimLeading(start, ' ');
    FSTEP_SW_Dlg dlg(this);
    dlg.m_StepText = start;
    if (dlg.DoModal() != IDOK || dlg.m_StepText.empty())
        return;
    StrCopy(StepText, dlg.m_StepText.c_str());
    NormalizeFreqText(StepText, DefStepText);
    StepHz = FreqTextToHz(StepText);
    if (TheRemDisp)
        TheRemDisp->DrawStatusLines(0, 1, 0);
    RadioOps::SetStep(StepCodeOfStepText());
}

void REMOTE_Dlg::OnSetFStepHW()
{
    RemoteHandlerScope busy;
    FSTEP_RADIO_Dlg dlg(this);
    if (dlg.DoModal() != IDOK || dlg.m_StepIndex < 0 || dlg.m_StepIndex > 9)
        return;  // no line chosen counts as Cancel
    RadioOps::SetStep(dlg.m_StepIndex);
}

void REMOTE_Dlg::OnSetFOffset()
{
    RemoteHandlerScope busy;
    char start[16];
    StrCopy(start, OffsetText);
    StrTrimLeading(start, ' ');
    FOFFSET_Dlg dlg(this);
    dlg.m_OffsetText = start;
    if (dlg.DoModal() != IDOK || dlg.m_OffsetText.empty())
        return;
    StrCopy(OffsetText, dlg.m_OffsetText.c_str());
    NormalizeFreqText(OffsetText, DefOffsetText);
    OffsetHz = FreqTextToHz(OffsetText);
    if (TheRemDisp)
        TheRemDisp->DrawStatusLines(0, 1, 0);
}

void REMOTE_Dlg::OnSetMode()
{
    RemoteHandlerScope busy;
    SaveLastState();
    // "Fla:" shows the last state just saved (F6 goes there), also when the
    // dialog is cancelled.
    if (TheRemDisp)
        TheRemDisp->DrawStatusLines(0, 1, 0);
    MODEFILTER_Dlg dlg(this);
    dlg.m_Mode = CurMode;
    dlg.m_Filter = CurFilter;
    if (dlg.DoModal() != IDOK || dlg.m_Mode < 0 || dlg.m_Filter < 0)
        return;  // a group left without a choice counts as Cancel
    if (RadioOps::SetModeFilter(dlg.m_Mode, dlg.m_Filter) == OpResult::Ok && TheRemDisp)
        TheRemDisp->DrawStatusLines(1, 0, 0);
}

void REMOTE_Dlg::OnSetLast()
{
    RemoteHandlerScope busy;
    if (RadioOps::SetFrequency(LastFreqText, SaveLast::No) == OpResult::Ok && TheRemDisp)
        TheRemDisp->DrawChangedDigits();
    if (RadioOps::SetModeFilter(LastMode, LastFilter) == OpResult::Ok && TheRemDisp)
        TheRemDisp->DrawStatusLines(1, 1, 0);
}

void REMOTE_Dlg::OnSetVfoAB()
{
    RemoteHandlerScope busy;
    // The radio now works on the other VFO: once it has confirmed the
    // switch, the display shows that VFO's frequency and mode.
    if (RadioOps::CycleSwitch(RadioOps::Switch::Vfo) == OpResult::Ok)
        OnAskFreqMode();
}

void REMOTE_Dlg::OnSetVfoMem()
{
    RemoteHandlerScope busy;
    RadioOps::CycleSwitch(RadioOps::Switch::MemMode);
}

void REMOTE_Dlg::OnAskFreqMode()
{
    RemoteHandlerScope busy;
    if (RadioOps::GoesOn(RadioOps::ReadFrequency()))
        RadioOps::ReadMode();
    // Whatever the replies were: the digits and the mode line show what
    // RadioState holds now (and what Log writes).
    if (TheRemDisp) {
        TheRemDisp->DrawChangedDigits();
        TheRemDisp->DrawStatusLines(1, 0, 0);
    }
}

void REMOTE_Dlg::OnAskSMeterSql()
{
    RemoteHandlerScope busy;
    if (!RadioSelected())
        return;
    // Any SQL-SH other than 0 reads the RI line here.
    RadioOps::OpResult smeter = RadioOps::OpResult::NotInStep;
    if (RadioOps::GoesOn(RadioOps::ReadSquelch(RadioTable[RadioSelection].SQL_SH == 0 ? RadioOps::SqlRule::Frame
                                                                                      : RadioOps::SqlRule::RiLine)))
        smeter = RadioOps::ReadSMeter();
    // Only an answer shows a reading: without one (the read not sent, the
    // radio gone, refused, unanswered) the S-meter is not known, as "-"
    // shows, rather than a reading of another moment.
    if (smeter == RadioOps::OpResult::Ok)
        SMeterText(SMeterRaw, SMeterMode != SMETER_NUMBERS ? SMETER_S_VALUES : SMETER_NUMBERS);
    else
        StrCopy(SMeterTextBuf, "-");
    if (TheRemDisp)
        TheRemDisp->DrawStatusLines(1, 0, 0);
}

void REMOTE_Dlg::OnSwMemory()
{
    RemoteHandlerScope busy;
    if (TheRemWin)
        return;
    std::string path;
    if (g_FileDialogHook) {
        path = g_FileDialogHook();
    } else {
        QString chosen = QFileDialog::getOpenFileName(nullptr, QStringLiteral("File Open"), QString(),
                                                      QStringLiteral("Frequency-Files (*.FRE *.fre);;All Files (*)"));
        path = QFile::encodeName(chosen).toStdString();
    }
    if (path.empty() || TheRemWin || m_Destroyed)
        return;
    TheRemWin = new RemWin(this, path);
    TheRemWin->Create();
}

void REMOTE_Dlg::OnLog()
{
    RemoteHandlerScope busy;
    char remark[30] = "";
    if (InputDialog(this, kCaption, "Enter Remark for Logbook", "", remark, 29) != 1)
        return;
    char tail[160];
    BuildLogTail(tail, remark);
    char line[256];
    BuildLogLine(line, tail);
    // The line lands whole or not at all; a logbook that cannot be opened
    // is passed over without a message, a failed write is told.
    std::string failure;
    if (!AppendToFile("LuICOM.LOG", line, std::strlen(line), true, &failure) && !failure.empty())
        MsgBox(kCaption, failure.c_str(), BOX_ERROR);
}

void REMOTE_Dlg::OnTune()
{
    RemoteHandlerScope busy;
    RadioOps::DropInput();
    RadioOps::ReadMode();
    int savedMode = CurMode;
    RadioOps::ReadLevel(RadioOps::Level::TxPower);
    int savedPower = TxPower;
    // The transmitter takes 0..255 only: the stored power is kept in range.
    if (Radio_TUNE_PWR > 255)
        Radio_TUNE_PWR = 255;
    if (Radio_TUNE_PWR < 0)
        Radio_TUNE_PWR = 0;
    char buf[8];
    std::snprintf(buf, sizeof buf, "%d", static_cast<int>(Radio_TUNE_PWR));
    if (InputDialog(this, kCaption, "Radio will be switched to FM, set TX-PWR for tuning", "27=10W, 53=20W (0-255)",
                    buf, 3)
        == 1) {
        int power = CStringToInt(buf);
        Radio_TUNE_PWR = power > 255 ? 255 : power < 0 ? 0 : power;
        // Mode and power change for the tuning only; the current values stay.
        RadioOps::SendModeFilter(kTuneMode, CurFilter);
        RadioOps::SendLevel(RadioOps::Level::TxPower, Radio_TUNE_PWR);
        DelayMs(static_cast<uint32_t>(CmdDel));
        MsgBox(kCaption, "Push PTT to transmit + tune\nPress Enter to return to original TX-PWR + Mode", BOX_INFO);
        RadioOps::SendModeFilter(savedMode, CurFilter);
        RadioOps::SendLevel(RadioOps::Level::TxPower, savedPower);
    }
    if (!m_Destroyed) {
        activateWindow();
        setFocus();
    }
}

void REMOTE_Dlg::OnHowTo()
{
    RemoteHandlerScope busy;
    MsgBox(kCaption, kHowToText, BOX_PLAIN);
}

void REMOTE_Dlg::OnExtended()
{
    RemoteHandlerScope busy;
    if (TheExtendedDlg || m_Destroyed)
        return;
    TheExtendedDlg = new EXTENDED_Dlg(this);
    TheExtendedDlg->Create();
    if (TheExtendedDlg)
        TheExtendedDlg->show();
}

int REMOTE_Dlg::OnListPick()
{
    RemoteHandlerScope busy;
    if (!TheRemWin)
        return 0;
    char work[500];
    StrCopy(work, TheRemWin->m_Line.c_str());
    char freq[16];
    char mode[16];
    SplitListLine(freq, mode, work);
    if (!IsFreqText(freq))
        return 0;
    const std::string written = freq;
    if (!NormalizeFreqText(freq, "")) {
        MsgBox(kCaption, UnusedColumnBox(work, written, kNoFrequency).c_str(), BOX_ERROR);
        return 0;
    }
    if (!IsModeColumn(mode)) {
        MsgBox(kCaption, UnusedColumnBox(work, mode, kNoMode).c_str(), BOX_ERROR);
        return 0;
    }
    FreqHz hz = FreqTextToHz(freq);
    if (hz < FminHz || hz > FmaxHz)
        return 0;
    if (const char* box = UnusableNumberTag(work)) {
        MsgBox(kCaption, box, BOX_ERROR);
        return 0;
    }
    // A line whose frequency was never sent (the radio gone, the port
    // refusing) changes nothing.
    if (!RadioOps::GoesOn(RadioOps::SetFrequency(freq, SaveLast::Yes)))
        return 0;
    ParseLineField(work, TAG_SF);
    ParseLineField(work, TAG_OF);
    ParseLineField(work, TAG_FI);
    // A switch of the line takes its value when the radio confirms it.
    auto pickSwitch = [&work](int tag, RadioOps::Switch sw) {
        int32_t& field = RadioOps::SwitchField(sw);
        const int32_t had = field;
        ParseLineField(work, tag);
        const int32_t picked = field;
        field = had;
        RadioOps::SetSwitch(sw, picked);
    };
    pickSwitch(TAG_ATT, RadioOps::Switch::Att);
    pickSwitch(TAG_DUP, RadioOps::Switch::Dup);
    pickSwitch(TAG_PAMP, RadioOps::Switch::Preamp);
    ModeNameToIndex(mode);
    RadioOps::SetModeFilter(CurMode, CurFilter);
    if (TheRemDisp) {
        TheRemDisp->DrawChangedDigits();
        TheRemDisp->DrawStatusLines(1, 1, 1);
    }
    RadioOps::SetStep(StepCodeOfStepText());
    return 0;
}
