// Handlers of the remote windows wait in the message pump (command delay,
// time-out notices, modal boxes), so a close asked for meanwhile must wait
// until no such handler is on the stack any more. Every handler that can
// wait holds a RemoteHandlerScope; the windows' close functions look at
// RemoteHandlerDepth and defer themselves while it is above 0.
//
// This module knows none of the windows: the end of the last scope calls the
// hook that the Remote dialog installs (it queues the closes that were
// deferred meanwhile).
//
// A scope is also one user action of the radio operations
// (RadioOps::ActionScope): once the radio is found gone, the rest of the
// handler sends nothing.
#pragma once

#include "radio/core/radio_ops.h"

extern int RemoteHandlerDepth;

class RemoteHandlerScope {
public:
    RemoteHandlerScope();
    ~RemoteHandlerScope();
    RemoteHandlerScope(const RemoteHandlerScope&) = delete;
    RemoteHandlerScope& operator=(const RemoteHandlerScope&) = delete;

private:
    RadioOps::ActionScope m_Action;
};

// Called when the last scope ends (RemoteHandlerDepth back at 0). Null: nothing.
using RemoteHandlersDoneHook = void (*)();
void SetRemoteHandlersDoneHook(RemoteHandlersDoneHook hook);
