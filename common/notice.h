// Timed notices: a short text that the user sees for a given time in a small
// captioned window at a given outer rectangle, while events go on being
// processed (the reply time-out of the CI-V exchange, "Data OK", ...).
//
// Code below the user interface reports a notice through TimedNotice; the
// installed sink shows it. Programs linked with the UI library (lucommon)
// start with the sink that shows the timed message window (msg_win.h) and
// returns when the time is over; tests may install one that records. With
// no sink installed a notice is dropped.
#pragma once

#include <functional>

struct NoticeRect {
    int left, top, right, bottom;
};

using NoticeSink = std::function<void(const char* caption, const char* text, int ms, const NoticeRect& rect)>;

// Installs sink (empty: notices are dropped) and returns the one it replaces.
NoticeSink SetNoticeSink(NoticeSink sink);

// Hands one notice to the sink: caption, text, time in ms and the outer
// rectangle (left, top, right, bottom).
void TimedNotice(const char* caption, const char* text, int ms, int left, int top, int right, int bottom);
