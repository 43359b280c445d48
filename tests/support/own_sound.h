// The sound set-up of a test or benchmark process, never the user's: ALSA
// reads one configuration file of the test's own, and the variables that
// lead a sound client to the user's PulseAudio or PipeWire server are gone.
// Both are inherited by the programs a test starts.
//
// ALSA's own configuration is not enough to keep a device of a test's own:
// with the pulse plugin installed (libasound2-plugins), a hook of
// /etc/alsa/conf.d makes "default" the PulseAudio server whenever one
// answers, and it runs after ~/.asoundrc has been read. A configuration named
// by ALSA_CONFIG_PATH is read in place of all of those files.
#pragma once

#include <cstdlib>
#include <fstream>
#include <string>

#include <sys/stat.h>

namespace lutest {

// A device that takes every frame and plays nothing.
constexpr const char* kAlsaSilentDefault = "pcm.!default {\n  type null\n}\n";

// ALSA reads the configuration text (written to file) and nothing else;
// call before anything touches ALSA.
inline void UseAlsaConfig(const std::string& file, const std::string& text)
{
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
    setenv("ALSA_CONFIG_PATH", file.c_str(), 1);
}

// Sound clients find no server but one a test names: the runtime folder
// (where a server's socket is looked for) becomes runtimeDir, made here, and
// the variables that name a server, a device or a client configuration are
// cleared.
inline void LeaveUsersSoundServer(const std::string& runtimeDir)
{
    ::mkdir(runtimeDir.c_str(), 0700);
    setenv("XDG_RUNTIME_DIR", runtimeDir.c_str(), 1);
    for (const char* name :
         {"PULSE_SERVER", "PULSE_SINK", "PULSE_SOURCE", "PULSE_COOKIE", "PULSE_CLIENTCONFIG", "PULSE_RUNTIME_PATH",
          "PULSE_STATE_PATH", "PIPEWIRE_REMOTE", "PIPEWIRE_RUNTIME_DIR", "PIPEWIRE_CONFIG_DIR"})
        unsetenv(name);
}

}  // namespace lutest
