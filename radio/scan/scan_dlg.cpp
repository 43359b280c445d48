/*
 * Builds and runs the non-modal SCAN dialog, which edits the selected radio's scan parameters,
 * starts and steers scans, and sets five radio levels from 0..255 bars. Opening runs
 * OpenScanDialog, then Create, then OnInitDialog: these load the saved values from the RadioTable
 * record, create the scan display, open the radio port and read the current levels. Closing goes
 * only through OnOK, which removes the display, writes the fields back to the globals and the
 * record, then deletes the dialog through DestroyWindow and PostNcDestroy. Edit values move
 * between widgets and m_ fields in DoDataExchange, and between m_ fields and global C strings in
 * ScanFieldsToParams and ScanParamsToFields. A close asked for while ScanHandlerDepth is above
 * zero is only marked pending, and HandlersReturned queues it again.
 */
#include "radio/scan/scan_dlg.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QSignalBlocker>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/ansi.h"
#include "common/file_dialog.h"
#include "common/msg.h"
#include "common/stdio_file.h"
#include "common/strings.h"
#include "radio/core/freq_text.h"
#include "radio/core/icom_settings.h"
#include "radio/core/radio_ops.h"
#include "radio/core/radio_records.h"
#include "radio/core/scan_data.h"
#include "radio/core/scan_engine.h"
#include "radio/core/smeter_table.h"
#include "radio/scan/scan_ids.h"
#include "radio/scan/scan_view.h"
#include "radio/shell/input_dlg.h"
#include "radio/shell/lu_dialog.h"
#include "radio/shell/luicom_windows.h"
#include "radio/shell/small_dialogs.h"

// The one open scan dialog; PostNcDestroy and the destructor set it back to null when it is this
// dialog.
SCAN_Dlg* TheScanDlg = nullptr;

void OpenScanDialog(QWidget* owner)
{
    // TheScanDlg is set before Create, so code that runs during OnInitDialog already finds the
    // dialog through it.
    TheScanDlg = new SCAN_Dlg(owner);
    TheScanDlg->Create();
    // Create's level reads can let the dialog close, which clears TheScanDlg in PostNcDestroy;
    // this check keeps show off a dialog that is already gone.
    if (TheScanDlg)
        TheScanDlg->show();
}

// Only the scan view and display are torn down here. The dialog itself is left alone, and nothing
// happens unless a scan dialog exists.
void CloseScanWindowsOnExit()
{
    if (!TheScanDlg)
        return;
    if (TheScanView) {
        delete TheScanView;
        TheScanView = nullptr;
    }
    if (TheScanDisp) {
        TheScanDisp->DestroyWindow();
        TheScanDisp = nullptr;
    }
}

void ExitScanDialog()
{
    if (!TheScanDlg)
        return;
    // OnOK returns at once while ScanRunning is set, so the scan is stopped first; OnOK then saves
    // the settings and closes.
    TheScanDlg->OnStop();
    TheScanDlg->OnOK();
}

namespace {

const char* const kCaption = "LuICOM by Brenk";

// When set, this hook answers every ScanFileDialog call in place of the real file dialog.
ScanFileDialogHook g_FileHook;

// RadioTable indices 0 to 3 are valid; outside that range the per-radio settings are neither
// loaded nor saved.
bool RadioSelected() { return RadioSelection >= 0 && RadioSelection <= 3; }

QString Ansi(const char* text) { return AnsiToQString(text); }

// Converts the text to ANSI, then copies it into a fixed char array with StrCopy.
template <size_t N> void FromQString(char (&dst)[N], const QString& text) { StrCopy(dst, QStringToAnsi(text).c_str()); }

template <size_t N> void IntToText(char (&dst)[N], int value)
{
    // Sixteen bytes hold any int in decimal, sign and terminator included.
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    StrCopy(dst, text);
}

}  // namespace

void SetScanFileDialogHook(ScanFileDialogHook hook) { g_FileHook = std::move(hook); }

