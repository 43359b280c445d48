#include "radio/shell/radio_memories.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/com_ports.h"
#include "common/file_dialog.h"
#include "common/msg.h"
#include "platform/clock.h"
#include "radio/core/civ_receiver.h"
#include "radio/core/icom_port.h"
#include "radio/core/icom_settings.h"
#include "radio/core/line_store.h"
#include "radio/core/memory_ops.h"
#include "radio/core/radio_ops.h"
#include "radio/core/radio_records.h"
#include "radio/shell/luicom_windows.h"
#include "radio/shell/small_dialogs.h"

int MemoryRunBusy = 0;
QPointer<MemoryRunWin> TheMemoryRunWin;

bool PortHeld() { return RemoteOpen != 0 || ScanDlgOpen != 0 || MemoryRunBusy != 0; }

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
    int channels = 0;               // channels the run worked on
    std::vector<int> notConfirmed;  // of them, those with a frame unanswered or refused, in run order
    int skipped = 0;                // file lines not of the layout
    bool noLines = false;
    bool stopped = false;    // the user's Stop
    bool portLost = false;   // the port went away: the run ended there
    bool radioLost = false;  // the radio could not be brought back in step: the run ended there
    std::string reached;     // where a stopped or cut run ended ("3 of 10 Channels done")

    int Done() const { return channels - static_cast<int>(notConfirmed.size()); }
    // One channel's result; false when the run cannot go on.
    bool Take(int channel, MemoryOps::ChannelResult r)
    {
        ++channels;
        if (r != MemoryOps::ChannelResult::Done)
            notConfirmed.push_back(channel);
        if (r == MemoryOps::ChannelResult::PortLost)
            portLost = true;
        if (r == MemoryOps::ChannelResult::RadioLost)
            radioLost = true;
        return !portLost && !radioLost;
    }
};

// "Channels NOT confirmed: 5, 150": the first ten, then "...".
std::string NotConfirmedList(const std::vector<int>& channels)
{
    std::string text = "\nChannels NOT confirmed: ";
    for (size_t i = 0; i < channels.size(); ++i) {
        if (i == 10) {
            text += ", ...";
            break;
        }
        if (i > 0)
            text += ", ";
        text += std::to_string(channels[i]);
    }
    return text;
}

void ShowClosingBox(const RunTally& t)
{
    if (!t.bankConfirmed) {
        // The run ended before any channel frame.
        std::string text = "ERROR\n\nMemory operations NOT done:\nMemory-Mode/Bank NOT confirmed by the Radio\n"
                           "No Channel touched";
        if (t.noLines)
            text += "\nNo Memory-Lines (M_xxxx=...) in the File";
        if (t.portLost)
            text += "\nCOM-Port lost";
        MsgBox(kCaption, text.c_str(), BOX_ERROR);
        return;
    }
    const bool faults = !t.notConfirmed.empty() || t.skipped > 0 || t.noLines || t.portLost || t.radioLost;
    if (!faults && !t.stopped) {
        MsgBox(kCaption, "Memory operations done", BOX_INFO);
        return;
    }
    if (!faults) {
        MsgBox(kCaption, ("Memory operations stopped\n\n" + t.reached).c_str(), BOX_INFO);
        return;
    }
    std::string text = "ERROR\n\nMemory operations NOT done completely:";
    char line[128];
    if (!t.notConfirmed.empty()) {
        std::snprintf(line, sizeof line, "\n%d of %d Channels NOT confirmed by the Radio",
                      static_cast<int>(t.notConfirmed.size()), t.channels);
        text += line;
        text += NotConfirmedList(t.notConfirmed);
    }
    if (t.skipped > 0) {
        std::snprintf(line, sizeof line, "\n%d Lines of the Memory-File skipped (wrong format)", t.skipped);
        text += line;
    }
    if (t.noLines)
        text += "\nNo Memory-Lines (M_xxxx=...) in the File";
    if (t.portLost)
        text += "\nCOM-Port lost: " + t.reached;
    else if (t.radioLost)
        text += "\nRadio NOT answering any more: " + t.reached;
    else if (t.stopped)
        text += "\nStopped: " + t.reached;
    MsgBox(kCaption, text.c_str(), BOX_ERROR);
}

