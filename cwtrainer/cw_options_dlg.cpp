/*
 * Builds the options dialog by hand from layout units scaled to its font, and moves values between
 * the member fields and the controls through DoDataExchange. DoModal runs OnInitDialog before
 * exec, so the controls show the current global speed and pitch. OK and the test both write speed,
 * pitch and audio into the global CW state. A test posts a CwTestEvent to CwTestReceiver and polls
 * until the view reports it played. While it runs, m_TestBusy blocks OK, a second test and
 * slider-release tests.
 */
#include "cwtrainer/cw_options_dlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <algorithm>

#include "common/msg.h"
#include "cwtrainer/cw_state.h"
#include "cwtrainer/morse.h"

QObject* CwTestReceiver = nullptr;

CCwOptionsDlg::CCwOptionsDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("CW-Options"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

    // Dialog units of the layout into pixels of the dialog's font.
    const QFontMetrics fm(font());
    // A zero metric falls back to 6 or 13 pixels, so no control is placed at size zero.
    const int baseX = fm.averageCharWidth() > 0 ? fm.averageCharWidth() : 6;
    const int baseY = fm.height() > 0 ? fm.height() : 13;
    // Texts never cut: a control is widened to its text where this font
    // needs more room than the layout gives.
    int right = 188 * baseX / 4;
    // x and widths scale by baseX/4 and y and heights by baseY/8; with baseX 8, cx 28 gives 56
    // pixels. Sliders keep their layout width. right keeps the rightmost edge plus a 4-unit margin
    // and becomes the fixed width at the end.
    auto place = [&](QWidget* w, int x, int y, int cx, int cy) {
        int width = cx * baseX / 4;
        if (!qobject_cast<QSlider*>(w))
            width = std::max(width, w->sizeHint().width());
        w->setGeometry(x * baseX / 4, y * baseY / 8, width, cy * baseY / 8);
        right = std::max(right, x * baseX / 4 + width + 4 * baseX / 4);
    };

    auto* speedLabel = new QLabel(QStringLiteral("Sp&eed"), this);
    place(speedLabel, 4, 8, 28, 8);
    m_SpeedSlider = new QSlider(Qt::Horizontal, this);
    m_SpeedSlider->setObjectName(QStringLiteral("speedSlider"));
    m_SpeedSlider->setTickPosition(QSlider::NoTicks);
    place(m_SpeedSlider, 42, 4, 142, 15);
    speedLabel->setBuddy(m_SpeedSlider);

    auto* pitchLabel = new QLabel(QStringLiteral("P&itch"), this);
    place(pitchLabel, 4, 28, 28, 8);
    m_PitchSlider = new QSlider(Qt::Horizontal, this);
    m_PitchSlider->setObjectName(QStringLiteral("pitchSlider"));
    m_PitchSlider->setTickPosition(QSlider::NoTicks);
    place(m_PitchSlider, 42, 24, 142, 15);
    pitchLabel->setBuddy(m_PitchSlider);

    m_PcSpeaker = new QRadioButton(QStringLiteral("&PC-Speaker"), this);
    m_PcSpeaker->setObjectName(QStringLiteral("pcSpeaker"));
    place(m_PcSpeaker, 4, 50, 72, 10);
    m_Soundcard = new QRadioButton(QStringLiteral("&Soundcard"), this);
    m_Soundcard->setObjectName(QStringLiteral("soundcard"));
    place(m_Soundcard, 4, 62, 72, 10);
    m_AudioGroup = new QButtonGroup(this);
    // The button ids are the CW_AUDIO values themselves, so checkedId and button(m_Audio) convert
    // with no lookup.
    m_AudioGroup->addButton(m_PcSpeaker, CW_AUDIO_SPEAKER);
    m_AudioGroup->addButton(m_Soundcard, CW_AUDIO_SOUNDCARD);

    m_MoCoBox = new QCheckBox(QStringLiteral("Use &only most common characters"), this);
    m_MoCoBox->setObjectName(QStringLiteral("moco"));
    place(m_MoCoBox, 4, 80, 124, 10);

    m_TestButton = new QPushButton(QStringLiteral("&Test CW-Settings"), this);
    m_TestButton->setObjectName(QStringLiteral("test"));
    m_TestButton->setAutoDefault(false);
    place(m_TestButton, 114, 52, 70, 14);

    m_OkButton = new QPushButton(QStringLiteral("OK"), this);
    m_OkButton->setObjectName(QStringLiteral("ok"));
    m_OkButton->setDefault(true);
    place(m_OkButton, 78, 98, 50, 14);
    setFixedSize(right, 114 * baseY / 8);

    setTabOrder(m_SpeedSlider, m_PitchSlider);
    setTabOrder(m_PitchSlider, m_PcSpeaker);
    setTabOrder(m_PcSpeaker, m_Soundcard);
    setTabOrder(m_Soundcard, m_MoCoBox);
    setTabOrder(m_MoCoBox, m_TestButton);
    setTabOrder(m_TestButton, m_OkButton);

    connect(m_TestButton, &QPushButton::clicked, this, &CCwOptionsDlg::OnTest);
    connect(m_OkButton, &QPushButton::clicked, this, &CCwOptionsDlg::accept);
    m_SpeedSlider->installEventFilter(this);
    m_PitchSlider->installEventFilter(this);
}

