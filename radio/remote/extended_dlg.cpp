/*
 * Runs a modeless dialog of ten level bars and a row of switch buttons that read and set radio
 * levels through RadioOps. Create lays out the bars, buttons and function-key shortcuts in dialog
 * units, then OnInitDialog clears the switch flags and reads each level from the radio. A bar
 * action becomes a scroll code, is clamped to 0..255 and sent by SetBar, which puts the bar back
 * to the radio's value when nothing was sent. OnOK puts off closing while RemoteHandlerDepth is
 * above zero, and TryClose finishes it later; DestroyWindow runs once, clears TheExtendedDlg and
 * schedules deletion.
 */
#include "radio/remote/extended_dlg.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>

#include "common/msg.h"
#include "radio/core/civ_frames.h"
#include "radio/core/civ_receiver.h"
#include "radio/core/icom_settings.h"
#include "radio/core/radio_ops.h"
#include "radio/core/radio_state.h"
#include "radio/remote/rem_disp.h"
#include "radio/remote/remote_busy.h"
#include "radio/shell/lu_dialog.h"
#include "radio/shell/small_dialogs.h"

// Set elsewhere; the destructor and DestroyWindow clear it only while it still points at this
// dialog.
EXTENDED_Dlg* TheExtendedDlg = nullptr;

// Ties a bar's control id to its label and to the RadioOps level that the bar reads and sets.
struct EXTENDED_Dlg::BarDef {
    int id;
    const char* label;
    RadioOps::Level level;
};

namespace {

using RadioOps::Level;
using RadioOps::RttySetting;

// The reading order of the start-up and of "Ask ALL".
const int kReadOrder[10]
    = {ExtendedCtl::AfBar,      ExtendedCtl::RfBar,      ExtendedCtl::SqlBar,     ExtendedCtl::TxPowerBar,
       ExtendedCtl::CwSpeedBar, ExtendedCtl::NrLevelBar, ExtendedCtl::NbLevelBar, ExtendedCtl::NbWidthBar,
       ExtendedCtl::PbtLBar,    ExtendedCtl::PbtHBar};

// Top to bottom as they stand in the dialog.
const EXTENDED_Dlg::BarDef kBarDefs[10] = {
    {ExtendedCtl::AfBar, "[&0] AF", Level::Af},
    {ExtendedCtl::RfBar, "[&1] RF", Level::Rf},
    {ExtendedCtl::SqlBar, "[&2] SQL", Level::Sql},
    {ExtendedCtl::TxPowerBar, "[&3] TX-PWR", Level::TxPower},
    {ExtendedCtl::CwSpeedBar, "[&4] CW-SPEED", Level::CwSpeed},
    {ExtendedCtl::NbLevelBar, "[&5] NB-Level", Level::NbLevel},
    {ExtendedCtl::NbWidthBar, "[&6] NB-Width", Level::NbWidth},
    {ExtendedCtl::NrLevelBar, "[&7] NR-Level", Level::NrLevel},
    {ExtendedCtl::PbtHBar, "[&8] PBT-H", Level::PbtH},
    {ExtendedCtl::PbtLBar, "[&9] PBT-L", Level::PbtL},
};

// An index into this table is also the index into m_Bars, which is how Def and Bar find the same
// bar for an id.
const EXTENDED_Dlg::BarDef* Bars() { return kBarDefs; }

}  // namespace

// The title hint without system-menu hints gives a title bar with no close box. No controls exist
// until Create runs.
EXTENDED_Dlg::EXTENDED_Dlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setModal(false);
    // OnInitDialog replaces this title with one that carries the radio number.
    setWindowTitle(QStringLiteral("Extended Funtions"));
}

EXTENDED_Dlg::~EXTENDED_Dlg()
{
    if (TheExtendedDlg == this)
        TheExtendedDlg = nullptr;
}

// Linear search of the ten bar definitions, returning null for an unknown id. ReadBar and SetBar
// dereference the result unchecked, so they must only get ids from the bar table.
const EXTENDED_Dlg::BarDef* EXTENDED_Dlg::Def(int id) const
{
    for (int i = 0; i < 10; ++i)
        if (Bars()[i].id == id)
            return &Bars()[i];
    return nullptr;
}

