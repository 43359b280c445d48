// ALSA's "default" device as its file plugin, for the tests and benchmarks
// of the sound-card path: HOME becomes a folder whose .asoundrc makes the
// device write every frame it is given to a file and play nothing. ALSA reads
// its configuration once, so this comes before anything touches it.
#pragma once

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include "tests/support/temp_dir.h"
#include "tests/support/test_main.h"

namespace lutest {

// HOME becomes home, the device writes to raw.
inline void UseAlsaFileDevice(const std::string& home, const std::string& raw)
{
    std::ofstream(home + "/.asoundrc", std::ios::binary)
        << "pcm.!default {\n  type file\n  slave.pcm \"null\"\n  file \"" << raw << "\"\n  format \"raw\"\n}\n";
    setenv("HOME", home.c_str(), 1);
    unsetenv("ALSA_CONFIG_PATH");
    unsetenv("XDG_CONFIG_HOME");  // ALSA's other user configuration, below HOME now
}

// Hooks of a test program on the file device: before the application
// object, a temporary HOME (prefix) with the device writing to its out.raw,
// removed after the application object; home and raw name them.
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
