/*
 * Implements the helpers that the window tests share. A pseudo-terminal pair lets the test read
 * and write the master end. A temporary directory serves as both the current directory and the
 * settings directory while it lives. Other helpers record message boxes and answer them with OK,
 * pump events while waiting, hand the next visible modal dialog to a callback, and provide an
 * in-memory serial device. The fake device and the test share one FakeLines through a shared_ptr,
 * and each device access that touches it takes its mutex. SetCommandLine rewrites the static argv
 * storage that the MainHooks factory hands to CLuTermApp, so the application reads its arguments
 * from that same storage.
 */
#include "ui_test_support.h"

#include <QApplication>
#include <QDir>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include "common/msg.h"
#include "platform/port_map.h"
#include "terminal/ui/luterm_app.h"
#include "tests/support/test_main.h"

PtyPair::PtyPair()
{
    // grantpt and unlockpt must both succeed before ptsname gives a usable slave path; on any
    // failure SlavePath stays empty.
    m_Master = posix_openpt(O_RDWR | O_NOCTTY);
    if (m_Master >= 0 && grantpt(m_Master) == 0 && unlockpt(m_Master) == 0)
        m_SlavePath = ptsname(m_Master);
}

PtyPair::~PtyPair()
{
    if (m_Master >= 0)
        close(m_Master);
}

void PtyPair::Write(const std::string& bytes)
{
    // write may take only part of the bytes, so the loop continues from where it stopped; an error
    // or zero return ends it silently, leaving the rest unwritten.
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t r = ::write(m_Master, bytes.data() + done, bytes.size() - done);
        if (r <= 0)
            break;
        done += static_cast<size_t>(r);
    }
}

std::string PtyPair::Read(size_t n, int ms)
{
    std::string got;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    // Events are processed in each round so the terminal under test, running in this thread, can
    // write to the slave while the test waits. The result may exceed n because each read takes up
    // to 4096 bytes: Read(3) can return 10 bytes if 10 arrived together.
    while (got.size() < n && std::chrono::steady_clock::now() < end) {
        QCoreApplication::processEvents();
        pollfd p {m_Master, POLLIN, 0};
        if (poll(&p, 1, 10) > 0 && (p.revents & POLLIN)) {
            char buf[4096];
            const ssize_t r = ::read(m_Master, buf, sizeof buf);
            if (r > 0)
                got.append(buf, static_cast<size_t>(r));
        }
    }
    return got;
}

std::string PtyPair::ReadNow()
{
    std::string got;
    for (;;) {
        pollfd p {m_Master, POLLIN, 0};
        // A zero timeout makes this return at once; after Hangup the descriptor is -1 and the
        // result is empty.
        if (m_Master < 0 || poll(&p, 1, 0) <= 0 || !(p.revents & POLLIN))
            return got;
        char buf[4096];
        const ssize_t r = ::read(m_Master, buf, sizeof buf);
        if (r <= 0)
            return got;
        got.append(buf, static_cast<size_t>(r));
    }
}

void PtyPair::Hangup()
{
    if (m_Master >= 0)
        close(m_Master);
    // With -1 stored, the destructor does not close the descriptor a second time, and ReadNow
    // returns nothing.
    m_Master = -1;
}

TempStartDir::TempStartDir()
{
    // The old directory and the old settings directory are saved before switching so the
    // destructor can put both back.
    m_OldCwd = QDir::currentPath().toStdString();
    m_OldSettings = plat::SettingsDir();
    QDir::setCurrent(QString::fromStdString(m_Path));
    plat::SetSettingsDir(m_Path);
}

TempStartDir::~TempStartDir()
{
    QDir::setCurrent(QString::fromStdString(m_OldCwd));
    plat::SetSettingsDir(m_OldSettings);
}

void TempStartDir::Write(const std::string& name, const std::string& text) const
{
    // The temporary stream truncates the file, writes the text in binary mode and closes at the
    // end of the statement.
    std::ofstream(File(name), std::ios::binary) << text;
}

std::string TempStartDir::Read(const std::string& name) const
{
    std::ifstream in(File(name), std::ios::binary);
    // Reads the whole file; a missing file gives an empty string.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

BoxRecorder::BoxRecorder()
{
    // Every box is answered with IDOK, so code waiting on it goes on as if OK were pressed. The
    // hook captures this, so the recorder must outlive it; the destructor removes the hook.
    SetMsgBoxHook([this](const std::string& caption, const std::string& text, int kind) {
        boxes.push_back({caption, text, kind});
        return static_cast<int>(IDOK);
    });
}

BoxRecorder::~BoxRecorder() { SetMsgBoxHook({}); }

// Matches on the whole message text only, not on the caption or kind.
bool BoxRecorder::Saw(const std::string& text) const
{
    for (const Box& b : boxes)
        if (b.text == text)
            return true;
    return false;
}

bool WaitFor(const std::function<bool()>& pred, int ms)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!pred()) {
        // At the deadline pred is asked once more, so a state reached during the last event pass
        // still counts as success.
        if (std::chrono::steady_clock::now() >= end)
            return pred();
        // Each pass processes events for at most 5 ms and then sleeps 1 ms, so the wait does not
        // spin.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

void Settle(int ms)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
}

// A QPointer turns null once its timer has deleted itself after firing, so CancelDialogHandlers
// deletes only the timers still pending; deleting null does nothing.
static std::vector<QPointer<QTimer>> PendingHandlers;

