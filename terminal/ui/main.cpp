// LuTerm: serial terminal.
#include "luterm_app.h"
#include "platform/paths.h"
#include "platform/port_map.h"

int main(int argc, char** argv)
{
    CLuTermApp app(argc, argv);
    // LUTERM.INI and COMPORTS.INI live in the directory the program starts in.
    plat::SetSettingsDir(plat::WorkingDir());
    if (!app.InitInstance())
        return 0;
    const int r = app.exec();
    app.ExitInstance();
    return r;
}
