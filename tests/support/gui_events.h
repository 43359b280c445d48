// Small helpers of the window tests: synthetic mouse, wheel and key events
// sent straight to a widget, a screenshot under the build folder, and the
// deferred deletes of closed windows carried out.
#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QString>
#include <QWheelEvent>
#include <QWidget>

inline void SendMouse(QWidget* w, QEvent::Type type, Qt::MouseButton b, QPoint p)
{
    QMouseEvent e(type, QPointF(p), w->mapToGlobal(QPointF(p)), b, type == QEvent::MouseButtonPress ? b : Qt::NoButton,
                  Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

inline void Click(QWidget* w, Qt::MouseButton b, QPoint p)
{
    SendMouse(w, QEvent::MouseButtonPress, b, p);
    SendMouse(w, QEvent::MouseButtonRelease, b, p);
}

// A wheel event of angleDelta angle (120 a notch; y up, x to the left), with
// inverted as a wheel set to natural scrolling sends it. Returns whether the
// event was accepted (else it goes on to the parents).
inline bool Wheel(QWidget* w, QPoint p, QPoint angle, bool inverted = false)
{
    QWheelEvent e(QPointF(p), w->mapToGlobal(QPointF(p)), QPoint(), angle, Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, inverted);
    QCoreApplication::sendEvent(w, &e);
    return e.isAccepted();
}

inline bool Wheel(QWidget* w, QPoint p, int delta) { return Wheel(w, p, QPoint(0, delta)); }

inline void Key(QWidget* w, int key, bool press = true)
{
    QKeyEvent e(press ? QEvent::KeyPress : QEvent::KeyRelease, key, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

inline void Shot(QWidget* w, const char* name)
{
    QDir().mkpath(QStringLiteral(LU_TEST_SCREENSHOT_DIR));
    w->grab().save(QStringLiteral(LU_TEST_SCREENSHOT_DIR "/") + QString::fromLatin1(name));
}

inline void FlushDeletes()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}