// Returns the chosen path, or an empty string when the dialog is cancelled; callers treat empty as
// cancel.
std::string ScanFileDialog(ScanFileKind kind, const std::string& start)
{
    if (g_FileHook)
        return g_FileHook(kind, start);
    std::string chosen;
    bool ok;
    if (kind == SCAN_FILE_OPEN_FREQUENCIES)
        ok = RunFileDialog(nullptr, true, "Select a Memory SCAN-File", start, "Frequency - Files (*.FRE) |*.fre|", "",
                           false, chosen);
    else if (kind == SCAN_FILE_OPEN_LIBRARY)
        ok = RunFileDialog(nullptr, true, "Select a Library-File", start, "Library - Files (*.LIB) |*.lib|", "", false,
                           chosen);
    else
        ok = RunFileDialog(nullptr, false, "File Save As", start, "Library - Files (*.LIB) |*.lib|", "lib", true,
                           chosen);
    return ok ? chosen : std::string();
}

// The flags give a title bar without the usual window buttons, and the dialog is non-modal, so the
// main window stays usable.
SCAN_Dlg::SCAN_Dlg(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setModal(false);
    setWindowTitle(QStringLiteral("SCAN"));
    AttachScanControls(this);
}

SCAN_Dlg::~SCAN_Dlg()
{
    DetachScanControls(this);
    if (TheScanDlg == this)
        TheScanDlg = nullptr;
}

// x, y, width and height are dialog units, turned into pixels through the current font. Create
// must therefore set the font before it places any control.
void SCAN_Dlg::Place(QWidget* w, int x, int y, int width, int height)
{
    const QSize pos = LuDialog::DluSize(font(), x, y);
    const QSize size = LuDialog::DluSize(font(), width, height);
    w->setGeometry(pos.width(), pos.height(), size.width(), size.height());
}

QPushButton* SCAN_Dlg::AddButton(int id, const char* caption, int x, int y, int w, void (SCAN_Dlg::*handler)())
{
    auto* b = new QPushButton(QString::fromLatin1(caption), this);
    // The "ctl<id>" object name is how Button, Bar and OnHScroll find this control later.
    b->setObjectName(QStringLiteral("ctl%1").arg(id));
    // With auto-default off, Enter does not fire whichever button last had focus.
    b->setAutoDefault(false);
    Place(b, x, y, w, 14);
    connect(b, &QPushButton::clicked, this, [this, handler] { (this->*handler)(); });
    return b;
}

void SCAN_Dlg::AddLabel(int id, const char* text, int x, int y, int w)
{
    auto* l = new QLabel(QString::fromLatin1(text), this);
    l->setObjectName(QStringLiteral("ctl%1").arg(id));
    Place(l, x, y, w, 12);
}

QLineEdit* SCAN_Dlg::AddEdit(int id, int x, int y, int w, int maxLen)
{
    auto* e = new QLineEdit(this);
    e->setObjectName(QStringLiteral("ctl%1").arg(id));
    e->setMaxLength(maxLen);
    Place(e, x, y, w, 12);
    return e;
}

// The label sits at x 326 and the bar at x 352 on the same row. Its buddy link lets the label's &
// mnemonic move focus to the bar.
QScrollBar* SCAN_Dlg::AddBar(int labelId, int id, const char* text, int y)
{
    auto* l = new QLabel(QString::fromLatin1(text), this);
    l->setObjectName(QStringLiteral("ctl%1").arg(labelId));
    Place(l, 326, y, 26, 10);
    auto* bar = new LevelBar(this);
    bar->setObjectName(QStringLiteral("ctl%1").arg(id));
    Place(bar, 352, y, 40, 10);
    l->setBuddy(bar);
    connect(bar, &QScrollBar::actionTriggered, this, [this, bar](int action) { OnBarAction(bar, action); });
    // Releasing the thumb sends its final position as SB_THUMBPOSITION, which the range check in
    // OnHScroll lets through.
    connect(bar, &QScrollBar::sliderReleased, this,
            [this, bar] { OnHScroll(SB_THUMBPOSITION, bar->sliderPosition(), bar); });
    return bar;
}

// Both lookups return null when no child of that type carries the name.
QPushButton* SCAN_Dlg::Button(int id) const { return findChild<QPushButton*>(QStringLiteral("ctl%1").arg(id)); }

QScrollBar* SCAN_Dlg::Bar(int id) const { return findChild<QScrollBar*>(QStringLiteral("ctl%1").arg(id)); }

