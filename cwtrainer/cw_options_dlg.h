// The options dialog: speed and pitch sliders, PC speaker or sound card,
// the most-common-characters switch and the "cq" test.
#pragma once

#include <QDialog>
#include <QEvent>
#include <cstdint>

class QButtonGroup;
class QCheckBox;
class QPushButton;
class QRadioButton;
class QSlider;

// The dialog's request to play its test, posted to the view.
constexpr QEvent::Type UM_CW_TEST = static_cast<QEvent::Type>(QEvent::User + 1);
class CwTestEvent : public QEvent {
public:
    explicit CwTestEvent(bool* done) : QEvent(UM_CW_TEST), m_Done(done) { }
    bool* m_Done;  // set when the test has been played
};

// Where OnTest posts the request: the view sets itself here while it lives;
// with none the test plays nothing.
extern QObject* CwTestReceiver;

class CCwOptionsDlg : public QDialog {
    Q_OBJECT
public:
    explicit CCwOptionsDlg(QWidget* parent = nullptr);

    // OnInitDialog, then runs modally; QDialog::Accepted or Rejected.
    int DoModal();
    void DoDataExchange(bool save);
    void OnInitDialog();

    int32_t m_Speed = 0;
    int32_t m_Pitch = 0;
    int32_t m_Audio = 0;
    int32_t m_MoCo = 0;
    int32_t m_TestBusy = 0;

    QSlider* m_SpeedSlider;     // 1013
    QSlider* m_PitchSlider;     // 1014
    QRadioButton* m_PcSpeaker;  // 1016
    QRadioButton* m_Soundcard;  // 1017
    QButtonGroup* m_AudioGroup;
    QCheckBox* m_MoCoBox;       // 1015
    QPushButton* m_TestButton;  // 1010
    QPushButton* m_OkButton;

public slots:
    void OnTest();
    void OnSliderReleased();
    void accept() override;  // OnOK

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
};
