/*
 * Starts the Qt application and the trainer; returns 1 if start-up fails.
 */
#include <QApplication>

#include "cwtrainer/main_frame.h"

int main(int argc, char** argv)
{
    QApplication qapp(argc, argv);
    CLuCWApp app;
    if (!app.InitInstance())
        return 1;
    return qapp.exec();
}
