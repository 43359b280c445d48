// The window tests need the program's own application object.
#include <gtest/gtest.h>

#include "terminal/ui/luterm_app.h"

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    int qargc = 1;
    char* qargv[] = {argv[0], nullptr};
    CLuTermApp app(qargc, qargv);
    return RUN_ALL_TESTS();
}
