// ALSA's "default" device as its file plugin, for the tests and benchmarks
// of the sound-card path: ALSA reads a configuration of the test's own (see
// own_sound.h) in which the device writes every frame it is given to a file
// and plays nothing, whatever sound server runs beside it. ALSA reads its
// configuration once, so this comes before anything touches it.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

#include "tests/support/own_sound.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_main.h"

namespace lutest {

// HOME becomes home (the user configuration below it), which holds the
// configuration; the device writes to raw.
inline void UseAlsaFileDevice(const std::string& home, const std::string& raw)
{
    setenv("HOME", home.c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
    UseAlsaConfig(home + "/asound.conf",
                  "pcm.!default {\n  type file\n  slave.pcm {\n    type null\n  }\n  file \"" + raw
                      + "\"\n  format \"raw\"\n}\n");
    LeaveUsersSoundServer(home + "/run");
}

// Hooks of a test program on the file device: before the application
// object, a temporary folder (prefix) with the device writing to its
// out.raw, removed after the application object; home and raw name them.
inline void RunOnAlsaFileDevice(MainHooks& m, const std::string& prefix, std::string& home, std::string& raw)
{
    static std::optional<TempDir> dir;
    m.before = [prefix, &home, &raw](int&, char**) {
        dir.emplace(prefix);
        home = dir->Path();
        raw = home + "/out.raw";
        UseAlsaFileDevice(home, raw);
        return kGoOn;
    };
    m.after = [] { dir.reset(); };
}

}  // namespace lutest
