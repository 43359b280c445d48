// The two radio-memory commands of LuICOM's main window: clearing a range of
// channels of one bank, and writing channels of one bank from a memory file
// (*.MEM). Each opens the COM port for its run, sends its frames, closes the
// port and ends with a box that says what became of the run. While the
// frames go, a small window shows how far the run is and lets the user stop
// it.
#pragma once

#include <QDialog>
#include <QPointer>

class QCloseEvent;
class QLabel;
class QPushButton;
class QWidget;

// 1 while a memory run is under way (from its first dialog to its closing
// box). The run owns the port meanwhile: the Remote and scan commands, the
// COM settings and a second run are refused, and closing the main window
// waits for the run's end. Its waits dispatch events, so test it where a
// command could reach the port.
extern int MemoryRunBusy;

// The port is held: by the Remote or scan dialog, or by a memory run. The
// commands that would take it for something else are refused meanwhile.
bool PortHeld();

// The frame's handlers ("ICOM (CI-V Bus) : Clear Radio-Memories" and
// "ICOM (CI-V Bus) : Set Radio-Memories from File"); parent is the main
// window, the owner of their dialogs.
void ClearRadioMemories(QWidget* parent);
void SetMemoriesFromFile(QWidget* parent);

// The window of a run under way: where the run is, and "&Stop" (Esc and the
// close box do the same). A stop takes effect after the channel in
// progress. Modeless and owned by the main window; the run creates it when
// its frames begin and lets it go when they have ended (never while one of
// its handlers runs). TheMemoryRunWin is it while it is up.
class MemoryRunWin : public QDialog {
    Q_OBJECT
public:
    explicit MemoryRunWin(QWidget* owner);
    void SetProgress(const QString& text);
    QString Progress() const;
    bool StopAsked() const { return m_StopAsked; }
    QPushButton* StopButton() const { return m_StopButton; }
    void reject() override;  // Esc: a stop, the window stays

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    QLabel* m_Text;
    QPushButton* m_StopButton;
    bool m_StopAsked = false;
};

extern QPointer<MemoryRunWin> TheMemoryRunWin;
