// The frequency list window: the lines of a frequency file (in LineStore),
// the top one being the current line, drawn in red. A click on a line or
// Enter hands the line to the Remote dialog with UM_LIST_PICK.
#pragma once

#include <QAbstractScrollArea>
#include <QEvent>
#include <QPointer>
#include <string>

#include "radio/shell/luicom_windows.h"

// Posted to the Remote dialog after RemWin::m_Line holds the picked line.
inline constexpr QEvent::Type UM_LIST_PICK = static_cast<QEvent::Type>(QEvent::User + 13);

class RemWin : public QAbstractScrollArea {
    Q_OBJECT
public:
    // Loads the file into LineStore and sets ListLineCount. The window is
    // created by Create.
    RemWin(QWidget* parent, const std::string& path);
    ~RemWin() override;  // empties LineStore, clears TheRemWin

    // Shows the window titled with the path at MainClientLeft + 2,
    // MainClientTop + 2, 250 x 200.
    void Create();
    void PickTopLine();
    void UpdateScroll();
    // Closes and deletes the window.
    void DestroyWindow();

    std::string m_Line;  // the picked line
    QPointer<QObject> m_pParent;
    std::string m_Path;
    int m_HPos = 0;
    int m_HMax = 50;
    int m_Top = 0;
    int m_Page = 5;
    int m_LineHeight = 1;
    int m_CharWidth = 1;

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void Teardown();
    QFont m_Font;
    bool m_TornDown = false;
    bool m_Updating = false;
};
