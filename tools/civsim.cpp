// The simulated CI-V bus (see civsim.h).
#include "civsim.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <fstream>
#include <mutex>
#include <optional>
#include <poll.h>
#include <sstream>
#include <strings.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace civsim {

using Clock = std::chrono::steady_clock;

namespace {

constexpr uint8_t kController = 0xE0;

int Bcd(int v) { return ((v / 10) << 4) | (v % 10); }
bool BcdOk(uint8_t b) { return (b >> 4) <= 9 && (b & 0x0F) <= 9; }
int FromBcd(uint8_t b) { return (b >> 4) * 10 + (b & 0x0F); }

// Level 0..255 as two bytes: hundreds, then BCD of the rest.
void PutLevel(std::vector<uint8_t>& v, int level)
{
    // Values outside 0..255 are clamped first; 255 becomes 0x02 then Bcd(55) = 0x55, and 7 becomes
    // 0x00, 0x07.
    level = std::clamp(level, 0, 255);
    v.push_back(static_cast<uint8_t>(level / 100));
    v.push_back(static_cast<uint8_t>(Bcd(level % 100)));
}

// Reverses PutLevel. It rejects a hundreds byte over 9 or a non-BCD second byte and then leaves
// level untouched. It accepts up to 999, so callers that want 0..255 check the upper bound
// themselves. It reads p[0] and p[1] without a length check, so callers must already have two
// bytes.
bool GetLevel(const uint8_t* p, int& level)
{
    if (p[0] > 9 || !BcdOk(p[1]))
        return false;
    level = p[0] * 100 + FromBcd(p[1]);
    return true;
}

// The 14 subcommands for which a radio keeps a level in Radio::levels; 14 with any other
// subcommand is answered FA.
bool IsLevelSub(int sub)
{
    switch (sub) {
    case 0x01:
    case 0x02:
    case 0x03:
    case 0x06:
    case 0x07:
    case 0x08:
    case 0x0A:
    case 0x0C:
    case 0x12: return true;
    default: return false;
    }
}

// Settings whose value travels in the two-byte level form of PutLevel and GetLevel; the other
// known 1A 05 settings use one raw byte.
bool TwoByteSetting(int key) { return key == 0x0001 || key == 0x0013 || key == 0x0113; }

}  // namespace

// Encodes hz as n bytes, least significant pair of digits first, each byte holding two BCD digits
// with the tens in the high nibble. Digits beyond 2n are dropped. Example: 14074000 with n = 5
// gives 00 40 07 14 00.
std::vector<uint8_t> FreqToBcd(uint64_t hz, int n)
{
    std::vector<uint8_t> out;
    for (int i = 0; i < n; ++i) {
        int lo = static_cast<int>(hz % 10);
        hz /= 10;
        int hi = static_cast<int>(hz % 10);
        hz /= 10;
        out.push_back(static_cast<uint8_t>((hi << 4) | lo));
    }
    return out;
}

// Reverses FreqToBcd by walking from the last, most significant byte down and multiplying by 100
// per byte, so 00 40 07 14 00 gives back 14074000. Bytes are not checked here; callers that need
// it call BcdOk first.
uint64_t BcdToFreq(const uint8_t* bytes, int n)
{
    uint64_t hz = 0;
    for (int i = n - 1; i >= 0; --i)
        hz = hz * 100 + static_cast<uint64_t>(FromBcd(bytes[i]));
    return hz;
}

// The queues, radios and frame lists are touched only under mu. cv is signalled when a controller
// frame completes and when both outgoing queues run empty, which is what WaitFrames and WaitIdle
// wait for.
struct Bus::Impl {
    mutable std::mutex mu;
    mutable std::condition_variable cv;
    // Bits per second; ByteTime and WireMicros count ten bits per byte from it.
    uint32_t baud = 19200;
    bool echo = true;
    std::vector<Radio> radios;

    // Master side of the pseudo-terminal; its slave is the device at slavePath that the controller
    // opens. The value is -1 until Start and again after Stop.
    int master = -1;
    int slaveHold = -1;
    std::string slavePath;
    // Writing to wake[1] ends Loop's ppoll early, so newly queued answers or a Stop are seen at
    // once instead of after the timeout.
    int wake[2] = {-1, -1};
    std::thread thread;
    std::atomic<bool> running {false};

    // Instant at which the single shared wire is next idle. Controller bytes and radio bytes both
    // advance it, so no two bytes overlap in time.
    Clock::time_point wireFree {};
    // A byte and the instant its last bit has passed; Loop writes it to master only from that
    // instant on.
    struct Out {
        Clock::time_point at;
        uint8_t byte;
    };
    std::deque<Out> out;  // bytes on their way to the controller
    // A whole answer, or raw bytes from SendRaw, that may go onto the wire no earlier than ready.
    struct Pending {
        Clock::time_point ready;
        std::vector<uint8_t> bytes;
    };
    // Kept sorted by ready through AddPending, so Loop only ever needs to look at the front.
    std::vector<Pending> pending;  // answers waiting for their time
    // When each radio's last answer goes out: a radio answers in order.
    std::map<uint8_t, Clock::time_point> lastAnswer;

    std::vector<uint8_t> cur;  // controller frame being assembled
    // Every complete controller frame from FE FE through FD, whatever its address; Frames,
    // NewFrames and WaitFrames read it.
    std::vector<std::vector<uint8_t>> frames;
    size_t framesTaken = 0;  // frames NewFrames has handed out