bool SCAN_Dlg::Create()
{
    // A second Create call does nothing and reports success, so the controls are never built
    // twice.
    if (m_Created)
        return true;
    m_Created = true;
    // Set before any Place call, because every position below is scaled by this font.
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));

    // Decoration frames around the preparation, the parameters and the run.
    struct Box {
        int id, x, y, w, h;
    };
    static const Box kBoxes[] = {{ScanId::PrepareFrame, 2, 2, 132, 78},
                                 {ScanId::ParamsFrame, 136, 2, 106, 78},
                                 {ScanId::RunFrame, 244, 2, 78, 78}};
    for (const Box& b : kBoxes) {
        auto* f = new QFrame(this);
        f->setObjectName(QStringLiteral("ctl%1").arg(b.id));
        f->setFrameShape(QFrame::StyledPanel);
        Place(f, b.x, b.y, b.w, b.h);
    }

    AddButton(ScanId::Scan, "S&CAN", 6, 6, 46, &SCAN_Dlg::OnScan);
    AddButton(ScanId::MScan, "M-SCAN", 6, 24, 46, &SCAN_Dlg::OnMScan);
    AddButton(ScanId::LoadLib, "Load LIB", 6, 42, 46, &SCAN_Dlg::OnLoadLib);
    AddButton(ScanId::StoreLib, "Store Lib", 6, 60, 46, &SCAN_Dlg::OnStoreLib);
    m_WrSpecCheck = new QCheckBox(QStringLiteral("Write Spectrum"), this);
    m_WrSpecCheck->setObjectName(QStringLiteral("ctl%1").arg(ScanId::WriteSpectrum));
    m_LtSpecCheck = new QCheckBox(QStringLiteral("Long-Term Spectrum"), this);
    m_LtSpecCheck->setObjectName(QStringLiteral("ctl%1").arg(ScanId::LongTermSpectrum));
    Place(m_WrSpecCheck, 56, 6, 76, 10);
    Place(m_LtSpecCheck, 56, 17, 76, 10);
    AddButton(ScanId::ResumeMode, "Resume-Mode [F7]", 56, 30, 74, &SCAN_Dlg::OnResumeMode);
    AddButton(ScanId::Mode, "Mode [F6]", 56, 46, 74, &SCAN_Dlg::OnMode);
    AddButton(ScanId::DefaultValues, "D&efault Values", 56, 62, 74, &SCAN_Dlg::OnDefaultValues);

    AddLabel(ScanId::LoFLabel, "L&o F [MHz]", 140, 7, 54);
    // Frequency edits accept 12 characters and the step-delay edit 5, the same limits
    // DoDataExchange clips to.
    m_LoFEdit = AddEdit(ScanId::LoFEdit, 194, 6, 44, 12);
    AddLabel(ScanId::HiFLabel, "Hi F [MHz]", 140, 21, 54);
    m_HiFEdit = AddEdit(ScanId::HiFEdit, 194, 20, 44, 12);
    AddLabel(ScanId::FstepLabel, "F-Step [MHz]", 140, 35, 54);
    m_FstepEdit = AddEdit(ScanId::FstepEdit, 194, 34, 44, 12);
    AddLabel(ScanId::StepDelLabel, "Step-Delay [ms]", 140, 49, 54);
    m_StepDelEdit = AddEdit(ScanId::StepDelEdit, 194, 48, 44, 5);
    // Only the Lo F label is tied to its edit, so Alt+O jumps to the low-frequency field.
    findChild<QLabel*>(QStringLiteral("ctl%1").arg(ScanId::LoFLabel))->setBuddy(m_LoFEdit);
    AddButton(ScanId::Att, "ATT [F2]", 140, 62, 48, &SCAN_Dlg::OnAtt);
    AddButton(ScanId::Preamp, "P.AMP [F3]", 192, 62, 46, &SCAN_Dlg::OnPreamp);

    AddButton(ScanId::Start, "Start [F4]", 248, 6, 36, &SCAN_Dlg::OnStart);
    AddButton(ScanId::Stop, "Stop [F5]", 248, 24, 36, &SCAN_Dlg::OnStop);
    AddButton(ScanId::Restart, "Restart", 248, 42, 36, &SCAN_Dlg::OnRestart);
    AddButton(ScanId::Skip, "Skip", 248, 60, 36, &SCAN_Dlg::OnSkip);
    AddButton(ScanId::Down, "&Do [F8]", 286, 6, 32, &SCAN_Dlg::OnDown);
    AddButton(ScanId::Up, "&Up [F9]", 286, 24, 32, &SCAN_Dlg::OnUp);
    AddButton(ScanId::Log, "Log", 286, 42, 32, &SCAN_Dlg::OnLog);
    AddButton(ScanId::Print, "Print", 286, 60, 32, &SCAN_Dlg::OnPrint);

    AddBar(ScanId::AfLabel, ScanId::AfBar, "&AF", 6);
    AddBar(ScanId::RfLabel, ScanId::RfBar, "&RF", 20);
    AddBar(ScanId::SqlLabel, ScanId::SqlBar, "&SQL", 34);
    AddBar(ScanId::PbtHLabel, ScanId::PbtHBar, "PBT &H", 48);
    AddBar(ScanId::PbtLLabel, ScanId::PbtLBar, "PBT &L", 62);

    AddButton(ScanId::Exit, "E&XIT", 326, 80, 66, &SCAN_Dlg::OnOK);

    // Accelerator table: the F keys while the dialog or one of its controls
    // has the focus. They are handled inside the scan's waits too: every
    // command but Stop is fenced then, so F5 is the one key that acts
    // during a scan, and it stops it as the Stop button does.
    struct Accel {
        Qt::Key key;
        void (SCAN_Dlg::*handler)();
    };
    static const Accel kAccels[] = {
        {Qt::Key_F2, &SCAN_Dlg::OnAtt},  {Qt::Key_F3, &SCAN_Dlg::OnPreamp}, {Qt::Key_F4, &SCAN_Dlg::OnStart},
        {Qt::Key_F5, &SCAN_Dlg::OnStop}, {Qt::Key_F6, &SCAN_Dlg::OnMode},   {Qt::Key_F7, &SCAN_Dlg::OnResumeMode},
        {Qt::Key_F8, &SCAN_Dlg::OnDown}, {Qt::Key_F9, &SCAN_Dlg::OnUp},
    };
    for (const Accel& a : kAccels) {
        auto* s = new QShortcut(QKeySequence(a.key), this);
        // The shortcuts fire only while focus is in this dialog, so F2–F9 do not act from the main
        // window.
        s->setContext(Qt::WidgetWithChildrenShortcut);
        auto handler = a.handler;
        connect(s, &QShortcut::activated, this, [this, handler] { (this->*handler)(); });
    }

    // The size is fixed, and the dialog opens 130 units below the main window's client origin.
    setFixedSize(LuDialog::DluSize(font(), 397, 98));
    const QSize pos = LuDialog::DluSize(font(), 0, 130);
    move(MainClientLeft + pos.width(), MainClientTop + pos.height());
    // Runs last, because it fills widgets and bars that the code above creates.
    OnInitDialog();
    return true;
}

