// What the windows ask of the application object. They reach it through
// these hooks, which the application installs while it lives, so that no
// window needs to know the application (which holds the frame). Without the
// application a request does nothing.
#pragma once

#include <functional>

// Starts or stops the continuous poll mode's idle polling to match the port
// and COM_POLL_MODE.
inline std::function<void()> IdlePollingHook;
// Queues a close of the main window (after a run that was asked to end the
// program finishes).
inline std::function<void()> MainWindowCloseHook;
// The main window's F9 (the port opened or closed), for a window of its own
// that passes the key on.
inline std::function<void()> ComOpenCloseHook;

inline void RequestIdlePollingUpdate()
{
    if (IdlePollingHook)
        IdlePollingHook();
}

inline void RequestMainWindowClose()
{
    if (MainWindowCloseHook)
        MainWindowCloseHook();
}

inline void RequestComOpenClose()
{
    if (ComOpenCloseHook)
        ComOpenCloseHook();
}
