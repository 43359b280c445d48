// The keys of LuICOM's level bars (a classic horizontal scroll bar's) and
// the level each one gives from a start level, for the tests of the
// dialogs that hold such bars; and a click on a bar's right arrow whose
// release waits, as the user's does, while the link resyncs.
#pragma once

#include <QScrollBar>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "gui_events.h"

struct BarKeyCase {
    int key;
    int start;
    int want;
};

inline const BarKeyCase kBarKeyCases[] = {
    {Qt::Key_Left, 100, 99},   {Qt::Key_Up, 100, 99},        {Qt::Key_Right, 100, 101}, {Qt::Key_Down, 100, 101},
    {Qt::Key_PageUp, 100, 90}, {Qt::Key_PageDown, 100, 110}, {Qt::Key_Home, 100, 0},    {Qt::Key_End, 100, 255},
    {Qt::Key_Left, 0, 0},      {Qt::Key_Right, 255, 255},    {Qt::Key_PageUp, 5, 0},    {Qt::Key_PageDown, 250, 255},
};

// The BCD bytes of a level as the set frames carry it (255 -> 02 55).
inline std::vector<uint8_t> LevelBcd(int level)
{
    return {static_cast<uint8_t>(level / 100), static_cast<uint8_t>((level / 10 % 10) << 4 | level % 10)};
}

// Sends send(true) now and send(false) releaseAfterMs later, as the user's
// press and release: the release may come inside the waits of the press's
// handler, and while held() says user input is held back it waits. Returns
// once the press's handler has returned; the flag turns true when the
// release has been sent.
inline std::shared_ptr<bool> PressAndRelease(QObject* ctx, int releaseAfterMs, const std::function<bool()>& held,
                                             const std::function<void(bool)>& send)
{
    auto released = std::make_shared<bool>(false);
    auto* release = new QTimer(ctx);
    release->setSingleShot(true);
    QObject::connect(release, &QTimer::timeout, ctx, [release, held, send, released] {
        if (held()) {
            release->start(5);
            return;
        }
        release->deleteLater();
        *released = true;
        send(false);
    });
    release->start(releaseAfterMs);
    send(true);
    return released;
}

// A left click on the bar's right arrow (see PressAndRelease).
inline std::shared_ptr<bool> ClickRightArrow(QScrollBar* bar, int releaseAfterMs, const std::function<bool()>& held)
{
    const QPoint arrow(bar->width() - 3, bar->height() / 2);
    return PressAndRelease(bar, releaseAfterMs, held, [bar, arrow](bool down) {
        SendMouse(bar, down ? QEvent::MouseButtonPress : QEvent::MouseButtonRelease, Qt::LeftButton, arrow);
    });
}

// A key typed on the bar (see PressAndRelease).
inline std::shared_ptr<bool> TypeKey(QScrollBar* bar, int key, int releaseAfterMs, const std::function<bool()>& held)
{
    return PressAndRelease(bar, releaseAfterMs, held, [bar, key](bool down) { Key(bar, key, down); });
}