int CCwOptionsDlg::DoModal()
{
    OnInitDialog();
    return exec();
}

void CCwOptionsDlg::DoDataExchange(bool save)
{
    if (save) {
        m_Speed = m_SpeedSlider->value();
        m_Pitch = m_PitchSlider->value();
        m_Audio = m_AudioGroup->checkedId();  // -1 when neither is checked
        m_MoCo = m_MoCoBox->isChecked() ? 1 : 0;
    } else {
        m_SpeedSlider->setValue(m_Speed);
        m_PitchSlider->setValue(m_Pitch);
        // An m_Audio with no button clears both; the group is made non-exclusive for the moment,
        // since an exclusive group does not let its checked button be unchecked.
        if (QAbstractButton* b = m_AudioGroup->button(m_Audio)) {
            b->setChecked(true);
        } else {
            m_AudioGroup->setExclusive(false);
            m_PcSpeaker->setChecked(false);
            m_Soundcard->setChecked(false);
            m_AudioGroup->setExclusive(true);
        }
        m_MoCoBox->setChecked(m_MoCo != 0);
    }
}

void CCwOptionsDlg::OnInitDialog()
{
    DoDataExchange(false);
    m_TestBusy = 0;
    m_SpeedSlider->setRange(CwSpeedMin, CwSpeedMax);
    m_SpeedSlider->setSingleStep(1);
    m_SpeedSlider->setPageStep(10);
    // These values win over those set in DoDataExchange, which went in before the range was set
    // and could be clamped to the slider's default range.
    m_SpeedSlider->setValue(CW_Speed);
    m_PitchSlider->setRange(PitchSliderMin, PitchSliderMax);
    m_PitchSlider->setSingleStep(10);
    m_PitchSlider->setPageStep(100);
    m_PitchSlider->setValue(CW_Pitch);
}

void CCwOptionsDlg::accept()
{
    // While a test is waiting, OK does nothing, so the dialog cannot close under the polling loop.
    if (m_TestBusy)
        return;
    DoDataExchange(true);
    CW_Speed = m_Speed = m_SpeedSlider->value();
    CW_Pitch = m_Pitch = m_PitchSlider->value();
    // m_Audio is -1 when no button is checked; m_MoCo is only stored in its field, not in a
    // global.
    CW_Audio = m_Audio;
    QDialog::accept();
}

void CCwOptionsDlg::OnTest()
{
    if (m_TestBusy)
        return;
    m_TestBusy = 1;
    CW_Speed = m_Speed = m_SpeedSlider->value();
    CW_Pitch = m_Pitch = m_PitchSlider->value();
    // Unlike OK, a test with neither button checked plays on the sound card.
    CW_Audio = m_PcSpeaker->isChecked() ? CW_AUDIO_SPEAKER : CW_AUDIO_SOUNDCARD;
    // Runs after the globals are set, so it sees the new speed and pitch.
    ComputeTiming();
    // The view plays "cq"; wait here until it has.
    if (CwTestReceiver) {
        bool done = false;
        QCoreApplication::postEvent(CwTestReceiver, new CwTestEvent(&done));
        // The receiver sets done through the event's pointer; done is local and outlives the loop,
        // so the pointer stays valid while it is polled every 2 ms.
        while (!done)
            DelayMs(2);
    }
    m_TestBusy = 0;
}

void CCwOptionsDlg::OnSliderReleased()
{
    if (!m_TestBusy)
        OnTest();
}

bool CCwOptionsDlg::eventFilter(QObject* watched, QEvent* e)
{
    // A slider lets the mouse go (after a drag or a click on its track): test
    // once the slider has taken its new position.
    if ((watched == m_SpeedSlider || watched == m_PitchSlider) && e->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
        // Queued because the filter sees the release before the slider does; a direct call would
        // test the slider's old value.
        QMetaObject::invokeMethod(this, &CCwOptionsDlg::OnSliderReleased, Qt::QueuedConnection);
    }
    return QDialog::eventFilter(watched, e);
}