    // Time one byte takes at baud, counted as ten bits: 1e10 ns / baud. At 19200 that is 520833
    // ns, about 0.52 ms. A baud of 0 is treated as 1.
    Clock::duration ByteTime() const
    {
        return std::chrono::nanoseconds(static_cast<int64_t>(10'000'000'000LL / std::max<uint32_t>(baud, 1)));
    }

    // Linear search over the radios, of which AddRadio allows four. The pointer stays valid only
    // while radios is not resized.
    Radio* Find(uint8_t addr)
    {
        for (Radio& r : radios)
            if (r.address == addr)
                return &r;
        return nullptr;
    }

    // Does nothing before Start or after Stop, when the descriptor is -1. The write result is
    // ignored: if the pipe is full it already holds bytes, so ppoll still sees POLLIN.
    void Wake()
    {
        if (wake[1] >= 0) {
            char c = 1;
            (void)!::write(wake[1], &c, 1);
        }
    }

    // upper_bound places the new entry after every entry with the same ready time, so answers due
    // together leave in the order they were queued.
    void AddPending(Clock::time_point ready, std::vector<uint8_t> bytes)
    {
        Pending p {ready, std::move(bytes)};
        auto it = std::upper_bound(pending.begin(), pending.end(), p,
                                   [](const Pending& a, const Pending& b) { return a.ready < b.ready; });
        pending.insert(it, std::move(p));
    }

    // Puts bytes on the wire from start on; they reach the controller as
    // each has passed.
    void OnWire(Clock::time_point start, const std::vector<uint8_t>& bytes)
    {
        // Starts no earlier than the wire is free. Each byte is stamped with the end of its own
        // byte time, so ten bytes at 19200 occupy about 5.2 ms after t.
        Clock::time_point t = std::max(start, wireFree);
        for (uint8_t b : bytes) {
            t += ByteTime();
            out.push_back({t, b});
        }
        // Later bytes, the controller's included, queue behind the last of these.
        wireFree = t;
    }

    // Called under mu for each byte read from master. The byte occupies the wire like any other,
    // and with echo on it comes back to the controller at that same instant, as on a shared line.
    void OnControllerByte(uint8_t b, Clock::time_point arrive)
    {
        Clock::time_point t = std::max(arrive, wireFree) + ByteTime();
        wireFree = t;
        if (echo)
            out.push_back({t, b});
        // Frame sync: a frame starts only with FE FE. A lone FE followed by anything else is
        // dropped, and bytes outside a frame are ignored.
        if (cur.empty()) {
            if (b == 0xFE)
                cur.push_back(b);
            return;
        }
        if (cur.size() == 1) {
            if (b == 0xFE)
                cur.push_back(b);
            else
                cur.clear();
            return;
        }
        cur.push_back(b);
        // At FD the frame is recorded, then answered, then WaitFrames is woken. The end time t is
        // the earliest the radio could start to reply.
        if (b == 0xFD) {
            frames.push_back(cur);
            HandleFrame(cur, t);
            cur.clear();
            cv.notify_all();
        } else if (cur.size() > 100) {
            cur.clear();
        }
    }

    // Decides whether and when the addressed radio answers. Frames under five bytes and frames to
    // an address with no radio are ignored.
    void HandleFrame(const std::vector<uint8_t>& f, Clock::time_point end)
    {
        if (f.size() < 5)
            return;
        uint8_t to = f[2];
        if (to == 0x00)
            return;  // to everybody: nobody answers
        Radio* r = Find(to);
        if (r == nullptr)
            return;
        int delayMs = r->replyDelayMs;
        // The count rises for every frame addressed to the radio, even while it is off, so hold N
        // counts the same frames. A held delay for this frame is used up here, before the power
        // check.
        const int number = ++r->framesHeard;
        if (auto late = r->lateAnswers.find(number); late != r->lateAnswers.end()) {
            delayMs = late->second;
            r->lateAnswers.erase(late);
        }
        // A radio that is off hears frames but never answers.
        if (!r->on)
            return;
        std::vector<uint8_t> reply = Answer(*r, f);
        // An empty answer, as from a silent bank or channel, sends nothing. A non-empty answer
        // whose number is in droppedAnswers is removed from that set and also sends nothing.
        if (reply.empty() || r->droppedAnswers.erase(number) > 0)
            return;
        // While jamReplies lasts, each answer is replaced by the single byte FC instead of a
        // frame.
        if (r->jamReplies > 0) {
            --r->jamReplies;
            reply = {0xFC};
        }
        // Never before the answer to the frame before (the radio works
        // through its frames one after the other).
        Clock::time_point ready = end + std::chrono::milliseconds(delayMs);
        // Example: frame one is held 500 ms and frame two has no delay. Frame two's ready time is
        // raised to frame one's, and AddPending's ordering keeps it behind frame one.
        if (auto last = lastAnswer.find(r->address); last != lastAnswer.end() && last->second > ready)
            ready = last->second;
        lastAnswer[r->address] = ready;
        AddPending(ready, std::move(reply));
    }

    // Builds FE FE, to, the radio's own address, head, data and FD. Answer passes the request's
    // sender as to, so every reply goes back to whoever asked.
    static std::vector<uint8_t> Frame(const Radio& r, uint8_t to, std::initializer_list<uint8_t> head,
                                      const std::vector<uint8_t>& data = {})
    {
        std::vector<uint8_t> v;
        v.reserve(5 + head.size() + data.size());
        for (uint8_t b : {uint8_t {0xFE}, uint8_t {0xFE}, to, r.address})
            v.push_back(b);
        for (uint8_t b : head)
            v.push_back(b);
        for (uint8_t b : data)
            v.push_back(b);
        v.push_back(0xFD);
        return v;
    }

    // The mode byte, followed by the filter byte only when filterByte is not negative.
    static std::vector<uint8_t> ModeData(const Radio& r)
    {
        std::vector<uint8_t> d {static_cast<uint8_t>(r.modeByte)};
        if (r.filterByte >= 0)
            d.push_back(static_cast<uint8_t>(r.filterByte));
        return d;
    }

    // The radio's answer to one frame (empty: no answer).
    std::vector<uint8_t> Answer(Radio& r, const std::vector<uint8_t>& f)
    {
        // f[3] is the sender of the frame, and every reply built below is addressed back to it.
        const uint8_t to = f[3];
        const uint8_t cmd = f[4];
        const uint8_t* p = f.data() + 5;
        const int n = static_cast<int>(f.size()) - 6;  // bytes between command and FD
        auto ok = [&] { return Frame(r, to, {0xFB}); };
        auto ng = [&] { return Frame(r, to, {0xFA}); };
        // Refused commands are checked first, so refuse cmd overrides every other handler. Next
        // come the VFO/memory handler and the opening handler, and only if both return nullopt
        // does the switch below run.
        if (r.unknownCommands.count(cmd))
            return ng();
        if (auto reply = VfoMemoryAnswer(r, to, cmd, p, n))
            return *reply;
        if (auto reply = OpeningAnswer(r, to, cmd, p, n))
            return *reply;

        switch (cmd) {
        case 0x03:
            if (n != 0)
                return ng();
            // Frequency read: dataLen bytes in FreqToBcd form.
            return Frame(r, to, {0x03}, FreqToBcd(r.freqHz, r.dataLen));
        // Frequency set with 4 or 5 bytes, every byte checked as BCD. With 4 bytes only eight
        // digits arrive, so the hundreds-of-MHz part is kept from the current frequency: at
        // 145500000, sending 46000000 gives 146000000.
        case 0x05: {
            if (n != 4 && n != 5)
                return ng();
            for (int i = 0; i < n; ++i)
                if (!BcdOk(p[i]))
                    return ng();
            uint64_t hz = BcdToFreq(p, n);
            if (n == 4)
                hz += (r.freqHz / 100000000ULL) * 100000000ULL;
            // A frequency inside any refusedFreqs range is answered ng and is not stored.
            if (Refused(r, hz))
                return ng();
            r.freqHz = hz;
            return ok();
        }
        case 0x04:
            if (n != 0)
                return ng();
            return Frame(r, to, {0x04}, ModeData(r));
        // Mode set: a mode byte 00..08 and an optional filter byte. The filter byte is range
        // checked to 01..03 only when r.dsp is set.
        case 0x06:
            if (n < 1 || n > 2 || p[0] > 0x08)
                return ng();
            if (n == 2 && r.dsp && (p[1] < 0x01 || p[1] > 0x03))
                return ng();
            r.modeByte = p[0];
            if (n == 2)
                r.filterByte = p[1];
            return ok();
        case 0x12:
            if (n != 1 || p[0] > 1)
                return ng();
            r.ant = p[0];
            return ok();
        // With only the subcommand it is a read, and the level comes back in PutLevel form. With
        // three bytes it is a write, which stores the decoded level if it is 0..255.
        case 0x14: {
            if (n < 1 || !IsLevelSub(p[0]))
                return ng();
            if (n == 1) {
                std::vector<uint8_t> d {p[0]};
                PutLevel(d, r.levels[p[0]]);
                return Frame(r, to, {0x14}, d);
            }
            int level;
            if (n != 3 || !GetLevel(p + 1, level) || level > 255)
                return ng();
            r.levels[p[0]] = level;
            return ok();
        }
        case 0x15:
            // Squelch reads as open when sqlOpen is set or when the current frequency appears in
            // sqlOpenAt.
            if (n == 1 && p[0] == 0x01) {
                const bool open = r.sqlOpen || r.sqlOpenAt.count(r.freqHz) > 0;
                return Frame(r, to, {0x15, 0x01}, {static_cast<uint8_t>(open ? 1 : 0)});
            }
            // A per-frequency value in smeterAt takes precedence over the general smeter value.
            if (n == 1 && p[0] == 0x02) {
                std::vector<uint8_t> d;
                const auto at = r.smeterAt.find(r.freqHz);
                PutLevel(d, at != r.smeterAt.end() ? at->second : r.smeter);
                return Frame(r, to, {0x15, 0x02}, d);
            }
            return ng();
        case 0x16: {
            if (n < 1)
                return ng();
            // field points at the Radio member for the subcommand. A read sends its value as one
            // byte, and a write stores p[1] as given.
            int* field = nullptr;
            switch (p[0]) {
            case 0x02: field = &r.preamp; break;
            case 0x12: field = &r.agc; break;
            case 0x22: field = &r.nb; break;
            case 0x40: field = &r.nr; break;
            case 0x41: field = &r.anf; break;
            default: return ng();
            }
            if (n == 1)
                return Frame(r, to, {0x16, p[0]}, {static_cast<uint8_t>(*field)});
            if (n != 2)
                return ng();
            *field = p[1];
            return ok();
        }
        // Only 1A 00 (memories) and 1A 05 (settings) reach here, since 1A 03 is taken by
        // OpeningAnswer. The sub-byte is stripped before the call.
        case 0x1A:
            if (n >= 1 && p[0] == 0x00)
                return MemoryCommand(r, to, p + 1, n - 1);
            if (n >= 3 && p[0] == 0x05)
                return SettingCommand(r, to, p + 1, n - 1);
            return ng();
        default: return ng();
        }
    }

    // p starts at the bank byte. Bank and channel are checked first, with the channel in the
    // two-byte level form, so channel 15 is 00 15. The map key is bank*1000 + channel: bank 2,
    // channel 15 gives 2015.
    std::vector<uint8_t> MemoryCommand(Radio& r, uint8_t to, const uint8_t* p, int n)
    {
        auto ng = [&] { return Frame(r, to, {0xFA}); };
        if (n < 3)
            return ng();
        int ch;
        if (!GetLevel(p + 1, ch) || !BankOk(r, p[0]) || !ChannelOk(r, ch))
            return ng();
        int key = p[0] * 1000 + ch;
        // Read: echoes bank and channel, then FF for an empty channel, or 00 followed by the
        // stored data bytes.
        if (n == 3) {
            auto it = r.memories.find(key);
            std::vector<uint8_t> d {p[0], p[1], p[2]};
            if (it == r.memories.end() || it->second.data.empty()) {
                d.push_back(0xFF);  // a blank channel
            } else {
                d.push_back(0x00);
                d.insert(d.end(), it->second.data.begin(), it->second.data.end());
            }
            return Frame(r, to, {0x1A, 0x00}, d);
        }
        // bank, channel (2), 00, then the data up to the name.
        if (n != 3 + 1 + 43 || p[3] != 0x00)
            return ng();
        // Write: the 43 data bytes are kept as sent and also decoded. The frequency comes from the
        // first five, then mode, filter and dup from the next three, and the 9-byte name from
        // offset 34. This is the same layout FromVfo builds.
        Memory m;
        m.data.assign(p + 4, p + 4 + 43);
        m.freqHz = BcdToFreq(m.data.data(), 5);
        if (Refused(r, m.freqHz))
            return ng();
        m.modeByte = m.data[5];
        m.filterByte = m.data[6];
        m.dupByte = m.data[7];
        m.name.assign(reinterpret_cast<const char*>(m.data.data()) + 34, 9);
        r.memories[key] = m;
        // Writing the channel currently in use, in memory mode, also changes what the radio works
        // on.
        if (r.memMode && r.bank == p[0] && r.channel == ch)
            LoadWorking(r);
        return Frame(r, to, {0xFB});
    }

    // ---- VFOs and memories (see Radio) ----

    static bool Refused(const Radio& r, uint64_t hz)
    {
        // refusedFreqs holds inclusive ranges; refuse ADDR freq LO HI adds one.
        for (const auto& [lo, hi] : r.refusedFreqs)
            if (hz >= lo && hz <= hi)
                return true;
        return false;
    }
    // Banks run 1..r.banks and channels 1..r.maxChannel, so 0 is never valid.
    static bool BankOk(const Radio& r, int bank) { return bank >= 1 && bank <= r.banks; }
    static bool ChannelOk(const Radio& r, int ch) { return ch >= 1 && ch <= r.maxChannel; }

    // The radio leaves what it works on: the selected VFO keeps it.
    static void LeaveWorking(Radio& r)
    {
        // Only in VFO mode do the working frequency, mode and filter belong to a VFO. In memory
        // mode nothing is written back, so a channel's contents never leak into a VFO.
        if (r.memMode == 0)
            r.vfos[r.vfoB] = {r.freqHz, r.modeByte, r.filterByte};
    }
    // The radio works on the selected VFO, or on the selected channel when it
    // holds something.
    static void LoadWorking(Radio& r)
    {
        // Starts from the selected VFO. In memory mode, an empty channel (r.Channel gives null)
        // leaves the working values as they were.
        VfoState v = r.vfos[r.vfoB];
        if (r.memMode != 0) {
            const Memory* m = r.Channel(r.bank, r.channel);
            if (m == nullptr)
                return;
            v = {m->freqHz, m->modeByte, m->filterByte};
        }
        r.freqHz = v.freqHz;
        r.modeByte = v.modeByte;
        r.filterByte = v.filterByte;
    }

    // A channel as 09 stores it: the layout of the 1A 00 data.
    static Memory FromVfo(const Radio& r, const VfoState& v)
    {
        // Maps the 0F duplex value to the channel's dup byte: 11 gives 10, 12 gives 20, and
        // anything else gives 00.
        Memory m;
        m.freqHz = v.freqHz;
        m.modeByte = v.modeByte;
        m.filterByte = v.filterByte;
        m.dupByte = r.dup == 0x11 ? 0x10 : r.dup == 0x12 ? 0x20 : 0x00;
        m.name = std::string(9, ' ');
        m.step = r.step;
        m.att = r.att;
        m.preamp = r.preamp;
        // One 17-byte block: five frequency bytes, the mode, the filter (01 when the VFO has
        // none), the dup byte and nine fixed bytes.
        std::vector<uint8_t> block = FreqToBcd(v.freqHz, 5);
        block.push_back(static_cast<uint8_t>(v.modeByte));
        block.push_back(static_cast<uint8_t>(v.filterByte < 0 ? 0x01 : v.filterByte));
        block.push_back(static_cast<uint8_t>(m.dupByte));
        for (uint8_t b : {0x00, 0x08, 0x85, 0x00, 0x08, 0x85, 0x00, 0x00, 0x23})
            block.push_back(b);
        // The block is stored twice and then the nine-space name follows, for 43 bytes in all.
        // That is what 1A 00 reads back and what MemoryCommand expects on a write.
        m.data = block;
        m.data.insert(m.data.end(), block.begin(), block.end());
        m.data.insert(m.data.end(), m.name.begin(), m.name.end());
        return m;
    }

    // 07, 08, 09, 0B, 1A 00; nothing for any other command.
    std::optional<std::vector<uint8_t>> VfoMemoryAnswer(Radio& r, uint8_t to, uint8_t cmd, const uint8_t* p, int n)
    {
        auto ok = [&] { return Frame(r, to, {0xFB}); };
        auto ng = [&] { return Frame(r, to, {0xFA}); };
        // Returns nullopt for commands it does not handle, so Answer tries the next handler. An
        // empty vector instead means the radio stays silent.
        switch (cmd) {
        // 07 alone leaves memory mode for the selected VFO. 07 00 or 07 01 selects a VFO: the
        // working state is first saved into the old VFO by LeaveWorking, then the new one is
        // loaded.
        case 0x07:
            if (n == 0) {
                if (r.memMode != 0) {
                    r.memMode = 0;
                    LoadWorking(r);
                }
                return ok();
            }
            if (n != 1)
                return ng();
            if (p[0] == 0x00 || p[0] == 0x01) {
                // Selecting the VFO already in use changes nothing, so the working state is not
                // reloaded.
                if (r.memMode == 0 && r.vfoB == p[0])
                    return ok();
                LeaveWorking(r);
                r.memMode = 0;
                r.vfoB = p[0];
                LoadWorking(r);
                return ok();
            }
            // A0 copies the selected VFO, holding the working values just saved, into the other
            // VFO. vfoEqualCount records how often this happened.
            if (p[0] == 0xA0) {
                LeaveWorking(r);
                r.vfos[1 - r.vfoB] = r.vfos[r.vfoB];
                ++r.vfoEqualCount;
                return ok();
            }
            // B0 swaps the two VFOs. The working values are reloaded from the now-selected VFO
            // only in VFO mode.
            if (p[0] == 0xB0) {
                LeaveWorking(r);
                std::swap(r.vfos[0], r.vfos[1]);
                if (r.memMode == 0)
                    LoadWorking(r);
                return ok();
            }
            return ng();
        case 0x08: {
            // 08 alone enters memory mode, saving the VFO first.
            if (n == 0) {
                if (r.memMode == 0) {
                    LeaveWorking(r);
                    r.memMode = 1;
                    LoadWorking(r);
                }
                return ok();
            }
            // 08 A0 NN selects a bank. A refused bank is answered ng; a silent bank gets no reply
            // at all and no change.
            if (n == 2 && p[0] == 0xA0) {
                if (!BankOk(r, p[1]) || r.refusedBanks.count(p[1]))
                    return ng();
                if (r.silentBanks.count(p[1]))
                    return std::vector<uint8_t> {};
                r.bank = p[1];
                LoadWorking(r);
                return ok();
            }
            // Channel selection takes one BCD byte (08 15 is channel 15) or two bytes in the level
            // form (08 01 05 is channel 105). Any other length leaves ch at -1, which ChannelOk
            // rejects.
            int ch = -1;
            if (n == 1 && BcdOk(p[0]))
                ch = FromBcd(p[0]);
            if (n == 2 && !GetLevel(p, ch))
                ch = -1;
            if (!ChannelOk(r, ch) || r.refusedChannels.count(ch))
                return ng();
            if (r.silentChannels.count(ch))
                return std::vector<uint8_t> {};
            r.channel = ch;
            LoadWorking(r);
            return ok();
        }
        // Saves the working values into the selected VFO, then stores that VFO in the current bank
        // and channel, replacing whatever was there.
        case 0x09:
            if (n != 0)
                return ng();
            LeaveWorking(r);
            r.memories[r.bank * 1000 + r.channel] = FromVfo(r, r.vfos[r.vfoB]);
            ++r.vfoToMemCount;
            return ok();
        // Clears the current bank and channel; erasing an empty one still answers ok.
        case 0x0B:
            if (n != 0)
                return ng();
            r.memories.erase(r.bank * 1000 + r.channel);
            return ok();
        default: return std::nullopt;
        }
    }

    // ---- commands a controller commonly sends when it opens ----

    // 0F (split, duplex), 10 and 11 with their reads, 1C 00, 1A 03, 15 12;
    // nothing for any other command.
    std::optional<std::vector<uint8_t>> OpeningAnswer(Radio& r, uint8_t to, uint8_t cmd, const uint8_t* p, int n)
    {
        auto ok = [&] { return Frame(r, to, {0xFB}); };
        auto ng = [&] { return Frame(r, to, {0xFA}); };
        auto byte = [](int v) { return static_cast<uint8_t>(v); };
        switch (cmd) {
        // The read reports 01 while split is on, otherwise the dup byte. 0F 00 or 0F 01 sets split
        // and 0F 10..12 sets dup, and the two are kept apart.
        case 0x0F:
            if (n == 0)
                return Frame(r, to, {0x0F}, {byte(r.split ? 0x01 : r.dup)});
            if (n == 1 && p[0] <= 0x01) {
                r.split = p[0];
                return ok();
            }
            if (n == 1 && p[0] >= 0x10 && p[0] <= 0x12) {
                r.dup = p[0];
                return ok();
            }
            return ng();
        case 0x10:
            if (n == 0)
                return Frame(r, to, {0x10}, {byte(r.step)});
            // The step takes only 00..09.
            if (n != 1 || p[0] > 9)
                return ng();
            r.step = p[0];
            return ok();
        case 0x11:
            if (n == 0)
                return Frame(r, to, {0x11}, {byte(r.att)});
            // Any single byte is stored as the attenuator value.
            if (n != 1)
                return ng();
            r.att = p[0];
            return ok();
        case 0x1C:
            // Only subcommand 00 exists, and its value is 00 or 01.
            if (n < 1 || p[0] != 0x00)
                return ng();
            if (n == 1)
                return Frame(r, to, {0x1C, 0x00}, {byte(r.transmit)});
            if (n != 2 || p[1] > 0x01)
                return ng();
            r.transmit = p[1];
            return ok();
        case 0x1A:
            // Other 1A subcommands are left to Answer, which routes them to MemoryCommand or
            // SettingCommand.
            if (n < 1 || p[0] != 0x03)
                return std::nullopt;
            if (n == 1)
                return Frame(r, to, {0x1A, 0x03}, {byte(r.filterWidth)});
            // The width is a BCD byte 00..49 stored raw, so the read returns it in the same BCD
            // form.
            if (n != 2 || !BcdOk(p[1]) || FromBcd(p[1]) > 49)
                return ng();
            r.filterWidth = p[1];
            return ok();
        case 0x15: {
            // Only 15 12 is taken here; 15 01 and 15 02 fall through to Answer's switch.
            if (n != 1 || p[0] != 0x12)
                return std::nullopt;
            std::vector<uint8_t> d;
            PutLevel(d, r.swr);
            return Frame(r, to, {0x15, 0x12}, d);
        }
        default: return std::nullopt;
        }
    }

    std::vector<uint8_t> SettingCommand(Radio& r, uint8_t to, const uint8_t* p, int n)
    {
        auto ng = [&] { return Frame(r, to, {0xFA}); };
        // p starts after 1A 05: two key bytes, then the value. Answer has already ensured at least
        // two bytes here.
        int key = (p[0] << 8) | p[1];
        // Keys outside this list are answered ng, for reads and writes alike.
        static const int known[] = {0x0001, 0x0009, 0x0010, 0x0011, 0x0012, 0x0013, 0x0107, 0x0113, 0x0114};
        if (std::find(std::begin(known), std::end(known), key) == std::end(known))
            return ng();
        // TX power and CW speed are the same values as their 14 0A / 14 0C levels.
        int* value = key == 0x0001 ? &r.levels[0x0A] : key == 0x0013 ? &r.levels[0x0C] : &r.settings[key];
        // Two bytes, the key alone, is a read, answered with 1A 05, the key and the value.
        if (n == 2) {
            std::vector<uint8_t> d {p[0], p[1]};
            if (TwoByteSetting(key))
                PutLevel(d, *value);
            else
                d.push_back(static_cast<uint8_t>(*value));
            return Frame(r, to, {0x1A, 0x05}, d);
        }
        // A write of a two-byte setting needs four bytes and a level of 0..255. The others need
        // exactly one value byte.
        if (TwoByteSetting(key)) {
            int level;
            if (n != 4 || !GetLevel(p + 2, level) || level > 255)
                return ng();
            *value = level;
        } else {
            if (n != 3)
                return ng();
            *value = p[2];
        }
        return Frame(r, to, {0xFB});
    }

    // Runs on the bus thread until Stop clears running. Each pass first works under mu: due
    // answers go onto the wire and bytes whose time has come are taken out. Outside the lock those
    // bytes are written to master. Then it waits in ppoll for controller input, a wake-up or the
    // next due time.
    void Loop()
    {
        std::vector<uint8_t> toWrite;
        while (running.load()) {
            Clock::time_point now = Clock::now();
            Clock::time_point next = Clock::time_point::max();
            {
                std::lock_guard<std::mutex> lock(mu);
                // OnWire gets p.ready as its start, so an answer leaves no earlier than its time
                // and no earlier than the wire is free.
                while (!pending.empty() && pending.front().ready <= now) {
                    Pending p = std::move(pending.front());
                    pending.erase(pending.begin());
                    OnWire(p.ready, p.bytes);
                }
                toWrite.clear();
                while (!out.empty() && out.front().at <= now) {
                    toWrite.push_back(out.front().byte);
                    out.pop_front();
                }
                // next becomes the earliest of the next byte due and the next pending answer.
                if (!out.empty())
                    next = out.front().at;
                if (!pending.empty())
                    next = std::min(next, pending.front().ready);
                // Both queues empty is the condition WaitIdle waits for.
                if (out.empty() && pending.empty())
                    cv.notify_all();
            }
            // The write happens outside mu, so writing to master never holds up callers of Bus.
            size_t done = 0;
            while (done < toWrite.size()) {
                ssize_t w = ::write(master, toWrite.data() + done, toWrite.size() - done);
                if (w > 0)
                    done += static_cast<size_t>(w);
                else if (w < 0 && errno == EINTR)
                    continue;
                // EAGAIN: the controller's input is full because it does not
                // read. As on a real line the rest is lost (an overrun at its
                // end); the bus goes on and keeps hearing the controller.
                else
                    break;
            }

            pollfd fds[2] = {{master, POLLIN, 0}, {wake[0], POLLIN, 0}};
            timespec ts {};
            timespec* tp = nullptr;
            // With something queued it wakes exactly when that is due, never with a negative wait.
            // With nothing queued it still wakes every 50 ms.
            if (next != Clock::time_point::max()) {
                auto wait = std::max(next - Clock::now(), Clock::duration::zero());
                auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(wait).count();
                ts.tv_sec = ns / 1'000'000'000;
                ts.tv_nsec = ns % 1'000'000'000;
                tp = &ts;
            } else {
                ts.tv_sec = 0;
                ts.tv_nsec = 50'000'000;  // look at the master now and then
                tp = &ts;
            }
            int rc = ::ppoll(fds, 2, tp, nullptr);
            // On a timeout or a signal it goes round again to send whatever is now due.
            if (rc <= 0)
                continue;
            // Drains the wake pipe fully, so one pass handles any number of Wake calls.
            if (fds[1].revents & POLLIN) {
                char buf[64];
                while (::read(wake[0], buf, sizeof buf) > 0) { }
            }
            if (fds[0].revents & POLLIN) {
                uint8_t buf[256];
                ssize_t got = ::read(master, buf, sizeof buf);
                // All bytes of one read share a single arrival time, and OnControllerByte spaces
                // them out on the wire by ByteTime each.
                if (got > 0) {
                    Clock::time_point at = Clock::now();
                    std::lock_guard<std::mutex> lock(mu);
                    for (ssize_t i = 0; i < got; ++i)
                        OnControllerByte(buf[i], at);
                }
            } else if (fds[0].revents & (POLLHUP | POLLERR)) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
    }
};

// Nothing runs until Start.
Bus::Bus(uint32_t baud) : m(std::make_unique<Impl>()) { m->baud = baud; }

// Stop returns at once if the bus was never started, so destruction always ends the thread and
// closes the descriptors when there are any.
Bus::~Bus() { Stop(); }

bool Bus::AddRadio(const Radio& radio)
{
    std::lock_guard<std::mutex> lock(m->mu);
    // At most four radios, each with its own address; a radio with an address already in use is
    // refused.
    if (m->radios.size() >= 4 || m->Find(radio.address) != nullptr)
        return false;
    m->radios.push_back(radio);
    return true;
}

// Opens a pseudo-terminal pair, sets raw mode and starts Loop. Any failing step closes what it
// opened and returns false. Calling Start while already running returns true and does nothing.
bool Bus::Start()
{
    if (m->running.load())
        return true;
    int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0)
        return false;
    if (::grantpt(master) != 0 || ::unlockpt(master) != 0) {
        ::close(master);
        return false;
    }
    char name[128];
    if (::ptsname_r(master, name, sizeof name) != 0) {
        ::close(master);
        return false;
    }
    // Holding the slave side open keeps the pair alive while no controller
    // has it open; raw mode so the line discipline adds nothing.
    int slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave < 0) {
        ::close(master);
        return false;
    }
    termios t {};
    if (::tcgetattr(slave, &t) == 0) {
        ::cfmakeraw(&t);
        ::tcsetattr(slave, TCSANOW, &t);
    }
    // The master is non-blocking so Loop's reads and writes never stall, and FD_CLOEXEC keeps it
    // out of child processes.
    int flags = ::fcntl(master, F_GETFL);
    ::fcntl(master, F_SETFL, flags | O_NONBLOCK);
    ::fcntl(master, F_SETFD, FD_CLOEXEC);
    if (::pipe2(m->wake, O_NONBLOCK | O_CLOEXEC) != 0) {
        ::close(slave);
        ::close(master);
        return false;
    }
    m->master = master;
    m->slaveHold = slave;
    m->slavePath = name;
    // The wire starts free now, so the first byte's time is measured from this point.
    m->wireFree = Clock::now();
    m->running = true;
    // running is set before the thread starts so that Loop's first check sees it.
    m->thread = std::thread([this] { m->Loop(); });
    return true;
}

void Bus::Stop()
{
    // exchange makes the body run only once, however often Stop is called. The wake byte ends
    // ppoll's wait, so join need not wait for its timeout.
    if (!m->running.exchange(false))
        return;
    m->Wake();
    if (m->thread.joinable())
        m->thread.join();
    ::close(m->master);
    ::close(m->slaveHold);
    ::close(m->wake[0]);
    ::close(m->wake[1]);
    m->master = m->slaveHold = m->wake[0] = m->wake[1] = -1;
}

// Empty until Start; this is the device the controller opens.
std::string Bus::DevicePath() const { return m->slavePath; }

void Bus::SetBaud(uint32_t baud)
{
    std::lock_guard<std::mutex> lock(m->mu);
    m->baud = baud;
}

void Bus::SetEcho(bool on)
{
    std::lock_guard<std::mutex> lock(m->mu);
    m->echo = on;
}

// Returns a copy taken under mu. When no radio has that address the copy's address is 0, which
// callers compare against.
Radio Bus::Get(uint8_t address) const
{
    std::lock_guard<std::mutex> lock(m->mu);
    for (const Radio& r : m->radios)
        if (r.address == address)
            return r;
    Radio none;
    none.address = 0;
    return none;
}

// change runs while mu is held, so it must not call back into Bus. No other thread changes the
// radio while it runs.
void Bus::Update(uint8_t address, const std::function<void(Radio&)>& change)
{
    std::lock_guard<std::mutex> lock(m->mu);
    if (Radio* r = m->Find(address))
        change(*r);
}

void Bus::SetPower(uint8_t address, bool on)
{
    Update(address, [on](Radio& r) { r.on = on; });
}

void Bus::SetReplyDelay(uint8_t address, int ms)
{
    Update(address, [ms](Radio& r) { r.replyDelayMs = ms; });
}

void Bus::JamNextReply(uint8_t address, int count)
{
    Update(address, [count](Radio& r) { r.jamReplies = count; });
}

// Acts like turning the knob: the frequency changes and the radio announces it unasked, as a frame
// to address 00 with command 00 and the frequency. The frame is sent as soon as the wire is free.
void Bus::TurnDial(uint8_t address, uint64_t hz)
{
    {
        std::lock_guard<std::mutex> lock(m->mu);
        Radio* r = m->Find(address);
        if (r == nullptr)
            return;
        r->freqHz = hz;
        m->AddPending(Clock::now(), Impl::Frame(*r, 0x00, {0x00}, FreqToBcd(hz, r->dataLen)));
    }
    m->Wake();
}

// Like TurnDial, but for the mode: the announcement uses command 01 with the mode and filter data.
void Bus::TurnMode(uint8_t address, int modeByte, int filterByte)
{
    {
        std::lock_guard<std::mutex> lock(m->mu);
        Radio* r = m->Find(address);
        if (r == nullptr)
            return;
        r->modeByte = modeByte;
        r->filterByte = filterByte;
        m->AddPending(Clock::now(), Impl::Frame(*r, 0x00, {0x01}, Impl::ModeData(*r)));
    }
    m->Wake();
}

// Puts bytes on the wire as given, with no framing and no radio involved.
void Bus::SendRaw(const std::vector<uint8_t>& bytes)
{
    {
        std::lock_guard<std::mutex> lock(m->mu);
        m->AddPending(Clock::now(), bytes);
    }
    m->Wake();
}

std::vector<std::vector<uint8_t>> Bus::Frames() const
{
    std::lock_guard<std::mutex> lock(m->mu);
    return m->frames;
}

// Hands out only the frames recorded since the last call. from is clamped so it never points past
// the end of the list.
std::vector<std::vector<uint8_t>> Bus::NewFrames()
{
    std::lock_guard<std::mutex> lock(m->mu);
    const size_t from = std::min(m->framesTaken, m->frames.size());
    m->framesTaken = m->frames.size();
    return {m->frames.begin() + static_cast<std::ptrdiff_t>(from), m->frames.end()};
}

void Bus::ClearFrames()
{
    std::lock_guard<std::mutex> lock(m->mu);
    m->frames.clear();
    m->framesTaken = 0;
}

// Counts all frames since ClearFrames, not only new ones. Returns true if n have arrived before
// the timeout.
bool Bus::WaitFrames(size_t n, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(m->mu);
    return m->cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m->frames.size() >= n; });
}

