// The fixture of the window tests: LuTerm started in a temporary directory
// with COM1 on a pseudo-terminal, message boxes recorded.
#pragma once

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

#include "platform/serial_device.h"
#include "terminal/core/com_port.h"
#include "terminal/core/term_lists.h"
#include "terminal/core/term_settings.h"
#include "terminal/ui/luterm_app.h"
#include "terminal/ui/rx_view.h"
#include "terminal/ui/term_ui.h"
#include "terminal/ui/tx_view.h"
#include "ui_test_support.h"

class TermTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetTermSettings();
        RxPrevByte = 0;
        InputLine[0] = '\0';
        TxCount = RxCount = 0;
        ASSERT_FALSE(pty.SlavePath().empty());
        dir.Write("COMPORTS.INI", "COM1=" + pty.SlavePath() + "\r\n");
    }

    void TearDown() override
    {
        CancelDialogHandlers();
        if (frame && ComOpened)
            F9();
        if (app())
            app()->ExitInstance();
        frame = nullptr;
        plat::SetSerialDeviceFactory({});
        CRxView::DrawTrace = nullptr;
        SetCommandLine({});
    }

    static CLuTermApp* app() { return CLuTermApp::Instance(); }

    // Starts the program with LUTERM.INI holding the given lines.
    void Start(const std::string& ini = "")
    {
        if (!ini.empty())
            dir.Write("LUTERM.INI", ini);
        ASSERT_TRUE(app()->InitInstance());
        frame = app()->MainFrame();
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
        QApplication::setActiveWindow(frame);
        TheTxView->setFocus();
        Settle(50);
    }

    // A key of the menu, with the frame active (as after a dialog closed).
    void Shortcut(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QApplication::setActiveWindow(frame);
        QTest::keyClick(frame, key, mods);
    }
    void F9() { Shortcut(Qt::Key_F9); }

    TempStartDir dir;
    PtyPair pty;
    BoxRecorder boxes;
    CMainFrame* frame = nullptr;
};
