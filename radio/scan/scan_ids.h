// Control ids of the scan dialog. Each control's object name is "ctl<id>"
// (SCAN_Dlg::Button and SCAN_Dlg::Bar find them by it).
#pragma once

namespace ScanId {

enum : int {
    Exit = 1,  // E&XIT (the dialog's OK)

    // Preparation.
    WriteSpectrum = 1200,     // check box "Write Spectrum"
    LongTermSpectrum = 1201,  // check box "Long-Term Spectrum"
    LoadLib = 1202,
    StoreLib = 1203,
    Scan = 1240,   // S&CAN
    MScan = 1241,  // M-SCAN
    ResumeMode = 1256,
    Mode = 1218,
    DefaultValues = 1257,

    // Frames around the three groups.
    PrepareFrame = 1206,
    ParamsFrame = 1207,
    RunFrame = 1251,

    // Parameters: labels and edits.
    LoFLabel = 1208,
    LoFEdit = 1210,
    HiFLabel = 1211,
    HiFEdit = 1212,
    FstepLabel = 1213,
    FstepEdit = 1214,
    StepDelLabel = 1215,
    StepDelEdit = 1217,
    Att = 1238,
    Preamp = 1237,

    // The run.
    Start = 1220,
    Stop = 1221,
    Restart = 1222,
    Skip = 1223,
    Down = 1224,
    Up = 1225,
    Log = 1226,
    Print = 1250,

    // Level bars and their labels.
    AfLabel = 1227,
    RfLabel = 1228,
    SqlLabel = 1229,
    PbtHLabel = 1230,
    PbtLLabel = 1231,
    AfBar = 1232,
    RfBar = 1233,
    SqlBar = 1234,
    PbtHBar = 1235,
    PbtLBar = 1236,
};

}  // namespace ScanId
