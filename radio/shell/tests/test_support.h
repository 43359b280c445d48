// Helpers of the shell tests: driving modal dialogs and saving screenshots.
#pragma once

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <string>

// Runs action on the next modal dialog once it is up (inside its exec()).
// The action ends the dialog (a click on OK or Cancel, reject(), ...).
inline void WhenModal(std::function<void(QWidget*)> action)
{
    auto* timer = new QTimer;
    auto* clock = new QElapsedTimer;
    clock->start();
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, clock, action] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible()) {
            if (clock->elapsed() < 10000)
                return;
        }
        timer->stop();
        timer->deleteLater();
        delete clock;
        if (modal)
            action(modal);
    });
    timer->start();
}

inline void SaveScreenshot(QWidget* w, const char* name)
{
    QDir().mkpath(QStringLiteral(LU_TEST_SCREENSHOT_DIR));
    w->grab().save(QStringLiteral(LU_TEST_SCREENSHOT_DIR "/") + QString::fromLatin1(name) + QStringLiteral(".png"));
}