// True once no byte is waiting to go out and no answer is pending.
bool Bus::WaitIdle(int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(m->mu);
    return m->cv.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                          [&] { return m->out.empty() && m->pending.empty(); });
}

// Wire time of n bytes in microseconds at ten bits each: 10 bytes at 19200 is 5208.3 µs.
double Bus::WireMicros(size_t n) const
{
    std::lock_guard<std::mutex> lock(m->mu);
    return static_cast<double>(n) * 10.0 * 1e6 / static_cast<double>(std::max<uint32_t>(m->baud, 1));
}

// Help text for the commands RunSteeringCommand accepts.
const char kSteeringHelp[] = "  refuse ADDR bank|channel N\n"
                             "                        the radio refuses (FA) the selection of bank or\n"
                             "                        channel N\n"
                             "  refuse ADDR freq LO HI\n"
                             "                        the radio refuses (FA) frequencies LO..HI (Hz)\n"
                             "  refuse ADDR cmd CC    the radio refuses (FA) every frame of command CC\n"
                             "                        (hexadecimal: 11 ATT, 16 P.AMP/NB/NR/ANF/AGC)\n"
                             "  silent ADDR bank|channel N\n"
                             "                        the radio does not answer that selection\n"
                             "  hold ADDR N MS        the answer to the N-th frame from now (1: the next)\n"
                             "                        comes MS milliseconds late\n"
                             "  obey ADDR             no more refusals, silences or held-back answers\n"
                             "  memories ADDR         the channels the radio holds\n"
                             "  frames                the frames sent to the bus since the last frames\n";