// The run's window and its pace: before each line or channel the window
// shows where the run is and events are let in (at least every 50 ms, so
// the windows repaint and Stop is seen even while lines are only read).
class RunProgress {
public:
    // first: the text of the run's first channel or line, shown from the
    // start (the waits on memory mode and bank come before it).
    RunProgress(QWidget* owner, const char* first)
    {
        m_Win = new MemoryRunWin(owner);
        TheMemoryRunWin = m_Win;
        m_Win->SetProgress(QString::fromLatin1(first));
        m_Win->show();
        PumpMessages();
        m_LastPump = plat::TickCount();
    }
    ~RunProgress()
    {
        // The run's handler is the one on the stack, not the window's.
        if (m_Win) {
            m_Win->hide();
            m_Win->deleteLater();
        }
        TheMemoryRunWin = nullptr;
    }
    RunProgress(const RunProgress&) = delete;
    RunProgress& operator=(const RunProgress&) = delete;

    // Shows text; true while the run may go on (no Stop, the port held).
    // channelNext: frames follow, so events are let in now.
    bool GoOn(const char* text, bool channelNext, RunTally& t)
    {
        if (channelNext || plat::TickCount() - m_LastPump >= 50) {
            if (m_Win)
                m_Win->SetProgress(QString::fromLatin1(text));
            PumpMessages();
            m_LastPump = plat::TickCount();
        }
        if (!IcomPort.IsOpen())
            t.portLost = true;
        else if (!m_Win || m_Win->StopAsked())
            t.stopped = true;
        return !t.portLost && !t.stopped;
    }

private:
    // A port lost during the run is told by its own box and the run's end,
    // not by a time-out notice of the exchange in flight (as in a scan).
    PortLossQuiet m_Quiet;
    QPointer<MemoryRunWin> m_Win;
    uint32_t m_LastPump = 0;
};

// The window's text of a run without channels, while the bank is selected.
const char* BankText(char* text, size_t size, int bank)
{
    std::snprintf(text, size, "Selecting Bank %d", bank);
    return text;
}

