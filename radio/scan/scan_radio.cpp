/*
 * Thin wrappers over IcomPort for the scan: each issues one command and then blocks in WaitReply
 * for the kind of reply that command answers with. Setters wait for RK_FB, and reads wait for
 * RK_SMETER, RK_SQL or RK_LEVEL. Each returns WaitReply's result unchanged, except for ReadSql's
 * two branches that send no frame.
 */
#include "radio/scan/scan_radio.h"

#include "common/msg.h"
#include "radio/core/civ_frames.h"
#include "radio/core/civ_receiver.h"

namespace scanio {

int SetFreq(const char* freqText)
{
    IcomPort.CmdSetFreq(freqText);
    return IcomPort.WaitReply(RK_FB);
}

int SetMode(int mode, int filter)
{
    IcomPort.CmdSetMode(mode, filter);
    return IcomPort.WaitReply(RK_FB);
}

int ReadSMeter()
{
    IcomPort.CmdReadSMeter();
    return IcomPort.WaitReply(RK_SMETER);
}

int ReadSql(int sqlSh)
{
    if (sqlSh == 0) {
        IcomPort.CmdReadSql();
        return IcomPort.WaitReply(RK_SQL);
    }
    if (sqlSh == 1) {
        DelayMs(10);
        IcomPort.SqlFromRing();
        return 1;
    }
    // Any other rule sends nothing and returns 0.
    return 0;
}

int ReadLevel(Level which)
{
    switch (which) {
    case AF: IcomPort.CmdReadAf(); break;
    case RF: IcomPort.CmdReadRf(); break;
    case SQL: IcomPort.CmdReadSqlLevel(); break;
    case PBT_H: IcomPort.CmdReadPbtH(); break;
    case PBT_L: IcomPort.CmdReadPbtL(); break;
    }
    // All five level reads share one reply kind, so the awaited reply is the same whichever
    // command went out.
    return IcomPort.WaitReply(RK_LEVEL);
}

int SetLevel(Level which, int value)
{
    switch (which) {
    case AF: IcomPort.CmdSetAf(value); break;
    case RF: IcomPort.CmdSetRf(value); break;
    case SQL: IcomPort.CmdSetSqlLevel(value); break;
    case PBT_H: IcomPort.CmdSetPbtH(value); break;
    case PBT_L: IcomPort.CmdSetPbtL(value); break;
    }
    return IcomPort.WaitReply(RK_FB);
}

int SetAtt(int index)
{
    IcomPort.CmdSetAtt(index);
    return IcomPort.WaitReply(RK_FB);
}

int SetPreamp(int n)
{
    IcomPort.CmdSetPreamp(n);
    return IcomPort.WaitReply(RK_FB);
}

}  // namespace scanio