// Returns null before Create has filled m_Bars.
QScrollBar* EXTENDED_Dlg::Bar(int id) const
{
    for (int i = 0; i < 10; ++i)
        if (Bars()[i].id == id)
            return m_Bars[i];
    return nullptr;
}

// Searches only the m_ButtonCount buttons Create has made so far.
QPushButton* EXTENDED_Dlg::Button(int id) const
{
    for (int i = 0; i < m_ButtonCount; ++i)
        if (m_ButtonIds[i] == id)
            return m_Buttons[i];
    return nullptr;
}

bool EXTENDED_Dlg::Create()
{
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
    // Converts dialog units to pixels of the current font, so the font has to be set first.
    // Otherwise the layout would be sized for the wrong font.
    auto place = [this](QWidget* w, int x, int y, int cx, int cy) {
        QSize pos = LuDialog::DluSize(font(), x, y);
        QSize size = LuDialog::DluSize(font(), cx, cy);
        w->setGeometry(pos.width(), pos.height(), size.width(), size.height());
    };

    // Each bar row stands 15 dialog units below the one before. For example, row 9 has y = 7 + 15
    // * 9 = 142.
    for (int i = 0; i < 10; ++i) {
        const BarDef& d = Bars()[i];
        auto* bar = new LevelBar(this);
        bar->setObjectName(QStringLiteral("ctl%1").arg(d.id));
        place(bar, 235, 7 + 15 * i, 50, 8);
        // Step, page and drag actions arrive here. A released thumb sends its final position as
        // SB_THUMBPOSITION.
        connect(bar, &QScrollBar::actionTriggered, this, [this, bar](int action) { OnBarAction(bar, action); });
        connect(bar, &QScrollBar::sliderReleased, this,
                [this, bar] { OnHScroll(SB_THUMBPOSITION, bar->sliderPosition(), bar); });
        // Every mouse or key action on a bar ends with SB_ENDSCROLL, which
        // sends the final value once more (after the step's exchange).
        connect(bar, &LevelBar::actionEnded, this, [this, bar] { OnHScroll(SB_ENDSCROLL, 0, bar); });
        // The buddy lets the label's &digit mnemonic move focus to its bar.
        auto* label = new QLabel(QString::fromLatin1(d.label), this);
        label->setBuddy(bar);
        place(label, 175, 7 + 15 * i, 55, 8);
        m_Bars[i] = bar;
    }

    // One row of the button layout. Its handler is a member pointer, and the lambda below calls it
    // on this dialog.
    struct ButtonDef {
        int id;
        const char* caption;
        int x, y, w;
        void (EXTENDED_Dlg::*handler)();
    };
    static const ButtonDef kButtons[] = {
        {ExtendedCtl::Ant, "A&NT", 7, 7, 70, &EXTENDED_Dlg::OnAnt},
        {ExtendedCtl::Att, "AT&T [F2]", 7, 25, 70, &EXTENDED_Dlg::OnAtt},
        {ExtendedCtl::Preamp, "P.AM&P [F3]", 7, 43, 70, &EXTENDED_Dlg::OnPreamp},
        {ExtendedCtl::SimDup, "SIM/&DUP", 7, 61, 70, &EXTENDED_Dlg::OnSimDup},
        {ExtendedCtl::Agc, "AG&C", 7, 79, 70, &EXTENDED_Dlg::OnAgc},
        {ExtendedCtl::Anf, "AN&F [F4]", 7, 97, 70, &EXTENDED_Dlg::OnAnf},
        {ExtendedCtl::Nb, "NB [F5]", 7, 115, 70, &EXTENDED_Dlg::OnNb},
        {ExtendedCtl::Nr, "NR [F6]", 7, 133, 70, &EXTENDED_Dlg::OnNr},
        {ExtendedCtl::Rtty, "RTT&Y [F8]", 85, 7, 82, &EXTENDED_Dlg::OnRtty},
        {ExtendedCtl::AskAll, "Ask ALL [F9]", 85, 25, 82, &EXTENDED_Dlg::OnAskAll},
        {ExtendedCtl::Neutral, "Set ALL to neutral [F10]", 85, 43, 82, &EXTENDED_Dlg::OnNeutral},
        {ExtendedCtl::Exit, "E&XIT", 175, 165, 110, &EXTENDED_Dlg::OnOK},
    };
    for (const ButtonDef& b : kButtons) {
        auto* button = new QPushButton(QString::fromLatin1(b.caption), this);
        button->setObjectName(QStringLiteral("ctl%1").arg(b.id));
        place(button, b.x, b.y, b.w, 14);
        auto handler = b.handler;
        connect(button, &QPushButton::clicked, this, [this, handler] { (this->*handler)(); });
        // m_Buttons and m_ButtonIds are parallel arrays, which Button() searches by id.
        m_Buttons[m_ButtonCount] = button;
        m_ButtonIds[m_ButtonCount] = b.id;
        ++m_ButtonCount;
    }
    // As the default button, Exit takes Enter and so closes the dialog through OnOK.
    Button(ExtendedCtl::Exit)->setDefault(true);

    struct Accel {
        Qt::Key key;
        void (EXTENDED_Dlg::*handler)();
    };
    static const Accel kAccels[] = {
        {Qt::Key_F2, &EXTENDED_Dlg::OnAtt},    {Qt::Key_F3, &EXTENDED_Dlg::OnPreamp},
        {Qt::Key_F4, &EXTENDED_Dlg::OnAnf},    {Qt::Key_F5, &EXTENDED_Dlg::OnNb},
        {Qt::Key_F6, &EXTENDED_Dlg::OnNr},     {Qt::Key_F8, &EXTENDED_Dlg::OnRtty},
        {Qt::Key_F9, &EXTENDED_Dlg::OnAskAll}, {Qt::Key_F10, &EXTENDED_Dlg::OnNeutral},
    };
    for (const Accel& a : kAccels) {
        auto* s = new QShortcut(QKeySequence(a.key), this);
        // The F-keys fire only while focus is inside this dialog.
        s->setContext(Qt::WidgetWithChildrenShortcut);
        auto handler = a.handler;
        connect(s, &QShortcut::activated, this, [this, handler] { (this->*handler)(); });
    }

    // The dialog is a fixed 292 by 186 dialog units and opens at its owner's top-left corner.
    setFixedSize(LuDialog::DluSize(font(), 292, 186));
    if (QWidget* owner = parentWidget())
        move(owner->mapToGlobal(QPoint(0, 0)));
    // This reads the radio into the bars, so all bars must exist before it runs.
    OnInitDialog();
    return true;
}

