// Qt's messages on standard error without the offscreen platform's note
// about size hints, which says nothing about a test.
#pragma once

#include <QString>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>

namespace lutest {

inline void DropSizeHintNotes()
{
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& msg) {
        if (msg.contains(QLatin1String("propagateSizeHints")))
            return;
        std::fprintf(stderr, "%s\n", qPrintable(msg));
        if (type == QtFatalMsg)
            std::abort();
    });
}

}  // namespace lutest