void CancelDialogHandlers()
{
    for (const QPointer<QTimer>& t : PendingHandlers)
        delete t.data();
    PendingHandlers.clear();
}

void OnNextDialog(std::function<void(QDialog*)> fn)
{
    // The timer has no parent; it lives until it fires and calls deleteLater, or until
    // CancelDialogHandlers deletes it.
    auto* timer = new QTimer;
    PendingHandlers.emplace_back(timer);
    timer->setInterval(5);
    // Every 5 ms the handler checks for a visible modal QDialog. Because the dialog runs its own
    // event loop, the timer still fires inside that loop.
    QObject::connect(timer, &QTimer::timeout, [timer, fn] {
        auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dlg || !dlg->isVisible())
            return;
        // The timer is stopped before fn runs, so a dialog that fn opens or closes does not
        // trigger this handler again.
        timer->stop();
        timer->deleteLater();
        fn(dlg);
    });
    timer->start();
}

void SaveShot(QWidget* w, const std::string& name)
{
    // mkpath creates the whole directory chain. LU_TEST_SCREENSHOT_DIR is a string literal, so "/"
    // is joined to it at compile time.
    QDir().mkpath(QStringLiteral(LU_TEST_SCREENSHOT_DIR));
    w->grab().save(QStringLiteral(LU_TEST_SCREENSHOT_DIR "/") + QString::fromStdString(name) + QStringLiteral(".png"));
}

namespace {
class FakeDevice : public plat::SerialDevice {
public:
    explicit FakeDevice(std::shared_ptr<FakeLines> l) : m_L(std::move(l)) { }
    bool open(const std::string&) override { return m_Open = true; }
    bool isOpen() const override { return m_Open; }
    bool close() override
    {
        m_Open = false;
        return true;
    }
    bool saveState() override { return true; }
    bool restoreState() override { return true; }
    bool getState(plat::LineSettings& out) override
    {
        // getState hands back whatever setState last stored.
        out = m_S;
        return true;
    }
    bool setState(const plat::LineSettings& s) override
    {
        m_S = s;
        return true;
    }
    bool setupQueues(uint32_t, uint32_t) override { return true; }
    bool getTimeouts(plat::Timeouts& out) override
    {
        out = {};
        return true;
    }
    bool setTimeouts(const plat::Timeouts&) override { return true; }
    bool purge(unsigned flags) override
    {
        std::lock_guard<std::mutex> g(m_L->lock);
        m_L->purges.push_back(flags);
        return true;
    }
    bool clearError(uint32_t& errors, plat::QueueStatus* status) override
    {
        errors = 0;
        if (status) {
            std::lock_guard<std::mutex> g(m_L->lock);
            *status = {};
            // inQueue reports how many input bytes the test has queued and the device has not yet
            // read.
            status->inQueue = static_cast<uint32_t>(m_L->input.size());
        }
        return true;
    }
    bool escape(plat::Escape e) override
    {
        std::lock_guard<std::mutex> g(m_L->lock);
        m_L->escapes.push_back(e);
        return true;
    }
    bool modemStatus(uint32_t& bits) override
    {
        std::lock_guard<std::mutex> g(m_L->lock);
        bits = m_L->modemBits;
        return true;
    }
    bool transmitChar(uint8_t c) override
    {
        std::lock_guard<std::mutex> g(m_L->lock);
        m_L->written.push_back(c);
        return true;
    }
    int read(uint8_t* buf, int n) override
    {
        std::lock_guard<std::mutex> g(m_L->lock);
        int k = 0;
        // Bytes are taken from the front one by one; with empty input the call returns 0 at once,
        // without blocking.
        while (k < n && !m_L->input.empty()) {
            buf[k++] = m_L->input.front();
            m_L->input.erase(m_L->input.begin());
        }
        return k;
    }
    int write(const uint8_t* buf, int n) override
    {
        std::lock_guard<std::mutex> g(m_L->lock);
        m_L->written.insert(m_L->written.end(), buf, buf + n);
        return n;
    }
    bool flush() override { return true; }
    int pollFd() const override { return -1; }

private:
    std::shared_ptr<FakeLines> m_L;
    plat::LineSettings m_S;
    bool m_Open = false;
};
}  // namespace

std::unique_ptr<plat::SerialDevice> MakeFakeDevice(std::shared_ptr<FakeLines> lines)
{
    return std::make_unique<FakeDevice>(std::move(lines));
}

namespace {
// The application's command line; the application reads it through these.
int qargc = 1;
char* qargv[8] = {};
std::vector<std::string> qargs;
}  // namespace

void SetCommandLine(const std::vector<std::string>& args)
{
    // At most 6 arguments are kept. qargv has 8 slots: the program name, 6 arguments and the
    // terminating null. Given 7 arguments, the seventh is dropped.
    qargs.assign(args.begin(), args.begin() + std::min<size_t>(args.size(), 6));
    for (size_t i = 0; i < qargs.size(); ++i)
        qargv[i + 1] = qargs[i].data();
    qargv[qargs.size() + 1] = nullptr;
    qargc = static_cast<int>(qargs.size()) + 1;
}

// The window tests run with the program's own application object.
const lutest::MainHooks g_Main([](lutest::MainHooks& m) {
    // The program name comes from the real argv. The tests run inside the lifetime of app, so the
    // application object exists throughout them and is destroyed after them.
    m.app = [](int&, char** argv, const std::function<int()>& tests) {
        qargv[0] = argv[0];
        CLuTermApp app(qargc, qargv);
        return tests();
    };
});