// level is taken by reference and read only after ReadLevel, so the bar shows the value the read
// left there. When read is false, it shows the preset value instead.
void SCAN_Dlg::ReadBar(int id, RadioOps::Level which, int& level, bool read)
{
    if (read)
        RadioOps::ReadLevel(which);
    if (QScrollBar* bar = Bar(id))
        bar->setValue(level);
}

int SCAN_Dlg::OnInitDialog()
{
    ScanHandlerScope busy;
    // Each level read below may let the dialog close and be deleted; self turns null then and the
    // method stops.
    QPointer<SCAN_Dlg> self(this);
    setWindowIcon(QGuiApplication::windowIcon());
    setWindowTitle(QStringLiteral("SCAN (RADIO %1)").arg(RadioSelection + 1));

    new ScanDisp(parentWidget());  // sets TheScanDisp and TheScanView

    if (RadioSelected()) {
        const RadioRecord& r = RadioTable[RadioSelection];
        StrCopy(LoF, r.SC_LoF);
        StrCopy(HiF, r.SC_HiF);
        StrCopy(StepText, r.SC_Fstep);
        CurMode = r.SC_M;
        ModeIndexToName(CurMode, CurModeName);
        CurFilter = r.SC_FI;
        FilterIndexToName(CurFilter, CurFilterName);
        // Negative stored delays are raised to 0, so a record holding -5 gives a step delay of 0.
        StepDel = r.SC_StepDel < 0 ? 0 : r.SC_StepDel;
        StopMode = r.SC_StopMode;
        M2Del = r.SC_M2Del < 0 ? 0 : r.SC_M2Del;
        M3Lev = r.SC_M3Lev;
        IntToText(StepDelText, StepDel);
        IntToText(M2DelText, M2Del);
        IntToText(M3LevText, M3Lev);
        WrSpec = r.SC_WrSpec;
        LtSpec = r.SC_LtSpec;
    }
    ActivateRadio();
    ScanKind = SCAN_NONE;
    CurStep = StepCount = ScanRunning = 0;
    StatusStarted = StatusStopped = StatusRestarted = 0;
    ConfirmationOn = 0;
    Att = 0;
    Preamp = 0;
    // Turns the stored names back into indices before the fields are filled.
    ModeNameToIndex(CurModeName);
    FilterNameToIndex(CurFilterName);
    if (RadioSelected())
        LoadSMeterTable(RadioTable[RadioSelection].SMConv);
    ScanParamsToFields();
    RadioOps::OpenRadioPort();
    ScanDlgOpen = 1;
    Att = 0;
    Preamp = 0;

    AfLevel = 0;
    ReadBar(ScanId::AfBar, RadioOps::Level::Af, AfLevel, true);
    if (!self)
        return 0;
    RfLevel = 0;
    ReadBar(ScanId::RfBar, RadioOps::Level::Rf, RfLevel, true);
    if (!self)
        return 0;
    SqlLevel = 0;
    ReadBar(ScanId::SqlBar, RadioOps::Level::Sql, SqlLevel, true);
    if (!self)
        return 0;
    // With CurMode 2 or 3 the PBT levels are not read from the radio, and both bars show the
    // preset 128.
    const bool fm = CurMode == 2 || CurMode == 3;
    PbtL = 128;
    ReadBar(ScanId::PbtLBar, RadioOps::Level::PbtL, PbtL, !fm);
    if (!self)
        return 0;
    PbtH = 128;
    ReadBar(ScanId::PbtHBar, RadioOps::Level::PbtH, PbtH, !fm);
    if (!self)
        return 0;
    if (QPushButton* start = Button(ScanId::Start))
        start->setFocus();
    return 0;
}

