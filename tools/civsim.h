// A simulated CI-V bus on a pseudo-terminal: up to four radios at given
// addresses behind one pty, for tests (library civsim, runs on its own
// thread) and by hand (program civsim, prints the device path).
//
// Wire model: every byte occupies the bus for 10 bit times at the bus's baud
// rate. The controller's bytes go onto the bus as they arrive and come back
// as the echo when they have passed (switchable off, as on radios with a USB
// port). A radio answers a complete frame addressed to it after its reply
// delay, when the bus is free: its data frame to E0, FB for an accepted set
// command, FA for a command it does not know. Radios keep their state, so a
// set can be read back.
//
//   civsim::Bus bus(19200);
//   bus.AddRadio({.address = 0x58});
//   bus.Start();
//   civsim::WriteComPortsIni(settingsDir, 2, bus.DevicePath());  // COM2 -> the pty
//   ...
//   bus.TurnDial(0x58, 7050000);   // transceive frames to 00, as a turned dial
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace civsim {

// One stored memory channel (1A 00 data, byte 10.. of the frame).
struct Memory {
    std::vector<uint8_t> data;  // bytes 10..52 of the write frame (frequency .. name)
    uint64_t freqHz = 0;        // decoded frequency of the first block
    int modeByte = 0;
    int filterByte = 0;
    int dupByte = 0;   // 00 simplex, 10 DUP-, 20 DUP+
    std::string name;  // 9 characters as sent
    // Stored by 09 (the VFO into the channel) only; -1 after 1A 00.
    int step = -1, att = -1, preamp = -1;
};

// What one VFO holds.
struct VfoState {
    uint64_t freqHz = 14350000;
    int modeByte = 0x01;
    int filterByte = 0x02;
};

// A radio: its setup and its state. Every field may be set before Start or
// changed later through Bus::Update.
struct Radio {
    // Setup.
    uint8_t address = 0x58;
    bool dsp = false;               // DSP radio: filter bytes 01/02/03; else any hardware code
    int dataLen = 5;                // frequency bytes in its frames (4 or 5)
    bool on = true;                 // false: silent (radio off), the echo still comes
    int replyDelayMs = 2;           // time from the end of a frame to the start of the answer
    std::set<int> unknownCommands;  // command bytes answered with FA (in addition to unknown ones)
    int jamReplies = 0;             // the next n answers are replaced by one FC byte (collision)
    std::set<int> refusedChannels;  // channel selects (08 c, 08 hh ll) answered with FA
    std::set<int> silentChannels;   // channel selects not answered at all
    std::set<int> refusedBanks;     // bank selects (08 A0 b) answered with FA
    std::set<int> silentBanks;      // bank selects not answered at all
    // Frequencies the radio refuses (FA to 05 and to a 1A 00 write), as
    // ranges lo..hi in hertz: outside its bands.
    std::vector<std::pair<uint64_t, uint64_t>> refusedFreqs;
    // Answers held back: the answer to the frame numbered n (framesHeard
    // after it, counting every frame addressed to this radio) comes this
    // many milliseconds after it instead of replyDelayMs. A radio answers in
    // order, so the answers to the frames after it wait behind it.
    std::map<int, int> lateAnswers;
    // The frames numbered n get no answer at all (the command is carried out).
    std::set<int> droppedAnswers;
    int framesHeard = 0;

    // State.
    uint64_t freqHz = 14350000;
    int modeByte = 0x01;               // CI-V mode byte (01 USB)
    int filterByte = 0x02;             // -1: mode frames carry no filter byte
    int levels[256] = {};              // 14 xx levels 0..255 by sub-command (01 AF, 02 RF, 0A TX power, ...)
    std::map<uint16_t, int> settings;  // 1A 05 hh ll values by hh << 8 | ll
    int sqlOpen = 0;                   // 15 01
    int smeter = 0;                    // 15 02, 0..255
    std::set<uint64_t> sqlOpenAt;      // frequencies at which the squelch is open (as well as sqlOpen)
    std::map<uint64_t, int> smeterAt;  // S-meter by frequency (smeter elsewhere)
    int ant = 0, att = 0, preamp = 0, agc = 2, dup = 0x10, step = 2, nb = 0, nr = 0, anf = 0;
    int vfoB = 0, memMode = 0, bank = 1, channel = 1;
    int vfoEqualCount = 0, vfoToMemCount = 0;
    std::map<int, Memory> memories;  // key bank * 1000 + channel

    // VFOs and memories. freqHz, modeByte and filterByte above are what the
    // radio works on now: the selected VFO (vfoB) in VFO mode, the selected
    // channel in memory mode. vfos[] holds both VFOs; the selected one's
    // entry is brought up to date whenever the radio leaves it (use Vfo()).
    // 07 00/01 select a VFO (and VFO mode), 07 VFO mode, 07 A0 copies the
    // selected VFO into the other, 07 B0 exchanges them; 08 memory mode,
    // 08 A0 b bank, 08 c (one BCD byte) or 08 hh ll channel; 09 stores the
    // selected VFO into the channel, 0B clears it; 1A 00
    // writes or reads a channel (a blank one reads as FF).
    VfoState vfos[2];
    int banks = 5;         // banks 1..banks
    int maxChannel = 299;  // channels 1..maxChannel
    VfoState Vfo(int b) const
    {
        if (memMode == 0 && b == vfoB)
            return {freqHz, modeByte, filterByte};
        return vfos[b & 1];
    }
    const Memory* Channel(int b, int c) const
    {
        auto it = memories.find(b * 1000 + c);
        return it == memories.end() ? nullptr : &it->second;
    }

    // Further state a controller commonly reads when it opens: 0F 00/01
    // split (0F reads 01 while split is on, else the duplex byte), 1A 03
    // filter width (BCD 00..49), 1C 00 transmit state, 15 12 SWR meter.
    int split = 0;
    int filterWidth = 0x31;
    int transmit = 0;
    int swr = 0;
};

class Bus {
public:
    explicit Bus(uint32_t baud = 19200);
    ~Bus();
    Bus(const Bus&) = delete;
    Bus& operator=(const Bus&) = delete;

    // Adds a radio (at most four; false when full or the address is taken).
    bool AddRadio(const Radio& radio);
    // Opens the pty pair and starts the bus thread.
    bool Start();
    void Stop();
    // The device the controller opens (slave side of the pty).
    std::string DevicePath() const;

    void SetBaud(uint32_t baud);
    void SetEcho(bool on);

    // A copy of a radio's setup and state (a default Radio with address 0
    // when there is none at that address).
    Radio Get(uint8_t address) const;
    // Changes a radio under the bus lock.
    void Update(uint8_t address, const std::function<void(Radio&)>& change);
    void SetPower(uint8_t address, bool on);
    void SetReplyDelay(uint8_t address, int ms);
    void JamNextReply(uint8_t address, int count = 1);

    // Unsolicited frames to 00, as a radio whose dial or mode was turned:
    // the frequency frame (00) and the mode frame (01).
    void TurnDial(uint8_t address, uint64_t hz);
    void TurnMode(uint8_t address, int modeByte, int filterByte);
    // Any bytes on the bus (garbage, partial frames, FC).
    void SendRaw(const std::vector<uint8_t>& bytes);

    // Frames the controller sent (FE .. FD), in order.
    std::vector<std::vector<uint8_t>> Frames() const;
    // The frames received since the last call (all of them at the first).
    std::vector<std::vector<uint8_t>> NewFrames();
    void ClearFrames();
    // Waits until at least n frames were received; false after timeoutMs.
    bool WaitFrames(size_t n, int timeoutMs) const;
    // Waits until everything scheduled has been put on the bus.
    bool WaitIdle(int timeoutMs) const;

    // The wire time of n bytes at the bus's baud rate, in microseconds.
    double WireMicros(size_t n) const;

    struct Impl;

private:
    std::unique_ptr<Impl> m;
};

// The commands of the civsim program that steer refusals, held-back answers
// and show what the bus saw (ADDR hexadecimal):
//   refuse ADDR bank|channel N   that select answered with FA
//   refuse ADDR freq LO HI       frequencies LO..HI (Hz) answered with FA
//   refuse ADDR cmd CC           every frame of command CC answered with FA
//   silent ADDR bank|channel N   that select not answered
//   hold ADDR N MS               the answer to the N-th frame from now (1 the
//                                next) comes MS milliseconds late
//   obey ADDR                    no refusals, silences or held answers any more
//   memories ADDR                the channels the radio holds
//   frames                       the frames the controller sent since the last
//                                "frames", in hexadecimal
// True when line is one of them (what it has to say is in said, one line
// each); false for any other line.
bool RunSteeringCommand(Bus& bus, const std::string& line, std::string& said);
// Their lines for the program's --help.
extern const char kSteeringHelp[];

// Writes COMPORTS.INI in dir so that COM comNumber names devicePath (keeps
// other entries of an existing file).
bool WriteComPortsIni(const std::string& dir, int comNumber, const std::string& devicePath);

// Frequency <-> CI-V BCD bytes, least significant first (n bytes).
std::vector<uint8_t> FreqToBcd(uint64_t hz, int n);
uint64_t BcdToFreq(const uint8_t* bytes, int n);

}  // namespace civsim