// Marks the bar as current and asks the radio for its level. The bar is then set from the level
// field, unless DestroyWindow has run meanwhile.
void EXTENDED_Dlg::ReadBar(int id)
{
    const BarDef* d = Def(id);
    QScrollBar* bar = Bar(id);
    m_pCurBar = bar;
    RadioOps::ReadLevel(d->level);
    if (!m_Destroyed)
        bar->setValue(RadioOps::LevelField(d->level));
}

// The bar shows the new value at once. If SetLevel reports that nothing went on, the bar falls
// back to the level the radio has.
void EXTENDED_Dlg::SetBar(int id, int value)
{
    const BarDef* d = Def(id);
    QScrollBar* bar = Bar(id);
    m_pCurBar = bar;
    bar->setValue(value);
    const RadioOps::OpResult r = RadioOps::SetLevel(d->level, value);
    // Nothing sent: the bar shows the level the radio has.
    if (!RadioOps::GoesOn(r) && !m_Destroyed)
        bar->setValue(RadioOps::LevelField(d->level));
}

// Reads the first eight entries of kReadOrder, which are all the bars but the two PBT ones. Each
// field is zeroed first, so a read that leaves it unchanged shows 0.
int EXTENDED_Dlg::OnInitDialog()
{
    RemoteHandlerScope busy;
    setWindowIcon(QGuiApplication::windowIcon());
    setWindowTitle(QStringLiteral("EXTENDED FUNCTIONS (RADIO %1)").arg(RadioSelection + 1));
    // The switches are taken to be off; nothing is sent for them.
    NrOn = NbOn = AnfOn = Ant = Att = Preamp = Dup = 0;
    for (int i = 0; i < 8; ++i) {
        int id = kReadOrder[i];
        RadioOps::LevelField(Def(id)->level) = 0;
        ReadBar(id);
    }
    // PBT fields start at 128, the middle of 0..255. In FM or FMW the PBT bars are not read and
    // simply show 128.
    for (int id : {ExtendedCtl::PbtLBar, ExtendedCtl::PbtHBar}) {
        QScrollBar* bar = Bar(id);
        m_pCurBar = bar;
        RadioOps::LevelField(Def(id)->level) = 128;
        if (CurMode != MODE_FM && CurMode != MODE_FMW) {
            ReadBar(id);
        } else {
            bar->setValue(128);
        }
    }
    m_pCurBar = Bar(ExtendedCtl::AfBar);
    m_pCurBar->setFocus();
    return 0;
}

