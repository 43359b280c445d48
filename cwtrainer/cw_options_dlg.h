// The options dialog: speed and pitch sliders, PC speaker or sound card,
// the most-common-characters switch and the "cq" test.
#pragma once

#include <QDialog>
#include <cstdint>

class QButtonGroup;
class QCheckBox;
class QPushButton;
class QRadioButton;
class QSlider;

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
