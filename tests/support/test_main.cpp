// The main of every test program (see test_main.h). LU_TEST_APP picks the
// application object: 0 none, 1 QCoreApplication, 2 QApplication.
#include "tests/support/test_main.h"

#include <gtest/gtest.h>

#if LU_TEST_APP == 2
#include <QApplication>
#elif LU_TEST_APP == 1
#include <QCoreApplication>
#endif

int main(int argc, char** argv)
{
    lutest::MainHooks* hooks = lutest::MainHooks::Installed();
    if (hooks && hooks->before) {
        const int rc = hooks->before(argc, argv);
        // Any value of 0 or more ends the program at once, before an application object exists;
        // kGoOn (-1) carries on.
        if (rc >= 0)
            return rc;
    }
#if LU_TEST_APP == 2
    // Set before the QApplication is built, since Qt picks its platform then; a platform already
    // named in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
    // Deferred so the tests run while the application object lives; argc and argv are captured by
    // reference, so GoogleTest parses the command line as the application object left it.
    const std::function<int()> tests = [&] {
        ::testing::InitGoogleTest(&argc, argv);
        const std::function<int()> runAll = [] { return RUN_ALL_TESTS(); };
        return hooks && hooks->around ? hooks->around(runAll) : runAll();
    };
    int rc = 0;
    if (hooks && hooks->app) {
        rc = hooks->app(argc, argv, tests);
    } else {
#if LU_TEST_APP == 2
        QApplication app(argc, argv);
#elif LU_TEST_APP == 1
        QCoreApplication app(argc, argv);
#endif
        rc = tests();
    }
    // Runs here because the application object's scope has already closed.
    if (hooks && hooks->after)
        hooks->after();
    return rc;
}