// Maps Qt slider actions to the scroll codes OnHScroll takes. Any other action is ignored.
void EXTENDED_Dlg::OnBarAction(QScrollBar* bar, int action)
{
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub: OnHScroll(SB_LINELEFT, 0, bar); break;
    case QAbstractSlider::SliderSingleStepAdd: OnHScroll(SB_LINERIGHT, 0, bar); break;
    case QAbstractSlider::SliderPageStepSub: OnHScroll(SB_PAGELEFT, 0, bar); break;
    case QAbstractSlider::SliderPageStepAdd: OnHScroll(SB_PAGERIGHT, 0, bar); break;
    case QAbstractSlider::SliderToMinimum: OnHScroll(SB_LEFT, 0, bar); break;
    case QAbstractSlider::SliderToMaximum: OnHScroll(SB_RIGHT, 0, bar); break;
    case QAbstractSlider::SliderMove: OnHScroll(SB_THUMBTRACK, bar->sliderPosition(), bar); break;
    default: break;
    }
}

// Codes above 9 are ignored. Any code with no case of its own keeps the bar's present value, so
// SB_ENDSCROLL sends it once more. The clamp holds 0..255: a page left from 4 gives -6, which
// becomes 0, and a page right from 250 gives 260, which becomes 255.
void EXTENDED_Dlg::OnHScroll(int code, int pos, QScrollBar* bar)
{
    RemoteHandlerScope busy;
    if (code > 9 || !bar || m_Destroyed)
        return;
    int p = bar->value();
    int v;
    switch (code) {
    case SB_LINELEFT: v = p - 1; break;
    case SB_LINERIGHT: v = p + 1; break;
    case SB_PAGELEFT: v = p - 10; break;
    case SB_PAGERIGHT: v = p + 10; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: v = pos; break;
    case SB_LEFT: v = 0; break;
    case SB_RIGHT: v = 255; break;
    default: v = p; break;
    }
    if (v < 0)
        v = 0;
    if (v > 255)
        v = 255;
    // The bar's table index gives the control id that SetBar needs.
    for (int i = 0; i < 10; ++i)
        if (m_Bars[i] == bar)
            SetBar(Bars()[i].id, v);
}

// Gets the switch's next state and sends it, then redraws the status line given by line (1 to 3).
// When NB or NR turns to 1, focus first goes to its level bar.
void EXTENDED_Dlg::Switch(RadioOps::Switch sw, int line, int focusBarId)
{
    RemoteHandlerScope busy;
    int next = RadioOps::SwitchNext(sw);
    if (focusBarId && next == 1) {
        m_pCurBar = Bar(focusBarId);
        m_pCurBar->setFocus();
    }
    RadioOps::SetSwitch(sw, next);
    if (TheRemDisp)
        TheRemDisp->DrawStatusLines(line == 1, line == 2, line == 3);
}

using RadioOps::Switch;

void EXTENDED_Dlg::OnAnt() { Switch(Switch::Ant, 3, 0); }
void EXTENDED_Dlg::OnAtt() { Switch(Switch::Att, 3, 0); }
void EXTENDED_Dlg::OnPreamp() { Switch(Switch::Preamp, 3, 0); }
void EXTENDED_Dlg::OnSimDup() { Switch(Switch::Dup, 1, 0); }
void EXTENDED_Dlg::OnAgc() { Switch(Switch::Agc, 3, 0); }
void EXTENDED_Dlg::OnAnf() { Switch(Switch::Anf, 3, 0); }
void EXTENDED_Dlg::OnNb() { Switch(Switch::Nb, 3, ExtendedCtl::NbLevelBar); }
void EXTENDED_Dlg::OnNr() { Switch(Switch::Nr, 3, ExtendedCtl::NrLevelBar); }

