// The timed message window: a small captioned window with one centred line.
#pragma once

#include <QString>
#include <QWidget>

class CLuMsgWin : public QWidget {
    Q_OBJECT
public:
    CLuMsgWin(QWidget* parent, const char* title, const char* text);
    ~CLuMsgWin() override;
    const QString& Text() const { return m_Text; }

protected:
    void paintEvent(QPaintEvent*) override;
    void closeEvent(QCloseEvent* event) override;  // the user cannot close it

private:
    QString m_Text;
};

extern CLuMsgWin* ActiveMsgWin;

// Shows a CLuMsgWin with the outer rectangle (left, top, right, bottom) for
// ms milliseconds while events are processed, then destroys it. Returns at
// once while another one is up.
void ShowMsgWin(QWidget* parent, const char* title, const char* text, int ms, int left, int top, int right, int bottom);
