/*
 * Shared state and helpers for the remote tests. RunOnSimulatedBus, called from the hooks at the
 * end, fills g_Bus and g_Dir. StartTest resets the globals and both simulated radios before each
 * test, EndTest closes what a test left open, and Cmds turns the recorded frames into bare command
 * bytes.
 */
#include "remote_bus.h"

#include <gtest/gtest.h>

#include "common/msg.h"
#include "platform/port_map.h"
#include "radio/core/civ_receiver.h"
#include "radio/core/freq_text.h"
#include "radio/core/icom_port.h"
#include "radio/core/icom_settings.h"
#include "radio/core/radio_records.h"
#include "radio/core/radio_state.h"
#include "radio/core/smeter_table.h"
#include "radio/remote/remote_busy.h"
#include "radio/remote/remote_dlg.h"
#include "tests/support/civ_bus_main.h"
#include "tests/support/gui_events.h"

namespace remotebus {

civsim::Bus* g_Bus = nullptr;
std::string g_Dir;

void Pump(int ms) { DelayMs(static_cast<uint32_t>(ms)); }

std::vector<Bytes> Cmds(uint8_t addr)
{
    std::vector<Bytes> out;
    for (const Bytes& f : g_Bus->Frames()) {
        EXPECT_GE(f.size(), 6u);
        EXPECT_EQ(f[2], addr);
        // Drops the four header bytes in front and the closing byte at the end, so a 6-byte frame
        // FE FE 58 E0 03 FD yields just {03}.
        out.emplace_back(f.begin() + 4, f.end() - 1);
    }
    return out;
}

Bytes SetFreqCmd(uint64_t hz)
{
    Bytes b {0x05};
    for (uint8_t x : civsim::FreqToBcd(hz, 5))
        b.push_back(x);
    return b;
}

void StartTest()
{
    ResetRadioState();
    ResetIcomSettings();
    ResetRadioTable();
    ResetSMeterTable();
    PadNameTables();
    ExchangeBusy.ResetForTests();
    IcomPort.ForgetUnanswered();
    g_Bus->Update(kHw, [](civsim::Radio& r) {
        r.on = true;
        r.freqHz = 14350000;
        r.modeByte = 0x01;
        r.filterByte = 0x02;
    });
    g_Bus->Update(kDsp, [](civsim::Radio& r) {
        r.on = true;
        r.freqHz = 145350000;
        r.modeByte = 0x05;
        r.filterByte = 0x01;
    });
    // Cleared last so that a test's Cmds sees only frames sent after this point.
    g_Bus->ClearFrames();
}

void EndTest()
{
    // OnOK tears the dialog down, and FlushDeletes then runs the deferred deletions so the checks
    // below see the final state.
    if (TheRemoteDlg)
        TheRemoteDlg->OnOK();
    FlushDeletes();
    SetRemoteFileDialogHook({});
    SetMsgBoxHook({});
    SetMainWindow(nullptr);
    EXPECT_EQ(RemoteHandlerDepth, 0);
    EXPECT_FALSE(IcomPort.IsOpen());
}

}  // namespace remotebus

const lutest::MainHooks g_Main([](lutest::MainHooks& m) {
    using namespace remotebus;
    RunOnSimulatedBus(m, {{kHw, false}, {kDsp, true}}, g_Bus, g_Dir);
});
