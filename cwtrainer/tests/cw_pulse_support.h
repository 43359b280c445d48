// A private PulseAudio server for the sound-card path, as a desktop plays
// it: a null sink "lucw" at 11025 Hz, 8-bit mono, made the ALSA default
// device (an ALSA configuration of its own, see tests/support/own_sound.h)
// and reached through a socket in a runtime folder of its own, never the
// user's server, also while one runs; the sink's monitor is recorded with
// parec. Used by the PulseAudio test and the timing bench.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "common/msg.h"
#include "tests/support/file_bytes.h"
#include "tests/support/own_sound.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tone_oracle.h"

extern char** environ;

namespace cwpulse {

// Starts a program with its output to a file (stderr appended to errLog);
// -1 if it cannot be started.
inline pid_t Spawn(const std::vector<std::string>& args, const std::string& out, const std::string& errLog)
{
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&fa, 2, errLog.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    return rc == 0 ? pid : -1;
}

// Ends a program started here (SIGTERM, then SIGKILL after 3 s).
inline void Stop(pid_t& pid)
{
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    int status = 0;
    for (int i = 0; i < 300 && waitpid(pid, &status, WNOHANG) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (waitpid(pid, &status, WNOHANG) == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    pid = -1;
}

inline bool Exists(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

inline long FileSize(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? long(st.st_size) : -1;
}

inline bool OnPath(const std::string& program)
{
    const char* path = getenv("PATH");
    std::string dirs = path ? path : "";
    for (size_t from = 0; from <= dirs.size();) {
        const size_t to = std::min(dirs.find(':', from), dirs.size());
        if (to > from && ::access((dirs.substr(from, to - from) + "/" + program).c_str(), X_OK) == 0)
            return true;
        from = to + 1;
    }
    return false;
}

class Server {
public:
    // Points HOME, the runtime folder and ALSA's default device at a fresh
    // temporary folder; call before anything touches ALSA.
    Server()
    {
        const std::string home = base + "/home", runtime = base + "/run";
        ::mkdir(home.c_str(), 0700);
        socket = runtime + "/native";
        lutest::LeaveUsersSoundServer(runtime);
        setenv("HOME", home.c_str(), 1);
        setenv("PULSE_RUNTIME_PATH", runtime.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
        setenv("PULSE_SERVER", ("unix:" + socket).c_str(), 1);
        lutest::UseAlsaConfig(base + "/asound.conf",
                              "pcm.!default {\n  type pulse\n  server \"unix:" + socket + "\"\n  device \"lucw\"\n}\n");
    }
    ~Server() { Stop(pid); }

    // Starts the server; false with the reason in `skip`.
    bool Start()
    {
        for (const char* program : {"pulseaudio", "parec"}) {
            if (!OnPath(program)) {
                skip = std::string(program) + " is not installed (Debian: pulseaudio, pulseaudio-utils)";
                return false;
            }
        }
        ::unlink(socket.c_str());
        pid = Spawn({"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=20", "--use-pid-file=no",
                     "--disable-shm=yes", "--realtime=no", "--high-priority=no", "--log-target=stderr", "-L",
                     "module-null-sink sink_name=lucw rate=11025 channels=1 format=u8", "-L",
                     "module-native-protocol-unix socket=" + socket + " auth-anonymous=1"},
                    base + "/server.log", ErrLog());
        if (pid < 0) {
            skip = "pulseaudio cannot be started";
            return false;
        }
        for (int i = 0; i < 500 && !Exists(socket); ++i) {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                pid = -1;
                skip = "pulseaudio ended at once (see " + ErrLog() + ")";
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (!Exists(socket)) {
            Stop(pid);
            skip = "pulseaudio did not open its socket within 5 s";
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        return true;
    }

    std::string MonitorFile() const { return base + "/monitor.raw"; }
    std::string ErrLog() const { return base + "/stderr.log"; }

    // Records the sink's monitor while body runs, then a little longer.
    template <class Body> std::vector<uint8_t> Record(Body body)
    {
        pid_t rec = Spawn({"parec", "--server=unix:" + socket, "--device=lucw.monitor", "--rate=11025", "--format=u8",
                           "--channels=1", "--raw", "--latency-msec=10"},
                          MonitorFile(), ErrLog());
        if (rec < 0)
            return {};
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        body();
        DelayMs(400);
        Stop(rec);
        const std::string raw = ReadBytes(MonitorFile());
        return std::vector<uint8_t>(raw.begin(), raw.end());
    }

    // The recording so far ends in tone (its last samples stand out).
    bool RecordingEndsInTone() const { return tone_oracle::EndsInTone(ReadBytes(MonitorFile())); }

    lutest::TempDir dir {"lucw_pulse"};
    std::string base = dir.Path(), socket, skip;
    pid_t pid = -1;
};

// What a recording holds: the tone oracle shared with the tests' streams.
using tone_oracle::Tone;
using tone_oracle::TonesIn;

}  // namespace cwpulse