// The guards every run starts with; false when the run ends here.
bool RadioAndPortReady(QWidget* parent, bool needFiveBytes)
{
    if (RadioSelection < 0) {
        MsgBox(kCaption, "Configure/Select a Radio", BOX_ERROR);
        return false;
    }
    if (RadioSelection > 3)
        return false;
    ActivateRadio();
    if (needFiveBytes && DataLen < 5) {
        MsgBox(kCaption, "ERROR\n\nFeature ONLY for Radios with Datalength=5", BOX_ERROR);
        return false;
    }
    // The main window's summary shows the activated radio.
    if (auto* frame = qobject_cast<QMainWindow*>(parent); frame && frame->centralWidget())
        frame->centralWidget()->update();
    TestComPort(COM_PORT);
    if (COM_PORT < 0 || COM_PORT >= 20 || ComPortAvailable[COM_PORT] == 0) {
        MsgBox(kCaption, PortBoxText("Selected COM-Port is NOT available").c_str(), BOX_ERROR);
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
    MsgBox(kCaption, "ERROR\n\nCOM-Port could NOT be opened\n\nMemory operations NOT done", BOX_ERROR);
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
    if (PortHeld())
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
    {
        const int count = last >= first ? last - first + 1 : 0;
        char text[96];
        auto channelText = [&](int channel) {
            std::snprintf(text, sizeof text, "Clearing Channel %d of Bank %d\n%d of %d Channels", channel, bank,
                          channel - first + 1, count);
            return text;
        };
        RunProgress progress(parent, count > 0 ? channelText(first) : BankText(text, sizeof text, bank));
        tally.bankConfirmed = MemoryOps::SelectMemoryBank(bank, MemoryOps::BankStart::MemoryModeFirst);
        // Without the radio's word on memory mode and bank, a channel frame
        // would act on whatever bank it has selected.
        for (int channel = first; tally.bankConfirmed && channel <= last; ++channel) {
            if (!progress.GoOn(channelText(channel), true, tally)
                || !tally.Take(channel, MemoryOps::ClearOneChannel(channel)))
                break;
        }
        if (!IcomPort.IsOpen())
            tally.portLost = true;
        std::snprintf(text, sizeof text, "%d of %d Channels done", tally.Done(), count);
        tally.reached = text;
    }
    RadioOps::CloseRadioPort();
    ShowClosingBox(tally);
}

void SetMemoriesFromFile(QWidget* parent)
{
    if (PortHeld())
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
    {
        char text[128];
        // Line i read (its values pass through RadioState), text = where the
        // run is then.
        auto readLine = [&](int i, MemoryOps::ChannelData& data) {
            char line[500] = "";
            ListCopyAt(LineStore, line, i);
            const MemoryOps::LineKind kind = MemoryOps::ReadMemoryLine(line, data);
            if (kind == MemoryOps::LineKind::Program)
                std::snprintf(text, sizeof text, "Writing Channel %d of Bank %d\nLine %d of %d of the Memory-File",
                              data.channel, bank, i, ListLineCount);
            else
                std::snprintf(text, sizeof text, "Reading the Memory-File\nLine %d of %d", i, ListLineCount);
            return kind;
        };
        if (ListLineCount > 0) {
            // Only for the window: the line is read again in its turn.
            const auto before = RadioState;
            MemoryOps::ChannelData first;
            readLine(1, first);
            RadioState = before;
        } else {
            BankText(text, sizeof text, bank);
        }
        RunProgress progress(parent, text);
        // Only the bank: the channel's own frames switch between memory and VFO.
        tally.bankConfirmed = MemoryOps::SelectMemoryBank(bank, MemoryOps::BankStart::BankOnly);
        int read = 0;  // lines taken in hand
        for (int i = 1; tally.bankConfirmed && i <= ListLineCount; ++i) {
            MemoryOps::ChannelData data;
            const MemoryOps::LineKind kind = readLine(i, data);
            const bool program = kind == MemoryOps::LineKind::Program;
            if (!progress.GoOn(text, program, tally))
                break;
            ++read;
            if (kind == MemoryOps::LineKind::Malformed)
                ++tally.skipped;
            if (program && !tally.Take(data.channel, MemoryOps::ProgramChannel(bank, command, data)))
                break;
        }
        if (!IcomPort.IsOpen())
            tally.portLost = true;
        std::snprintf(text, sizeof text, "%d Channels done (Line %d of %d of the Memory-File)", tally.Done(), read,
                      ListLineCount);
        tally.reached = text;
    }
    ListClear(LineStore);
    RadioOps::CloseRadioPort();
    ShowClosingBox(tally);
}

// ---------------------------------------------------------------------------

MemoryRunWin::MemoryRunWin(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("memoryRun"));
    setWindowTitle(QString::fromLatin1(kCaption));
    setModal(false);
    m_Text = new QLabel(this);
    m_Text->setObjectName(QStringLiteral("progress"));
    m_StopButton = new QPushButton(QStringLiteral("&Stop"), this);
    m_StopButton->setObjectName(QStringLiteral("stop"));
    m_StopButton->setDefault(true);
    connect(m_StopButton, &QPushButton::clicked, this, [this] { m_StopAsked = true; });
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(m_StopButton);
    auto* box = new QVBoxLayout(this);
    box->addWidget(m_Text);
    box->addLayout(row);
    // Room for the longest text, so the window keeps its size while it runs.
    const QFontMetrics fm(font());
    m_Text->setMinimumSize(fm.horizontalAdvance(QStringLiteral("Line 9999999 of 9999999 of the Memory-File")),
                           2 * fm.lineSpacing());
}

void MemoryRunWin::SetProgress(const QString& text) { m_Text->setText(text); }

QString MemoryRunWin::Progress() const { return m_Text->text(); }

void MemoryRunWin::reject() { m_StopAsked = true; }

void MemoryRunWin::closeEvent(QCloseEvent* e)
{
    m_StopAsked = true;
    e->ignore();
}
