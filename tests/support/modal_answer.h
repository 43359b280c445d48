// Answers the next modal dialog of type T once it is up: fill sets its
// controls, then OK (or Cancel) is clicked. For tests that run a command
// which opens a modal dialog and waits in it.
#pragma once

#include <QApplication>
#include <QTimer>

#include <functional>

template <class T> void AnswerModal(std::function<void(T*)> fill, bool ok = true)
{
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, fill, ok] {
        auto* dlg = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!dlg)
            return;
        timer->stop();
        timer->deleteLater();
        fill(dlg);
        if (ok)
            dlg->OkButton()->click();
        else
            dlg->CancelButton()->click();
    });
    timer->start();
}
