#include "radio/shell/radio_memories.h"

#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/com_ports.h"
#include "common/file_dialog.h"
#include "common/msg.h"
#include "radio/core/icom_settings.h"
#include "radio/core/line_store.h"
#include "radio/core/memory_ops.h"
#include "radio/core/radio_ops.h"
#include "radio/core/radio_records.h"
#include "radio/shell/main_frame.h"
#include "radio/shell/small_dialogs.h"

int MemoryRunBusy = 0;

namespace {

const char* const kCaption = "LuICOM by Brenk";

// The run's fence, for as long as the command runs.
struct MemoryRunScope {
    MemoryRunScope() { MemoryRunBusy = 1; }
    ~MemoryRunScope() { MemoryRunBusy = 0; }
};

// What became of a run, for its closing box.
struct RunTally {
    bool bankConfirmed = true;
    int channels = 0;  // channels the run worked on
    int failed = 0;    // of them, channels with a frame unanswered or refused
    int skipped = 0;   // file lines not of the layout
    bool noLines = false;
};

void ShowClosingBox(const RunTally& t)
{
    if (t.bankConfirmed && t.failed == 0 && t.skipped == 0 && !t.noLines) {
        MsgBox(kCaption, "Memory operations done", 2);
        return;
    }
    std::string text = "ERROR\n\nMemory operations NOT done completely:";
    char line[128];
    if (!t.bankConfirmed)
        text += "\nMemory-Mode/Bank NOT confirmed by the Radio";
    if (t.failed > 0) {
        std::snprintf(line, sizeof line, "\n%d of %d Channels NOT confirmed by the Radio", t.failed, t.channels);
        text += line;
    }
    if (t.skipped > 0) {
        std::snprintf(line, sizeof line, "\n%d Lines of the Memory-File skipped (wrong format)", t.skipped);
        text += line;
    }
    if (t.noLines)
        text += "\nNo Memory-Lines (M_xxxx=...) in the File";
    MsgBox(kCaption, text.c_str(), 3);
}

// The guards every run starts with; false when the run ends here.
bool RadioAndPortReady(QWidget* parent, bool needFiveBytes)
{
    if (RadioSelection < 0) {
        MsgBox(kCaption, "Configure/Select a Radio", 3);
        return false;
    }
    if (RadioSelection > 3)
        return false;
    ActivateRadio();
    if (needFiveBytes && DataLen < 5) {
        MsgBox(kCaption, "ERROR\n\nFeature ONLY for Radios with Datalength=5", 3);
        return false;
    }
    if (auto* frame = qobject_cast<CMainFrame*>(parent))
        frame->Client()->update();
    TestComPort(COM_PORT);
    if (COM_PORT < 0 || COM_PORT >= 20 || ComPortAvailable[COM_PORT] == 0) {
        MsgBox(kCaption, PortBoxText("Selected COM-Port is NOT available").c_str(), 3);
        return false;
    }
    return true;
}

// The bank dialog, starting on bank 1; 1..5, or 0 for Cancel or no choice.
int AskBank(QWidget* parent)
{
    MEMBANK_Dlg dlg(parent);
    dlg.m_Bank = 0;
    if (dlg.DoModal() != IDOK || dlg.m_Bank < 0 || dlg.m_Bank > 4)
        return 0;
    return dlg.m_Bank + 1;
}

// Opens the port for the run (the open purges both sides). When it cannot be
// opened nothing is sent: the box says so.
bool OpenPortForRun()
{
    if (RadioOps::OpenRadioPort() == 1)
        return true;
    MsgBox(kCaption, "ERROR\n\nCOM-Port could NOT be opened\n\nMemory operations NOT done", 3);
    return false;
}

// The chosen memory file, or "" for Cancel.
std::string AskMemoryFile(QWidget* parent)
{
    std::string path;
    if (!RunFileDialog(parent, true, "File Open", "", "Memory-Files (*.MEM)|*.mem|All Files (*.*)|*.*||", "", false,
                       path))
        path.clear();
    return path;
}

}  // namespace

void ClearRadioMemories(QWidget* parent)
{
    if (RemoteOpen || ScanDlgOpen || MemoryRunBusy)
        return;
    MemoryRunScope run;
    if (!RadioAndPortReady(parent, false))
        return;
    const int bank = AskBank(parent);
    if (bank == 0)
        return;
    MEMCLEAR_Dlg range(parent);
    range.m_FromText = "1";
    range.m_ToText = "99";
    if (range.DoModal() != IDOK)
        return;
    int first = std::atoi(range.m_FromText.c_str());
    int last = std::atoi(range.m_ToText.c_str());
    if (first < 1)
        first = 1;
    if (last > 99)
        last = 99;

    if (!OpenPortForRun())
        return;
    RunTally tally;
    tally.bankConfirmed = MemoryOps::SelectMemoryBank(bank);
    for (int channel = first; channel <= last; ++channel) {
        ++tally.channels;
        if (!MemoryOps::ClearOneChannel(channel))
            ++tally.failed;
    }
    RadioOps::CloseRadioPort();
    ShowClosingBox(tally);
}

void SetMemoriesFromFile(QWidget* parent)
{
    if (RemoteOpen || ScanDlgOpen || MemoryRunBusy)
        return;
    MemoryRunScope run;
    if (!RadioAndPortReady(parent, true))
        return;
    const std::string path = AskMemoryFile(parent);
    if (path.empty())
        return;
    const int bank = AskBank(parent);
    if (bank == 0)
        return;
    MEMCMD_Dlg cmd(parent);
    cmd.m_Command = 0;
    if (cmd.DoModal() != IDOK || cmd.m_Command < 0 || cmd.m_Command > 1)
        return;
    const auto command = static_cast<RadioOps::StoreCommand>(cmd.m_Command);

    if (!OpenPortForRun())
        return;
    ListClear(LineStore);
    ListLoadFile(LineStore, 1, path.c_str());
    ListLineCount = static_cast<int32_t>(LineStore.Count());
    RunTally tally;
    tally.noLines = ListLineCount == 0;
    // Only the bank: the channel's own frames switch between memory and VFO.
    tally.bankConfirmed = RadioOps::SelectBank(bank) == RadioOps::OpResult::Ok;
    for (int i = 1; i <= ListLineCount; ++i) {
        char line[500] = "";
        ListCopyAt(LineStore, line, i);
        MemoryOps::ChannelData data;
        switch (MemoryOps::ReadMemoryLine(line, data)) {
        case MemoryOps::LineKind::Untouched: break;
        case MemoryOps::LineKind::Malformed: ++tally.skipped; break;
        case MemoryOps::LineKind::Program:
            ++tally.channels;
            if (!MemoryOps::ProgramChannel(bank, command, data))
                ++tally.failed;
            break;
        }
    }
    ListClear(LineStore);
    RadioOps::CloseRadioPort();
    ShowClosingBox(tally);
}
