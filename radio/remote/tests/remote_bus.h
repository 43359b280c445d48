// The simulated CI-V bus the remote-control tests run against: two radios on
// COM2 (the default port), the settings in a temporary directory that is
// also the working directory. remote_bus.cpp's main sets it up and runs the
// tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "civsim.h"

namespace remotebus {

using Bytes = std::vector<uint8_t>;
constexpr uint8_t kHw = 0x58;   // record 2: hardware filter codes, 0.03..470 MHz, USB on the bus
constexpr uint8_t kDsp = 0x70;  // record 0: DSP filters, 0.03..440 MHz, FM on the bus

extern civsim::Bus* g_Bus;
extern std::string g_Dir;  // the temporary settings and working directory

void Pump(int ms);  // waits, handling events
// The command bytes (after FE FE addr E0, without FD) of the frames sent.
std::vector<Bytes> Cmds(uint8_t addr = kHw);
Bytes SetFreqCmd(uint64_t hz);  // 05 and the frequency in five BCD bytes

// A test's start: settings, radio table, S-meter table and radio state as at
// start, both radios on (kHw at 14.350 MHz USB, kDsp at 145.350 MHz FM), no
// frames recorded. The message-box hook is the test's own.
void StartTest();
// A test's end: the remote dialog closed, the hooks and main window gone;
// checks that no remote handler still waits and that the port is closed.
void EndTest();

}  // namespace remotebus