namespace {

// Upper-case hex with single spaces between bytes, so the bytes 01 AB give the text 01 AB.
std::string Hex(const std::vector<uint8_t>& bytes)
{
    std::string text;
    char two[4];
    for (uint8_t b : bytes) {
        std::snprintf(two, sizeof two, "%s%02X", text.empty() ? "" : " ", b);
        text += two;
    }
    return text;
}

}  // namespace

// Returns false only when the first word is none of its commands, so the caller can try other
// handlers. Otherwise it returns true, with said holding the output or a usage line.
bool RunSteeringCommand(Bus& bus, const std::string& line, std::string& said)
{
    std::stringstream ss(line);
    std::string cmd, addrText, what;
    ss >> cmd;
    said.clear();
    // Uses NewFrames, so each call lists only what has come since the previous one.
    if (cmd == "frames") {
        for (const auto& f : bus.NewFrames())
            said += Hex(f) + "\n";
        return true;
    }
    if (cmd != "refuse" && cmd != "silent" && cmd != "hold" && cmd != "obey" && cmd != "memories")
        return false;
    ss >> addrText;
    char* end = nullptr;
    // The address is hexadecimal. It must parse completely, fit in a byte and name an existing
    // radio.
    const unsigned long addrValue = std::strtoul(addrText.c_str(), &end, 16);
    const auto addr = static_cast<uint8_t>(addrValue);
    if (addrText.empty() || *end != '\0' || addrValue > 0xFF || bus.Get(addr).address != addr) {
        said = "civsim: no radio at " + addrText + "\n";
        return true;
    }
    // Clears every refusal, silence, held answer and dropped answer, but leaves jamReplies and the
    // reply delay alone.
    if (cmd == "obey") {
        bus.Update(addr, [](Radio& r) {
            r.refusedBanks.clear();
            r.silentBanks.clear();
            r.refusedChannels.clear();
            r.silentChannels.clear();
            r.refusedFreqs.clear();
            r.unknownCommands.clear();
            r.lateAnswers.clear();
            r.droppedAnswers.clear();
        });
        return true;
    }
    if (cmd == "memories") {
        const Radio r = bus.Get(addr);
        char row[96];
        // Bank and channel come back out of the key, so 2015 is bank 2, channel 15. snprintf cuts
        // each row at 95 characters.
        for (const auto& [key, m] : r.memories) {
            std::snprintf(row, sizeof row, "bank %d channel %d: %llu Hz mode %02X filter %02X dup %02X \"%s\"\n",
                          key / 1000, key % 1000, static_cast<unsigned long long>(m.freqHz), m.modeByte, m.filterByte,
                          m.dupByte, m.name.c_str());
            said += row;
        }
        if (r.memories.empty())
            said = "no channels\n";
        return true;
    }
    long long a = -1, b = -1;
    // The answer to the N-th frame heard from now is delayed MS ms instead of replyDelayMs. N = 1
    // is the next frame, because framesHeard counts the frames already heard.
    if (cmd == "hold") {
        ss >> a >> b;
        if (!ss || a < 1 || b < 0) {
            said = "civsim: hold ADDR N MS\n";
            return true;
        }
        bus.Update(addr,
                   [a, b](Radio& r) { r.lateAnswers[r.framesHeard + static_cast<int>(a)] = static_cast<int>(b); });
        return true;
    }
    ss >> what;
    if (cmd == "refuse" && what == "freq") {
        unsigned long long lo = 0, hi = 0;
        ss >> lo >> hi;
        if (!ss || lo > hi) {
            said = "civsim: refuse ADDR freq LO HI\n";
            return true;
        }
        bus.Update(addr, [lo, hi](Radio& r) { r.refusedFreqs.emplace_back(lo, hi); });
        return true;
    }
    // Takes a hex code; the radio then answers ng to every frame with that command byte.
    if (cmd == "refuse" && what == "cmd") {
        std::string code;
        ss >> code;
        char* stop = nullptr;
        const unsigned long value = std::strtoul(code.c_str(), &stop, 16);
        if (code.empty() || *stop != '\0' || value > 0xFF) {
            said = "civsim: refuse ADDR cmd CC\n";
            return true;
        }
        bus.Update(addr, [value](Radio& r) { r.unknownCommands.insert(static_cast<int>(value)); });
        return true;
    }
    // refuse or silent with bank or channel N adds N to one of four sets, which VfoMemoryAnswer
    // checks when 08 selects a bank or channel.
    ss >> a;
    if (!ss || (what != "bank" && what != "channel") || a < 0) {
        said = "civsim: " + cmd + " ADDR bank|channel N\n";
        return true;
    }
    const bool refuse = cmd == "refuse";
    const bool bank = what == "bank";
    bus.Update(addr, [refuse, bank, a](Radio& r) {
        std::set<int>& set
            = bank ? (refuse ? r.refusedBanks : r.silentBanks) : (refuse ? r.refusedChannels : r.silentChannels);
        set.insert(static_cast<int>(a));
    });
    return true;
}

// Rewrites dir/COMPORTS.INI so that COMnumber maps to devicePath. Existing lines for that COM key
// (matched case-insensitively) and empty lines are dropped, the others are kept in order, and the
// new line is appended. A missing file yields a file with that one line. Lines are written with CR
// LF; a trailing CR is stripped on reading so it is not doubled.
bool WriteComPortsIni(const std::string& dir, int comNumber, const std::string& devicePath)
{
    std::string path = dir;
    if (!path.empty() && path.back() != '/')
        path += '/';
    path += "COMPORTS.INI";
    std::vector<std::string> lines;
    {
        std::ifstream in(path, std::ios::binary);
        std::string line;
        std::string key = "COM" + std::to_string(comNumber) + "=";
        while (std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (line.size() >= key.size() && strncasecmp(line.c_str(), key.c_str(), key.size()) == 0)
                continue;
            if (!line.empty())
                lines.push_back(line);
        }
    }
    lines.push_back("COM" + std::to_string(comNumber) + "=" + devicePath);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (const std::string& l : lines)
        out << l << "\r\n";
    // True if every write succeeded; false if the file could not be opened or written.
    return static_cast<bool>(out);
}

}  // namespace civsim
