#include "civ_receiver.h"

#include <QCoreApplication>
#include <string>

#include "common/msg.h"
#include "common/msg_win.h"
#include "common/strings.h"
#include "freq_text.h"
#include "icom_settings.h"
#include "platform/clock.h"
#include "radio_records.h"
#include "radio_state.h"

ExchangeFence ExchangeBusy;
QPointer<QObject> PollTarget;
int32_t StatusLineNo = 1;

ExchangeFence& ExchangeFence::operator=(int value) {
    if (value != 0) ++m_Tokens;
    else m_Tokens = 0;
    return *this;
}

void ExchangeFence::Enter() { ++m_Running; }
void ExchangeFence::Leave() {
    if (m_Running > 0) --m_Running;
}

namespace {

constexpr uint32_t kFrameLimitMs = 100;
constexpr uint32_t kReplyLimitMs = 200;

// AwaitReply's share of the fence: it takes over the "ExchangeBusy = 1" of
// the exchange it finishes and holds the fence while it runs.
struct AwaitHold {
    explicit AwaitHold(ExchangeFence& f, bool finishesExchange) : fence(f) {
        fence.Enter();
        if (finishesExchange) fence.ConsumeToken();
    }
    ~AwaitHold() { fence.Leave(); }
    ExchangeFence& fence;
};

void PostToPollTarget(QEvent::Type type) {
    if (PollTarget) QCoreApplication::postEvent(PollTarget.data(), new QEvent(type));
}

bool Stands(int r) {
    switch (r) {
        case 3: case 4: case 20: case 21: case 22: case 26:
        case 250: case 251: case 252: case -100: case -101:
            return true;
        default:
            return false;
    }
}

}  // namespace

int CIcomComPort::ReceiveFrame() {
    if (!WaitInput(0)) return -1;  // nothing waiting, or no port (any more)
    if (RadioSelection < 0 || RadioSelection > 3) return -2;

    m_RxIndex = -1;
    m_RxFrame[0] = -1;
    uint32_t start = plat::TickCount();
    for (;;) {
        int b = ReadByte();
        if (!m_hCom) return -1;  // the device went away
        if (b == 0xFC) {
            ClrRXBuf();
            return 252;
        }
        uint32_t elapsed = plat::TickCount() - start;
        if (elapsed > kFrameLimitMs) return -3;
        bool stored = false;
        if (b == 0xFE && m_RxIndex == -1) {
            m_RxFrame[0] = 0xFE;
            m_RxIndex = 0;
            start = plat::TickCount();
        } else if (b == 0xFE && m_RxIndex == 0) {
            m_RxFrame[1] = 0xFE;
            m_RxIndex = 1;
        } else if (m_RxIndex >= 0 && b >= 0) {
            m_RxFrame[++m_RxIndex] = b;
            stored = true;
        }
        if (stored && (b == 0xFD || m_RxIndex >= 99)) break;
        if (b == -1) {
            // Nothing yet: sleep on the device until a byte comes or the
            // frame time is up (no event dispatching).
            elapsed = plat::TickCount() - start;
            int left = static_cast<int>(kFrameLimitMs) - static_cast<int>(elapsed) + 1;
            WaitInput(left > 0 ? left : 1);
        }
    }

    const int n = m_RxIndex;
    const int* s = m_RxFrame;
    if (n >= 3 && s[0] == 0xFE && s[1] == 0xFE && s[2] == CivAddress && s[n] == 0xFD) return -101;
    if (n < 4 || s[0] != 0xFE || s[1] != 0xFE || s[3] != CivAddress || s[n] != 0xFD) return -100;
    if (s[n - 1] == 0xFB) return 251;
    if (s[n - 1] == 0xFA) return 250;

    // Decoding reads only slots of this frame (before its FD); a data frame
    // too short for its command is not decoded.
    auto has = [n](int slot) { return slot < n; };
    switch (s[4]) {
        case 0x00:
        case 0x03:
            if (!has(DataLen == 4 ? 8 : 9)) return -2;
            DecodeFreqReply(9);
            return 3;
        case 0x01:
        case 0x04:
            if (!has(5)) return -2;
            DecodeModeReply(5, 6);
            return 4;
        case 0x14: {
            if (!has(7)) return -2;
            int level = BcdToLevel(s[6], s[7]);
            switch (s[5]) {
                case 0x01: AfLevel = level; break;
                case 0x02: RfLevel = level; break;
                case 0x03: SqlLevel = level; break;
                case 0x06: NrLevel = level; break;
                case 0x07: PbtH = level; break;
                case 0x08: PbtL = level; break;
                case 0x0A: TxPower = level; break;
                case 0x0C: CwSpeed = level; break;
                case 0x12: NbLevel = level; break;
                default: return -2;
            }
            return 20;
        }
        case 0x15:
            if (s[5] == 0x01) {
                if (!has(6)) return -2;
                SqlOpen = s[6] != 0 ? 1 : 0;
                return 21;
            }
            if (s[5] == 0x02) {
                if (n == 7) SMeterRaw = BcdToLevel(0, s[6]);
                else if (n == 8) SMeterRaw = BcdToLevel(s[6], s[7]);
                else return -2;
                return 22;
            }
            return -2;
        case 0x1A:
            if (s[5] == 0x00) {
                if (!has(14)) return -2;
                DecodeFreqReply(14);
                return 26;
            }
            if (s[5] == 0x05 && has(8)) {
                int key = (s[6] << 8) | s[7];
                bool two = has(9);
                switch (key) {
                    case 0x0001: if (!two) return -2; TxPower = BcdToLevel(s[8], s[9]); break;
                    case 0x0009: TwinPeak = s[8]; break;
                    case 0x0010: RttyMark = s[8]; break;
                    case 0x0011: RttyShift = s[8]; break;
                    case 0x0012: RttyKeying = s[8]; break;
                    case 0x0013: if (!two) return -2; CwSpeed = BcdToLevel(s[8], s[9]); break;
                    case 0x0107: RttyNewLine = s[8]; break;
                    case 0x0113: if (!two) return -2; NbWidth = BcdToLevel(s[8], s[9]); break;
                    case 0x0114: NrLevel = BcdToLevel(0, s[8]) * 255 / 15; break;
                    default: return -2;
                }
                return 26;
            }
            return -2;
        default:
            return -2;
    }
}