// save true copies widgets into the m_ fields, and false does the reverse. Both clip to the edit
// limits of 5 and 12 characters.
void SCAN_Dlg::DoDataExchange(bool save)
{
    if (save) {
        m_WrSpec = m_WrSpecCheck->isChecked() ? 1 : 0;
        m_LtSpec = m_LtSpecCheck->isChecked() ? 1 : 0;
        m_StepDelText = m_StepDelEdit->text().left(5);
        m_FstepText = m_FstepEdit->text().left(12);
        m_HiFText = m_HiFEdit->text().left(12);
        m_LoFText = m_LoFEdit->text().left(12);
    } else {
        m_WrSpecCheck->setChecked(m_WrSpec != 0);
        m_LtSpecCheck->setChecked(m_LtSpec != 0);
        m_StepDelEdit->setText(m_StepDelText.left(5));
        m_FstepEdit->setText(m_FstepText.left(12));
        m_HiFEdit->setText(m_HiFText.left(12));
        m_LoFEdit->setText(m_LoFText.left(12));
    }
}

// Only the texts and flags reach the globals; OnOK parses the numbers from them.
void SCAN_Dlg::ScanFieldsToParams()
{
    DoDataExchange(true);
    FromQString(LoF, m_LoFText);
    FromQString(HiF, m_HiFText);
    FromQString(StepText, m_FstepText);
    FromQString(StepDelText, m_StepDelText);
    WrSpec = m_WrSpec;
    LtSpec = m_LtSpec;
}

void SCAN_Dlg::ScanParamsToFields()
{
    m_LoFText = Ansi(LoF);
    m_HiFText = Ansi(HiF);
    m_FstepText = Ansi(StepText);
    m_StepDelText = Ansi(StepDelText);
    m_WrSpec = WrSpec;
    m_LtSpec = LtSpec;
    DoDataExchange(false);
}

void SCAN_Dlg::FocusCommand(ScanFocus which)
{
    // Any value but Stop focuses Restart.
    if (QPushButton* b = Button(which == ScanFocus::Stop ? ScanId::Stop : ScanId::Restart))
        b->setFocus();
}

// Goes through ScanFileDialog, so an installed hook answers here as well.
std::string SCAN_Dlg::ChooseFile(ScanFileKind kind, const std::string& start) { return ScanFileDialog(kind, start); }

void SCAN_Dlg::HandlersReturned()
{
    // Queued, so the handler returning now is gone first.
    if (m_ClosePending)
        QMetaObject::invokeMethod(this, &SCAN_Dlg::OnOK, Qt::QueuedConnection);
}

// ---------------------------------------------------------------------------
// Closing

void SCAN_Dlg::reject()
{
    // Esc: the dialog stays; only E&XIT closes it.
}

