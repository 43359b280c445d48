// Control ids of the RX settings dialog (RXSETTINGSDlg). Each control's
// object name is its id in decimal (ControlName in dialogs.h).
#pragma once

namespace RxSettingsId {
enum : int {
    DisplayGroup = 1024,
    // The display-mode radio group, in the order of the modes 0 .. 5, and
    // the note below each.
    Chars = 1002,
    CharsDec = 1003,
    CharsHex = 1103,
    Strings = 1029,
    Transparent = 1041,
    TransparentToFile = 1042,
    CharsNote = 1097,
    CharsDecNote = 1098,
    CharsHexNote = 1104,
    StringsNote = 1099,
    TransparentNote = 1100,
    TransparentToFileNote = 1101,
    FontGroup = 1025,
    Font12 = 1023,  // the first of the font radio group
    Font18 = 1026,
};
}  // namespace RxSettingsId
