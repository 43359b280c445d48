// GoogleTest main with a QCoreApplication, for the tests of lucw_logic: its
// waits (DelayMs) need an event loop, its code no window.
#include <QCoreApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
