// LuICOM: remote control of ICOM radios on the CI-V bus.
#include "radio/shell/main_frame.h"

int main(int argc, char** argv)
{
    CLuICOMApp app(argc, argv);
    if (!app.InitInstance())
        return 1;
    return app.exec();
}