// Close requests from the window system are refused as well, so every close passes through OnOK
// and its saving.
void SCAN_Dlg::closeEvent(QCloseEvent* e) { e->ignore(); }

void SCAN_Dlg::OnOK()
{
    // A running scan blocks closing outright; ExitScanDialog stops it first.
    if (m_Destroyed || ScanRunning)
        return;
    // A handler is still on the stack; the close is marked pending and retried from
    // HandlersReturned once handlers have returned.
    if (ScanHandlerDepth > 0) {
        m_ClosePending = true;
        return;
    }
    m_ClosePending = false;
    if (TheScanView) {
        TheScanView->hide();
        TheScanView->deleteLater();
        // The global pointer is cleared at once, while deleteLater waits for the event loop, so
        // later code sees no view even before the delete happens.
        DetachScanDisplay(TheScanView);
        TheScanView = nullptr;
    }
    if (TheScanDisp) {
        TheScanDisp->DestroyWindow();
        TheScanDisp = nullptr;
    }
    ScanFieldsToParams();
    // atoi gives 0 for text that is not a number; "-5" parses to -5, and the checks below raise it
    // to 0.
    StepDel = std::atoi(StepDelText);
    M2Del = std::atoi(M2DelText);
    M3Lev = std::atoi(M3LevText);
    if (StepDel < 0)
        StepDel = 0;
    if (M2Del < 0)
        M2Del = 0;
    // The record keeps these values for the next OnInitDialog on the same radio.
    if (RadioSelected()) {
        RadioRecord& r = RadioTable[RadioSelection];
        StrCopy(r.SC_LoF, LoF);
        StrCopy(r.SC_HiF, HiF);
        StrCopy(r.SC_Fstep, StepText);
        r.SC_M = CurMode;
        r.SC_FI = CurFilter;
        r.SC_StepDel = StepDel;
        r.SC_StopMode = StopMode;
        r.SC_M2Del = M2Del;
        r.SC_M3Lev = M3Lev;
        r.SC_WrSpec = WrSpec;
        r.SC_LtSpec = LtSpec;
    }
    DestroyWindow();
}

void SCAN_Dlg::DestroyWindow()
{
    // Set first, so handlers that resume after a wait can see the dialog is closing (OnStoreLib
    // and OnHScroll check it).
    m_Destroyed = true;
    hide();
    PostNcDestroy();
}

void SCAN_Dlg::PostNcDestroy()
{
    ScanDlgOpen = 0;
    RadioOps::CloseRadioPort();
    DetachScanControls(this);
    if (TheScanDlg == this)
        TheScanDlg = nullptr;
    // Deletion waits for the event loop, so callers still on the stack return before the object
    // goes.
    deleteLater();
}

// ---------------------------------------------------------------------------
// Commands

void SCAN_Dlg::Prepare(int kind)
{
    if (ScanRunning)
        return;
    ScanHandlerScope busy;
    // ScanKind records what was prepared; OnStoreLib refuses while it is SCAN_NONE.
    ScanKind = kind;
    PrepareScan();
}

void SCAN_Dlg::OnScan() { Prepare(SCAN_RANGE); }
void SCAN_Dlg::OnMScan() { Prepare(SCAN_MSCAN); }
void SCAN_Dlg::OnLoadLib() { Prepare(SCAN_LIBRARY); }

void SCAN_Dlg::OnStoreLib()
{
    if (ScanRunning || ScanKind == SCAN_NONE)
        return;
    ScanHandlerScope busy;
    // The file dialog opens with NEW.LIB as the suggested name.
    const std::string path = ScanFileDialog(SCAN_FILE_SAVE_LIBRARY, "NEW.LIB");
    // The dialog may be destroyed while the file dialog is open, so m_Destroyed is checked again
    // before the fields are read.
    if (path.empty() || m_Destroyed)
        return;
    // The current edits are pushed to the globals first, so the library holds what is on screen.
    ScanFieldsToParams();
    if (!SaveScanLibrary(path))
        MsgBox(kCaption, "ERROR Store Lib:\n\nFile could not be written", BOX_ERROR);
}

