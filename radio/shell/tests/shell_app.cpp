// The shell tests run with the program's own application object.
#include "radio/shell/main_frame.h"
#include "tests/support/quiet_size_hints.h"
#include "tests/support/test_main.h"

const lutest::MainHooks g_Main([](lutest::MainHooks& m) {
    m.before = [](int&, char**) {
        lutest::DropSizeHintNotes();
        return lutest::kGoOn;
    };
    m.app = [](int& argc, char** argv, const std::function<int()>& tests) {
        CLuICOMApp app(argc, argv);
        return tests();
    };
});
