// The main of a test program that runs against the simulated CI-V bus: the
// radios given on one bus at 19200 baud, mapped to COM2 (LuICOM's default
// port); the settings in a temporary directory that is also the working
// directory. bus and dir name them while the tests run.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <unistd.h>

#include "civsim.h"
#include "platform/port_map.h"

struct BusRadio {
    uint8_t address;
    bool dsp;  // DSP filter codes, else hardware ones
};

inline int RunTestsOnSimulatedBus(int argc, char** argv, std::initializer_list<BusRadio> radios, civsim::Bus*& bus,
                                  std::string& dir)
{
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    QTemporaryDir tmp;
    dir = tmp.path().toStdString();
    civsim::Bus simulated(19200);
    for (const BusRadio& r : radios) {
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
    const int rc = RUN_ALL_TESTS();
    simulated.Stop();
    bus = nullptr;
    return rc;
}