void SCAN_Dlg::OnResumeMode()
{
    if (ScanRunning)
        return;
    ScanHandlerScope busy;
    RESUME_Dlg dlg(this);
    dlg.m_StopMode = StopMode;
    dlg.m_M2DelText = M2DelText;
    dlg.m_M3LevText = M3LevText;
    if (dlg.DoModal() != IDOK)
        return;
    // A negative StopMode means no choice was made, and the current mode is kept.
    if (dlg.m_StopMode >= 0)
        StopMode = dlg.m_StopMode;
    StrCopy(M2DelText, dlg.m_M2DelText.c_str());
    StrCopy(M3LevText, dlg.m_M3LevText.c_str());
    M2Del = std::atoi(M2DelText);
    if (M2Del < 0)
        M2Del = 0;
    // Unlike M2Del, M3Lev is taken as parsed, with no lower bound.
    M3Lev = std::atoi(M3LevText);
}

void SCAN_Dlg::OnMode()
{
    if (ScanRunning)
        return;
    ScanHandlerScope busy;
    MODEFILTER_Dlg dlg(this);
    dlg.m_Mode = CurMode;
    dlg.m_Filter = CurFilter;
    if (dlg.DoModal() != IDOK || dlg.m_Mode < 0 || dlg.m_Filter < 0)
        return;  // a group left without a choice counts as Cancel
    // The new mode and filter go to the radio; the header is redrawn so it shows them.
    RadioOps::SetModeFilter(dlg.m_Mode, dlg.m_Filter);
    if (TheScanView)
        TheScanView->DrawHeaderLine();
}

// Changes only the dialog's values and sends nothing to the radio, so it runs without a handler
// scope.
void SCAN_Dlg::OnDefaultValues()
{
    if (ScanRunning)
        return;
    StrCopy(LoF, "144.400,000");
    StrCopy(HiF, "147.990,000");
    StrCopy(StepText, ".025,000");
    StrCopy(CurModeName, "FM");
    ModeNameToIndex(CurModeName);
    StrCopy(CurFilterName, "-");
    FilterNameToIndex(CurFilterName);
    StrCopy(StepDelText, "20");
    // Each number is set together with its text, because OnOK parses the texts again.
    StepDel = 20;
    StrCopy(M2DelText, "1000");
    M2Del = 1000;
    StrCopy(M3LevText, "100");
    M3Lev = 100;
    StopMode = PAUSE_ON_SQUELCH;
    WrSpec = 1;
    LtSpec = 1;
    ScanParamsToFields();
    // Back to SCAN_NONE, so Store Lib does nothing until a scan, M-scan or library load prepares
    // again.
    ScanKind = SCAN_NONE;
}

void SCAN_Dlg::OnAtt()
{
    if (ScanRunning)
        return;
    ScanHandlerScope busy;
    // 0, 1, 2, 3, 0 ... (0, 1, 0 on the radio whose attenuator has one step)
    RadioOps::CycleSwitch(RadioOps::Switch::Att);
    // The header line is redrawn so the scan view shows the new switch state.
    if (TheScanView)
        TheScanView->DrawHeaderLine();
}

void SCAN_Dlg::OnPreamp()
{
    if (ScanRunning)
        return;
    ScanHandlerScope busy;
    RadioOps::CycleSwitch(RadioOps::Switch::Preamp);
    if (TheScanView)
        TheScanView->DrawHeaderLine();
}

void SCAN_Dlg::OnStart()
{
    if (ScanRunning)
        return;
    ScanHandlerScope busy;
    StartScan();
}

// The one command that acts while a scan runs; it has no handler scope and returns unless a scan
// is running.
void SCAN_Dlg::OnStop()
{
    if (!ScanRunning)
        return;
    StopScan();
}

void SCAN_Dlg::OnRestart()
{
    // Restart and Skip need a prepared scan with at least one step.
    if (ScanRunning || StepCount <= 0)
        return;
    ScanHandlerScope busy;
    RestartScan();
}

void SCAN_Dlg::OnSkip()
{
    if (ScanRunning || StepCount <= 0)
        return;
    SkipStep();
}

void SCAN_Dlg::OnDown()
{
    if (ScanRunning)
        return;
    ScanHandlerScope busy;
    StepDown();
}

void SCAN_Dlg::OnUp()
{
    if (ScanRunning)
        return;
    ScanHandlerScope busy;
    StepUp();
}