void CIcomComPort::DecodeFreqReply(int i) {
    char hex[4];
    std::string digits;
    if (DataLen == 4) {
        digits = "00";
    } else {
        ByteToHex2(hex, m_RxFrame[i]);
        digits = hex;
    }
    for (int k = 1; k <= 4; ++k) {
        ByteToHex2(hex, m_RxFrame[i - k]);
        digits += hex;
    }
    digits.insert(4, 1, '.');
    digits.insert(8, 1, ',');
    for (char& c : digits) {
        if (c != '0') break;
        c = ' ';
    }
    StrCopy(CurFreqText, digits.c_str());
    CurFreqHz = FreqTextToHz(CurFreqText);
}

void CIcomComPort::DecodeModeReply(int m, int f) {
    switch (m_RxFrame[m]) {
        case 0x00: CurMode = 1; break;
        case 0x01: CurMode = 0; break;
        case 0x02: CurMode = 4; break;
        case 0x03: CurMode = 5; break;
        case 0x04: CurMode = 6; break;
        case 0x05: CurMode = 2; break;
        case 0x06: CurMode = 3; break;
        case 0x07: CurMode = 7; break;
        case 0x08: CurMode = 8; break;
        default: CurMode = 0; break;
    }
    CurFilter = 0;
    int fb = m_RxFrame[f];
    if (DspFilters != 0) {
        if (fb == 0x01) CurFilter = 2;
        else if (fb == 0x02) CurFilter = 0;
        else if (fb == 0x03) CurFilter = 1;
    } else if (CurMode < 6) {
        static const int rowOfMode[6] = {FI_ROW_SSB, FI_ROW_SSB, FI_ROW_FM, FI_ROW_FMW, FI_ROW_AM, FI_ROW_CW};
        int row = rowOfMode[CurMode];
        for (int col = 0; col < 3; ++col) {
            int code = FilterCodes[row * 3 + col];
            if (code != -1 && code == fb) CurFilter = col;
        }
    }
    ModeIndexToName(CurMode, CurModeName);
    FilterIndexToName(CurFilter, CurFilterName);
}

int CIcomComPort::AwaitReply(int kind) {
    AwaitHold hold(ExchangeBusy, true);
    uint32_t start = plat::TickCount();
    for (;;) {
        int raw = ReceiveFrame();
        int r = Stands(raw) ? raw : -3;
        uint32_t elapsed = plat::TickCount() - start;
        if (elapsed > kReplyLimitMs) break;
        if (r == kind && r != -3) return r;
        if (raw == -1) {
            int left = static_cast<int>(kReplyLimitMs) - static_cast<int>(elapsed) + 1;
            WaitInput(left > 0 ? left : 1);
        }
    }
    ShowMsgWin(nullptr, CivMsgCaption, CivMsgRadioOff, 1000, 0, 0, 500, 100);
    return -3;
}

int CIcomComPort::PollOnce() {
    AwaitHold hold(ExchangeBusy, false);
    int r = ReceiveFrame();
    switch (r) {
        case 3:
            PostToPollTarget(UM_DIGITS_REDRAW);
            break;
        case 4:
        case 21:
            StatusLineNo = 1;
            PostToPollTarget(UM_STATUSLINE_REDRAW);
            break;
        case 22:
            SMeterText(SMeterRaw, SMeterMode == 1 ? 1 : 0);
            StatusLineNo = 1;
            PostToPollTarget(UM_STATUSLINE_REDRAW);
            break;
        case 250:
            if (ConfirmationOn) ShowMsgWin(nullptr, CivMsgCaption, "Data NOT OK", 300, 0, 0, 200, 150);
            break;
        case 251:
            if (ConfirmationOn) ShowMsgWin(nullptr, CivMsgCaption, "Data OK", 300, 0, 0, 200, 150);
            break;
        case 252:
            ShowMsgWin(nullptr, CivMsgCaption, "Collision on ICOM-Bus", 300, 0, 0, 200, 150);
            break;
        case -3:
            ShowMsgWin(nullptr, CivMsgCaption, CivMsgRadioOff, 300, 0, 0, 500, 100);
            break;
        default:
            break;
    }
    return r;
}

int CIcomComPort::WaitReply(int kind) {
    ExchangeBusy = 1;
    DelayMs(static_cast<uint32_t>(CmdDel > 0 ? CmdDel : 0));
    return AwaitReply(kind) == kind ? 1 : 0;
}

int CIcomComPort::WaitReplyNoDelay(int kind) {
    ExchangeBusy = 1;
    return AwaitReply(kind) == kind ? 1 : 0;
}
