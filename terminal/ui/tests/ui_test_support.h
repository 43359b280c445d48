// Shared pieces of the LuTerm window tests: a temporary start directory
// with COM1 mapped to a pseudo-terminal whose far end the test holds, the
// message-box recorder, waiting while events are processed, dialogs answered
// from a callback, a fake serial device for the modem lines.
#pragma once

#include <QDialog>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/serial_device.h"
#include "tests/support/temp_dir.h"

class QWidget;

// A pseudo-terminal pair; COM1 of the terminal is its slave side.
class PtyPair {
public:
    PtyPair();
    ~PtyPair();
    int Master() const { return m_Master; }
    const std::string& SlavePath() const { return m_SlavePath; }
    void Write(const std::string& bytes);
    // Reads whatever arrives within ms milliseconds (stops early once n bytes are in).
    std::string Read(size_t n, int ms = 5000);
    // What has arrived by now, without waiting or processing events.
    std::string ReadNow();
    // The far end goes away: the master side is closed.
    void Hangup();

private:
    int m_Master = -1;
    std::string m_SlavePath;
};

// A fresh start directory, made current and the settings directory.
class TempStartDir {
public:
    TempStartDir();
    ~TempStartDir();
    const std::string& Path() const { return m_Path; }
    std::string File(const std::string& name) const { return m_Path + "/" + name; }
    void Write(const std::string& name, const std::string& text) const;
    std::string Read(const std::string& name) const;

private:
    lutest::TempDir m_Dir {"luterm-ui"};
    std::string m_Path = m_Dir.Path(), m_OldCwd, m_OldSettings;
};

struct Box {
    std::string caption, text;
    int kind;
};
// Message boxes are recorded instead of shown and answered with OK.
class BoxRecorder {
public:
    BoxRecorder();
    ~BoxRecorder();
    std::vector<Box> boxes;
    bool Saw(const std::string& text) const;
};

// Processes events until pred holds or ms pass; returns pred().
bool WaitFor(const std::function<bool()>& pred, int ms = 10000);
void Settle(int ms = 50);  // processes events for a while

// The next modal dialog that opens is handed to fn (from inside its own loop).
void OnNextDialog(std::function<void(QDialog*)> fn);
void CancelDialogHandlers();  // drops the handlers whose dialog never came
void SaveShot(QWidget* w, const std::string& name);
// The arguments after the program name that the application sees from now on.
void SetCommandLine(const std::vector<std::string>& args);

// A serial device whose modem lines and input the test sets.
struct FakeLines {
    std::mutex lock;
    uint32_t modemBits = 0;
    std::vector<uint8_t> input;
    std::vector<uint8_t> written;
    std::vector<plat::Escape> escapes;
    std::vector<unsigned> purges;
};
std::unique_ptr<plat::SerialDevice> MakeFakeDevice(std::shared_ptr<FakeLines> lines);