void SCAN_Dlg::OnLog()
{
    if (ScanRunning)
        return;
    ScanHandlerScope busy;
    // 30 bytes hold at most 29 typed characters plus the terminator, the limit passed to
    // InputDialog.
    char remark[30] = "";
    if (InputDialog(this, kCaption, "Enter Remark for Logbook", "", remark, 29) != 1)
        return;
    char tail[160];
    BuildLogTail(tail, remark);
    char line[256];
    BuildLogLine(line, tail);
    // The logbook is appended to only when it is there; the Remote
    // dialog's Log creates it.
    if (!FileCanOpen("LuICOM.LOG"))
        return;
    std::string failure;
    // An error box appears only when the append fails and gives a reason text.
    if (!AppendToFile("LuICOM.LOG", line, std::strlen(line), true, &failure) && !failure.empty())
        MsgBox(kCaption, failure.c_str(), BOX_ERROR);
}

void SCAN_Dlg::OnPrint()
{
    if (ScanRunning)
        return;
    ScanHandlerScope busy;
    if (TheScanView)
        TheScanView->OnFilePrint();
}

// Turns Qt slider actions into SB_ scroll codes, so keyboard, mouse and thumb moves all go through
// OnHScroll.
void SCAN_Dlg::OnBarAction(QScrollBar* bar, int action)
{
    int code;
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub: code = SB_LINELEFT; break;
    case QAbstractSlider::SliderSingleStepAdd: code = SB_LINERIGHT; break;
    case QAbstractSlider::SliderPageStepSub: code = SB_PAGELEFT; break;
    case QAbstractSlider::SliderPageStepAdd: code = SB_PAGERIGHT; break;
    case QAbstractSlider::SliderToMinimum: code = SB_LEFT; break;
    case QAbstractSlider::SliderToMaximum: code = SB_RIGHT; break;
    case QAbstractSlider::SliderMove: code = SB_THUMBTRACK; break;
    default: code = SB_ENDSCROLL; break;
    }
    // Captured before the reset below, because the reset moves the slider back.
    const int pos = bar->sliderPosition();
    // The bar shows what OnHScroll sets (and stays put when it refuses).
    {
        const QSignalBlocker quiet(bar);
        bar->setSliderPosition(bar->value());
    }
    OnHScroll(code, pos, bar);
}

void SCAN_Dlg::OnHScroll(int code, int pos, QScrollBar* bar)
{
    // Codes outside 0..SB_RIGHT and a null bar are dropped before anything changes.
    if (ScanRunning || code > SB_RIGHT || code < 0 || !bar)
        return;
    ScanHandlerScope busy;
    int v = bar->value();
    switch (code) {
    case SB_LINELEFT: v -= 1; break;
    case SB_LINERIGHT: v += 1; break;
    // A page step moves by 10, and the result is clamped to 0..255: value 250 plus a page right
    // gives 260, which becomes 255. Value 3 minus a page left gives -7, which becomes 0.
    case SB_PAGELEFT: v -= 10; break;
    case SB_PAGERIGHT: v += 10; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: v = pos; break;
    case SB_LEFT: v = 0; break;
    case SB_RIGHT: v = 255; break;
    default: break;
    }
    if (v < 0)
        v = 0;
    if (v > 255)
        v = 255;
    m_pCurBar = bar;
    // The bars by control id; SetLevel stores the level and sends it.
    static const struct {
        int id;
        RadioOps::Level level;
    } kBars[] = {
        {ScanId::AfBar, RadioOps::Level::Af},     {ScanId::RfBar, RadioOps::Level::Rf},
        {ScanId::SqlBar, RadioOps::Level::Sql},   {ScanId::PbtHBar, RadioOps::Level::PbtH},
        {ScanId::PbtLBar, RadioOps::Level::PbtL},
    };
    const RadioOps::Level* which = nullptr;
    // The bar is matched by its "ctl<id>" name; a bar not in the table sends nothing.
    for (const auto& b : kBars)
        if (bar->objectName() == QStringLiteral("ctl%1").arg(b.id))
            which = &b.level;
    if (!which)
        return;
    {
        // Setting the position must not come back as another bar action.
        const QSignalBlocker quiet(bar);
        bar->setSliderPosition(v);
        bar->setValue(v);
    }
    // SetLevel may let the dialog close, so the bar is reset only while the dialog still stands.
    if (!RadioOps::GoesOn(RadioOps::SetLevel(*which, v)) && !m_Destroyed) {
        // Nothing sent: the bar shows the level the radio has.
        const QSignalBlocker quiet(bar);
        const int level = RadioOps::LevelField(*which);
        bar->setSliderPosition(level);
        bar->setValue(level);
    }
}
