// The test programs that run against the simulated CI-V bus: hooks for the
// one test main (test_main.h) that, while the tests run, put the radios given
// on one bus at 19200 baud, mapped to COM2 (LuICOM's default port), with the
// settings in a temporary directory that is also the working directory; bus
// and dir name them meanwhile.
//
//   const lutest::MainHooks g_Main([](lutest::MainHooks& m) { RunOnSimulatedBus(m, {{0x58, false}}, g_Bus, g_Dir); });
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <string>
#include <unistd.h>
#include <vector>

#include "civsim.h"
#include "platform/port_map.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_main.h"

struct BusRadio {
    uint8_t address;
    bool dsp;  // DSP filter codes, else hardware ones
};

inline void RunOnSimulatedBus(lutest::MainHooks& m, std::initializer_list<BusRadio> radios, civsim::Bus*& bus,
                              std::string& dir)
{
    m.around = [list = std::vector<BusRadio>(radios), &bus, &dir](const std::function<int()>& runAll) {
        lutest::TempDir tmp("luicom-bus");
        dir = tmp.Path();
        civsim::Bus simulated(19200);
        for (const BusRadio& r : list) {
            civsim::Radio radio;
            radio.address = r.address;
            radio.dsp = r.dsp;
            simulated.AddRadio(radio);
        }
        if (!simulated.Start()) {
            std::fprintf(stderr, "no pseudo-terminal for the simulated bus\n");
            return 1;
        }
        bus = &simulated;
        plat::SetSettingsDir(dir);
        civsim::WriteComPortsIni(dir, 2, simulated.DevicePath());
        if (chdir(dir.c_str()) != 0)
            return 1;
        const int rc = runAll();
        simulated.Stop();
        bus = nullptr;
        return rc;
    };
}