// Each RTTY field is preset to a start value (Mark 2, the rest 0) before the read, and the dialog
// opens on what the field then holds. Cancel returns without sending anything.
void EXTENDED_Dlg::OnRtty()
{
    RemoteHandlerScope busy;
    RTTY_Dlg dlg(this);
    struct Setting {
        RttySetting setting;
        int start;
        int* choice;
    };
    const Setting settings[5] = {
        {RttySetting::Mark, 2, &dlg.m_Mark},         {RttySetting::Shift, 0, &dlg.m_Shift},
        {RttySetting::Keying, 0, &dlg.m_Keying},     {RttySetting::NewLine, 0, &dlg.m_NewLine},
        {RttySetting::TwinPeak, 0, &dlg.m_TwinPeak},
    };
    for (const Setting& s : settings) {
        RadioOps::RttyField(s.setting) = s.start;
        RadioOps::ReadRtty(s.setting);
        *s.choice = RadioOps::RttyField(s.setting);
    }
    if (dlg.DoModal() != IDOK)
        return;
    for (const Setting& s : settings) {
        if (*s.choice < 0)
            continue;  // a group left without a choice keeps its setting
        RadioOps::SetRtty(s.setting, *s.choice);
    }
}

// Unlike the start-up, this also reads the PBT bars in FM and FMW.
void EXTENDED_Dlg::OnAskAll()
{
    RemoteHandlerScope busy;
    for (int id : kReadOrder)
        ReadBar(id);
    m_pCurBar = Bar(ExtendedCtl::AfBar);
    m_pCurBar->setFocus();
}

// Turns the switches off and sets NB level and width and both PBTs to 128 and NR level to 72. The
// RTTY settings go to the start values OnRtty uses, and all three status lines are redrawn.
void EXTENDED_Dlg::OnNeutral()
{
    RemoteHandlerScope busy;
    // Every frame waits for its own FB, so no later wait takes a stale one.
    RadioOps::SetSwitch(Switch::Att, 0);
    RadioOps::SetSwitch(Switch::Preamp, 0);
    RadioOps::SetSwitch(Switch::Anf, 0);
    RadioOps::SetSwitch(Switch::Dup, 0);
    RadioOps::SetSwitch(Switch::Nb, 0);
    SetBar(ExtendedCtl::NbLevelBar, 128);
    SetBar(ExtendedCtl::NbWidthBar, 128);
    RadioOps::SetSwitch(Switch::Nr, 0);
    SetBar(ExtendedCtl::NrLevelBar, 72);
    SetBar(ExtendedCtl::PbtLBar, 128);
    SetBar(ExtendedCtl::PbtHBar, 128);
    RadioOps::SetRtty(RttySetting::Mark, 2);
    RadioOps::SetRtty(RttySetting::Shift, 0);
    RadioOps::SetRtty(RttySetting::Keying, 0);
    RadioOps::SetRtty(RttySetting::NewLine, 0);
    RadioOps::SetRtty(RttySetting::TwinPeak, 0);
    if (TheRemDisp)
        TheRemDisp->DrawStatusLines(1, 1, 1);
}

// Inside a remote handler the close is only noted. TryClose finishes it once the handler is done.
void EXTENDED_Dlg::OnOK()
{
    if (RemoteHandlerDepth > 0) {
        m_ClosePending = true;
        return;
    }
    DestroyWindow();
}

void EXTENDED_Dlg::TryClose()
{
    if (m_ClosePending && !m_Destroyed)
        OnOK();
}

// Runs at most once. Setting m_Destroyed makes ReadBar, SetBar and OnHScroll leave the bars alone
// until the deferred deletion.
void EXTENDED_Dlg::DestroyWindow()
{
    if (m_Destroyed)
        return;
    m_Destroyed = true;
    m_ClosePending = false;
    if (TheExtendedDlg == this)
        TheExtendedDlg = nullptr;
    hide();
    deleteLater();
}

void EXTENDED_Dlg::closeEvent(QCloseEvent* e)
{
    // No close box; E&XIT closes the dialog.
    e->ignore();
}

void EXTENDED_Dlg::reject()
{
    // Esc: ignored, like in the Remote dialog.
}
