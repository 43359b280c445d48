// The trainer's view: draws the mode, the keyboard buffer, the help and
// status texts, and passes the keys and commands to its sender (the three
// sending loops, cw_sender.h).
#pragma once

#include <QFont>
#include <QString>
#include <QWidget>

#include "cwtrainer/cw_sender.h"

class QAction;

class CCwView : public QWidget, private CwSenderView {
    Q_OBJECT
public:
    explicit CCwView(QWidget* parent = nullptr);
    ~CCwView() override;

    // The window exists: menu states, and the sound card when chosen.
    void PreCreateWindow();
    void SetMenuActions(QAction* startKeyboard, QAction* startRandom, QAction* startFile, QAction* stop);
    void UpdateMenuState();
    CCwSender& Sender() { return m_Sender; }

    void OnChar(int ch) { m_Sender.OnChar(ch); }
    void OnKeyDown(int vk) { m_Sender.OnKeyDown(vk); }

    QString m_Text;
    QString m_CodeText;

public slots:
    void OnCwOptions();
    void OnStartKeyboard();
    void OnStartRandom();
    void OnStartFile();
    void OnStop();

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    // CwSenderView
    void ModeChanged() override { UpdateMenuState(); }
    void Redraw() override { update(); }
    void Dispatch() override;
    bool ChooseTextFile(const char* initial, std::string& path) override;

    CCwSender m_Sender {*this};
    QAction* m_StartKeyboard = nullptr;
    QAction* m_StartRandom = nullptr;
    QAction* m_StartFile = nullptr;
    QAction* m_Stop = nullptr;
};

QFont& CwViewFont();
