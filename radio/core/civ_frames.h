// CI-V frame builders: IcomPort.CmdXxx(...) builds one frame
// FE FE <CivAddress> E0 <command> [sub-command, data] FD for the selected
// radio with the codec (civ_codec.h) and writes it in one write. Nothing is
// built or sent while RadioSelection is outside 0..3, nor for the undefined cases (attenuator
// index 2 or 3 for the radio at address 70 or any index outside 0..3, a mode
// index outside 0..8, a duplex index outside 0..2). Each builder returns
// true when it built and wrote a frame, false when it sent nothing.
//
// The builders do not wait; run the exchange afterwards (civ_receiver.h):
// read commands await the kind in brackets, every set command awaits 251.
// The user-level steps (a command and its wait and state) are in
// radio_ops.h; use those rather than a builder and a wait of your own.
//
//   CmdReadFreq (3)       / CmdSetFreq(text)        03 / 05 f0 f1 f2 f3 [f4 when DataLen 5]
//   CmdReadMode (4)       / CmdSetMode(mode, filt)  04 / 06 mode [filter]
//   CmdSetAnt(n) 12 n; CmdSetAtt(i) 11 00|10|20|30 (address 70: 00|12);
//   CmdSetPreamp(n) 16 02 n; CmdSetAgc(n) 16 12 n; CmdSetDup(i) 0F 10|11|12;
//   CmdSelectVfo(b) 07 00|01; CmdVfoEqual 07 A0; CmdVfoMemMode(m) 07|08;
//   CmdSetAnf(n) 16 41 n; CmdSetNr(n) 16 40 n; CmdSetNb(n) 16 22 n;
//   levels (20) 14 01 AF, 02 RF, 03 SQL, 06 NR, 07 PBT H, 08 PBT L, 12 NB [hh ll];
//   CmdReadTxPower (20) 14 0A / CmdSetTxPower 1A 05 00 01 hh ll;
//   CmdReadCwSpeed (20) 14 0C / CmdSetCwSpeed 1A 05 00 13 hh ll;
//   (26) 1A 05 01 13 NB width [hh ll], 1A 05 00 10 mark, 00 11 shift,
//        00 12 keying, 01 07 new line, 00 09 twin peak [n];
//   CmdReadSql (21) 15 01; CmdReadSMeter (22) 15 02;
//   CmdSetStep(code) 10 code; CmdSelectBank(b) 08 A0 b; CmdSelectChannel(c) 08 hh ll;
//   CmdVfoToMem 09; CmdClearMemory 0B; CmdWriteMemory(...) 1A 00 + 48 data bytes.
//
// IcomPort.SqlFromRing() reads the squelch from the port's RI line instead
// of a frame (for radios whose record has SQL_SH 1).
#pragma once

#include "civ_codec.h"
#include "icom_port.h"

// The codec's view of the active radio (CivAddress, DataLen, DspFilters,
// FilterCodes).
CivRadio ActiveCivRadio();
