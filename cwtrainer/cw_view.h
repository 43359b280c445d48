// The trainer's view: the mode, the keyboard, the help and status texts and
// the three sending loops (keyboard, random groups, text file).
#pragma once

#include <QFont>
#include <QString>
#include <QWidget>
#include <cstdint>

class QAction;

constexpr int VK_BACK = 0x08;
constexpr int VK_F9 = 0x78;

class CCwView : public QWidget {
    Q_OBJECT
public:
    explicit CCwView(QWidget* parent = nullptr);
    ~CCwView() override;

    // The window exists: menu states, and the sound card when chosen.
    void PreCreateWindow();
    void SetMenuActions(QAction* startKeyboard, QAction* startRandom, QAction* startFile, QAction* stop);
    void UpdateMenuState();
    int RandomInRange(int a, int b);
    void SendLoop();

    void OnChar(int ch);
    void OnKeyDown(int vk);

    QString m_Text;
    QString m_CodeText;
    uint32_t m_LastTick = 0;
    uint32_t m_SeedTick = 0;
    uint8_t m_StopRequest = 0;
    char m_Element = 0;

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
    void StartMode(int mode, const char* header);
    void SendLoopKeyboard();
    void SendLoopRandom();
    void SendLoopFile();

    QAction* m_StartKeyboard = nullptr;
    QAction* m_StartRandom = nullptr;
    QAction* m_StartFile = nullptr;
    QAction* m_Stop = nullptr;
};

extern CCwView* TheCwView;
QFont& CwViewFont();
