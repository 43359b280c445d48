// The one main of the test programs (tests/support/test_main.cpp, linked by
// lu_add_test in three kinds: without an application object, with a
// QCoreApplication, with a QApplication). It runs the hooks a test program
// sets, makes the application object, reads GoogleTest's flags and runs the
// tests. The programs with a QApplication run on Qt's offscreen platform
// unless QT_QPA_PLATFORM names another. Every test program also has the
// temporary home of tests/test_home.cpp.
//
// A test program that needs more sets the hooks from one static object:
//
//   const lutest::MainHooks g_Main([](lutest::MainHooks& m) {
//       m.before = [](int& argc, char** argv) { ...; return lutest::kGoOn; };
//   });
#pragma once

#include <functional>

namespace lutest {

// What `before` returns to go on; any value >= 0 ends the program with it.
constexpr int kGoOn = -1;

struct MainHooks {
    // Runs first, before the application object: the environment that Qt,
    // ALSA or a sound server must find, the command line's own options.
    std::function<int(int& argc, char** argv)> before;
    // Makes the application object in place of the kind's own (the
    // program's own application class, a command line of its own) and runs
    // tests() while it lives.
    std::function<int(int& argc, char** argv, const std::function<int()>& tests)> app;
    // Runs all the tests (runAll) with what they share around them.
    std::function<int(const std::function<int()>& runAll)> around;
    // Runs last, once the application object is gone.
    std::function<void()> after;

    explicit MainHooks(const std::function<void(MainHooks&)>& set)
    {
        set(*this);
        Installed() = this;
    }
    MainHooks(const MainHooks&) = delete;
    MainHooks& operator=(const MainHooks&) = delete;

    // The hooks of this program, or null.
    static MainHooks*& Installed()
    {
        static MainHooks* hooks = nullptr;
        return hooks;
    }
};

}  // namespace lutest
